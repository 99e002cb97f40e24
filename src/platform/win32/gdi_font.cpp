#include "platform/win32/gdi_font.h"

#include "platform/win32/win32_dpi.h"

#include <cmath>
#include <cwchar>
#include <utility>

namespace kestrelbay {
namespace {

using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

LOGFONTW messageLogFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // Resolved at run time, as Windows before 10 1607 lacks it.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto forDpi =
        user32 ? reinterpret_cast<SystemParametersInfoForDpiFunction>(
                     reinterpret_cast<void (*)()>(GetProcAddress(user32, "SystemParametersInfoForDpi")))
               : nullptr;
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return metrics.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Given for the system's DPI, which a per-monitor aware program
        // reads as 96.
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                                static_cast<int>(windowDpi(nullptr)));
        return metrics.lfMessageFont;
    }
    LOGFONTW fallback{};
    fallback.lfHeight = -scaled(12, dpi);
    fallback.lfWeight = FW_NORMAL;
    fallback.lfCharSet = DEFAULT_CHARSET;
    std::wcscpy(fallback.lfFaceName, L"Segoe UI");
    return fallback;
}

int CALLBACK noteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool isInstalled(const wchar_t* face) {
    const HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(screen, &wanted, noteFamily, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

bool hasFixedPitch(HFONT font) {
    const HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    const HGDIOBJ before = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(screen, &metrics) != 0;
    SelectObject(screen, before);
    ReleaseDC(nullptr, screen);
    // The bit is named the wrong way round: set, it means variable pitch.
    return measured && (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
}

} // namespace

GdiFont::GdiFont(GdiFont&& other) noexcept
    : font_(std::exchange(other.font_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

GdiFont& GdiFont::operator=(GdiFont&& other) noexcept {
    if (this != &other) {
        GdiFont gone(std::move(*this));
        font_ = std::exchange(other.font_, nullptr);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

GdiFont::~GdiFont() {
    if (owned_ && font_)
        DeleteObject(font_);
}

GdiFont GdiFont::messageFont(UINT dpi, bool bold, double scale) {
    LOGFONTW font = messageLogFont(dpi);
    if (bold)
        font.lfWeight = FW_BOLD;
    font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * scale));
    if (const HFONT made = CreateFontIndirectW(&font))
        return GdiFont(made, true);
    return GdiFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false);
}

GdiFont GdiFont::fixedPitchFont(UINT dpi, int dipHeight) {
    const wchar_t* face = isInstalled(L"Consolas") ? L"Consolas" : L"";
    const HFONT made = CreateFontW(-scaled(dipHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, face);
    if (made && hasFixedPitch(made))
        return GdiFont(made, true);
    if (made)
        DeleteObject(made);
    return GdiFont(static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)), false);
}

void GdiFont::applyTo(HWND window) const {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

} // namespace kestrelbay
