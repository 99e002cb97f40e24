#pragma once

#include <QApplication>

#include <optional>

namespace kestrelbay {

// The one QApplication of the process, made only when something needs it: a
// session with no display at all must still end with a clear message, and
// making a QApplication there would end it in Qt instead. Also the one place
// that knows how Qt's own teardown must be handled.
class GuiApplication {
  public:
    // argc and argv must outlive the application, as QApplication requires.
    GuiApplication(int& argc, char** argv);
    GuiApplication(const GuiApplication&) = delete;
    GuiApplication& operator=(const GuiApplication&) = delete;

    // Makes the application (named, with our icon and app id) unless it exists.
    void make();
    bool made() const { return application_.has_value(); }

    // The process's exit status for an end before the event loop ran, when
    // nothing of ours is left to tidy up; it may not return.
    int endBeforeLoop(int status);
    // The same once the loop has run and everything of ours is tidied up.
    int endAfterLoop(int status);

  private:
    static bool teardownOftenHangs();

    int& argc_;
    char** argv_;
    std::optional<QApplication> application_;
};

} // namespace kestrelbay
