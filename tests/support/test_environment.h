#pragma once

#include <cstddef>
#include <string>

namespace kestrelbay::testing {

// A private home for the tests and every program they start: HOME, the XDG
// directories, LANG, TZ and a few desktop entries, all under one temporary
// folder that is removed again. Nothing reaches the developer's desktop.
class TestEnvironment {
  public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    static const TestEnvironment& current();
    std::string applicationsDirectory() const { return root_ + "/data/applications"; }
    // A fresh folder under root for one test's logs.
    std::string makeDirectory(const std::string& prefix) const;

    static void writeDesktopEntry(const std::string& path, const std::string& body);
    // Whether a desktop entry of this id is in an applications folder of the
    // XDG data folders, as programs started now would find it.
    static bool desktopEntryInstalled(const std::string& id);
    // The whole file; empty when it cannot be read.
    static std::string readFile(const std::string& path);

  private:
    std::string root_;
};

// How often part occurs in text (a message in a log, told once or more).
std::size_t occurrences(const std::string& text, const std::string& part);

} // namespace kestrelbay::testing
