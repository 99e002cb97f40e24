#include "platform/win32/win32_tray_hosts.h"

namespace kestrelbay {

bool Win32TrayHosts::available() {
    return !refused_;
}

void Win32TrayHosts::added(bool taken) {
    const bool before = available();
    refused_ = !taken;
    if (available() != before && changed)
        changed();
}

} // namespace kestrelbay
