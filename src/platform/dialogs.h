#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay {

// Alert styles, numbered as the macOS alert styles they stand for.
enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

// Texts are UTF-8.
struct Alert {
    std::string messageText;
    std::string informativeText;
    AlertStyle style = AlertStyle::Informational;
    std::vector<std::string> buttons; // in the order they were added; the first is the default
};

// Something the user is told that needs no answer.
struct Notice {
    std::string headline;
    std::string details;
    AlertStyle style = AlertStyle::Informational;
};

struct SavePanelRequest {
    std::string title;
    std::string proposedName;
    std::string nameFilter;    // e.g. "CSV files (*.csv)"
    std::string defaultSuffix; // added to a name the user typed without one, e.g. "csv"
};

struct SavePanelResult {
    bool confirmed = false;
    std::optional<std::filesystem::path> path; // absent when the user confirmed without a location
};

// Modal dialogs, application-wide, run on the main thread.
class Dialogs {
  public:
    // The first button pressed returns 1000, the second 1001, and so on.
    static constexpr int firstButton = 1000;

    Dialogs() = default;
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;
    virtual ~Dialogs() = default;

    // Shows an alert with the given buttons (never none) and returns which
    // one closed it. Closing it without a button (Escape, the title bar)
    // counts as its last button, the one that does nothing more.
    virtual int runAlert(const Alert& alert) = 0;
    // Asks where to save a file.
    virtual SavePanelResult runSavePanel(const SavePanelRequest& request) = 0;
    // Tells without waiting, in one notice window that the next notice
    // updates in place: closing it would move the focus, and that would be
    // recorded as a switch the user never made. Not modal.
    virtual void showNotice(const Notice& notice) = 0;
};

} // namespace kestrelbay
