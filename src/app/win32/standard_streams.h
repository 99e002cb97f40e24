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
    // Whether each reaches anything: a console, a pipe or a file.
    bool outReaches() const;
    bool errReaches() const;

  private:
    class Buffer;
    std::unique_ptr<Buffer> outBuffer_;
    std::unique_ptr<Buffer> errBuffer_;
    std::unique_ptr<std::ostream> out_;
    std::unique_ptr<std::ostream> err_;
};

} // namespace kestrelbay
