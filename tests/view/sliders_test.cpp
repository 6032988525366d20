#include "controlbartestsupport.h"
#include "view/controlbarrules.h"
#include "view/seekbar.h"
#include "view/volumeslider.h"
#include "widgets/labelcaption.h"
#include "shownwidget.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using controlbartest::handled;
using controlbartest::lastSeekFrame;
using controlbartest::IndexedPlayer;
using controlbartest::settle;

// The handle length the sliders compute at construction, from the same style.
int sliderHandleLength()
{
    struct Probe : QSlider {
        int handle()
        {
            QStyleOptionSlider option;
            initStyleOption(&option);
            return style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
        }
    } probe;
    return probe.handle();
}

void sendMouse(QWidget* widget, QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPointF local(x, widget->height() / 2.0);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget* w, double x) { sendMouse(w, QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton); }
void drag(QWidget* w, double x) { sendMouse(w, QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* w, double x) { sendMouse(w, QEvent::MouseButtonRelease, x, Qt::LeftButton, Qt::NoButton); }

TEST(SeekBar, StartsWithARangeOfOneAndFollowsTheFixturesRange)
{
    IndexedPlayer p;
    SeekBar bar;
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 1);
    EXPECT_EQ(bar.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(bar.hasMouseTracking());

    QSignalSpy playerChanged(&bar, qOverload<Player*>(&SeekBar::playerChanged));
    bar.setPlayer(&p.player);
    bar.setPlayer(&p.player);
    EXPECT_EQ(playerChanged.count(), 1);
    EXPECT_EQ(bar.property("player").value<Player*>(), &p.player);

    ASSERT_NO_FATAL_FAILURE(p.load());
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 99);
    settle(p.player);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), 0u); // showing the range sends nothing
}

TEST(SeekBar, ClickSeeksToTheFrameUnderThePointerAndDragDoesNotFollowThePlayer)
{
    IndexedPlayer p;
    ASSERT_NO_FATAL_FAILURE(p.load());
    SeekBar bar;
    bar.setOrientation(Qt::Horizontal);
    bar.resize(400, 30);
    bar.setPlayer(&p.player);
    const int handle = sliderHandleLength();

    // A click far from the handle jumps straight there instead of paging.
    const double x = 300.0;
    const int expected = controlbar::sliderValueAtX(0, 99, x, handle, 400);
    ASSERT_GT(expected, 60);
    press(&bar, x);
    EXPECT_EQ(bar.value(), expected);
    settle(p.player);
    EXPECT_EQ(lastSeekFrame(p.player), expected);

    // While held, the player's frames do not move the bar; the drag seeks on.
    emit p.player.frameNumberChanged(5);
    EXPECT_EQ(bar.value(), expected);
    drag(&bar, 400.0);
    EXPECT_EQ(bar.value(), 99);
    settle(p.player);
    EXPECT_EQ(lastSeekFrame(p.player), 99);
    emit p.player.frameNumberChanged(98);
    EXPECT_EQ(bar.value(), 99);

    // On release it snaps to where the player stands and follows it again.
    release(&bar, 400.0);
    EXPECT_EQ(bar.value(), 98);
    emit p.player.frameNumberChanged(40);
    EXPECT_EQ(bar.value(), 40);
    // Following the player seeks nothing.
    const uint64_t seeks = handled<SeekFrameEvent>(p.player);
    settle(p.player);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks);

    // Without the button a move does not seek.
    drag(&bar, 10.0);
    sendMouse(&bar, QEvent::MouseMove, 10.0, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bar.value(), 40);
}

TEST(SeekBar, RangeChangesClampWithoutSeeking)
{
    IndexedPlayer p;
    ASSERT_NO_FATAL_FAILURE(p.load());
    SeekBar bar;
    bar.setPlayer(&p.player);
    settle(p.player);
    p.player.seekFrame(80, Player::PRECISE);
    ASSERT_TRUE(p.showsFrame(80));
    ASSERT_EQ(bar.value(), 80);
    settle(p.player);
    const uint64_t seeks0 = handled<SeekFrameEvent>(p.player); // sent before this point

    // The clamp to the narrower range emits valueChanged inside the range update.
    QSignalSpy values(&bar, &QSlider::valueChanged);
    p.player.setLastFrame(50);
    settle(p.player);
    EXPECT_EQ(bar.maximum(), 50);
    EXPECT_EQ(bar.value(), 50);
    EXPECT_EQ(values.count(), 1);
    p.player.setFirstFrame(20);
    settle(p.player);
    EXPECT_EQ(bar.minimum(), 20);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks0);

    // A range of one frame shows that frame whatever the player reports.
    p.player.setFirstFrame(50);
    settle(p.player);
    EXPECT_EQ(bar.value(), 50);
    emit p.player.frameNumberChanged(7);
    EXPECT_EQ(bar.value(), 50);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks0);
}

TEST(SeekBar, NothingLoadedPutsTheHandleBackWithoutSeeking)
{
    IndexedPlayer p;
    ASSERT_NO_FATAL_FAILURE(p.load());
    SeekBar bar;
    bar.setPlayer(&p.player);
    settle(p.player);
    const uint64_t seeks0 = handled<SeekFrameEvent>(p.player); // sent before this point
    emit p.player.frameNumberChanged(80);
    ASSERT_EQ(bar.value(), 80);
    p.player.unload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.player.loadingState() == Player::UNLOADED; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 1);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks0);
}

TEST(SeekBar, OtherButtonsAndUnbinding)
{
    IndexedPlayer p;
    ASSERT_NO_FATAL_FAILURE(p.load());
    SeekBar bar;
    bar.setOrientation(Qt::Horizontal);
    bar.resize(400, 30);
    bar.setPlayer(&p.player);

    // A right-button release while the left is still held leaves the bar pressed.
    press(&bar, 200.0);
    const int pressedValue = bar.value();
    sendMouse(&bar, QEvent::MouseButtonRelease, 200.0, Qt::RightButton, Qt::LeftButton);
    emit p.player.frameNumberChanged(3);
    EXPECT_EQ(bar.value(), pressedValue);
    release(&bar, 200.0);
    EXPECT_EQ(bar.value(), 3);

    // A disabled bar leaves the press to the slider (which does not jump to the pointer).
    bar.setEnabled(false);
    press(&bar, 390.0);
    release(&bar, 390.0);
    EXPECT_EQ(bar.value(), 3);
    bar.setEnabled(true);

    // Unbound, the bar sends nothing and follows nothing.
    settle(p.player);
    const uint64_t seeks = handled<SeekFrameEvent>(p.player);
    bar.setPlayer(nullptr);
    bar.setValue(60);
    emit p.player.frameNumberChanged(9);
    emit p.player.lastFrameChanged(10);
    EXPECT_EQ(bar.value(), 60);
    EXPECT_EQ(bar.maximum(), 99);
    settle(p.player);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks);

    // Bound again, it takes the player's state at once.
    bar.setPlayer(&p.player);
    EXPECT_EQ(bar.value(), int(p.player.frameNumber())); // the player's own frame number
    bar.setValue(12);
    settle(p.player);
    EXPECT_EQ(handled<SeekFrameEvent>(p.player), seeks + 1);
    EXPECT_EQ(lastSeekFrame(p.player), 12);
}

TEST(SeekBar, SlidersOutliveTheirPlayer)
{
    SeekBar bar;
    VolumeSlider volume;
    {
        PacketIndex index;
        Player player(&index);
        bar.setPlayer(&player);
        volume.setPlayer(&player);
    }
    EXPECT_EQ(bar.player(), nullptr);
    EXPECT_EQ(volume.player(), nullptr);
    bar.setValue(1);
    volume.setValue(10);

    PacketIndex index;
    Player player(&index);
    bar.setPlayer(&player);
    volume.setPlayer(&player);
    volume.setValue(30);
    settle(player);
    EXPECT_EQ(player.volume(), 0.3f);
}

TEST(VolumeSlider, BothWaysWithoutEchoAndReadsBackWhatWasSet)
{
    PacketIndex index;
    Player player(&index);
    VolumeSlider slider;
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 100);
    EXPECT_EQ(slider.singleStep(), 2);
    auto* label = slider.findChild<LabelCaption*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "0");

    settle(player);
    const uint64_t volumes0 = handled<SetVolumeEvent>(player); // sent before this point
    slider.setPlayer(&player);
    EXPECT_EQ(slider.value(), 50); // the player's default 0.5
    EXPECT_EQ(label->text(), "50");
    settle(player);
    EXPECT_EQ(handled<SetVolumeEvent>(player), volumes0);

    struct Row {
        int value;
        float volume;
    };
    const Row rows[] = {{50, 0.5f}, {53, 0.53f}, {59, 0.59f}, {0, 0.0f}, {100, 1.0f}, {1, 0.01f}};
    uint64_t sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const bool changes = slider.value() != row.value;
        slider.setValue(row.value);
        settle(player);
        sent += changes ? 1 : 0;
        EXPECT_EQ(player.volume(), row.volume);
        // The reported volume shows as the value that was set, and is not sent again.
        EXPECT_EQ(slider.value(), row.value);
        EXPECT_EQ(label->text(), QString::number(row.value));
        EXPECT_EQ(handled<SetVolumeEvent>(player), volumes0 + sent);
    }

    // A volume changed elsewhere moves the slider and is not sent back.
    player.setVolume(0.2f);
    settle(player);
    EXPECT_EQ(slider.value(), 20);
    EXPECT_EQ(handled<SetVolumeEvent>(player), volumes0 + sent + 1);
    player.incrementVolume(1);
    settle(player);
    EXPECT_EQ(slider.value(), 30);
    EXPECT_EQ(handled<SetVolumeEvent>(player), volumes0 + sent + 1);
}

TEST(VolumeSlider, ClickJumpsAndTheLabelSitsCentred)
{
    PacketIndex index;
    Player player(&index);
    QWidget window;
    window.resize(400, 100);
    auto& slider = *new VolumeSlider(&window);
    slider.setOrientation(Qt::Horizontal);
    slider.setPlayer(&player);
    slider.resize(240, slider.minimumHeight());
    ASSERT_TRUE(testsupport::showExposed(window));

    press(&slider, 0.0);
    EXPECT_EQ(slider.value(), 0);
    drag(&slider, 240.0);
    EXPECT_EQ(slider.value(), 100);
    release(&slider, 240.0);
    settle(player);
    EXPECT_EQ(player.volume(), 1.0f);
    EXPECT_EQ(slider.value(), 100);

    auto* label = slider.findChild<LabelCaption*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "100");
    EXPECT_EQ(label->width(), QFontMetrics(label->font()).horizontalAdvance("100"));
    EXPECT_EQ(label->x(), (240 - label->width()) / 2);
    // On the slider's bottom edge: a child below it would be cut off.
    EXPECT_EQ(label->y(), slider.height() - label->height());
    EXPECT_TRUE(slider.rect().contains(label->geometry()));
    slider.resize(300, slider.height());
    EXPECT_EQ(label->x(), (300 - label->width()) / 2);
}

TEST(VolumeSlider, TheNumberShowsUnderTheApplicationStyleSheet)
{
    const QString sheet = testsupport::programStyleSheet();
    ASSERT_FALSE(sheet.isEmpty());
    QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")});
    QWidget window;
    window.setStyleSheet(sheet);
    auto* layout = new QHBoxLayout(&window);
    auto* slider = new VolumeSlider(&window);
    slider->setObjectName(QStringLiteral("volumeSlider")); // as the control bar names it
    slider->setOrientation(Qt::Horizontal);
    layout->addWidget(slider);
    ASSERT_TRUE(testsupport::showExposed(window));

    auto* label = slider->findChild<LabelCaption*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(slider->rect().contains(label->geometry()))
        << "slider height " << slider->height() << ", label at " << label->y() << " height " << label->height();
    // Below the handle, which is centred on the groove.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    EXPECT_GE(label->y() + label->height() / 2, handle.bottom()) << "handle " << handle.top() << " ... " << handle.bottom();
}

} // namespace
