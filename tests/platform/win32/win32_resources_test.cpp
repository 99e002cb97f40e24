/*
 * Checks the resources linked into the running test program: version information, icon and
 * manifest. The version and icon group tests read the stored data, while the small icon is also
 * loaded and its pixels examined, and the manifest is checked both as text and by its effect on
 * the process. Each test finds its resource first and stops there if it is absent, since the later
 * steps read through the pointers obtained.
 */
#include "platform/win32/resource_ids.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

std::wstring ownPath() {
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring versionText(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // On success `value` points into `info`, so the text is copied into the returned string. A
    // missing name gives a marker that shows up in the failed comparison.
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0)
        return L"(none)";
    return static_cast<const wchar_t*>(value);
}

TEST(Win32Resources, TheVersionResourceNamesKestrelbayAndTheProjectsVersion) {
    const std::wstring path = ownPath();
    DWORD ignored = 0;
    // The size is 0 when the file has no version information, which leaves the vector empty for
    // the next assertion to catch.
    std::vector<char> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    for (const wchar_t* name : {L"FileDescription", L"ProductName", L"CompanyName"})
        EXPECT_EQ(versionText(info, name), L"Kestrelbay") << name;
    EXPECT_EQ(versionText(info, L"OriginalFilename"), L"kestrelbay.exe");
    // The empty wide literal joins with the macro's literal and makes the whole of it wide, so the
    // macro has to be a string literal.
    const std::wstring version = L"" KESTRELBAY_TEST_VERSION;
    EXPECT_EQ(versionText(info, L"FileVersion"), version);
    EXPECT_EQ(versionText(info, L"ProductVersion"), version);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each half holds two 16-bit numbers: 0x00010002 and 0x00030000 give "1.2.3". The fourth
    // number is not compared.
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

#pragma pack(push, 2)
// Laid out as in the resource, where entries follow each other every 14 bytes. Without the packing
// of 2 the compiler would pad an entry to 16 bytes and start the array at offset 8 instead of 6,
// so that the fields would be read from the wrong places.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    // Stands for `count` entries that lie one after another in the resource; the loop bound has to
    // come from `count`, not from this array's size.
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST(Win32Resources, TheIconHasEverySizeTheShellAsksForInFullColour) {
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDI_KESTRELBAY), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(group, nullptr);
    std::set<int> sizes;
    for (WORD i = 0; i < group->count; ++i) {
        const IconGroupEntry& image = group->entries[i];
        // A byte cannot hold 256, so the format writes that size as 0.
        sizes.insert(image.width == 0 ? 256 : image.width);
        EXPECT_EQ(image.width, image.height);
        EXPECT_EQ(image.bitCount, 32) << "the " << int(image.width) << " px image has no alpha channel";
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

TEST(Win32Resources, TheSmallIconIsTheGlyphOnATransparentGround) {
    const auto icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_KESTRELBAY), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO parts{};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = 16;
    format.bmiHeader.biHeight = -16; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // One `DWORD` per pixel, as the 32-bit format above asks; rows of 16 such pixels need no
    // padding.
    std::vector<DWORD> pixels(16 * 16);
    const HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(screen, parts.hbmColor, 0, 16, pixels.data(), &format, DIB_RGB_COLORS), 16);
    ReleaseDC(nullptr, screen);
    // `GetIconInfo` made these bitmaps for us, so they are deleted separately from the icon.
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
    // Alpha is the top byte of a pixel. With the top row first, (4, 11) is at index 11 * 16 + 4 =
    // 180.
    const auto alpha = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 16 + x)] >> 24; };
    for (const auto& [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        EXPECT_EQ(alpha(x, y), 0u) << "corner " << x << "," << y;
    // The middle of a lens is drawn, fully opaque.
    EXPECT_EQ(alpha(4, 11), 255u);
    EXPECT_EQ(alpha(11, 11), 255u);
}

TEST(Win32Resources, TheManifestBringsCommonControls6AndPerMonitorDpiAwareness) {
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    // Resource data has no terminator to rely on, so the length comes from `SizeofResource`.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(nullptr, found))),
                               SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    EXPECT_NE(manifest.find("8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"), std::string::npos)
        << "Windows 10 and 11";

    // The loader honoured it: comctl32 comes from the side-by-side store's
    // version 6 (whose DllGetVersion Wine leaves at 5), with what only 6 has.
    const HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t file[MAX_PATH] = {};
    GetModuleFileNameW(controls, file, MAX_PATH);
    std::wstring path = file;
    // Lowered because the case of the path may vary while `find` compares exactly.
    for (wchar_t& c : path)
        c = static_cast<wchar_t>(towlower(c));
    EXPECT_NE(path.find(L"_microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
        << std::string(path.begin(), path.end());
    EXPECT_NE(GetProcAddress(controls, "LoadIconMetric"), nullptr);
    // Both per-monitor contexts give this same awareness, so version 2 in particular is only
    // checked by the text search above.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    FreeLibrary(controls);
}

} // namespace
} // namespace kestrelbay
