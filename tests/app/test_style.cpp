// The program's style draws the arrows of a bar too narrow for its items and leaves every other standard
// picture to the platform's style.
#include "app/style.h"
#include "support/testenv.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>

#include <memory>

namespace {

// Pixels of the picture that are not transparent.
int inked(const QPixmap &picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

}  // namespace

TEST(Style, DrawsTheExtensionArrowsAndLeavesTheRest)
{
    const std::unique_ptr<QStyle> style(app::makeStyle());
    for (const auto arrows : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        SCOPED_TRACE(int(arrows));
        const QIcon icon = style->standardIcon(arrows);
        ASSERT_FALSE(icon.isNull());
        for (const int side : {8, 16, 32}) {
            const QPixmap picture = icon.pixmap(side, side);
            EXPECT_EQ(picture.size(), QSize(side, side));
            const int n = inked(picture);
            EXPECT_GT(n, side / 2);  // something drawn
            EXPECT_LT(n, side * side / 2);  // on a transparent ground
        }
        EXPECT_GT(inked(icon.pixmap(16, 16, QIcon::Disabled)), 0);
    }
    // The two arrows point different ways.
    EXPECT_NE(style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage(),
              style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton).pixmap(16, 16).toImage());
    EXPECT_FALSE(style->standardIcon(QStyle::SP_MessageBoxWarning).isNull());
    EXPECT_FALSE(style->standardIcon(QStyle::SP_DialogOkButton).isNull());
}
