#include "platform/win32/win32_login_item.h"

#include "platform/win32/run_key_entry.h"
#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace kestrelbay {
namespace {

std::filesystem::path thisExe() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// Every test has a value name of its own, so that tests running at once in
// one prefix, and the real entry, never meet.
class Win32LoginItemTest : public testing::Test {
  protected:
    void TearDown() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Win32LoginItem::runKey, name.c_str());
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Win32LoginItem::approvedKey, name.c_str());
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    std::optional<std::wstring> runValue() const {
        wchar_t data[1024];
        DWORD size = sizeof(data);
        if (RegGetValueW(HKEY_CURRENT_USER, Win32LoginItem::runKey, name.c_str(), RRF_RT_REG_SZ, nullptr,
                         data, &size) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(data);
    }
    void setRunValue(const std::wstring& data) const {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Win32LoginItem::runKey, name.c_str(), REG_SZ,
                                  data.c_str(), static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // As Task Manager writes it: the state, then a time stamp.
    void setApproval(unsigned char state) const {
        unsigned char data[12] = {state, 0, 0, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0x01};
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Win32LoginItem::approvedKey, name.c_str(), REG_BINARY,
                                  data, sizeof(data)),
                  ERROR_SUCCESS);
    }

    const std::wstring name = L"KestrelbayTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              widen(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::path folder;
};

TEST_F(Win32LoginItemTest, RegistersTheQuotedPathAndUnregisters) {
    // A folder with blanks, as Program Files has.
    folder = std::filesystem::temp_directory_path() / (L"Kestrelbay login " + name);
    std::filesystem::create_directories(folder);
    const auto exe = folder / L"kestrelbay \u00e9.exe";
    std::ofstream(exe) << "MZ";
    Win32LoginItem item(exe, name);

    EXPECT_EQ(item.status(), LoginItemStatus::NotRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(runValue(), L"\"" + exe.native() + L"\"");
    EXPECT_EQ(item.status(), LoginItemStatus::Enabled);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::Enabled);

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(runValue(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::NotRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
}

TEST_F(Win32LoginItemTest, TheUsersDisabledInTaskManagerStands) {
    Win32LoginItem item(thisExe(), name);
    setApproval(0x03);
    EXPECT_EQ(item.status(), LoginItemStatus::NotRegistered);
    EXPECT_EQ(item.registerItem(), std::string(startupDisabledMessage));
    EXPECT_EQ(runValue(), L"\"" + thisExe().native() + L"\"");
    EXPECT_EQ(item.status(), LoginItemStatus::RequiresApproval);

    setApproval(0x02);
    EXPECT_EQ(item.status(), LoginItemStatus::Enabled);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::NotRegistered);
}

TEST_F(Win32LoginItemTest, AValueNamingAMissingProgramIsNotFound) {
    Win32LoginItem item(thisExe(), name);
    setRunValue(L"\"C:\\no such folder\\kestrelbay.exe\" --hidden");
    EXPECT_EQ(item.status(), LoginItemStatus::NotFound);
    setRunValue(L"\"" + thisExe().native() + L"\" --hidden");
    EXPECT_EQ(item.status(), LoginItemStatus::Enabled);
    setRunValue(L"");
    EXPECT_EQ(item.status(), LoginItemStatus::NotFound);
}

TEST_F(Win32LoginItemTest, AProgramThatCannotBeStartedIsNotRegistered) {
    Win32LoginItem missing(L"C:\\no such folder\\kestrelbay.exe", name);
    const auto failure = missing.registerItem();
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("C:\\no such folder\\kestrelbay.exe: "), std::string::npos) << *failure;
    Win32LoginItem tooLong(L"C:\\" + std::wstring(300, L'x') + L"\\kestrelbay.exe", name);
    EXPECT_TRUE(tooLong.registerItem().has_value());
    EXPECT_EQ(runValue(), std::nullopt);
    EXPECT_EQ(missing.status(), LoginItemStatus::NotRegistered);
}

} // namespace
} // namespace kestrelbay
