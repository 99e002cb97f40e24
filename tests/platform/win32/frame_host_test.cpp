/*
 * Checks two helpers for apps whose window belongs to ApplicationFrameHost.exe: one knows the host
 * by its path, the other picks the app's process from the ids of the host's children.
 */
#include "platform/win32/frame_host.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace kestrelbay {
namespace {

TEST(FrameHost, IsKnownByItsFileNameInAnyCase) {
    EXPECT_TRUE(isFrameHost("C:\\Windows\\System32\\ApplicationFrameHost.exe"));
    EXPECT_TRUE(isFrameHost("c:\\windows\\system32\\APPLICATIONFRAMEHOST.EXE"));
    EXPECT_FALSE(isFrameHost("C:\\Apps\\NotApplicationFrameHost.exe"));
    // Only the last part of the path counts, so a folder of that name does not make notepad.exe
    // the host.
    EXPECT_FALSE(isFrameHost("C:\\ApplicationFrameHost.exe\\notepad.exe"));
    EXPECT_FALSE(isFrameHost("ApplicationFrameHost"));
}

struct FramedCase {
    const char* what;
    std::vector<std::uint32_t> children;
    std::uint32_t expected;
    friend void PrintTo(const FramedCase& c, std::ostream* os) { *os << c.what; }
};

class FramedProcess : public testing::TestWithParam<FramedCase> {};

TEST_P(FramedProcess, IsTheFirstChildOfAnotherProcess) {
    // The host's own id is 100 in these rows. From {100, 100, 640, 720} both 100s are passed over
    // and 640 is taken.
    EXPECT_EQ(framedProcess(100, GetParam().children), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramedProcess,
    testing::Values(FramedCase{"the app's child after the host's own", {100, 100, 640, 720}, 640},
                    FramedCase{"a child that has gone is skipped", {0, 720}, 720},
                    FramedCase{"only the host's children: the host", {100, 0}, 100},
                    FramedCase{"no children: the host", {}, 100}));

} // namespace
} // namespace kestrelbay
