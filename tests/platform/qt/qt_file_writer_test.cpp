#include "platform/qt/qt_file_writer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kestrelbay {
namespace {

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class QtFileWriterTest : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    std::filesystem::path root{folder.path().toStdString()};
    QtFileWriter writer;
};

TEST_F(QtFileWriterTest, WritesAndReplacesWholeFiles) {
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path path = root / "\u00e9v\u00e9nements.csv";
    const std::string bytes = std::string("a,b\r\n\0x,\u00e9\r\n", 13) + std::string(200000, 'z');
    EXPECT_EQ(writer.writeAtomically(path, bytes), std::nullopt);
    EXPECT_EQ(contentsOf(path), bytes);

    EXPECT_EQ(writer.writeAtomically(path, "shorter"), std::nullopt);
    EXPECT_EQ(contentsOf(path), "shorter");
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()),
              1);
}

// Tests run as root, whom permissions do not stop; a regular file where a
// folder belongs stops everyone.
TEST_F(QtFileWriterTest, AFailureIsTheSystemsWordsAndLeavesTheTargetAlone) {
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path file = root / "file";
    ASSERT_EQ(writer.writeAtomically(file, "kept"), std::nullopt);

    const std::optional<std::string> belowAFile = writer.writeAtomically(file / "events.csv", "x");
    ASSERT_TRUE(belowAFile.has_value());
    EXPECT_NE(belowAFile->find(std::strerror(ENOTDIR)), std::string::npos) << *belowAFile;

    // A folder where the file should go is neither replaced nor emptied.
    std::filesystem::create_directory(root / "taken");
    std::ofstream(root / "taken" / "inside") << "x";
    EXPECT_TRUE(writer.writeAtomically(root / "taken", "y").has_value());
    EXPECT_EQ(contentsOf(root / "taken" / "inside"), "x");
    EXPECT_EQ(contentsOf(file), "kept");
}

} // namespace
} // namespace kestrelbay
