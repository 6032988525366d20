/*
 * Tests the conversion of a decoded picture into a standalone QImage. frameWithOverlay copies a
 * BGRA frame, blends the picture's overlay onto the copy with QPainter's Overlay composition mode
 * and throws std::runtime_error for other pixel formats; tryFrameWithOverlay reports the same
 * failure as an error message instead. The tests check pixels, that the frame's own bytes stay
 * untouched, and that the image still holds its pixels after the picture is destroyed.
 */
#include "mainwindow/framecopy.h"
#include "utils/picturedata.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// A 4x4 BGRA picture of one colour.
std::shared_ptr<PictureData> bgraPicture(QRgb colour)
{
    auto picture = std::make_shared<PictureData>(4, 4, AVRational{1, 1}, AV_PIX_FMT_BGRA);
    for (int y = 0; y < 4; ++y) {
        // Rows are reached through linesize rather than width times four because a frame row may
        // be padded; on a little-endian machine the bytes of a QRgb fall in B, G, R, A order,
        // which is the layout of BGRA.
        auto* row = reinterpret_cast<QRgb*>(picture->frame->data[0] + y * picture->frame->linesize[0]);
        for (int x = 0; x < 4; ++x)
            row[x] = colour;
    }
    return picture;
}

TEST(FrameCopy, WithoutOverlayIsTheFilteredFrame)
{
    const auto picture = bgraPicture(qRgb(10, 120, 200));
    const QImage image = frameWithOverlay(*picture);
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixel(2, 2), qRgb(10, 120, 200));
}

TEST(FrameCopy, OverlayIsBlendedByOverlayModeAndTheShownFrameIsNotWritten)
{
    const auto picture = bgraPicture(qRgb(100, 100, 100));
    // The overlay is created and cleared to transparent first, so only the painted rectangle can
    // change the result.
    picture->ensureOverlay();
    picture->overlay.fill(Qt::transparent);
    {
        QPainter p(&picture->overlay);
        p.fillRect(QRect(0, 0, 2, 2), QColor(255, 0, 0));
    }
    // Snapshots all four rows, padding included, so the memcmp at the end proves the conversion
    // wrote nothing back into the frame.
    const QByteArray before(reinterpret_cast<const char*>(picture->frame->data[0]), picture->frame->linesize[0] * 4);

    const QImage image = frameWithOverlay(*picture);

    // The expected image is blended with the same QPainter mode, so the test pins the mode without
    // restating the blend formula.
    QImage expected(4, 4, QImage::Format_ARGB32);
    expected.fill(qRgb(100, 100, 100));
    {
        QPainter p(&expected);
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.drawImage(0, 0, picture->overlay);
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    EXPECT_NE(image.pixel(0, 0), qRgb(100, 100, 100)); // the rectangle shows
    EXPECT_NE(image.pixel(0, 0), qRgb(255, 0, 0));     // blended, not painted over
    // The bottom-right pixel lies outside the 2 × 2 rectangle, where the overlay is transparent,
    // so it keeps the frame's colour.
    EXPECT_EQ(image.pixel(3, 3), qRgb(100, 100, 100));
    EXPECT_EQ(std::memcmp(before.constData(), picture->frame->data[0], size_t(before.size())), 0);
}

TEST(FrameCopy, ImageOutlivesThePicture)
{
    QImage image;
    {
        const auto picture = bgraPicture(qRgb(1, 2, 3));
        // The picture is destroyed at the end of this block, so reading the image afterwards only
        // works if it owns its pixels.
        image = frameWithOverlay(*picture);
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
}

TEST(FrameCopy, UnsupportedFormatThrows)
{
    PictureData yuv(4, 4, AVRational{1, 1}, AV_PIX_FMT_YUV420P);
    try {
        frameWithOverlay(yuv);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unsupported AVPixelFormat");
    }
}

TEST(FrameCopy, HandlerFormReturnsFailuresAsMessages)
{
    const struct {
        AVPixelFormat format;
        const char* error; // null: converted
    } rows[] = {
        {AV_PIX_FMT_BGRA, nullptr},
        {AV_PIX_FMT_YUV420P, "Unsupported AVPixelFormat"},
        {AV_PIX_FMT_ABGR, "Unsupported AVPixelFormat"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        // Each picture is left unfilled; for BGRA only the size of the result is checked, so the
        // pixel contents do not matter.
        const PictureData picture(4, 4, AVRational{1, 1}, row.format);
        const Expected<QImage> image = tryFrameWithOverlay(picture);
        if (row.error) {
            ASSERT_FALSE(image.has_value());
            EXPECT_EQ(image.error(), QString::fromLatin1(row.error));
        } else {
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(image->size(), QSize(4, 4));
        }
    }
}

} // namespace
