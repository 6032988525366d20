/*
 * Tests MainCtx, the context that owns the player, filter stack, packet models, hex document, file
 * hashing, track thumbnail extractor and session object. Most tests build a MainCtx, drive it
 * through openVideo, close, openSession or saveSession, and observe it through its accessors and
 * QSignalSpy. The fixture empties the user settings store before each test, so a value one context
 * writes at destruction never reaches the next test. The player reports its loading states from
 * its own thread, so tests wait with QTest::qWaitFor, and some emit Player::loadingStateChanged
 * directly to drive the context without media. Tests that add filters register a
 * HolvikFilterFactory with FilterFactory::setInstance and unregister it before the local factory
 * goes away.
 */
#include "context/actionmodel.h"
#include "app/startup.h"
#include "base/release.h"
#include "context/mainctx.h"
#include "context/sessionsaver.h"
#include "analysis/gopanalysis.h"
#include "analysis/mediapacketmodel.h"
#include "context/holvikfilterfactory.h"
#include "hex/filehashing.h"
#include "fixtures.h"
#include "nonregularfiles.h"
#include "playersettle.h"
#include "hex/hexdocument.h"
#include "filters/filterstack.h"
#include "filters/wheelpointspeedmodel.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "analysis/trackthumbnailextractor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens the same user-scope store that MainCtx reads at construction and writes at destruction, so
// tests can seed its keys and inspect them afterwards.
QSettings userSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Ardentis"), QStringLiteral("Holvik"));
}

// A failed open is only a non-fatal expectation failure; the hash is then taken of whatever
// readAll returns.
QByteArray digest(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class MainCtxTest : public ::testing::Test
{
protected:
    // Clearing and syncing before each test means every settings case starts with no keys at all.
    void SetUp() override
    {
        QSettings settings = userSettings();
        settings.clear();
        settings.sync();
    }
};

// One row of the settings table: the three stored values and the three results a fresh MainCtx
// must report for them.
struct SettingsCase {
    const char* name;
    QVariant acceleration; // invalid: absent
    QVariant encoding;
    QVariant installed;
    bool expectAcceleration;
    bool expectEncoding;
    bool expectNewVersion;
};

TEST_F(MainCtxTest, ReadsSettingsWithDefaultsAndFallbacks)
{
    // With nothing stored, acceleration is off, encoding is on and the version does not count as
    // new. Text that is not a number counts as a new version, while the strings "true" and "false"
    // are read as booleans.
    const std::vector<SettingsCase> cases = {
        {"absent", {}, {}, {}, false, true, false},
        {"stored", true, false, release::kCurrent, true, false, false},
        {"older release", {}, {}, 16777239, false, true, true},
        {"newer release", {}, {}, 16777300, false, true, false},
        {"text where a number belongs", QString("yes please"), QString("maybe"), QString("abc"), false, true, true},
        {"text booleans", QString("true"), QString("false"), {}, true, false, false},
    };
    // Each case rewrites the store from scratch and then builds its own MainCtx, so that context
    // sees only this case's keys.
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QSettings settings = userSettings();
            settings.clear();
            if (c.acceleration.isValid())
                settings.setValue("Configuration/HardwareAccelerationEnabled", c.acceleration);
            if (c.encoding.isValid())
                settings.setValue("Configuration/HardwareEncodingEnabled", c.encoding);
            if (c.installed.isValid())
                settings.setValue("Misc/InstalledVersion", c.installed);
            settings.sync();
        }
        MainCtx ctx;
        EXPECT_EQ(ctx.hardwareAccelerationEnabled(), c.expectAcceleration);
        EXPECT_EQ(ctx.hardwareEncodingEnabled(), c.expectEncoding);
        EXPECT_EQ(ctx.isNewVersion(), c.expectNewVersion);
    }
}

TEST_F(MainCtxTest, WritesSettingsBackAtDestruction)
{
    {
        QSettings settings = userSettings();
        // Seeds an installed version that the context must treat as new.
        settings.setValue("Misc/InstalledVersion", 16777000);
    }
    {
        MainCtx ctx;
        EXPECT_TRUE(ctx.isNewVersion());
        ctx.setHardwareAccelerationEnabled(true);
        ctx.setHardwareEncodingEnabled(false);
    }
    // Once the context is destroyed, the store holds both flags as they were set, and the
    // installed version is now release::kCurrent.
    QSettings settings = userSettings();
    EXPECT_EQ(settings.value("Configuration/HardwareAccelerationEnabled").toBool(), true);
    EXPECT_EQ(settings.value("Configuration/HardwareEncodingEnabled").toBool(), false);
    EXPECT_EQ(settings.value("Misc/InstalledVersion").toInt(), release::kCurrent);
    // A second context reads release::kCurrent back from the store.
    MainCtx again;
    EXPECT_FALSE(again.isNewVersion()); // the notice shows once
}

TEST_F(MainCtxTest, SettersEmitOnlyOnChange)
{
    MainCtx ctx;
    // Acceleration starts off, so setting false is no change and does not emit. The first true
    // emits, and the repeated true does not, which gives a count of 1.
    QSignalSpy accel(&ctx, &MainCtx::hardwareAccelerationEnabledChanged);
    ctx.setHardwareAccelerationEnabled(false);
    ctx.setHardwareAccelerationEnabled(true);
    ctx.setHardwareAccelerationEnabled(true);
    EXPECT_EQ(accel.count(), 1);
    // The setter also hands the new flag to the player.
    EXPECT_TRUE(ctx.player()->hardwareAccelerationEnabled());

    QSignalSpy encoding(&ctx, &MainCtx::hardwareEncodingEnabledChanged);
    // Encoding starts on, so true is no change and false is the single emission.
    ctx.setHardwareEncodingEnabled(true);
    ctx.setHardwareEncodingEnabled(false);
    EXPECT_EQ(encoding.count(), 1);

    // The speed model compares by identity: an equal but other model is a change.
    QSignalSpy models(&ctx, &MainCtx::wheelPointSpeedModelChanged);
    // Setting the same pointer twice emits once (1), a new model emits (2), and the first nullptr
    // emits (3). The second nullptr changes nothing, so the count is 3.
    const auto model = std::make_shared<WheelPointSpeedModel>();
    ctx.setWheelPointSpeedModel(model);
    ctx.setWheelPointSpeedModel(model);
    ctx.setWheelPointSpeedModel(std::make_shared<WheelPointSpeedModel>());
    ctx.setWheelPointSpeedModel(nullptr);
    ctx.setWheelPointSpeedModel(nullptr);
    EXPECT_EQ(models.count(), 3);
    EXPECT_EQ(ctx.wheelPointSpeedModel(), nullptr);
}

TEST_F(MainCtxTest, AWheelPointFilterStillInTheChainGoesWithTheContext)
{
    HolvikFilterFactory factory;
    // The factory must be registered before addFilter can make WHEEL_POINT. It is also bound to
    // the context so the filter can install its speed model there.
    FilterFactory::setInstance(&factory);
    {
        auto ctx = std::make_unique<MainCtx>();
        factory.setMainCtx(ctx.get());
        // Adding this filter is what gives the context a non-null speed model.
        ASSERT_TRUE(ctx->filterStack()->addFilter(ImageFilter::WHEEL_POINT));
        ASSERT_NE(ctx->wheelPointSpeedModel(), nullptr);
        // The filter withdraws its model from the context it is destroyed with.
        ctx.reset();
    }
    // Unbinds and unregisters the factory before the local object is destroyed.
    factory.setMainCtx(nullptr);
    FilterFactory::setInstance(nullptr);
}

TEST_F(MainCtxTest, ComponentsAreWiredToEachOther)
{
    HolvikFilterFactory factory;
    FilterFactory::setInstance(&factory);
    {
        MainCtx ctx;
        // The context has no session object until a session is saved or opened.
        EXPECT_EQ(ctx.session(), nullptr);
        // The action model points back at the context, the hashing object is parented to it, and
        // the GOP analysis reads the video packet model.
        EXPECT_EQ(ctx.actionModel()->mainctx(), &ctx);
        EXPECT_EQ(ctx.fileHashing()->parent(), &ctx);
        EXPECT_EQ(ctx.gopAnalysis()->model(), ctx.videoPacketModel());

        // Each packet model follows the player's stream of its kind, from the start on.
        EXPECT_EQ(ctx.videoPacketModel()->track(), ctx.player()->videoStreamIndex());
        EXPECT_EQ(ctx.audioPacketModel()->track(), ctx.player()->audioStreamIndex());
        // The models pick up new stream indices at once, without the media being reopened.
        ctx.player()->setVideoStreamIndex(3);
        ctx.player()->setAudioStreamIndex(4);
        EXPECT_EQ(ctx.videoPacketModel()->track(), 3);
        EXPECT_EQ(ctx.audioPacketModel()->track(), 4);

        // The player's loading state drives the session state; only UNLOADED empties the chain.
        FilterStack* stack = ctx.filterStack();
        // A FLIP filter gives the chain a row to watch; rows remembers its count.
        ASSERT_TRUE(stack->addFilter(ImageFilter::FLIP));
        const int rows = stack->rowCount();
        ASSERT_GT(rows, 0);
        struct Step {
            Player::LoadingState player;
            MainCtx::SessionState session;
            bool chainKept;
        };
        // The steps run in order on the same context. FAILED maps to EMPTY but leaves the chain,
        // and the LOADING that follows shows the state recovers. The final UNLOADED brings the row
        // count to 0.
        const std::vector<Step> steps = {
            {Player::LOADING, MainCtx::LOADING, true},
            {Player::LOADED, MainCtx::LOADED, true},
            {Player::FAILED, MainCtx::EMPTY, true},
            {Player::LOADING, MainCtx::LOADING, true},
            {Player::UNLOADED, MainCtx::EMPTY, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(int(step.player));
            // Emitting the player's signal by hand drives the context with no media open.
            emit ctx.player()->loadingStateChanged(step.player);
            EXPECT_EQ(ctx.sessionState(), step.session);
            EXPECT_EQ(stack->rowCount(), step.chainKept ? rows : 0);
        }
    }
    FilterFactory::setInstance(nullptr);
}

TEST_F(MainCtxTest, OpenHandsThePathToEveryComponentAndCloseTakesItBack)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    ASSERT_FALSE(media.isEmpty());
    MainCtx ctx;
    QSignalSpy urls(&ctx, &MainCtx::urlChanged);
    QSignalSpy documents(&ctx, &MainCtx::hexDocumentChanged);
    // Collects the path in a fixed order: the context, the player, the thumbnail extractor, the
    // video model, the audio model and the hashing object.
    const auto pathsHeld = [&ctx] {
        return QStringList{ctx.url(), ctx.player()->url(), ctx.trackThumbnailExtractor()->url(),
                           ctx.videoPacketModel()->url(), ctx.audioPacketModel()->url(), ctx.fileHashing()->url()};
    };

    ctx.openVideo(media);
    // After the open, all six hold the same path.
    EXPECT_EQ(pathsHeld(), QStringList(6, media));
    // A QPointer lets the test see when the first document is deleted.
    QPointer<HexDocument> first = ctx.hexDocument();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parent(), &ctx);
    ASSERT_EQ(documents.count(), 1);
    // The first hexDocumentChanged carries the new document's pointer.
    EXPECT_EQ(documents.at(0).at(0).value<HexDocument*>(), first.data());

    // The same path again closes and reloads from scratch, with a new hex document.
    ctx.openVideo(media);
    EXPECT_EQ(urls.count(), 4); // close and open, twice
    EXPECT_EQ(urls.at(3).at(0).toString(), media);
    ASSERT_NE(ctx.hexDocument(), nullptr);
    EXPECT_NE(ctx.hexDocument(), first.data());
    // Runs the pending deleteLater calls without spinning a full event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()); // the old one went at the next return to the event loop
    // Waits for the reload to finish, so close acts on a loaded player.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));

    ctx.close();
    const QStringList held = pathsHeld();
    // The player and the track list keep the address until the next open replaces it; the
    // context, the models and the digest forget the file.
    EXPECT_EQ(held.mid(3), QStringList(3, QString()));
    EXPECT_TRUE(held.at(0).isEmpty());
    EXPECT_EQ(ctx.hexDocument(), nullptr);
    // The first open emits the first document (1). The reopen emits nullptr for its close (2) and
    // the new document (3). The final close emits nullptr (4).
    EXPECT_EQ(documents.count(), 4);
    EXPECT_EQ(documents.at(3).at(0).value<HexDocument*>(), nullptr);
}

TEST_F(MainCtxTest, OpensSingleTrackFileAndLoadsIt)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264WithAac);
    ASSERT_FALSE(media.isEmpty());
    // The digest is taken before opening and compared again at the end.
    const QByteArray before = digest(media);
    MainCtx ctx;
    QSignalSpy urls(&ctx, &MainCtx::urlChanged);
    QSignalSpy states(&ctx, &MainCtx::sessionStateChanged);
    QSignalSpy errors(&ctx, &MainCtx::userError);

    ctx.openVideo(media);
    EXPECT_EQ(ctx.url(), media);
    // openVideo returns while still LOADING; LOADED arrives later from the player thread.
    EXPECT_EQ(ctx.sessionState(), MainCtx::LOADING);
    ASSERT_NE(ctx.hexDocument(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
    // This clip loads with video stream 0 and audio stream 1 and no track choice.
    EXPECT_EQ(ctx.player()->videoStreamIndex(), 0);
    EXPECT_EQ(ctx.player()->audioStreamIndex(), 1);
    EXPECT_EQ(errors.count(), 0);

    ctx.close();
    EXPECT_TRUE(ctx.url().isEmpty());
    EXPECT_EQ(ctx.hexDocument(), nullptr);
    // The context is EMPTY at once, while the player's own unload finishes later.
    EXPECT_EQ(ctx.sessionState(), MainCtx::EMPTY);
    // The player unloads on its own thread, right after the commands queued before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.player()->loadingState() == Player::UNLOADED; }, 5000));
    EXPECT_EQ(ctx.session(), nullptr);
    EXPECT_EQ(digest(media), before); // the evidence file is untouched
}

TEST_F(MainCtxTest, OpenedVideoShowsItsFirstFrameAfterTheChainIsRebuiltForItsFormat)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264WithAac);
    MainCtx ctx;
    // Counts each pixel-format announcement from the player.
    QSignalSpy formats(ctx.player(), &Player::newPixelFormat);
    ctx.openVideo(media);
    // The long timeout allows the first frame to be decoded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.player()->currentPicture() != nullptr; }, 20000));
    const PictureDataPtr first = ctx.player()->currentPicture();
    EXPECT_EQ(first->frameNumber, 0);
    // The frame number the player assigns and the index fixtures::readFrameIndex reads from the
    // source picture must both be 0.
    EXPECT_EQ(fixtures::readFrameIndex(first->source.get()), 0);
    ASSERT_EQ(formats.count(), 1); // before the first picture was published
    EXPECT_EQ(formats.at(0).at(0).toInt(), 0); // planar YUV 4:2:0
    // After publishing the first frame, the player stays paused.
    EXPECT_EQ(ctx.player()->state(), Player::PAUSED);
    EXPECT_EQ(ctx.sessionState(), MainCtx::LOADED);

    ctx.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.player()->loadingState() == Player::UNLOADED; }, 5000));
    // Closing also drops the player's current picture.
    EXPECT_EQ(ctx.player()->currentPicture(), nullptr);
}

TEST_F(MainCtxTest, OpeningEmptyPathClosesAndEmitsOneMoreUrlChange)
{
    MainCtx ctx;
    QSignalSpy urls(&ctx, &MainCtx::urlChanged);
    // The close emits an empty url, and the empty open emits a second one, also empty.
    ctx.openVideo(QString());
    ASSERT_EQ(urls.count(), 2);
    EXPECT_TRUE(urls.at(1).at(0).toString().isEmpty());
    EXPECT_EQ(ctx.sessionState(), MainCtx::EMPTY);
}

TEST_F(MainCtxTest, TwoVideoTracksAskForTheTrackChoice)
{
    const QString media = fixtures::path(fixtures::Media::TwoVideoTracks);
    ASSERT_FALSE(media.isEmpty());
    MainCtx ctx;
    // A track choice shows up as a showTab request from the action model.
    QSignalSpy tabs(ctx.actionModel(), &ActionModel::showTab);
    ctx.openVideo(media);
    ASSERT_TRUE(tabs.wait(10000));
    EXPECT_EQ(tabs.at(0).at(0).value<ActionModel::TabId>(), ActionModel::TabStreamSelect);
    // The extractor lists both video tracks, and the player does not load until the choice is
    // made.
    EXPECT_EQ(ctx.trackThumbnailExtractor()->rowCount(), 2);
    EXPECT_EQ(ctx.player()->loadingState(), Player::UNLOADED);

    // The first argument is the video stream index, which the player then takes.
    ctx.selectTracks(1, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
    EXPECT_EQ(ctx.player()->videoStreamIndex(), 1);
}

// The player announces its loading states from its own thread, so those of media closed before
// (its last load, its unload) may arrive while the next file waits for its track choice: they
// tell nothing about that file, which stays on its way until its tracks are chosen.
TEST_F(MainCtxTest, LateLoadingReportsOfClosedMediaLeaveTheWaitingFileLoading)
{
    const QString media = fixtures::path(fixtures::Media::TwoVideoTracks);
    ASSERT_FALSE(media.isEmpty());
    MainCtx ctx;
    QSignalSpy tabs(ctx.actionModel(), &ActionModel::showTab);
    ctx.openVideo(media);
    // Before the choice is offered, even a late LOADING report leaves the context LOADING.
    for (const Player::LoadingState late : {Player::LOADED, Player::UNLOADED, Player::FAILED, Player::LOADING}) {
        SCOPED_TRACE(int(late));
        emit ctx.player()->loadingStateChanged(late);
        EXPECT_EQ(ctx.sessionState(), MainCtx::LOADING);
    }
    ASSERT_TRUE(tabs.wait(10000));
    EXPECT_EQ(tabs.at(0).at(0).value<ActionModel::TabId>(), ActionModel::TabStreamSelect);
    // After the choice is offered, the three states other than LOADING still change nothing.
    for (const Player::LoadingState late : {Player::LOADED, Player::UNLOADED, Player::FAILED}) {
        SCOPED_TRACE(int(late));
        emit ctx.player()->loadingStateChanged(late);
        EXPECT_EQ(ctx.sessionState(), MainCtx::LOADING);
    }
    EXPECT_EQ(tabs.count(), 1); // nothing took the user away from the choice

    // Once the tracks are handed over, the player's states are this file's again.
    ctx.selectTracks(1, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
}

// A file that opens as nothing the player can show (no video track, or not media at all) is
// reported and then closed: nothing stays half open, and no empty track choice is offered.
TEST_F(MainCtxTest, FileWithoutVideoOrUnreadableMediaIsReportedAndLeavesNothingOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file name holds a space and a non-ASCII letter, so the error must carry the path
    // unaltered.
    const QString corrupt = dir.filePath(QStringLiteral("not a clip é.mp4"));
    {
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 copies of one byte value, with no media structure at all.
        file.write(QByteArray(4096, '\x5a'));
    }
    struct Case {
        QString media;
        QString message; // start of the error's text
    };
    // An audio-only clip and the junk file; the expected message is only the start of the error
    // text.
    for (const Case& c : {Case{fixtures::path(fixtures::Media::AudioOnly), QStringLiteral("No video track found")},
                          Case{corrupt, QStringLiteral("Cannot open file: ") + corrupt}}) {
        SCOPED_TRACE(c.media.toStdString());
        ASSERT_FALSE(c.media.isEmpty());
        MainCtx ctx;
        QStringList order;
        // Errors (as message|title) and tab requests go into one list, which shows both what
        // happened and in what order.
        QObject::connect(&ctx, &MainCtx::userError, [&](const QString& m, const QString& t) { order << m + "|" + t; });
        QObject::connect(ctx.actionModel(), &ActionModel::showTab, [&](ActionModel::TabId) { order << "tab"; });
        ctx.openVideo(c.media);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !order.isEmpty(); }, 10000));
        // Delivers anything queued after the first event, so a later tab request or a second error
        // would also be counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(order.size(), 1) << order.join(',').toStdString();
        EXPECT_TRUE(order.at(0).startsWith(c.message)) << order.at(0).toStdString();
        EXPECT_TRUE(order.at(0).endsWith(QStringLiteral("|Failed to open media"))) << order.at(0).toStdString();
        EXPECT_TRUE(ctx.url().isEmpty());
        EXPECT_EQ(ctx.hexDocument(), nullptr);
        EXPECT_EQ(ctx.sessionState(), MainCtx::EMPTY);
        EXPECT_EQ(ctx.trackThumbnailExtractor()->status(), TrackThumbnailExtractor::Uninitialized);
        EXPECT_EQ(ctx.player()->loadingState(), Player::UNLOADED);
    }
}

TEST_F(MainCtxTest, MissingFileTellsTheUserAndLoadsNothing)
{
    MainCtx ctx;
    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openVideo(QStringLiteral("/nonexistent/folder/clip.mp4"));
    // The error is counted right after openVideo returns: a missing file is reported before
    // anything loads.
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains("/nonexistent/folder/clip.mp4"));
    EXPECT_TRUE(ctx.url().isEmpty());
    EXPECT_EQ(ctx.hexDocument(), nullptr);
    EXPECT_EQ(ctx.sessionState(), MainCtx::EMPTY);
}

// A named pipe, a socket and a folder are no media files: a pipe would block whoever opens
// it until a writer comes. Each is refused with its reason before any component opens it.
TEST_F(MainCtxTest, WhatIsNotARegularFileIsRefusedBeforeAnythingOpensIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The helper creates a pipe, a socket and a folder in dir, each with the .mp4 suffix.
    const NonRegularFiles files(dir.path(), QStringLiteral(".mp4"));
    ASSERT_TRUE(files.isValid());

    struct Case {
        QString path;
        QString reason;
    };
    // /dev/null is a character device and gets the same reason text as the pipe and the socket.
    for (const Case& c : {Case{files.pipe(), QStringLiteral("it is not a regular file (a pipe, socket or device)")},
                          Case{files.socket(), QStringLiteral("it is not a regular file (a pipe, socket or device)")},
                          Case{QStringLiteral("/dev/null"), QStringLiteral("it is not a regular file (a pipe, socket or device)")},
                          Case{files.folder(), QStringLiteral("it is a folder, not a file")}}) {
        SCOPED_TRACE(c.path.toStdString());
        MainCtx ctx;
        QSignalSpy errors(&ctx, &MainCtx::userError);
        ctx.openVideo(c.path);
        ASSERT_EQ(errors.count(), 1);
        // The message is "Can't open file <path>: <reason>" under the title "Failed to open
        // media".
        EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Can't open file %1: %2").arg(c.path, c.reason));
        EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Failed to open media"));
        EXPECT_TRUE(ctx.url().isEmpty());
        EXPECT_EQ(ctx.hexDocument(), nullptr);
        EXPECT_EQ(ctx.sessionState(), MainCtx::EMPTY);
        // None of the components was given the path.
        EXPECT_EQ(ctx.trackThumbnailExtractor()->status(), TrackThumbnailExtractor::Uninitialized);
        EXPECT_TRUE(ctx.trackThumbnailExtractor()->url().isEmpty());
        EXPECT_TRUE(ctx.player()->url().isEmpty());
        EXPECT_TRUE(ctx.fileHashing()->url().isEmpty());
    } // each context goes at once: nothing waits on the pipe
}

TEST_F(MainCtxTest, SessionThatCannotBeReadLeavesNothingOpen)
{
    MainCtx ctx;
    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openSession(QStringLiteral("/nonexistent/s.holvik"));
    ASSERT_EQ(errors.count(), 1);
    // The message is "failed to read file <path>: " followed by the reason, under the title "Open
    // Failed".
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith("failed to read file /nonexistent/s.holvik: "));
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("Open Failed"));
    EXPECT_TRUE(ctx.sessionUrl().isEmpty());
    // A file that was never read is not taken as the session: there was none before, and there
    // is none now.
    EXPECT_EQ(ctx.session(), nullptr);
}

TEST_F(MainCtxTest, SessionRoundTripOpensItsMedia)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    QTemporaryDir dir;
    const QString sessionPath = dir.filePath("case.holvik");
    MainCtx ctx;
    // The save comes straight after openVideo, without waiting for LOADED, and still records the
    // media path.
    ctx.openVideo(media);
    ctx.saveSession(sessionPath);
    EXPECT_EQ(ctx.sessionUrl(), sessionPath);

    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openSession(sessionPath);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(ctx.url(), media);
    EXPECT_EQ(ctx.sessionUrl(), sessionPath);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
}

TEST_F(MainCtxTest, FailedSaveKeepsSessionUrl)
{
    MainCtx ctx;
    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.saveSession(QStringLiteral("/nonexistent/folder/s.holvik"));
    ASSERT_EQ(errors.count(), 1);
    // The saver's own reason follows the prefix, under the title "save failed".
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith("failed to save sesion: "));
    EXPECT_EQ(errors.at(0).at(1).toString(), QStringLiteral("save failed"));
    EXPECT_TRUE(ctx.sessionUrl().isEmpty());
}

TEST_F(MainCtxTest, QuitWaitDoesNothingWhenStopped)
{
    MainCtx ctx;
    // settled waits until the player's thread has handled every command sent to it; handledAll
    // counts those commands.
    ASSERT_TRUE(playertest::settled(*ctx.player()));
    const uint64_t handled = playertest::handledAll(*ctx.player());
    // Stopping a player that is already stopped returns true and sends nothing.
    EXPECT_TRUE(stopPlayerAndWait(ctx.player(), 1000));
    ASSERT_TRUE(playertest::settled(*ctx.player()));
    EXPECT_EQ(playertest::handledAll(*ctx.player()), handled); // nothing was sent
}

TEST_F(MainCtxTest, QuitWaitStopsALoadedPlayer)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    MainCtx ctx;
    ctx.openVideo(media);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
    ASSERT_NE(ctx.player()->state(), Player::STOPPED);
    // Exactly one more StopEvent must be handled after the stop.
    const uint64_t stops = playertest::handled<StopEvent>(*ctx.player());
    EXPECT_TRUE(stopPlayerAndWait(ctx.player(), 5000));
    ASSERT_TRUE(playertest::settled(*ctx.player()));
    EXPECT_EQ(playertest::handled<StopEvent>(*ctx.player()), stops + 1);
    EXPECT_EQ(ctx.player()->state(), Player::STOPPED);
}

TEST_F(MainCtxTest, QuitWaitReturnsAfterAFrameStepWithNothingLoaded)
{
    MainCtx ctx;
    ctx.player()->nextFrame(); // pauses the empty player
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.player()->state() == Player::PAUSED; }, 5000));
    // The stop must also finish from PAUSED with no media loaded.
    EXPECT_TRUE(stopPlayerAndWait(ctx.player(), 5000));
    EXPECT_EQ(ctx.player()->state(), Player::STOPPED);
}

} // namespace
