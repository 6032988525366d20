/*
 * Tests how positionreadouts wires a frame field, a time field, a frame-type label and a
 * total-time label to a Player that has nothing loaded. Some tests emit the player's signals
 * directly and read back the widgets' text, size and style classes. Others type into a shown
 * window through ReadoutWindow and then check the focus, the "danger" class and how many seek
 * events the player handled after settle. Focus matters throughout, because a focused field
 * ignores position updates.
 */
#include "controlbartestsupport.h"
#include "view/lineeditext.h"
#include "view/positionreadouts.h"
#include "view/timeformat.h"
#include "widgets/labelbody.h"
#include "widgets/styleclasses.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using controlbartest::handled;
using controlbartest::lastSeekFrame;
using controlbartest::settle;
using std::chrono::milliseconds;

// A shown, active window with the field and something else to click.
struct ReadoutWindow {
    // Declared first so it exists before the two children below take it as their parent; it then
    // owns and deletes them.
    QWidget window;
    LineEditExt* field = new LineEditExt(&window);
    QPushButton* elsewhere = new QPushButton(QStringLiteral("elsewhere"), &window);

    ReadoutWindow()
    {
        // Passing the window makes this its layout. The field comes first, which is why activation
        // focuses it.
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(elsewhere);
    }

    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        // Activation is asynchronous, so wait up to two seconds. A failed ASSERT only returns from
        // show(), so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
        // Activation focuses the first field; the tests start elsewhere.
        elsewhere->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }, 2000));
    }

    void focus()
    {
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        // Lets work queued by the focus change run before the caller checks selection or types.
        QCoreApplication::processEvents();
    }

    void type(const QString& text)
    {
        focus();
        // Selecting first makes the typed keys replace the shown value instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Return commits the entry. The tests expect the field to lose focus afterwards, whether
        // the entry is accepted or rejected.
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

TEST(PositionReadouts, FrameFieldShowsTheFrameUnlessFocused)
{
    PacketIndex index;
    Player player(&index);
    ReadoutWindow w;
    positionreadouts::setupFrameField(w.field, &player);
    ASSERT_NO_FATAL_FAILURE(w.show());
    EXPECT_EQ(w.field->text(), "0");
    // The width is fixed to the bounding box of twelve digits, not to the current text.
    EXPECT_EQ(w.field->width(), QFontMetrics(w.field->font()).boundingRect("888888888888").width());

    emit player.frameNumberChanged(42);
    EXPECT_EQ(w.field->text(), "42");
    // A picture without a number.
    emit player.frameNumberChanged(std::numeric_limits<uint64_t>::max());
    // The largest uint64_t value is shown as -1.
    EXPECT_EQ(w.field->text(), "-1");

    ASSERT_NO_FATAL_FAILURE(w.focus());
    emit player.frameNumberChanged(43);
    // While focused, the field ignores updates, so the last shown text stays.
    EXPECT_EQ(w.field->text(), "-1");
    // Clicking elsewhere ends the edit; the next frame shows again.
    QTest::mouseClick(w.elsewhere, Qt::LeftButton);
    EXPECT_FALSE(w.field->hasFocus());
    emit player.frameNumberChanged(44);
    EXPECT_EQ(w.field->text(), "44");
}

TEST(PositionReadouts, TypedFrameSeeksPreciselyOnce)
{
    PacketIndex index;
    Player player(&index);
    ReadoutWindow w;
    positionreadouts::setupFrameField(w.field, &player);
    ASSERT_NO_FATAL_FAILURE(w.show());

    ASSERT_NO_FATAL_FAILURE(w.type("250"));
    EXPECT_FALSE(w.field->hasFocus());
    settle(player);
    EXPECT_EQ(lastSeekFrame(player), 250);
    // Exactly one SeekFrameEvent: the commit and the focus loss together seek once.
    EXPECT_EQ(handled<SeekFrameEvent>(player), 1u);

    // Only non-negative whole numbers can be typed.
    ASSERT_NO_FATAL_FAILURE(w.focus());
    w.field->selectAll();
    QTest::keyClicks(w.field, "-1x2");
    // The validator drops '-' and 'x', so only the digits are left.
    EXPECT_EQ(w.field->text(), "12");

    // An emptied field does nothing, and keeps the focus.
    w.field->clear();
    QTest::keyClick(w.field, Qt::Key_Return);
    EXPECT_TRUE(w.field->hasFocus());
    // Text the user did not change does nothing either.
    w.field->setText("7");
    // setText is not a user edit, so this Return seeks nothing and the count stays at one after
    // settle.
    QTest::keyClick(w.field, Qt::Key_Return);
    settle(player);
    EXPECT_EQ(handled<SeekFrameEvent>(player), 1u);
}

TEST(PositionReadouts, TypedTimesSeekAndMalformedOnesMarkTheField)
{
    PacketIndex index;
    Player player(&index);
    ReadoutWindow w;
    positionreadouts::setupTimeField(w.field, &player);
    ASSERT_NO_FATAL_FAILURE(w.show());
    EXPECT_EQ(w.field->text(), "00:00:00.000");
    EXPECT_GT(w.field->width(), QFontMetrics(w.field->font()).horizontalAdvance("00:00:00.000") + 32);

    struct Row {
        const char* text;
        bool seeks;
    };
    // The rejected rows have a one-digit seconds field, no hours, two fraction digits or an
    // overlong hour count. The accepted rows show that one-digit hours and minutes, text around a
    // valid time, and minutes above 59 all seek.
    const Row rows[] = {
        {"00:01:5.000", false},
        {"1:2:03.456", true},
        {"12:34", false},
        {"00:00:10.00", false},
        {"x00:00:10.000y", true},
        {"99999999999:00:00.000", false},
        {"00:99:00.000", true},
    };
    // handled<> counts from the start of the test, so the expectation is a running total.
    uint64_t seeks = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_NO_FATAL_FAILURE(w.type(QString::fromLatin1(row.text)));
        settle(player);
        seeks += row.seeks ? 1 : 0;
        // Nothing loaded: the player turns every time into the timestamp 0.
        EXPECT_EQ(handled<SeekPtsEvent>(player), seeks);
        // The mark follows each entry: an accepted row clears the mark left by the rejected row
        // before it.
        EXPECT_EQ(styleClasses(w.field).contains("danger"), !row.seeks);
        EXPECT_EQ(w.field->text(), QString::fromLatin1(row.text)); // the typed text stays
        EXPECT_FALSE(w.field->hasFocus());
    }

    // A new position replaces the rejected text, and the mark goes with it.
    ASSERT_NO_FATAL_FAILURE(w.type("bad"));
    EXPECT_TRUE(styleClasses(w.field).contains("danger"));
    // 3'723'004 ms is 3'600'000 + 120'000 + 3'000 + 4, which is 1 h 2 min 3 s 4 ms and so
    // "01:02:03.004".
    emit player.timeChanged(milliseconds(3'723'004));
    EXPECT_EQ(w.field->text(), "01:02:03.004");
    EXPECT_FALSE(styleClasses(w.field).contains("danger"));
    // Focused, the field does not follow, and a mark stays with the text it is about.
    ASSERT_NO_FATAL_FAILURE(w.type("bad"));
    // type() leaves the focus elsewhere, so the field is focused again to test the focused case.
    ASSERT_NO_FATAL_FAILURE(w.focus());
    emit player.timeChanged(milliseconds(0));
    EXPECT_EQ(w.field->text(), "bad");
    EXPECT_TRUE(styleClasses(w.field).contains("danger"));
}

// The mark is a colour from the style sheet: taking the class away must take the colour too,
// through entries and through the player's updates.
TEST(PositionReadouts, TheDangerColourComesAndGoesWithTheMark)
{
    PacketIndex index;
    Player player(&index);
    // The application style sheet is global state, so it is saved here and put back after the
    // window is gone.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QLineEdit { color: #00ff00; } .danger { color: #dc3545; }"));
    {
        ReadoutWindow w;
        positionreadouts::setupTimeField(w.field, &player);
        ASSERT_NO_FATAL_FAILURE(w.show());
        // The style sheet reaches the widget through its palette, so the Text role holds the
        // rule's colour as "#rrggbb".
        const auto colour = [&] { return w.field->palette().color(QPalette::Text).name().toStdString(); };
        EXPECT_EQ(colour(), "#00ff00");
        ASSERT_NO_FATAL_FAILURE(w.type("12:34"));
        EXPECT_EQ(colour(), "#dc3545");
        // An accepted time takes the mark, and with it the red, away.
        ASSERT_NO_FATAL_FAILURE(w.type("00:00:01.000"));
        settle(player);
        EXPECT_EQ(colour(), "#00ff00");
        ASSERT_NO_FATAL_FAILURE(w.type("12:34"));
        EXPECT_EQ(colour(), "#dc3545");
        // A position update from the player clears the mark and the colour too.
        emit player.timeChanged(milliseconds(1000));
        EXPECT_EQ(colour(), "#00ff00");
    }
    qApp->setStyleSheet(sheet);
}

// With nothing loaded (closed, or a load that failed) the read-outs show no file's values.
TEST(PositionReadouts, NothingLoadedShowsTheUnloadedValues)
{
    PacketIndex index;
    Player player(&index);
    // These widgets are never shown; only their signal-driven text and classes are checked.
    LineEditExt frame;
    LineEditExt time;
    LabelBody type;
    LabelBody total;
    positionreadouts::setupFrameField(&frame, &player);
    positionreadouts::setupTimeField(&time, &player);
    positionreadouts::setupFrameTypeLabel(&type, &player);
    positionreadouts::setupTotalTimeLabel(&total, &player);
    // Each pass first puts non-reset values back, so the FAILED pass cannot succeed just because
    // of what the UNLOADED pass left.
    for (const Player::LoadingState state : {Player::UNLOADED, Player::FAILED}) {
        SCOPED_TRACE(int(state));
        emit player.frameNumberChanged(42);
        emit player.timeChanged(milliseconds(1680));
        emit player.frameTypeChanged('B');
        emit player.totalTimeChanged(milliseconds(4000));
        // Set directly because the label reads the player's total time, not the signal, so without
        // this it might already read "00:00".
        total.setText(QStringLiteral("00:04"));
        addClass(&time, QStringLiteral("danger"));
        // Guards that the widgets really hold loaded values before the state change resets them.
        ASSERT_EQ(frame.text(), "42");
        emit player.loadingStateChanged(state);
        EXPECT_EQ(frame.text(), "0");
        EXPECT_EQ(time.text(), "00:00:00.000");
        EXPECT_FALSE(styleClasses(&time).contains("danger"));
        // A single space is the frame type shown when there is none.
        EXPECT_EQ(type.text(), " ");
        EXPECT_EQ(total.text(), "00:00");
    }
    // Loading and loaded leave them alone.
    emit player.frameNumberChanged(7);
    emit player.loadingStateChanged(Player::LOADING);
    emit player.loadingStateChanged(Player::LOADED);
    EXPECT_EQ(frame.text(), "7");
}

TEST(PositionReadouts, FocusSelectsTheWholeText)
{
    PacketIndex index;
    Player player(&index);
    ReadoutWindow w;
    positionreadouts::setupTimeField(w.field, &player);
    ASSERT_NO_FATAL_FAILURE(w.show());
    // The click lands at x = 5 on the vertical middle. A plain click would place the cursor there,
    // so a whole-text selection shows that focusing selects. The wait allows the selection to
    // arrive later.
    QTest::mouseClick(w.field, Qt::LeftButton, {}, QPoint(5, w.field->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.field->selectedText() == w.field->text(); }, 2000));
    QTest::mouseClick(w.elsewhere, Qt::LeftButton);
    EXPECT_FALSE(w.field->hasFocus());
    // Clearing the selection makes the next check prove that keyboard focus selects anew.
    w.field->deselect();
    ASSERT_NO_FATAL_FAILURE(w.focus());
    EXPECT_EQ(w.field->selectedText(), "00:00:00.000");
}

TEST(PositionReadouts, FrameTypeAndTotalTime)
{
    PacketIndex index;
    Player player(&index);
    LabelBody type;
    LabelBody total;
    positionreadouts::setupFrameTypeLabel(&type, &player);
    positionreadouts::setupTotalTimeLabel(&total, &player);
    EXPECT_EQ(type.text(), " ");
    // The label is pinned to the width of "BB": its maximum equals that width, so longer text
    // cannot widen it.
    EXPECT_EQ(type.width(), QFontMetrics(type.font()).boundingRect("BB").width());
    EXPECT_EQ(type.maximumWidth(), type.width());
    EXPECT_EQ(type.contentsMargins(), QMargins(0, 2, 0, 0));
    for (const char c : {'I', 'P', 'B', '?'}) {
        emit player.frameTypeChanged(c);
        EXPECT_EQ(type.text(), QString(QLatin1Char(c)));
    }
    EXPECT_EQ(total.objectName(), "totalTimeLabel");
    EXPECT_EQ(total.alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(total.text(), "00:00");
    // The label reads the player's total time, whatever the signal carries.
    emit player.totalTimeChanged(milliseconds(3'600'000));
    // Compared through formatTime rather than a literal, since the label ignores the three hours
    // carried by the signal.
    EXPECT_EQ(total.text(), formatTime(player.totalTime()));
}

} // namespace
