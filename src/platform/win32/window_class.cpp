#include "platform/win32/window_class.h"

#include "platform/win32/resource_ids.h"

namespace kestrelbay {

namespace {

HICON binoculars(HINSTANCE instance, int width, int height) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_KESTRELBAY), IMAGE_ICON, width, height, 0));
}

} // namespace

void registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // In the title bar and on the taskbar button; a program without the
    // resource (a test) gets Windows' own application icon.
    windowClass.hIcon = binoculars(instance, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    windowClass.hIconSm = binoculars(instance, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

} // namespace kestrelbay
