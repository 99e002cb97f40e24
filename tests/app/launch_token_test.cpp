// What the running instance takes from a later start's platform data: any
// caller on the bus may send it, and only what a token can be is kept.
#include "app/launch_token.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

struct TokenCase {
    const char* label;
    QVariant value;
    QString kept;
};

void PrintTo(const TokenCase& c, std::ostream* out) {
    *out << c.label;
}

class LaunchTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(LaunchTokenTest, KeepsOnlyWhatATokenCanBe) {
    const LaunchToken token =
        LaunchToken::fromPlatformData({{QStringLiteral("activation-token"), GetParam().value},
                                       {QStringLiteral("desktop-startup-id"), GetParam().value}});
    EXPECT_EQ(token.activationToken, GetParam().kept);
    EXPECT_EQ(token.startupId, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LaunchTokenTest,
    ::testing::Values(TokenCase{"Plain", QStringLiteral("kwin-42_ab.c"), QStringLiteral("kwin-42_ab.c")},
                      TokenCase{"StartupId", QStringLiteral("launcher/kestrelbay/1234-0-host_TIME5678"),
                                QStringLiteral("launcher/kestrelbay/1234-0-host_TIME5678")},
                      TokenCase{"WithABlank", QStringLiteral("a b"), QString()},
                      TokenCase{"WithALineBreak", QStringLiteral("a\nb"), QString()},
                      TokenCase{"NotAscii", QStringLiteral("t\u00f6ken"), QString()},
                      TokenCase{"TooLong", QString(513, QLatin1Char('a')), QString()},
                      TokenCase{"NotAText", QVariant(42), QString()}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(LaunchToken, GoesOverTheBusAndBack) {
    const LaunchToken sent{QStringLiteral("abc"), QString()};
    const QVariantMap data = sent.toPlatformData();
    EXPECT_EQ(data.keys(), QStringList{QStringLiteral("activation-token")});
    const LaunchToken received = LaunchToken::fromPlatformData(data);
    EXPECT_EQ(received.activationToken, sent.activationToken);
    EXPECT_TRUE(received.startupId.isEmpty());
}

} // namespace
} // namespace kestrelbay
