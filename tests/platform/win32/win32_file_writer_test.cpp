#include "platform/win32/win32_file_writer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kestrelbay {
namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Win32FileWriterTest : public testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("kestrelbay-writer-" + std::to_string(GetCurrentProcessId()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Only the target: no temporary file is left beside it.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        return found;
    }

    std::filesystem::path folder;
    Win32FileWriter writer;
};

TEST_F(Win32FileWriterTest, WritesANewFileWhole) {
    const std::string bytes = "Timestamp,App Name\n" + std::string(3 << 20, 'x') + "\nCaf\xc3\xa9\n";
    const auto target = folder / L"Kestrelbay-Events-1-4-2027 \u00e9.csv";
    EXPECT_EQ(writer.writeAtomically(target, bytes), std::nullopt);
    EXPECT_EQ(contents(target), bytes);
    EXPECT_EQ(names().size(), 1u);
}

// The longest path the save dialog accepts, in a folder of a short name:
// the temporary file beside it must fit too.
TEST_F(Win32FileWriterTest, WritesATargetOfTheLongestPathWindowsAllows) {
    std::filesystem::remove_all(folder);
    folder = std::filesystem::path(L"C:\\kbw" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::size_t nameLength = MAX_PATH - 1 - folder.native().size() - 1;
    const auto target = folder / (std::wstring(nameLength - 4, L'e') + L".csv");
    ASSERT_EQ(target.native().size(), std::size_t{MAX_PATH - 1});
    EXPECT_EQ(writer.writeAtomically(target, "long"), std::nullopt);
    EXPECT_EQ(contents(target), "long");
    EXPECT_EQ(names().size(), 1u);
}

TEST_F(Win32FileWriterTest, ReplacesAnExistingFileWhole) {
    const auto target = folder / "events.csv";
    std::ofstream(target, std::ios::binary) << std::string(10000, 'o');
    EXPECT_EQ(writer.writeAtomically(target, "short"), std::nullopt);
    EXPECT_EQ(contents(target), "short");
    EXPECT_EQ(names(), std::vector<std::string>{"events.csv"});
}

TEST_F(Win32FileWriterTest, AFileInUseStaysAsItWasAndTheReasonIsGiven) {
    const auto target = folder / "open.csv";
    std::ofstream(target, std::ios::binary) << "old";
    // As a spreadsheet holds a file it has open: no sharing at all.
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto failure = writer.writeAtomically(target, "new");
    CloseHandle(held);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
    EXPECT_NE(failure->back(), '\n');
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"open.csv"});
}

TEST_F(Win32FileWriterTest, AFolderThatCannotBeWrittenOrDoesNotExistIsAnError) {
    // /proc takes no new files, even from root, which the tests run as.
    for (const std::filesystem::path& target :
         {std::filesystem::path(L"Z:\\proc\\kestrelbay.csv"), folder / "missing" / "events.csv",
          folder / "events.csv" / "inside-a-file.csv", folder}) {
        if (target.filename() == "inside-a-file.csv")
            std::ofstream(folder / "events.csv") << "kept";
        const auto failure = writer.writeAtomically(target, "data");
        ASSERT_TRUE(failure.has_value()) << target.string();
        EXPECT_FALSE(failure->empty()) << target.string();
    }
    EXPECT_EQ(contents(folder / "events.csv"), "kept");
    EXPECT_EQ(names(), std::vector<std::string>{"events.csv"});
}

} // namespace
} // namespace kestrelbay
