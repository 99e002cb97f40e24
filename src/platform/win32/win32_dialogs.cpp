#include "platform/win32/win32_dialogs.h"

#include "platform/win32/message_box_alert.h"
#include "platform/win32/name_filter.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_notice_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <vector>

namespace kestrelbay {
namespace {

// Releases a COM interface when it goes out of scope.
template <typename Interface> class Held {
  public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (pointer)
            pointer->Release();
    }
    Interface* operator->() const { return pointer; }

    Interface* pointer = nullptr;
};

struct OwnWindows {
    HWND eventsWindow = nullptr;
    std::vector<HWND> enabled;
};

bool hasClass(HWND window, const wchar_t* name) {
    wchar_t found[64] = {};
    return GetClassNameW(window, found, 64) > 0 && std::wcscmp(found, name) == 0;
}

// The steal test's window is destroyed by its own timer, and would take a
// dialog it owned with it.
constexpr wchar_t stealTestClass[] = L"KestrelbayStealTest";
constexpr wchar_t eventsWindowClass[] = L"KestrelbayEventsWindow";

BOOL CALLBACK collectWindow(HWND window, LPARAM found) {
    auto& windows = *reinterpret_cast<OwnWindows*>(found);
    if (!IsWindowVisible(window))
        return TRUE;
    if (!windows.eventsWindow && hasClass(window, eventsWindowClass))
        windows.eventsWindow = window;
    if (IsWindowEnabled(window))
        windows.enabled.push_back(window);
    return TRUE;
}

OwnWindows ownWindows() {
    OwnWindows windows;
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// A dialog belongs to the window of ours in front, or else to the events
// window, so that it stays with what the user is looking at. Our hidden
// owner window is in front after the tray menu: a dialog owned by it would
// have no taskbar button, so it gets none then. Without an owner the
// dialog floats above everything instead.
HWND dialogOwner() {
    const HWND front = GetForegroundWindow();
    DWORD process = 0;
    if (front && GetWindowThreadProcessId(front, &process) && process == GetCurrentProcessId() &&
        IsWindowVisible(front) && !hasClass(front, stealTestClass))
        return front;
    return ownWindows().eventsWindow;
}

// Modal for all of the thread's windows, as the alerts are meant to be: the
// dialog itself disables only its owner, and re-enables it.
class OtherWindowsDisabled {
  public:
    explicit OtherWindowsDisabled(HWND owner) {
        for (HWND window : ownWindows().enabled)
            if (window != owner) {
                EnableWindow(window, FALSE);
                disabled_.push_back(window);
            }
    }
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;
    ~OtherWindowsDisabled() {
        for (HWND window : disabled_)
            if (IsWindow(window))
                EnableWindow(window, TRUE);
    }

  private:
    std::vector<HWND> disabled_;
};

const wchar_t* taskDialogIcon(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return TD_WARNING_ICON;
    case AlertStyle::Critical:
        return TD_ERROR_ICON;
    case AlertStyle::Informational:
        break;
    }
    return TD_INFORMATION_ICON;
}

UINT messageBoxIcon(AlertStyle style) {
    switch (style) {
    case AlertStyle::Warning:
        return MB_ICONWARNING;
    case AlertStyle::Critical:
        return MB_ICONERROR;
    case AlertStyle::Informational:
        break;
    }
    return MB_ICONINFORMATION;
}

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Resolved at run time: the common controls before version 6 have no task
// dialog, and a direct import would keep the exe from starting there.
TaskDialogIndirectFunction taskDialogIndirect() {
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    if (!controls)
        controls = LoadLibraryW(L"comctl32.dll");
    if (!controls)
        return nullptr;
    return reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(controls, "TaskDialogIndirect")));
}

struct TaskDialogSetup {
    int lastButton;
    bool topmost;
};

// Escape reaches the dialog as a Cancel command from no button, which
// Wine's task dialog ignores: it is turned into a click on the last button
// here, which is also what it means on Windows.
LRESULT CALLBACK cancelAsLastButton(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR lastButton) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && lParam == 0) {
        SendMessageW(dialog, TDM_CLICK_BUTTON, static_cast<WPARAM>(lastButton), 0);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(dialog, cancelAsLastButton, 1);
    return DefSubclassProc(dialog, message, wParam, lParam);
}

HRESULT CALLBACK taskDialogCallback(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
    if (notification != TDN_CREATED)
        return S_OK;
    const auto& setup = *reinterpret_cast<const TaskDialogSetup*>(data);
    SetWindowSubclass(dialog, cancelAsLastButton, 1, static_cast<DWORD_PTR>(setup.lastButton));
    // Without an owner of ours to sit above, the alert floats, so that it
    // is not lost behind the program the user was in.
    if (setup.topmost)
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return S_OK;
}

// The alert's buttons, with closing it (Escape, the title bar) as its last.
// Nothing only where there are no task dialogs: one that fails (its owner
// destroyed under it, say) counts as closed, as a second dialog in its
// place would ask the user again what was already shown.
std::optional<int> runTaskDialog(const std::wstring& title, const Alert& alert, HWND owner) {
    const TaskDialogIndirectFunction run = taskDialogIndirect();
    if (!run)
        return std::nullopt;
    std::vector<std::wstring> titles;
    for (const std::string& button : alert.buttons)
        titles.push_back(widen(button));
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (std::size_t i = 0; i < titles.size(); ++i)
        buttons.push_back({Dialogs::firstButton + static_cast<int>(i), titles[i].c_str()});
    const std::wstring message = widen(alert.messageText);
    const std::wstring informative = widen(alert.informativeText);

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = taskDialogIcon(alert.style);
    config.pszMainInstruction = message.c_str();
    config.pszContent = informative.empty() ? nullptr : informative.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = Dialogs::firstButton;
    const int last = Dialogs::firstButton + static_cast<int>(buttons.size()) - 1;
    const TaskDialogSetup setup{last, owner == nullptr};
    config.pfCallback = taskDialogCallback;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&setup);
    int pressed = 0;
    if (FAILED(run(&config, &pressed, nullptr, nullptr)))
        return last;
    return pressed >= Dialogs::firstButton && pressed <= last ? pressed : last;
}

// Without task dialogs, a message box whose standard buttons stand for the
// alert's (see message_box_alert.h).
int runMessageBox(const std::wstring& title, const Alert& alert, HWND owner) {
    const MessageBoxAlert box = messageBoxAlertFor(alert);
    const UINT buttons = box.buttons == StandardButtons::Ok         ? MB_OK
                         : box.buttons == StandardButtons::OkCancel ? MB_OKCANCEL
                                                                    : MB_YESNOCANCEL;
    const UINT flags = buttons | messageBoxIcon(alert.style) | (owner ? 0u : MB_TOPMOST | MB_SETFOREGROUND);
    const int answer = MessageBoxW(owner, widen(box.text).c_str(), title.c_str(), flags);
    const StandardAnswer standard = answer == IDOK    ? StandardAnswer::Ok
                                    : answer == IDYES ? StandardAnswer::Yes
                                    : answer == IDNO  ? StandardAnswer::No
                                                      : StandardAnswer::Cancel;
    return alertResultFor(standard, alert.buttons.size());
}

std::optional<std::filesystem::path> shellItemPath(IShellItem* item) {
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return std::nullopt;
    std::filesystem::path result(path);
    CoTaskMemFree(path);
    return result;
}

// The shell's save dialog. Nothing when it could not be made (COM not
// initialised on this thread), so that the classic one can stand in.
std::optional<SavePanelResult> runFileSaveDialog(const SavePanelRequest& request, HWND owner) {
    Held<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                reinterpret_cast<void**>(&dialog.pointer))))
        return std::nullopt;
    dialog->SetTitle(widen(request.title).c_str());
    dialog->SetFileName(widen(request.proposedName).c_str());
    const FileTypeFilter filter = fileTypeFilterFrom(request.nameFilter);
    const std::wstring filterName = widen(filter.name);
    const std::wstring filterSpec = widen(filter.spec);
    if (!request.nameFilter.empty()) {
        const COMDLG_FILTERSPEC types[] = {{filterName.c_str(), filterSpec.c_str()}};
        dialog->SetFileTypes(1, types);
    }
    if (!request.defaultSuffix.empty())
        dialog->SetDefaultExtension(widen(request.defaultSuffix).c_str());
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The filter's type kept on the name whatever is typed: opening an
    // export named x.bat would run it.
    dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_STRICTFILETYPES);
    // Where the user keeps documents, until the dialog remembers a folder
    // the user chose itself.
    Held<IShellItem> documents;
    if (SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, IID_IShellItem,
                                       reinterpret_cast<void**>(&documents.pointer))))
        dialog->SetDefaultFolder(documents.pointer);

    SavePanelResult result;
    if (FAILED(dialog->Show(owner)))
        return result; // cancelled, or the dialog could not be shown: nothing chosen either way
    Held<IShellItem> chosen;
    if (FAILED(dialog->GetResult(&chosen.pointer)))
        return result;
    result.confirmed = true;
    result.path = shellItemPath(chosen.pointer);
    return result;
}

SavePanelResult runClassicSaveDialog(const SavePanelRequest& request, HWND owner) {
    const FileTypeFilter filter = fileTypeFilterFrom(request.nameFilter);
    std::wstring filters = widen(filter.name) + L'\0' + widen(filter.spec) + L'\0' + L'\0';
    const std::wstring title = widen(request.title);
    const std::wstring suffix = widen(request.defaultSuffix);
    // Long paths fit: the dialog refuses a name longer than the buffer.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring proposed = widen(request.proposedName).substr(0, file.size() - 1);
    std::copy(proposed.begin(), proposed.end(), file.begin());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = request.nameFilter.empty() ? nullptr : filters.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = suffix.empty() ? nullptr : suffix.c_str();
    dialog.Flags =
        OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    SavePanelResult result;
    if (!GetSaveFileNameW(&dialog))
        return result;
    result.confirmed = true;
    if (file[0] != L'\0')
        result.path = std::filesystem::path(file.data());
    return result;
}

// The path with the default suffix, unless it already ends in it: the
// classic dialog keeps a typed extension of another type (x.bat), and not
// every shell dialog honours strict file types.
std::filesystem::path withSuffix(const std::filesystem::path& path, const std::wstring& suffix) {
    if (suffix.empty())
        return path;
    const std::wstring extension = path.extension().native();
    if (extension.size() == suffix.size() + 1 &&
        CompareStringOrdinal(extension.c_str() + 1, -1, suffix.c_str(), -1, TRUE) == CSTR_EQUAL)
        return path;
    std::filesystem::path kept = path;
    kept += L"." + suffix;
    return kept;
}

} // namespace

Win32Dialogs::Win32Dialogs(const std::string& windowTitle) : windowTitle_(widen(windowTitle)) {}

Win32Dialogs::~Win32Dialogs() = default;

int Win32Dialogs::runAlert(const Alert& alert) {
    Alert shown = alert;
    // Never asked for, but an alert without a button could not be closed at all.
    if (shown.buttons.empty())
        shown.buttons.emplace_back("OK");
    const HWND owner = dialogOwner();
    const OtherWindowsDisabled modal(owner);
    if (const std::optional<int> pressed = runTaskDialog(windowTitle_, shown, owner))
        return *pressed;
    return runMessageBox(windowTitle_, shown, owner);
}

SavePanelResult Win32Dialogs::runSavePanel(const SavePanelRequest& request) {
    const HWND owner = dialogOwner();
    const OtherWindowsDisabled modal(owner);
    const std::wstring suffix = widen(request.defaultSuffix);
    SavePanelRequest asked = request;
    for (;;) {
        std::optional<SavePanelResult> shown = runFileSaveDialog(asked, owner);
        SavePanelResult result = shown ? *shown : runClassicSaveDialog(asked, owner);
        if (!result.confirmed || !result.path)
            return result;
        const std::filesystem::path kept = withSuffix(*result.path, suffix);
        if (kept == *result.path || GetFileAttributesW(kept.c_str()) == INVALID_FILE_ATTRIBUTES) {
            result.path = kept;
            return result;
        }
        // The name with its type is taken: asked again with it, so that the
        // dialog puts its own question before anything is replaced.
        asked.proposedName = narrow(kept.native());
    }
}

void Win32Dialogs::showNotice(const Notice& notice) {
    if (!notice_)
        notice_ = std::make_unique<Win32NoticeWindow>(windowTitle_);
    notice_->show(notice);
}

HWND Win32Dialogs::noticeWindow() const {
    return notice_ ? notice_->handle() : nullptr;
}

} // namespace kestrelbay
