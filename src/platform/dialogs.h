#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QSystemTrayIcon;

namespace kestrelbay {

// Alert styles, numbered as the macOS alert styles they stand for.
enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

struct Alert {
    QString messageText;
    QString informativeText;
    AlertStyle style = AlertStyle::Informational;
    QStringList buttons; // in the order they were added; the first is the default
};

// Something the user is told that needs no answer.
struct Notice {
    QString headline;
    QString details;
    AlertStyle style = AlertStyle::Informational;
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
    // Tells without waiting: as a message of the tray icon, when given and
    // its tray shows messages, or else in one notice window that the next
    // notice updates in place.
    virtual void showNotice(const Notice& notice, QSystemTrayIcon* trayIcon) = 0;
};

} // namespace kestrelbay
