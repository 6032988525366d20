/*
 * Tests TrackThumbnailExtractor, a list model filled by a listing task on the global thread pool
 * after setUrl and parse. It holds one row per video track, with a title, the video stream index,
 * a paired audio stream index (-1 when none) and a thumbnail image. The status stays Uninitialized
 * until the listing's result is delivered as Parsed, while reset and a change of url empty the
 * model. deliverEverything lets the tests show that a cancelled listing changes nothing later.
 */
#include "analysis/trackthumbnailextractor.h"

#include "logcapture.h"
#include "../view/trackfixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lets every listing task finish and delivers what it posted: after this, whatever a listing
// would have changed has changed.
void deliverEverything()
{
    // ASSERT inside a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 30000));
    // Posted events are delivered after the pool is idle, so anything a finished task posted is
    // applied before the caller checks.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

using Extractor = TrackThumbnailExtractor;

// One row as read through the model's roles; the defaulted == lets vectors of rows be compared,
// and PrintTo makes failures readable.
struct Row {
    QString title;
    int video;
    int audio;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{" << row.title.toStdString() << ", " << row.video << ", " << row.audio << "}";
}

std::vector<Row> rowsOf(const Extractor& model)
{
    std::vector<Row> rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        rows.push_back({index.data(Qt::DisplayRole).toString(), index.data(Extractor::VideoStreamIndexRole).toInt(),
                        index.data(Extractor::AudioStreamIndexRole).toInt()});
    }
    return rows;
}

QImage thumbnailOf(const Extractor& model, int row)
{
    return model.index(row).data(Extractor::ThumbnailRole).value<QImage>();
}

// Lists a file and waits for the end of the listing.
std::unique_ptr<Extractor> listed(const QString& path)
{
    auto model = std::make_unique<Extractor>();
    model->setUrl(path);
    model->parse();
    // EXPECT rather than ASSERT, because the helper returns a value; after a timeout the caller's
    // checks fail on whatever the model holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->status() == Extractor::Parsed; }, 30000));
    return model;
}

TEST(TrackThumbnailExtractor, ListsVideoTracksWithTitlesPairedAudioAndThumbnails)
{
    const QString path = trackfixtures::titledTracks();
    ASSERT_FALSE(path.isEmpty());
    auto model = std::make_unique<Extractor>();
    QSignalSpy statuses(model.get(), &Extractor::statusChanged);
    int rowsWhenParsed = -1;
    // Records the row count at the moment Parsed is announced, to show that the rows were inserted
    // before it.
    QObject::connect(model.get(), &Extractor::statusChanged, [&](Extractor::ParseStatus status) {
        if (status == Extractor::Parsed)
            rowsWhenParsed = model->rowCount();
    });
    model->setUrl(path);
    model->parse();
    // parse returns at once; the status changes only when the listing's result reaches this
    // thread.
    EXPECT_EQ(model->status(), Extractor::Uninitialized); // parse leaves the status alone while it runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->status() == Extractor::Parsed; }, 30000));

    // The second video track is counted as the second row, whatever its stream index.
    EXPECT_EQ(rowsOf(*model), (std::vector<Row>{{"Front camera", 1, 0}, {"Track 2", 3, 0}}));
    EXPECT_EQ(rowsWhenParsed, 2); // every row is in before the end is announced
    for (int row = 0; row < 2; ++row) {
        const QImage thumbnail = thumbnailOf(*model, row);
        EXPECT_EQ(thumbnail.size(), QSize(320, 180)) << row;
        EXPECT_EQ(thumbnail.format(), QImage::Format_RGB888) << row;
    }
    // At the end, progress equals its maximum.
    EXPECT_EQ(model->progressMax(), 4);
    EXPECT_EQ(model->progress(), 4);
    EXPECT_TRUE(model->failedReason().isEmpty());
    // The thumbnail is offered only through ThumbnailRole, not as a decoration.
    EXPECT_FALSE(model->index(0).data(Qt::DecorationRole).isValid());
}

// An attached picture stream is not listed. A file with nothing else gives no rows, yet no reason,
// because it could be read.
TEST(TrackThumbnailExtractor, CoverArtIsNotATrack)
{
    auto withCover = listed(trackfixtures::coverArt());
    EXPECT_EQ(rowsOf(*withCover), (std::vector<Row>{{"Track 1", 1, 0}}));

    auto coverOnly = listed(trackfixtures::coverArtOnly());
    EXPECT_EQ(coverOnly->rowCount(), 0);
    EXPECT_TRUE(coverOnly->failedReason().isEmpty()); // the file was read; it just has no video track
}

// Each video track is paired with the audio of its own program: streams 0 with 1, and 2 with 3.
TEST(TrackThumbnailExtractor, PairsAudioByProgram)
{
    auto model = listed(trackfixtures::twoPrograms());
    EXPECT_EQ(rowsOf(*model), (std::vector<Row>{{"Track 1", 0, 1}, {"Track 2", 2, 3}}));
    EXPECT_FALSE(thumbnailOf(*model, 0).isNull());
    EXPECT_FALSE(thumbnailOf(*model, 1).isNull());
}

// The target time is a tenth of the duration: 2 s for the 20 s clip and 4 s for the 40 s one. The
// cases show that a frame stamped 0 is taken for the shorter clip and skipped for the longer one.
// A clip of one frame falls back to the frame drained at the end.
TEST(TrackThumbnailExtractor, TakesTheThumbnailAfterATenthOfTheDuration)
{
    struct Case {
        const char* name;
        QString path;
        int expectedFrame;
    };
    const std::vector<Case> cases = {
        // The only keyframe is frame 0, so the search after the seek starts there.
        {"20 s: a frame stamped 0 is used", trackfixtures::lowRateClip(20), 0},
        {"40 s: a frame stamped 0 is passed over", trackfixtures::lowRateClip(40), 1},
        {"40 s of one frame: the drained frame is used", trackfixtures::stillClip40s(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        auto model = listed(c.path);
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(trackfixtures::thumbnailFrameIndex(thumbnailOf(*model, 0)), c.expectedFrame);
    }
}

TEST(TrackThumbnailExtractor, UndecodableTrackIsListedWithoutThumbnail)
{
    auto model = listed(trackfixtures::undecodableTrack());
    // A track that cannot be decoded is still listed; having no audio shows as -1.
    EXPECT_EQ(rowsOf(*model), (std::vector<Row>{{"Track 1", 0, -1}}));
    const QVariant thumbnail = model->index(0).data(Extractor::ThumbnailRole);
    // The role still gives a QImage, only a null one, so callers need no other type check.
    EXPECT_EQ(thumbnail.typeId(), QMetaType::QImage);
    EXPECT_TRUE(thumbnail.value<QImage>().isNull());
}

TEST(TrackThumbnailExtractor, FileThatIsNotMediaEndsWithTheReason)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.mp4");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are case notes, not a video\n");
    file.close();

    // Both a text file and a missing file end with a reason that begins "Cannot open file: " and
    // the path.
    for (const QString& path : {text, dir.filePath("missing.mp4")}) {
        SCOPED_TRACE(path.toStdString());
        auto model = listed(path);
        EXPECT_EQ(model->rowCount(), 0);
        EXPECT_TRUE(model->failedReason().startsWith("Cannot open file: " + path + ": ")) << model->failedReason().toStdString();
    }
}

TEST(TrackThumbnailExtractor, ResetCancelsWithoutALateEnd)
{
    const QString path = trackfixtures::lowRateClip(40);
    ASSERT_FALSE(path.isEmpty());
    Extractor model;
    QSignalSpy statuses(&model, &Extractor::statusChanged);
    model.setUrl(path);
    model.parse();
    // Reset comes before any event is processed, so the running task's result must be discarded
    // when it arrives.
    model.reset(); // the listing is still running: no event has been processed yet
    EXPECT_EQ(model.status(), Extractor::Uninitialized);
    deliverEverything();
    EXPECT_EQ(model.status(), Extractor::Uninitialized);
    EXPECT_EQ(model.rowCount(), 0);
    // No recorded status change may be Parsed from the cancelled listing.
    for (const QList<QVariant>& signal : statuses)
        EXPECT_NE(signal.at(0).value<Extractor::ParseStatus>(), Extractor::Parsed);

    // A new listing after the reset delivers its own rows, once.
    model.setUrl(trackfixtures::titledTracks());
    statuses.clear();
    model.parse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.status() == Extractor::Parsed; }, 30000));
    deliverEverything();
    EXPECT_EQ(model.rowCount(), 2);
    // A single status signal shows that the cancelled listing delivered nothing on top of the new
    // one.
    EXPECT_EQ(statuses.count(), 1);
}

TEST(TrackThumbnailExtractor, UrlChangeResetsAndParseRunsOnlyFromUninitialized)
{
    const QString path = trackfixtures::coverArt();
    auto model = listed(path);
    ASSERT_EQ(model->rowCount(), 1);

    QSignalSpy urls(model.get(), &Extractor::urlChanged);
    QSignalSpy statuses(model.get(), &Extractor::statusChanged);
    // The same url again changes nothing: no signal, and the rows are kept.
    model->setUrl(path);
    EXPECT_EQ(urls.count(), 0);
    EXPECT_EQ(model->rowCount(), 1);

    // parse starts a listing only from Uninitialized.
    model->parse(); // already parsed: nothing happens
    deliverEverything();
    EXPECT_EQ(statuses.count(), 0);
    EXPECT_EQ(model->rowCount(), 1);

    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // A new url empties the model with one modelReset and sets the progress values back to 0.
    model->setUrl(trackfixtures::twoPrograms());
    EXPECT_EQ(urls.count(), 1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->status(), Extractor::Uninitialized);
    EXPECT_EQ(model->progressMax(), 0);
    EXPECT_EQ(model->progress(), 0);
}

TEST(TrackThumbnailExtractor, DataOutsideTheRowsWarns)
{
    auto model = listed(trackfixtures::coverArt());
    LogCapture log;
    // A row past the end and an invalid index both give an invalid QVariant and log a warning.
    EXPECT_FALSE(model->data(model->index(5), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->data(QModelIndex(), Extractor::VideoStreamIndexRole).isValid());
    // The exact warning text must appear once for each of the two calls above.
    EXPECT_EQ(log.count(QtWarningMsg, "TrackThumbnailExtractor OOB false -1"), 2);
    // An unknown role on a valid row also gives an invalid QVariant.
    EXPECT_FALSE(model->data(model->index(0), Qt::UserRole + 3).isValid());
}

} // namespace
