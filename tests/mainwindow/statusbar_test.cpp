#include <QCoreApplication>
#include "mainwindow/statusbar.h"
#include "player/packetindex.h"
#include "widgets/labelcaption.h"
#include "widgets/vtseparator.h"

#include <QResizeEvent>

#include <gtest/gtest.h>

namespace {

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

TEST(StatusBarTexts, FileSizeIsWholeMegabytesTruncated)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 MB"}, {999999, "0 MB"}, {1000000, "1 MB"}, {1999999, "1 MB"}, {5000000000ULL, "5000 MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(StatusBar::fileSizeText(bytes).toStdString(), text) << bytes;
}

TEST(StatusBarTexts, FrameRateHasTwoSignificantDigitsOrIsUnknown)
{
    const std::pair<AVRational, const char*> cases[] = {
        {{30000, 1001}, "Avg. Frame Rate: 30 FPS"}, {{24000, 1001}, "Avg. Frame Rate: 24 FPS"},
        {{25, 1}, "Avg. Frame Rate: 25 FPS"},       {{120, 1}, "Avg. Frame Rate: 1.2e+02 FPS"},
        {{0, 1}, "Avg. Frame Rate: UNKNOWN"},       {{1, 0}, "Avg. Frame Rate: UNKNOWN"},
    };
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(StatusBar::frameRateText(rate).toStdString(), text) << rate.num << "/" << rate.den;
}

TEST(StatusBarTexts, PictureSizeVersionAndDate)
{
    EXPECT_EQ(StatusBar::videoSizeText(QSize(1920, 1080)), QString::fromUtf8("1920 \u00D7 1080"));
    EXPECT_EQ(StatusBar::versionText(), QStringLiteral("1.0.25.0-d635135"));
    EXPECT_EQ(StatusBar::creationDateText(QDateTime()), QStringLiteral("Date Created: "));
    const QDateTime date(QDate(2024, 3, 5), QTime(10, 0));
    EXPECT_EQ(StatusBar::creationDateText(date),
              QStringLiteral("Date Created: ") + QLocale::system().toString(date.date(), QLocale::ShortFormat));
}

TEST(StatusBarTexts, VersionSitsAtTheRightEdgeCentredVertically)
{
    EXPECT_EQ(StatusBar::versionPosition(QSize(800, 25), QSize(100, 14)), QPoint(700, 5));
    EXPECT_EQ(StatusBar::versionPosition(QSize(800, 24), QSize(100, 15)), QPoint(700, 5));
    BarFixture f;
    f.bar.resize(640, 30);
    QResizeEvent resize(QSize(640, 30), QSize());
    QCoreApplication::sendEvent(&f.bar, &resize);
    LabelCaption* version = f.bar.versionCaption();
    EXPECT_EQ(version->geometry().right() + 1, 640);
    EXPECT_EQ(version->y(), 15 - version->height() / 2);
}

TEST(StatusBar, OneCaptionPerLoadingStateWithTheWholeUrl)
{
    BarFixture f;
    f.player.setUrl(QStringLiteral("/media/cases/clip.mp4"));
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
    ASSERT_EQ(widgets.size(), 11);
    for (int i : {2, 4, 6, 8})
        EXPECT_NE(qobject_cast<VtSeparator*>(widgets[i]), nullptr) << i;
    EXPECT_EQ(f.captions().first(), QStringLiteral("clip.mp4"));

    emit f.player.fileSizeChanged(1999999);
    emit f.player.avgFrameRateChanged(AVRational{30000, 1001});
    emit f.player.videoSizeChanged(QSize(1920, 1080));
    emit f.player.urlChanged(QStringLiteral("/other/second.mkv"));
    const QStringList texts = f.captions();
    EXPECT_EQ(texts[0], QStringLiteral("second.mkv"));
    EXPECT_EQ(texts[1], QStringLiteral("1 MB"));
    EXPECT_EQ(texts[3], QStringLiteral("Avg. Frame Rate: 30 FPS"));
    EXPECT_EQ(texts[4], QString::fromUtf8("1920 \u00D7 1080"));

    // Back to nothing loaded: only the one caption is left, the facts are gone.
    QPointer<QWidget> oldCaption = widgets[1];
    emit f.player.loadingStateChanged(Player::UNLOADED);
    EXPECT_EQ(f.captions(), QStringList{QStringLiteral("No media loaded")});
    EXPECT_TRUE(oldCaption.isNull());
    emit f.player.fileSizeChanged(5); // a signal for a destroyed caption reaches nothing
}

} // namespace
