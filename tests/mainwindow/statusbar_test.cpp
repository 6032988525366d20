/*
 * Tests StatusBar's static formatters for file size, frame rate, picture size, version, date and
 * version placement, and the widgets it shows as a Player changes state. BarFixture builds a
 * PacketIndex, a Player over it and a StatusBar over the player. Its captions() method keeps only
 * the LabelCaption texts from stateWidgets, so the caption indexes skip the separators. Tests
 * either call updateLoadingState directly or emit the player's signals. The last test loads
 * generated clips and waits for the read-outs.
 */
#include <QCoreApplication>
#include "mainwindow/statusbar.h"
#include "player/packetindex.h"
#include "widgets/labelcaption.h"
#include "widgets/vtseparator.h"

#include <QResizeEvent>
#include <QTest>

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

// The members are built in declaration order, index then player then bar, and destroyed in
// reverse, so each one outlives whatever refers to it.
struct BarFixture {
    PacketIndex index;
    Player player{&index};
    StatusBar bar{&player};

    QStringList captions() const
    {
        QStringList out;
        for (QWidget* w : bar.stateWidgets())
            if (auto* c = qobject_cast<LabelCaption*>(w))
                out << c->text();
        return out;
    }
};

// A non-empty file never reads "0": below a megabyte it is told in kilobytes or bytes.
TEST(StatusBarTexts, FileSizeIsInTheLargestUnitThatIsAtLeastOne)
{
    // Sizes count in powers of 1000 and truncate: 1999999 gives "1 MB", not 2. The scale stops at
    // MB, so 5000000000 stays "5000 MB".
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 B"},           {1, "1 B"},             {999, "999 B"},  {1000, "1 kB"},
        {999999, "999 kB"},   {1000000, "1 MB"},      {1999999, "1 MB"},   {5000000000ULL, "5000 MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(StatusBar::fileSizeText(bytes).toStdString(), text) << bytes;
}

// 29.97 and 30 are different answers: rates keep up to two decimals, whole rates none.
TEST(StatusBarTexts, FrameRateHasUpToTwoDecimalsOrIsUnknown)
{
    // 30000/1001 is 29.97002…, shown as 29.97; 25/2 is 12.5, with no trailing zero; 50/2 is a
    // whole 25, with no decimals. A zero numerator or a zero denominator gives UNKNOWN.
    const std::pair<AVRational, const char*> cases[] = {
        {{30000, 1001}, "Avg. Frame Rate: 29.97 FPS"}, {{24000, 1001}, "Avg. Frame Rate: 23.98 FPS"},
        {{60000, 1001}, "Avg. Frame Rate: 59.94 FPS"}, {{25, 1}, "Avg. Frame Rate: 25 FPS"},
        {{120, 1}, "Avg. Frame Rate: 120 FPS"},        {{25, 2}, "Avg. Frame Rate: 12.5 FPS"},
        {{50, 2}, "Avg. Frame Rate: 25 FPS"},          {{1, 3}, "Avg. Frame Rate: 0.33 FPS"},
        {{0, 1}, "Avg. Frame Rate: UNKNOWN"},          {{1, 0}, "Avg. Frame Rate: UNKNOWN"},
    };
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(StatusBar::frameRateText(rate).toStdString(), text) << rate.num << "/" << rate.den;
}

TEST(StatusBarTexts, PictureSizeVersionAndDate)
{
    EXPECT_EQ(StatusBar::videoSizeText(QSize(1920, 1080)), QString::fromUtf8("1920 \u00D7 1080"));
    EXPECT_EQ(StatusBar::versionText(), QStringLiteral("1.0.25.0-d635135"));
    // An invalid QDateTime leaves the label with nothing after the colon.
    EXPECT_EQ(StatusBar::creationDateText(QDateTime()), QStringLiteral("Date Created: "));
    const QDateTime date(QDate(2024, 3, 5), QTime(10, 0));
    EXPECT_EQ(StatusBar::creationDateText(date),
              QStringLiteral("Date Created: ") + QLocale::system().toString(date.date(), QLocale::ShortFormat));
}

TEST(StatusBarTexts, VersionSitsAtTheRightEdgeCentredVertically)
{
    // Both cases fit x = bar width − label width = 700 and y = bar height/2 − label height/2 in
    // integer halves, 12 − 7 = 5 each time; a plain (24 − 15)/2 would give 4.
    EXPECT_EQ(StatusBar::versionPosition(QSize(800, 25), QSize(100, 14)), QPoint(700, 5));
    EXPECT_EQ(StatusBar::versionPosition(QSize(800, 24), QSize(100, 15)), QPoint(700, 5));
    BarFixture f;
    f.bar.resize(640, 30);
    // The bar is never shown, so resize alone only marks a resize as pending; sending the event
    // makes the bar place its version caption now.
    QResizeEvent resize(QSize(640, 30), QSize());
    QCoreApplication::sendEvent(&f.bar, &resize);
    LabelCaption* version = f.bar.versionCaption();
    EXPECT_EQ(version->geometry().right() + 1, 640);
    // The bar is 30 px tall, so the caption's top sits at 15 minus half its own height.
    EXPECT_EQ(version->y(), 15 - version->height() / 2);
}

TEST(StatusBar, OneCaptionPerLoadingStateWithTheWholeUrl)
{
    BarFixture f;
    f.player.setUrl(QStringLiteral("/media/cases/clip.mp4"));
    // A url alone does not change the caption; only a loading state does, and LOADING and FAILED
    // show the whole path.
    EXPECT_EQ(f.captions(), QStringList{QStringLiteral("No media loaded")});
    f.bar.updateLoadingState(Player::LOADING);
    EXPECT_EQ(f.captions(), QStringList{QStringLiteral("Loading media /media/cases/clip.mp4")});
    f.bar.updateLoadingState(Player::FAILED);
    EXPECT_EQ(f.captions(), QStringList{QStringLiteral("Failed to load media /media/cases/clip.mp4")});
    EXPECT_EQ(f.bar.stateWidgets().size(), 1);
}

TEST(StatusBar, LoadedShowsTheFactsBetweenSeparatorsAndFollowsThePlayer)
{
    BarFixture f;
    f.player.setUrl(QStringLiteral("/media/cases/clip.mp4"));
    emit f.player.loadingStateChanged(Player::LOADED);
    const QList<QWidget*> widgets = f.bar.stateWidgets();
    // LOADED builds 11 widgets, with separators at 2, 4, 6 and 8, and the first caption shows only
    // the file name.
    ASSERT_EQ(widgets.size(), 11);
    for (int i : {2, 4, 6, 8})
        EXPECT_NE(qobject_cast<VtSeparator*>(widgets[i]), nullptr) << i;
    EXPECT_EQ(f.captions().first(), QStringLiteral("clip.mp4"));

    emit f.player.fileSizeChanged(1999999);
    emit f.player.avgFrameRateChanged(AVRational{30000, 1001});
    emit f.player.videoSizeChanged(QSize(1920, 1080));
    // urlChanged renames the first caption to the new file name while the other facts keep their
    // values.
    emit f.player.urlChanged(QStringLiteral("/other/second.mkv"));
    const QStringList texts = f.captions();
    EXPECT_EQ(texts[0], QStringLiteral("second.mkv"));
    EXPECT_EQ(texts[1], QStringLiteral("1 MB"));
    EXPECT_EQ(texts[3], QStringLiteral("Avg. Frame Rate: 29.97 FPS"));
    EXPECT_EQ(texts[4], QString::fromUtf8("1920 \u00D7 1080"));

    // Back to nothing loaded: only the one caption is left, the facts are gone.
    QPointer<QWidget> oldCaption = widgets[1];
    // UNLOADED destroys the loaded captions, so the QPointer held on one of them goes null.
    emit f.player.loadingStateChanged(Player::UNLOADED);
    EXPECT_EQ(f.captions(), QStringList{QStringLiteral("No media loaded")});
    EXPECT_TRUE(oldCaption.isNull());
    emit f.player.fileSizeChanged(5); // a signal for a destroyed caption reaches nothing
}

// The read-outs of real files, once loaded: an MPEG-2 transport stream, whose decoder knows
// its coded size only after a picture, and an NTSC-rate clip.
TEST(StatusBar, ReadOutsOfLoadedFilesSayWhatTheFileHolds)
{
    // Each case gives a file name, arguments to fixtures::generate, and the expected size and rate
    // captions.
    struct Case {
        const char* name;
        QStringList arguments;
        const char* size;
        const char* rate;
    };
    const Case cases[] = {
        {"statusbar-pal-mpeg2.ts",
         {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=1", "-c:v", "mpeg2video", "-f", "mpegts"},
         "720 \u00D7 576", "Avg. Frame Rate: 25 FPS"},
        {"statusbar-ntsc.mp4",
         {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30000/1001:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p"},
         "320 \u00D7 240", "Avg. Frame Rate: 29.97 FPS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = fixtures::generate(c.name, c.arguments);
        ASSERT_FALSE(file.isEmpty());
        BarFixture f;
        f.player.setUrl(file);
        f.player.load(0, -1);
        // Waits up to 20 s for the load and a first picture, since the size caption may not be
        // final until a picture exists.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.player.loadingState() == Player::LOADED && f.player.currentPicture(); }, 20000));
        const QString size = QString::fromUtf8(c.size);
        // The five captions may still be changing after the load, so this waits for the size to
        // appear at index 4.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.captions().size() == 5 && f.captions()[4] == size; }, 5000)) << f.captions().join(" | ").toStdString();
        const QStringList texts = f.captions();
        EXPECT_EQ(texts[3], QString::fromUtf8(c.rate));
        // Files under a megabyte no longer read "0 MB".
        EXPECT_TRUE(texts[1].endsWith(QStringLiteral(" kB"))) << texts[1].toStdString();
        // Stops and waits for STOPPED before f goes out of scope at the end of the iteration.
        f.player.stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.player.state() == Player::STOPPED; }, 5000));
    }
}

} // namespace
