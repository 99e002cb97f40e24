/*
 * Paints the application icon at several sizes over light and dark panel colours and measures how
 * much of it stays visible. Each parameter pair loads the icon, asks for a pixmap of the exact
 * size, then hands the icon to contrastingShare, which renders it twice and compares pixels.
 */
#include "platform/qt/app_icon.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

namespace kestrelbay {
namespace {

QImage render(const QIcon& icon, int size, const QColor& panel) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before the painter blends the
    // icon over it.
    image.fill(panel);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

// Of the pixels the icon covers, the share that stands out from the panel:
// a glyph that melts into a light or a dark panel keeps next to none.
double contrastingShare(const QIcon& icon, int size, const QColor& panel) {
    const QImage alone = render(icon, size, Qt::transparent);
    const QImage onPanel = render(icon, size, panel);
    int covered = 0;
    int contrasting = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Coverage is read from the transparent rendering, since over an opaque panel each
            // pixel has full alpha.
            if (qAlpha(alone.pixel(x, y)) < 128)
                continue;
            ++covered;
            // On #303030, grey 48, a pixel counts only above 144; on #d6d6d6, grey 214, only below
            // 118.
            if (std::abs(qGray(onPanel.pixel(x, y)) - qGray(panel.rgb())) > 96)
                ++contrasting;
        }
    }
    // An icon that covers nothing scores 0.0 and so fails the 0.3 bound.
    return covered == 0 ? 0.0 : static_cast<double>(contrasting) / covered;
}

class IconOnPanel : public ::testing::TestWithParam<std::tuple<int, std::string>> {};

TEST_P(IconOnPanel, StandsOutFromThePanel) {
    const auto& [size, panel] = GetParam();
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size));
    EXPECT_GT(contrastingShare(icon, size, QColor(QString::fromStdString(panel))), 0.3);
}

INSTANTIATE_TEST_SUITE_P(SizesAndPanels, IconOnPanel,
                         ::testing::Combine(::testing::Values(16, 22, 24, 32, 48),
                                            ::testing::Values("#ffffff", "#d6d6d6", "#303030", "#000000")),
                         [](const auto& test) {
                             // Test names may not hold '#', so 16 with "#ffffff" becomes
                             // 16px_on_ffffff.
                             return std::to_string(std::get<0>(test.param)) + "px_on_" +
                                    std::get<1>(test.param).substr(1);
                         });

} // namespace
} // namespace kestrelbay
