#include "platform/win32/win32_tray_hosts.h"

namespace kestrelbay {

bool Win32TrayHosts::available() {
    return true;
}

} // namespace kestrelbay
