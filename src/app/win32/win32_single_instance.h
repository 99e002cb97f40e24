#pragma once

#include "platform/win32/win32_main_loop.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <ostream>

namespace kestrelbay {

// One Kestrelbay per session: the first start holds a named mutex; a later
// one asks the first, through the first's hidden window, to bring its
// events window to the front, says what became of that, and ends.
class Win32SingleInstance {
  public:
    // The mutex's name: Local\ keeps it to this session, as a second user's
    // Kestrelbay (fast user switching) is theirs.
    static constexpr const wchar_t* mutexName = L"Local\\com.kestrelbay.Kestrelbay";
    static constexpr const wchar_t* showMessageName = L"com.kestrelbay.Kestrelbay.ShowEventsWindow";

    // Claims the session or hands over to the instance that has it.
    static Win32SingleInstance claim(std::ostream& out, std::ostream& err);

    Win32SingleInstance(Win32SingleInstance&& other) noexcept;
    Win32SingleInstance& operator=(Win32SingleInstance&&) = delete;
    ~Win32SingleInstance();

    // Set for a later start, which ends with it.
    std::optional<int> exitStatus() const { return exitStatus_; }

    // In the first instance: show runs when a later start asks; it returns
    // false while there is no window to show yet.
    void serve(Win32MainLoop& loop, std::function<bool()> show);

  private:
    Win32SingleInstance(HANDLE mutex, std::optional<int> exitStatus)
        : mutex_(mutex), exitStatus_(exitStatus) {}

    HANDLE mutex_;
    std::optional<int> exitStatus_;
};

} // namespace kestrelbay
