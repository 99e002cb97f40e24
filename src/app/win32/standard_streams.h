#pragma once

#include <memory>
#include <ostream>

namespace kestrelbay {

// Standard output and error of a program that has no console of its own (a
// GUI program): a handle it inherited (a pipe, a file) when there is one,
// else the console of the program that started it, else nothing at all. A
// console is written in UTF-16, anything else in UTF-8; each line goes out
// as it is ended.
class StandardStreams {
  public:
    StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;
    ~StandardStreams();

    std::ostream& out() { return *out_; }
    std::ostream& err() { return *err_; }
    // Whether standard output reaches a console (a person reading, who can press Ctrl+C).
    bool outIsConsole() const { return outIsConsole_; }

  private:
    class Buffer;
    std::unique_ptr<Buffer> outBuffer_;
    std::unique_ptr<Buffer> errBuffer_;
    std::unique_ptr<std::ostream> out_;
    std::unique_ptr<std::ostream> err_;
    bool outIsConsole_ = false;
};

} // namespace kestrelbay
