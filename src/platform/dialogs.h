#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrelbay {

// Alert styles, numbered as the macOS alert styles they stand for.
enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

struct Alert {
    QString messageText;
    QString informativeText;
    AlertStyle style = AlertStyle::Informational;
    QStringList buttons; // in the order they were added; the first is the default
};

struct SavePanelRequest {
    QString title;
    QString proposedName;
    QString nameFilter; // e.g. "CSV files (*.csv)"
};

struct SavePanelResult {
    bool confirmed = false;
    std::optional<QString> path; // absent when the user confirmed without a location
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

    // Shows an alert and returns which button closed it.
    virtual int runAlert(const Alert& alert) = 0;
    // Asks where to save a file.
    virtual SavePanelResult runSavePanel(const SavePanelRequest& request) = 0;
};

} // namespace kestrelbay
