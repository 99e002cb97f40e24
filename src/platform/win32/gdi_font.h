#pragma once

#include <windows.h>

namespace kestrelbay {

// A font for our controls, deleted with the object; a stock font it falls
// back on is the system's and is never deleted.
class GdiFont {
  public:
    GdiFont() = default;
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;
    GdiFont(GdiFont&& other) noexcept;
    GdiFont& operator=(GdiFont&& other) noexcept;
    ~GdiFont();

    // The font of message boxes and dialogs at the DPI, made bold and
    // `scale` times as tall where asked.
    static GdiFont messageFont(UINT dpi, bool bold = false, double scale = 1.0);
    // A fixed-pitch font `dipHeight` device-independent pixels tall:
    // Consolas where it is installed, the system's choice of a fixed-pitch
    // face elsewhere, and the stock fixed font when no face of fixed pitch
    // is found at all.
    static GdiFont fixedPitchFont(UINT dpi, int dipHeight);

    HFONT handle() const { return font_; }
    // Makes `window` draw its text in this font.
    void applyTo(HWND window) const;

  private:
    GdiFont(HFONT font, bool owned) : font_(font), owned_(owned) {}

    HFONT font_ = nullptr;
    bool owned_ = false;
};

} // namespace kestrelbay
