/*
 * Tests the frame exporter on the 130-frame indexed clip, whose pictures show their own frame
 * number. This lets each written image be read back and matched to the frame its name claims. The
 * fixture indexes track 0 once. run() starts an export, waits for its end and returns the final
 * state. The cases cover names and formats, agreement with ffmpeg, the filter chain, bad requests,
 * the media file as an output, a failing filter, cancellation and damaged input.
 */
#include "exporttestsupport.h"

#include "context/mainctx.h"
#include "export/exportchain.h"
#include "export/exportmath.h"
#include "export/frameexporter.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "filters/filterfactory.h"
#include "context/exportframefilter.h"
#include "filters/filterstack.h"
#include "filters/frameinfofilter.h"
#include "player/packetindex.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>


#include <unistd.h>

namespace {

using Mode = FrameExporter::ExportMode;
using Format = FrameExporter::ExportFormat;

// A context with the indexed clip's track indexed, and an exporter on it.
class FrameExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clip = exporttest::indexedClip();
        ASSERT_FALSE(clip.isEmpty());
        ASSERT_TRUE(exporttest::buildIndex(ctx.packetIndex(), clip));
        ASSERT_EQ(ctx.packetIndex()->framesCount(), 130u);
        ASSERT_TRUE(out.isValid());
    }

    // The quality argument is always 85, and an empty media stands for the fixture's clip. A
    // timeout is reported as a test failure, but the state is returned anyway.
    AsyncModel::State run(Mode mode, const QString& path, const QString& prefix, qint64 first, qint64 last,
                          Format format, int track = 0, const QString& media = {})
    {
        exporter.exportFrames(mode, path, prefix, media.isEmpty() ? clip : media, track, first, last, format, 85);
        EXPECT_TRUE(exporttest::waitForEnd(exporter));
        return exporter.state();
    }

    MainCtx ctx;
    FrameExporter exporter{&ctx};
    QString clip;
    QTemporaryDir out;
};

// Each case gets a folder of its own, so the listing holds only that export's files.
TEST_F(FrameExportTest, WritesExactlyTheRequestedFramesUnderTheirNames)
{
    struct Case {
        const char* what;
        Mode mode;
        const char* prefix;
        Format format;
        qint64 first;
        qint64 last;
        QStringList expected;
        const char* readerFormat;
    };
    QStringList all;
    // The All case expects 0.jpg to 129.jpg, sorted as text, so 10.jpg comes before 2.jpg, as in
    // the sorted listing.
    for (int n = 0; n < 130; ++n)
        all << QStringLiteral("%1.jpg").arg(n);
    all.sort();
    // Names carry no zero padding: frame 10 with prefix p gives p10.png. The TIFF case starts at
    // frame 24, a multiple of the GOP of 12, and the BMP case ends at 129, the clip's last frame.
    const Case cases[] = {
        {"range inside a group", Mode::Range, "p", Format::PNG, 10, 12, {"p10.png", "p11.png", "p12.png"}, "png"},
        {"prefix with a dash", Mode::Range, "img-", Format::JPG, 120, 120, {"img-120.jpg"}, "jpeg"},
        {"empty prefix", Mode::Range, "", Format::JPG, 120, 120, {"120.jpg"}, "jpeg"},
        {"from a keyframe", Mode::Range, "k", Format::TIFF, 24, 25, {"k24.tiff", "k25.tiff"}, "tiff"},
        {"to the last frame", Mode::Range, "e", Format::BMP, 128, 129, {"e128.bmp", "e129.bmp"}, "bmp"},
        {"every frame", Mode::All, "", Format::JPG, 0, 129, all, "jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_EQ(run(c.mode, dir.path(), QString::fromUtf8(c.prefix), c.first, c.last, c.format), AsyncModel::DONE)
            << exporter.failedReason().toStdString();
        EXPECT_EQ(exporttest::filesIn(dir.path()), c.expected);
        for (const QString& name : c.expected) {
            QImageReader reader(dir.filePath(name));
            EXPECT_EQ(reader.format(), QByteArray(c.readerFormat)) << name.toStdString();
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << name.toStdString();
            EXPECT_EQ(image.size(), QSize(320, 240));
            // The frame number is the base name after the prefix, e.g. img-120.jpg gives 120. It
            // must equal the number the luma bars show.
            const QString number = QFileInfo(name).completeBaseName().mid(int(qstrlen(c.prefix)));
            EXPECT_EQ(exporttest::frameIndexOf(image), number.toInt()) << name.toStdString();
        }
        // Progress counts from the first frame and ends at its maximum.
        EXPECT_EQ(exporter.progressMin(), 0);
        EXPECT_EQ(exporter.progress(), exporter.progressMax());
    }
}

TEST_F(FrameExportTest, SingleWritesTheOneFrameToTheChosenFileInTheChosenFormat)
{
    const QString file = out.filePath(QStringLiteral("chosen.png"));
    // The prefix is passed but must not be used, and the format follows the argument rather than
    // the .png extension: the file reads back as JPEG.
    ASSERT_EQ(run(Mode::Single, file, QStringLiteral("ignored"), 37, 37, Format::JPG), AsyncModel::DONE);
    EXPECT_EQ(exporttest::filesIn(out.path()), QStringList{"chosen.png"});
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(exporttest::frameIndexOf(reader.read()), 37);
}

TEST_F(FrameExportTest, ImagesMatchTheReferenceDecoder)
{
    ASSERT_EQ(run(Mode::Range, out.path(), QStringLiteral("p"), 10, 12, Format::PNG), AsyncModel::DONE);
    QTemporaryDir reference;
    // ffmpeg numbers frames from 0 and writes ref1 to ref3 for frames 10 to 12, hence the 1 + i
    // offset below. The commas are escaped for the filter syntax, and -vsync 0 stops frames from
    // being duplicated or dropped.
    ASSERT_TRUE(exporttest::runFfmpeg({"-i", clip, "-vf", "select='between(n\\,10\\,12)'", "-vsync", "0",
                                       reference.filePath(QStringLiteral("ref%d.png"))}));
    for (int i = 0; i < 3; ++i) {
        const QImage ours(out.filePath(QStringLiteral("p%1.png").arg(10 + i)));
        const QImage theirs(reference.filePath(QStringLiteral("ref%1.png").arg(1 + i)));
        ASSERT_FALSE(theirs.isNull());
        EXPECT_GE(exporttest::psnr(ours, theirs), 35.0) << "frame " << 10 + i;
    }
}

TEST_F(FrameExportTest, TheChainIsAppliedWithItsOverlayAndWithoutTheExportOnlyFilters)
{
    // A crop gives pictures of the cropped size.
    auto crop = std::make_shared<CropFilter>();
    // A 200x100 rectangle at (40,30) lies inside the 320x240 pictures.
    crop->cropRectParam()->setValue(QRectF(40, 30, 200, 100));
    ASSERT_TRUE(ctx.filterStack()->addFilter(crop));
    crop->setIsApplied(true);
    // The export filter itself is never part of what is exported.
    ASSERT_TRUE(ctx.filterStack()->addFilter(std::make_shared<ExportFrameFilter>(&ctx)));
    // fromStack keeps the applied crop and leaves out the export filter added after it, so one
    // entry remains.
    const ExportChain chain = ExportChain::fromStack(ctx.filterStack());
    ASSERT_EQ(chain.entries().size(), 1u);
    EXPECT_EQ(chain.entries()[0].id, ImageFilter::CROP);

    QTemporaryDir plain;
    ASSERT_EQ(run(Mode::Range, plain.path(), QStringLiteral("c"), 20, 20, Format::PNG), AsyncModel::DONE);
    const QImage cropped(plain.filePath(QStringLiteral("c20.png")));
    EXPECT_EQ(cropped.size(), QSize(200, 100));

    // What a filter draws on the overlay is in the image.
    auto info = std::make_shared<FrameInfoFilter>(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(ctx.filterStack()->addFilter(info));
    info->setIsApplied(true);
    QTemporaryDir drawn;
    ASSERT_EQ(run(Mode::Range, drawn.path(), QStringLiteral("c"), 20, 20, Format::PNG), AsyncModel::DONE);
    const QImage withText(drawn.filePath(QStringLiteral("c20.png")));
    ASSERT_EQ(withText.size(), QSize(200, 100));
    // Counts the pixels that differ between the cropped image with and without the frame-info
    // filter; more than 50 counts as something drawn.
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            differing += withText.pixel(x, y) != cropped.pixel(x, y);
    EXPECT_GT(differing, 50);
}

// A chain built for YUV420P input gets a colour conversion ahead of the crop; one built for BGRA
// gets none. The second build leaves one filter, not three, so building replaces the stack's
// filters rather than adding to them.
TEST(ExportChainTest, ThePrivateChainDeliversBgraWithItsOwnConversion)
{
    ExportChain chain;
    CropFilter crop;
    crop.cropRectParam()->setValue(QRectF(0, 0, 10, 10));
    chain.append(ImageFilter::CROP, crop.toJson());
    FilterStack stack;
    EXPECT_EQ(chain.buildInto(stack, AV_PIX_FMT_YUV420P), 0);
    FilterStack::Filters filters = stack.snapshot();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0]->id(), ImageFilter::COLOR_CONVERT);
    EXPECT_EQ(filters[1]->id(), ImageFilter::CROP);
    EXPECT_TRUE(filters[1]->isApplied());
    // A BGRA video needs no conversion; a rebuild replaces the chain.
    EXPECT_EQ(chain.buildInto(stack, AV_PIX_FMT_BGRA), 0);
    filters = stack.snapshot();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0]->id(), ImageFilter::CROP);
}

TEST_F(FrameExportTest, BadRequestsFailWithAReasonAndWriteNothing)
{
    struct Case {
        const char* what;
        Mode mode;
        QString path;
        qint64 first;
        qint64 last;
        int track;
        const char* reasonPart;
    };
    // Each reason is matched by a fragment: the bad frame number, the word "before", the missing
    // folder's name, or the path that could not be written. For example, /proc/p1 is the start of
    // /proc/p10.png, the first file of frames 10 to 12 with prefix p.
    const Case cases[] = {
        {"last frame outside the index", Mode::Range, out.path(), 10, 500, 0, "500"},
        {"first frame outside the index", Mode::Range, out.path(), -3, 5, 0, "-3"},
        {"inverted range", Mode::Range, out.path(), 12, 10, 0, "before"},
        {"missing track", Mode::Range, out.path(), 10, 12, 9, "track not found"},
        {"no track", Mode::Range, out.path(), 10, 12, -1, "track"},
        {"missing folder", Mode::Range, out.filePath(QStringLiteral("missing")), 10, 12, 0, "missing"},
        {"folder that cannot be written", Mode::Range, QStringLiteral("/proc"), 10, 12, 0, "/proc/p1"},
        {"file that cannot be written", Mode::Single, QStringLiteral("/proc/frame.png"), 10, 10, 0, "/proc/frame.png"},
        {"file in a missing folder", Mode::Single, out.filePath(QStringLiteral("missing/frame.png")), 10, 10, 0,
         "frame.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.mode, c.path, QStringLiteral("p"), c.first, c.last, Format::PNG, c.track), AsyncModel::FAILED);
        EXPECT_TRUE(exporter.failedReason().contains(QString::fromUtf8(c.reasonPart)))
            << exporter.failedReason().toStdString();
        // All cases share out, so it must still be empty after each failure, including the case
        // whose target lies inside it.
        EXPECT_TRUE(exporttest::filesIn(out.path()).isEmpty());
    }
    // Without an index nothing can be located.
    MainCtx empty;
    FrameExporter fresh(&empty);
    fresh.exportFrames(Mode::Range, out.path(), QStringLiteral("p"), clip, 0, 10, 12, Format::PNG, 85);
    ASSERT_TRUE(exporttest::waitForEnd(fresh));
    EXPECT_EQ(fresh.state(), AsyncModel::FAILED);
    EXPECT_TRUE(exporttest::filesIn(out.path()).isEmpty());
}

TEST_F(FrameExportTest, TheMediaFileIsNeverAnOutput)
{
    // A private copy, so links to it cannot touch the shared fixture.
    const QString media = out.filePath(QStringLiteral("evidence.mp4"));
    ASSERT_TRUE(QFile::copy(clip, media));
    const QByteArray digest = exporttest::sha256(media);
    const QDateTime mtime = QFileInfo(media).lastModified();

    // Single mode with the media itself as the output file must fail with a reason naming the
    // file.
    EXPECT_EQ(run(Mode::Single, media, {}, 10, 10, Format::PNG, 0, media), AsyncModel::FAILED);
    EXPECT_TRUE(exporter.failedReason().contains(QStringLiteral("evidence.mp4")));

    // A hard link with the name of an image the export would write.
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("p11.png"));
    // The hard link gives the media's data a second name. Writing p11.png through it would change
    // the media, so the export must fail at that name and leave no other file.
    ASSERT_EQ(::link(QFile::encodeName(media).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(run(Mode::Range, folder.path(), QStringLiteral("p"), 10, 12, Format::PNG, 0, media), AsyncModel::FAILED);
    EXPECT_TRUE(exporter.failedReason().contains(QStringLiteral("p11.png")));
    EXPECT_EQ(exporttest::filesIn(folder.path()), QStringList{"p11.png"}); // nothing else written

    EXPECT_EQ(exporttest::sha256(media), digest);
    EXPECT_EQ(QFileInfo(media).lastModified(), mtime);
}

TEST_F(FrameExportTest, AFilterFailureEndsFailedWithItsText)
{
    // The previous factory goes back right after the run, before any check, so the failing factory
    // never stays in place once the export has ended.
    FilterFactory* previous = exporttest::addFailingFilter(ctx.filterStack());
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(run(Mode::Range, out.path(), QStringLiteral("p"), 10, 12, Format::PNG), AsyncModel::FAILED);
    FilterFactory::setInstance(previous);
    EXPECT_TRUE(exporter.failedReason().contains(QStringLiteral("Unsupported AVPixelFormat")))
        << exporter.failedReason().toStdString();
    EXPECT_TRUE(exporttest::filesIn(out.path()).isEmpty());
}

using FrameExportCancel = exporttest::LongClipTest;

TEST_F(FrameExportCancel, EndsFailedCanceledAndKeepsTheWrittenFiles)
{
    FrameExporter exporter(&ctx);
    // One writer thread is used, so the files appear one at a time while the export runs.
    exporter.setWriterThreads(1);
    exporter.exportFrames(FrameExporter::All, out.path(), QStringLiteral("f"), clip, 0, 0, frames - 1,
                          FrameExporter::PNG, 85);
    // Waits up to 60 s for a first file and records the listing before the cancel. Every one of
    // those names must still be there afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exporttest::filesIn(out.path()).isEmpty(); }, 60000));
    const QStringList seen = exporttest::filesIn(out.path());
    exporter.cancel(); // blocks until the task has ended
    // Pending events are processed so the state is read after anything queued by the task's end
    // has been delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(exporter.state(), AsyncModel::FAILED);
    const QStringList after = exporttest::filesIn(out.path());
    for (const QString& name : seen)
        EXPECT_TRUE(after.contains(name)) << name.toStdString();
    EXPECT_LT(after.size(), frames);
    std::vector<int64_t> numbers;
    for (const QString& name : after) {
        EXPECT_TRUE(name.startsWith(QLatin1Char('f')) && name.endsWith(QStringLiteral(".png"))) << name.toStdString();
        // The frame number is taken between the "f" and ".png", e.g. f123.png has size 8, so
        // mid(1, 3) gives 123.
        numbers.push_back(name.mid(1, name.size() - 5).toLongLong());
    }
    std::sort(numbers.begin(), numbers.end());
    // The user is told which frames the files kept hold.
    EXPECT_EQ(exporter.failedReason(),
              QStringLiteral("canceled; %1 image file(s) were written to %2, of frames %3 only")
                  .arg(after.size())
                  .arg(QDir::toNativeSeparators(out.path()), exportmath::frameRuns(numbers)));
}

TEST_F(FrameExportCancel, ACancelBeforeAnyFileIsWrittenSaysCanceledAlone)
{
    FrameExporter exporter(&ctx);
    exporter.exportFrames(FrameExporter::All, out.path(), QStringLiteral("f"), clip, 0, 0, frames - 1,
                          FrameExporter::PNG, 85);
    exporter.cancel(); // at once: the task may not have started
    QCoreApplication::processEvents();
    EXPECT_EQ(exporter.state(), AsyncModel::FAILED);
    // Both outcomes are accepted because the cancel races the task's start. With no file the
    // reason is the bare word; otherwise it is the longer form that lists the files kept.
    if (exporttest::filesIn(out.path()).isEmpty())
        EXPECT_EQ(exporter.failedReason(), QStringLiteral("canceled"));
    else
        EXPECT_TRUE(exporter.failedReason().startsWith(QStringLiteral("canceled; "))) << exporter.failedReason().toStdString();
}

// Three seeds damage the clip at different places. Each export must end, whether done or failed,
// within 60 s.
TEST(FrameExportDamaged, ADamagedFileEndsDoneOrFailedInTime)
{
    const QString clip = exporttest::indexedClip();
    ASSERT_FALSE(clip.isEmpty());
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        exporttest::DamagedClip damaged(clip, seed);
        ASSERT_FALSE(damaged.path.isEmpty());
        const QString out = damaged.dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
        FrameExporter exporter(&damaged.ctx);
        // If the damaged index holds no frames, count - 1 would be -1, so the last frame is
        // clamped to 0.
        const qint64 last = std::max<qint64>(0, qint64(damaged.ctx.packetIndex()->framesCount()) - 1);
        exporter.exportFrames(FrameExporter::Range, out, QStringLiteral("d"), damaged.path, 0, 0, last, FrameExporter::JPG,
                              85);
        EXPECT_TRUE(exporttest::waitForEnd(exporter, 60000));
    }
}

} // namespace
