/*
 * Tests ImageWriterPool end to end: queued images must land whole under their final names, the
 * first failed write must be reported with its file name, and discarded work must not be written.
 * Each test submits images, calls finish, and only then checks hasFailed or lists the folder.
 * After a failure or a discardPending call, submit returns false.
 */
#include "export/imagewriterpool.h"

#include "exporttestsupport.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage solid(QRgb color)
{
    // A 64x48 image of one color, so any pixel read back, such as (10,10), must equal the fill
    // color.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(ImageWriterPool, WritesEveryQueuedImageWhole)
{
    QTemporaryDir dir;
    {
        // The inner scope destroys the pool before the folder is listed, so nothing the pool still
        // holds can show up in the listing.
        ImageWriterPool pool(2, ImageWriterPool::capacityFor(2));
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(pool.submit(solid(qRgb(i * 20, 0, 0)), dir.filePath(QStringLiteral("%1.png").arg(i)), "PNG", 85));
        pool.finish();
        EXPECT_FALSE(pool.hasFailed());
    }
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QStringLiteral("%1.png").arg(i);
    expected.sort();
    EXPECT_EQ(exporttest::filesIn(dir.path()), expected); // no temporary file left behind
    for (int i = 0; i < 12; ++i) {
        const QImage image(dir.filePath(QStringLiteral("%1.png").arg(i)));
        EXPECT_EQ(image.size(), QSize(64, 48));
        // For i from 0 to 11, i * 20 gives red values from 0 to 220, so each file has its own
        // color and two files written under swapped names would fail here.
        EXPECT_EQ(image.pixel(10, 10), qRgb(i * 20, 0, 0));
    }
}

TEST(ImageWriterPool, TheFirstFailureStopsFurtherWritesAndNamesItsFile)
{
    QTemporaryDir dir;
    ImageWriterPool pool(1, 1);
    // The folder "missing" does not exist, so this write must fail.
    ASSERT_TRUE(pool.submit(solid(qRgb(1, 2, 3)), dir.filePath(QStringLiteral("missing/a.png")), "PNG", 85));
    pool.finish();
    EXPECT_TRUE(pool.hasFailed());
    ASSERT_TRUE(pool.firstError().has_value());
    EXPECT_TRUE(pool.firstError()->contains(QStringLiteral("a.png")));
    // Once a write has failed, submit refuses new work, and b.png must never appear.
    EXPECT_FALSE(pool.submit(solid(qRgb(1, 2, 3)), dir.filePath(QStringLiteral("b.png")), "PNG", 85));
    pool.finish();
    EXPECT_TRUE(exporttest::filesIn(dir.path()).isEmpty());
}

TEST(ImageWriterPool, DiscardedImagesAreNotWritten)
{
    QTemporaryDir dir;
    ImageWriterPool pool(1, 4);
    pool.discardPending();
    EXPECT_FALSE(pool.submit(solid(qRgb(1, 2, 3)), dir.filePath(QStringLiteral("a.png")), "PNG", 85));
    pool.finish();
    EXPECT_FALSE(pool.hasFailed());
    EXPECT_TRUE(exporttest::filesIn(dir.path()).isEmpty());
}

} // namespace
