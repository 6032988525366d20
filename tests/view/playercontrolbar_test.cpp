/*
 * Tests PlayerControlbar against a real Player: the widget tree it builds, how its transport,
 * play, mode, speed and volume controls turn user actions into player events, and how they follow
 * the player's own changes without sending them back. After settle, the counts from handled,
 * handledAll and lastSeekFrame show exactly which commands reached the player. Tests on a bare
 * Player use an empty PacketIndex. The LoadedControlbar fixture opens the indexed clip, shows the
 * bar in an active window and drives its fields with real key clicks.
 */
#include "controlbartestsupport.h"
#include "utils/iconpaths.h"
#include "view/lineeditext.h"
#include "view/playercontrolbar.h"
#include "view/seekbar.h"
#include "view/timeformat.h"
#include "view/volumeslider.h"
#include "view/zoomselector.h"
#include "widgets/hkcombobox.h"
#include "widgets/labelbody.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using controlbartest::handled;
using controlbartest::lastSeekFrame;
using playertest::handledAll;
using controlbartest::IndexedPlayer;
using controlbartest::settle;

// Renders an icon at 20x20 in Normal mode for the given state. Comparing these images is how the
// tests tell icons apart.
QImage iconImage(const QIcon& icon, QIcon::State state = QIcon::Off)
{
    return icon.pixmap(QSize(20, 20), QIcon::Normal, state).toImage();
}

// Renders an icon file the same way, so it compares directly with iconImage of a button's icon.
QImage fileImage(const QString& path)
{
    return iconImage(QIcon(path));
}

// A name that is not found is recorded as a non-fatal failure and nullptr is returned, so callers
// still ASSERT_NE before using the result.
template <typename T = QToolButton>
T* child(PlayerControlbar& bar, const char* name)
{
    T* found = bar.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QToolButton* playbackModeButton(QToolButton* play)
{
    // The playback-mode button is taken to be the first QToolButton below the play button; the
    // corner test checks that it is parented there.
    return play->findChild<QToolButton*>();
}

void click(QToolButton* button)
{
    button->click();
    // processEvents delivers the work the click queued before the caller checks anything.
    QCoreApplication::processEvents();
}

TEST(PlayerControlbar, BuildsItsTreeAndSendsNothingAtConstruction)
{
    PacketIndex index;
    Player player(&index);
    QSignalSpy zoom(&player, &Player::zoomChanged);
    PlayerControlbar bar(&player);
    // Settling first means any command queued during construction would show up in the counts
    // below.
    settle(player);
    EXPECT_EQ(handledAll(player), 0u);
    EXPECT_EQ(zoom.count(), 0);
    EXPECT_EQ(bar.player(), &player);
    EXPECT_EQ(bar.objectName(), "PlayerControlbar");

    for (const char* name : {"prevFastBtn", "prevframeBtn", "playBtn", "nextframeBtn", "lastfastBtn"}) {
        QToolButton* button = child(bar, name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->iconSize(), QSize(28, 28)) << name;
    }
    EXPECT_FALSE(bar.findChild<QWidget*>("playerControlBarTopLine") == nullptr);
    auto* speed = child<HKComboBox>(bar, "speedSelector");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->currentText(), "1.00 x");
    EXPECT_EQ(speed->count(), 8);
    auto* zoomSelector = child<ZoomSelector>(bar, "zoomSelector");
    ASSERT_NE(zoomSelector, nullptr);
    EXPECT_EQ(zoomSelector->currentText(), "1.0 x");
    auto* volume = child<VolumeSlider>(bar, "volumeSlider");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->player(), &player);
    EXPECT_EQ(volume->orientation(), Qt::Horizontal);
    auto* seek = bar.findChild<SeekBar*>();
    ASSERT_NE(seek, nullptr);
    EXPECT_EQ(seek->player(), &player);
    EXPECT_EQ(seek->orientation(), Qt::Horizontal);
    EXPECT_EQ(seek->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    auto* total = child<LabelBody>(bar, "totalTimeLabel");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), formatTime(player.totalTime()));

    QStringList captions;
    // Captions are the unnamed labels longer than one character. The expected list fixes both
    // which captions exist and the order findChildren returns them in.
    for (LabelBody* label : bar.findChildren<LabelBody*>())
        if (label->objectName().isEmpty() && label->text().size() > 1)
            captions << label->text();
    EXPECT_EQ(captions, (QStringList{"Frame", "Time", "Frame Type", "Zoom", "Speed"}));
}

TEST(PlayerControlbar, TransportButtonsReadTheRangeAtTheClick)
{
    IndexedPlayer p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    PlayerControlbar bar(&p.player);
    // The range is set after the bar is built, so the buttons must read it at click time, not at
    // construction.
    p.player.setFirstFrame(10);
    p.player.setLastFrame(60);
    settle(p.player);

    // Each click sends one command, of its kind, aimed by the range in force.
    struct Row {
        const char* button;
        bool seek; // else a step
        int64_t seekFrame;
        int lands;
    };
    // Rows run in order and each starts where the previous one landed. prevFast seeks to the first
    // frame, 10, and lastfast seeks to 60. prevframe steps from 60 back to 59, and nextframe steps
    // forward to 60. A step sends no seek, so seekFrame stays at the last seek target, 60.
    const Row rows[] = {
        {"prevFastBtn", true, 10, 10},
        {"lastfastBtn", true, 60, 60},
        {"prevframeBtn", false, 60, 59},
        {"nextframeBtn", false, 60, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        const uint64_t all = handledAll(p.player);
        const uint64_t seeks = handled<SeekFrameEvent>(p.player);
        const uint64_t steps = handled<StepFramesEvent>(p.player);
        click(child(bar, row.button));
        ASSERT_TRUE(p.showsFrame(row.lands)) << "on frame " << p.player.frameNumber();
        settle(p.player);
        // Exactly one handled event per click, of the kind the row names.
        EXPECT_EQ(handledAll(p.player), all + 1);
        EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks + (row.seek ? 1 : 0));
        EXPECT_EQ(handled<StepFramesEvent>(p.player), steps + (row.seek ? 0 : 1));
        EXPECT_EQ(lastSeekFrame(p.player), row.seekFrame);
    }

    // The range narrowed again: the buttons follow.
    p.player.setLastFrame(30);
    settle(p.player);
    const uint64_t seeks = handled<SeekFrameEvent>(p.player);
    click(child(bar, "lastfastBtn"));
    settle(p.player);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks + 1);
    EXPECT_EQ(lastSeekFrame(p.player), 30);
    EXPECT_TRUE(p.showsFrame(30));
}

TEST(PlayerControlbar, PlayButtonAndPlaybackModeButtonFollowThePlayersState)
{
    PacketIndex index;
    Player player(&index);
    PlayerControlbar bar(&player);
    QToolButton* play = child(bar, "playBtn");
    ASSERT_NE(play, nullptr);
    QToolButton* mode = playbackModeButton(play);
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(play->isCheckable());
    EXPECT_FALSE(play->isChecked());
    EXPECT_FALSE(mode->isHidden());
    // The check state alone swaps the picture.
    EXPECT_EQ(iconImage(play->icon(), QIcon::Off), fileImage(ICON_PLAY_COLORED_28));
    EXPECT_EQ(iconImage(play->icon(), QIcon::On), iconImage(QIcon(ICON_PAUSE_24)));
    EXPECT_NE(iconImage(play->icon(), QIcon::Off), iconImage(play->icon(), QIcon::On));

    // Nothing loaded: a click has nothing to start, and the play picture stays.
    click(play);
    settle(player);
    // The click still sends one TogglePauseEvent. A checkable button checks itself when clicked,
    // so the unchecked state afterwards shows the bar reset it from the player's STOPPED state.
    EXPECT_EQ(handled<TogglePauseEvent>(player), 1u);
    EXPECT_EQ(player.state(), Player::STOPPED);
    EXPECT_FALSE(play->isChecked());

    // The index finished: paused. A click asks the player to toggle and follows its answer.
    index.setState(AsyncModel::PROCESSING);
    index.setState(AsyncModel::DONE);
    settle(player);
    ASSERT_EQ(player.state(), Player::PAUSED);
    EXPECT_FALSE(play->isChecked());
    click(play);
    settle(player);
    EXPECT_EQ(handled<TogglePauseEvent>(player), 2u);
    ASSERT_EQ(player.state(), Player::PLAYING);
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(mode->isHidden());

    // A bar built while playing starts with the pause picture and no mode button.
    PlayerControlbar late(&player);
    QToolButton* latePlay = child(late, "playBtn");
    ASSERT_NE(latePlay, nullptr);
    EXPECT_TRUE(latePlay->isChecked());
    EXPECT_TRUE(playbackModeButton(latePlay)->isHidden());

    player.pause();
    settle(player);
    EXPECT_FALSE(play->isChecked());
    EXPECT_FALSE(mode->isHidden());
    EXPECT_FALSE(latePlay->isChecked());

    // Stopping unchecks.
    emit player.stateChanged(Player::PLAYING);
    EXPECT_TRUE(play->isChecked());
    emit player.stateChanged(Player::STOPPED);
    EXPECT_FALSE(play->isChecked());
    EXPECT_FALSE(mode->isHidden());
}

TEST(PlayerControlbar, PlaybackModeButtonSitsInThePlayButtonsCorner)
{
    PacketIndex index;
    Player player(&index);
    QWidget window;
    auto* bar = new PlayerControlbar(&player, &window);
    window.resize(1400, 120);
    // Window and bar are both 1400x120, giving the bar room to lay out its children before
    // positions are checked.
    bar->resize(1400, 120);
    window.show();
    QCoreApplication::processEvents();
    QToolButton* play = child(*bar, "playBtn");
    QToolButton* mode = playbackModeButton(play);
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->isVisible());
    EXPECT_EQ(mode->parentWidget(), play);
    // The mode button's bottom-right corner coincides with the play button's bottom-right corner.
    EXPECT_EQ(mode->pos(), QPoint(play->width() - mode->width(), play->height() - mode->height()));
}

TEST(PlayerControlbar, PlaybackModeMenuMarksTheCurrentMode)
{
    // Lets the icons: prefix in the check-mark path resolve into the :/theme-icons resources.
    QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")});
    PacketIndex index;
    Player player(&index);
    PlayerControlbar bar(&player);
    QToolButton* mode = playbackModeButton(child(bar, "playBtn"));
    ASSERT_NE(mode, nullptr);
    const QImage check = iconImage(QIcon(QStringLiteral("icons:/white/checklist_menu.svg")));
    ASSERT_FALSE(check.isNull());

    struct Row {
        Player::PlaybackMode current;
        bool averageChecked;
        bool ptsChecked;
        int choose; // action index
        Player::PlaybackMode sent;
    };
    // Rows run in order and the player's mode carries over. It starts at PTS; choosing Avg.
    // switches to AVERAGE, and choosing PTS switches back. The third row picks PTS while PTS is
    // already in force and still expects one SetPlaybackModeEvent.
    const Row rows[] = {
        {Player::PTS, false, true, 0, Player::AVERAGE},
        {Player::AVERAGE, true, false, 1, Player::PTS},
        {Player::PTS, false, true, 1, Player::PTS}, // the mode in force is still sent
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choose);
        ASSERT_EQ(player.playbackMode(), row.current);
        click(mode);
        // A menu is created on each click as a child of the mode button.
        QMenu* menu = mode->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), "Avg.");
        EXPECT_EQ(actions[1]->text(), "PTS");
        // Only the action for the mode in force has an icon, and that icon is the check mark.
        EXPECT_EQ(!actions[0]->icon().isNull(), row.averageChecked);
        EXPECT_EQ(!actions[1]->icon().isNull(), row.ptsChecked);
        QAction* marked = row.averageChecked ? actions[0] : actions[1];
        EXPECT_EQ(iconImage(marked->icon()), check);
        EXPECT_TRUE(menu->isVisible());
        const uint64_t before = handled<SetPlaybackModeEvent>(player);
        actions[row.choose]->trigger();
        menu->close();
        QCoreApplication::processEvents();
        settle(player);
        EXPECT_EQ(handled<SetPlaybackModeEvent>(player), before + 1);
        EXPECT_EQ(player.playbackMode(), row.sent);
        // The menu deletes itself on close through a deferred delete. Flushing DeferredDelete here
        // removes it, so the next row's findChild finds only the new menu.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(mode->findChild<QMenu*>(), nullptr);
    }
}

TEST(PlayerControlbar, SpeedSelectorBothWaysWithoutEcho)
{
    PacketIndex index;
    Player player(&index);
    PlayerControlbar bar(&player);
    auto* speed = child<HKComboBox>(bar, "speedSelector");
    ASSERT_NE(speed, nullptr);
    QStringList texts;
    for (int i = 0; i < speed->count(); ++i)
        texts << speed->itemText(i);
    EXPECT_EQ(texts, (QStringList{"0.25 x", "0.50 x", "0.75 x", "1.00 x", "1.25 x", "1.50 x", "2.00 x", "4.00 x"}));

    // From the player: selected, not sent back.
    player.setSpeed(1.5f);
    settle(player);
    EXPECT_EQ(speed->currentText(), "1.50 x");
    EXPECT_EQ(handled<SetSpeedEvent>(player), 1u);
    // 3.0 has no entry in the list, so the selection stays at 1.50 x.
    player.setSpeed(3.0f);
    settle(player);
    EXPECT_EQ(speed->currentText(), "1.50 x");
    player.incrementSpeed(-1);
    settle(player);
    // Whatever speed the step reaches, the selector shows it in the same two-decimal "x" form.
    EXPECT_EQ(speed->currentText(), QString::number(player.speed(), 'f', 2) + " x");
    EXPECT_EQ(handled<SetSpeedEvent>(player), 2u);

    // From the user: sent once, and the answer does not move the selection.
    speed->setCurrentIndex(7);
    settle(player);
    EXPECT_EQ(handled<SetSpeedEvent>(player), 3u);
    EXPECT_EQ(player.speed(), 4.0f);
    EXPECT_EQ(speed->currentText(), "4.00 x");
}

TEST(PlayerControlbar, VolumeButtonShowsLevelAndMute)
{
    PacketIndex index;
    Player player(&index);
    PlayerControlbar bar(&player);
    QToolButton* button = child(bar, "volumeBtn");
    ASSERT_NE(button, nullptr);
    // The four pictures differ, so comparing pictures tells the icons apart.
    const QImage mute = fileImage(ICON_SPEAKER_MUTE_20);
    const QImage level0 = fileImage(ICON_SPEAKER_0_20);
    const QImage level1 = fileImage(ICON_SPEAKER_1_20);
    const QImage level2 = fileImage(ICON_SPEAKER_2_20);
    ASSERT_FALSE(mute.isNull());
    ASSERT_NE(mute, level0);
    ASSERT_NE(level0, level1);
    ASSERT_NE(level1, level2);

    // The starting volume of 0.5 shows the middle level picture.
    EXPECT_EQ(iconImage(button->icon()), level1); // volume 0.5

    struct Row {
        std::function<void()> change;
        const QImage& icon;
        const char* what;
    };
    // Rows run in order, each on the state the previous left. 0.329 shows level 0 but 0.33 shows
    // level 1, so the first threshold lies between them, and 0.66 reaches level 2. Setting a
    // volume while muted unmutes, setMuted shows the mute picture at any level, and toggleMute
    // returns to level 0 for the volume 0.1.
    const Row rows[] = {
        {[&] { player.setVolume(0.329f); }, level0, "0.329"},
        {[&] { player.setVolume(0.33f); }, level1, "0.33"},
        {[&] { player.setVolume(0.66f); }, level2, "0.66"},
        {[&] { click(button); }, mute, "click mutes"},
        {[&] { player.setVolume(0.1f); }, level0, "a volume unmutes"},
        {[&] { player.setMuted(true); }, mute, "muted at any volume"},
        {[&] { player.toggleMute(); }, level0, "unmuting restores the level"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        settle(player);
        EXPECT_EQ(iconImage(button->icon()), row.icon);
    }
    EXPECT_EQ(handled<ToggleMuteEvent>(player), 2u); // the click and the player's own

    // The button gone, the player's signals touch nothing.
    delete button;
    player.setVolume(0.9f);
    settle(player);
}


// A shown, active control bar on a player that decoded the indexed clip (25 fps, 100 frames,
// a keyframe every 12) and rests on frame 0.
class LoadedControlbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opens the indexed clip and shows the bar in a window made active, since focus and the
        // key clicks in type need an active window.
        ASSERT_NO_FATAL_FAILURE(p.open());
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(bar);
        window.resize(1400, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));
        const QList<LineEditExt*> fields = bar->findChildren<LineEditExt*>();
        ASSERT_EQ(fields.size(), 2);
        // findChildren is taken to return the frame field first and the time field second.
        frameField = fields[0];
        timeField = fields[1];
        // The frame-type readout is found as the LabelBody that is selectable by mouse; if several
        // were, the last one would be kept.
        for (LabelBody* label : bar->findChildren<LabelBody*>())
            if (label->textInteractionFlags() & Qt::TextSelectableByMouse)
                frameType = label;
        ASSERT_NE(frameType, nullptr);
        totalTime = bar->findChild<LabelBody*>(QStringLiteral("totalTimeLabel"));
        ASSERT_NE(totalTime, nullptr);
    }

    void type(LineEditExt* field, const QString& text)
    {
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        // selectAll makes the typed text replace what the field showed; Return commits it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    IndexedPlayer p;
    QWidget window;
    // Members are destroyed in reverse order, so window, and with it the bar it owns, goes before
    // the player in p.
    PlayerControlbar* bar = new PlayerControlbar(&p.player, &window);
    LineEditExt* frameField = nullptr;
    LineEditExt* timeField = nullptr;
    LabelBody* frameType = nullptr;
    LabelBody* totalTime = nullptr;
};

TEST_F(LoadedControlbar, TypedFramesAndTimesLandOnTheirFramesAndTheReadoutsFollow)
{
    ASSERT_TRUE(p.showsFrame(0));
    EXPECT_EQ(frameField->text(), "0");
    EXPECT_EQ(timeField->text(), "00:00:00.000");
    EXPECT_EQ(frameType->text(), "I");
    // Integer division by 100 accepts any count from 4000 to 4099.
    EXPECT_EQ(p.player.totalTime().count() / 100, 40); // 4 s
    EXPECT_EQ(totalTime->text(), "00:04");

    struct Row {
        bool frame; // typed into the frame field, else into the time field
        const char* text;
        int lands;
        const char* time; // what the time field shows afterwards
    };
    // At 25 fps, frame n starts at n × 40 ms: 42 gives 1.680 s, 12 gives 0.480 s, and 2.000 s
    // gives frame 50. 0.530 s falls between frame 13 (0.520) and frame 14 (0.560), so it lands on
    // 13. "0:0:03.960" shows that unpadded fields are accepted, and 3.960 s is frame 99, the last
    // one.
    const Row rows[] = {
        {true, "42", 42, "00:00:01.680"},
        {true, "12", 12, "00:00:00.480"},
        {false, "00:00:02.000", 50, "00:00:02.000"},
        {false, "00:00:00.530", 13, "00:00:00.520"}, // between frames: the one on screen then
        {false, "0:0:03.960", 99, "00:00:03.960"},
        {true, "99", 99, "00:00:03.960"},
        {true, "0", 0, "00:00:00.000"},
        {false, "00:00:01.440", 36, "00:00:01.440"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_NO_FATAL_FAILURE(type(row.frame ? frameField : timeField, QString::fromLatin1(row.text)));
        // Committing with Return also takes focus away from both fields.
        EXPECT_FALSE(frameField->hasFocus());
        EXPECT_FALSE(timeField->hasFocus());
        ASSERT_TRUE(p.showsFrame(row.lands)) << "on frame " << p.player.frameNumber();
        QCoreApplication::processEvents();
        EXPECT_EQ(frameField->text(), QString::number(row.lands));
        EXPECT_EQ(timeField->text(), QString::fromLatin1(row.time));
        // A keyframe every 12 frames; the others are predicted.
        if (row.lands % 12 == 0) {
            EXPECT_EQ(frameType->text(), "I");
        } else {
            EXPECT_TRUE(frameType->text() == "P" || frameType->text() == "B") << frameType->text().toStdString();
        }
        EXPECT_EQ(totalTime->text(), "00:04");
    }
}

// Play on the last frame has nothing to play: the button shows the play picture again at once,
// following the player's state, and stays so.
TEST_F(LoadedControlbar, PlayOnTheLastFrameEndsWithThePlayPicture)
{
    ASSERT_TRUE(p.showsFrame(0));
    QToolButton* play = child(*bar, "playBtn");
    QToolButton* last = child(*bar, "lastfastBtn");
    ASSERT_TRUE(play && last);
    // The jump to the end puts the player on frame 99, the last frame of the 100-frame clip.
    click(last);
    ASSERT_TRUE(p.showsFrame(99));
    // Heard on the GUI thread, as the button hears them.
    QList<Player::PlayingState> states;
    // The connection ends with context, which is declared after states and so destroyed before it.
    QObject context;
    QObject::connect(&p.player, &Player::stateChanged, &context, [&states](Player::PlayingState s) { states << s; });
    click(play);
    // Waits for two state changes, then checks they were PLAYING followed by PAUSED.
    ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() >= 2; }, 5000)) << states.size();
    EXPECT_EQ(states, (QList<Player::PlayingState>{Player::PLAYING, Player::PAUSED}));
    EXPECT_TRUE(playertest::staysQuiet(p.player, 200)); // and stays so
    EXPECT_EQ(p.player.state(), Player::PAUSED);
    EXPECT_FALSE(play->isChecked());
    EXPECT_FALSE(playbackModeButton(play)->isHidden());
    EXPECT_EQ(p.player.frameNumber(), 99u);
}

TEST_F(LoadedControlbar, SpeedAndVolumeRoundTripThroughTheLoadedPlayerWithoutEcho)
{
    settle(p.player);
    // The baselines are taken after settling, so each row counts only the events it caused.
    const uint64_t speedSets0 = handled<SetSpeedEvent>(p.player);
    const uint64_t volumeSets0 = handled<SetVolumeEvent>(p.player);
    auto* speed = child<HKComboBox>(*bar, "speedSelector");
    auto* volume = child<VolumeSlider>(*bar, "volumeSlider");
    ASSERT_TRUE(speed && volume);

    struct Row {
        const char* what;
        std::function<void()> change;
        float speed;
        int volume; // the slider's value
        uint64_t speedSets;
        uint64_t volumeSets;
    };
    // Rows run in order and speed and volume carry over. Index 6 is "2.00 x", and the player's
    // step down from 2.0 gives 1.5. The slider's 80 means volume 0.8, and incrementVolume(-2)
    // brings it to 0.6 without a SetVolumeEvent. setVolume(0.35) moves the slider to 35, and index
    // 3 is "1.00 x".
    const Row rows[] = {
        {"user picks 2.00 x", [&] { speed->setCurrentIndex(6); }, 2.0f, 50, 1, 0},
        {"player steps down", [&] { p.player.incrementSpeed(-1); }, 1.5f, 50, 1, 0},
        {"player sets 0.25", [&] { p.player.setSpeed(0.25f); }, 0.25f, 50, 2, 0},
        {"user slides to 80", [&] { volume->setValue(80); }, 0.25f, 80, 2, 1},
        {"player steps volume", [&] { p.player.incrementVolume(-2); }, 0.25f, 60, 2, 1},
        {"player sets volume", [&] { p.player.setVolume(0.35f); }, 0.25f, 35, 2, 2},
        {"user picks 1.00 x", [&] { speed->setCurrentIndex(3); }, 1.0f, 35, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        settle(p.player);
        EXPECT_EQ(p.player.speed(), row.speed);
        EXPECT_EQ(speed->currentText(), QString::number(row.speed, 'f', 2) + " x");
        EXPECT_NEAR(p.player.volume(), row.volume / 100.0f, 1e-6f);
        EXPECT_EQ(volume->value(), row.volume);
        // Only what the test itself sent reached the player: the answers were not echoed.
        EXPECT_EQ(handled<SetSpeedEvent>(p.player), speedSets0 + row.speedSets);
        EXPECT_EQ(handled<SetVolumeEvent>(p.player), volumeSets0 + row.volumeSets);
    }
    // The loaded player still shows its picture and has not moved.
    EXPECT_TRUE(p.showsFrame(0));
}

} // namespace
