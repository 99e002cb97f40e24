#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>
#include <string>

namespace kestrelbay {

// KWin's scripting interface (org.kde.kwin.Scripting on org.kde.KWin):
// loading a script file under a plugin name, running it, unloading it.
// Every call blocks until KWin answers or the timeout passes, so that no
// call of a script can overtake its load.
class KWinScripting {
  public:
    explicit KWinScripting(QDBusConnection bus, int timeoutMs = 5000);

    // Loads the file under pluginName and runs it. The script's id, or
    // nothing and the reason in error.
    std::optional<int> loadAndRun(const QString& path, const QString& pluginName, std::string& error);
    bool isLoaded(const QString& pluginName);
    // Nothing happens when KWin has no script under that name.
    void unload(const QString& pluginName);
    // Whether a KWin owns org.kde.KWin on the bus now.
    bool kwinPresent() const;

  private:
    QDBusConnection bus_;
    int timeoutMs_;
};

} // namespace kestrelbay
