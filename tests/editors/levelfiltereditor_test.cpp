/*
 * Drives the levels viewer and editor around a LevelFilter. Mouse events sent straight to the
 * viewer check which handle a press picks in the bottom strip, how drags write black, white and
 * gamma, the channel colours and painting. On a 352 px wide viewer, x = 8 + level × 336 / 255, and
 * a press reads level = (x − 8) × 255 / 336, truncated. The editor tests check its rows and three
 * fields, that the fields and handles track each other, that typed points stay apart, and that
 * both widgets outlive their filter.
 */
#include "editors/levelfiltereditor.h"
#include "editors/lutviewer.h"
#include "editorstestsupport.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/levelfilter.h"
#include "widgets/styleclasses.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace levelfiltereditortest {

constexpr int kW = 352;
constexpr int kH = 357;
// 357 − 25 = 332; the handles can only be grabbed from this row down to the bottom one.
constexpr int kStrip = kH - 25; // first row of the handle strip

// A mouse event straight to the viewer, with the buttons held during it.
void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move carries no triggering button, only the held ones. A release passes NoButton as held
    // because nothing is pressed after it.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, QPoint from, QPoint to)
{
    send(widget, QEvent::MouseButtonPress, from);
    send(widget, QEvent::MouseMove, to);
    send(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The filter is declared before the viewer, so the viewer is destroyed first. The fixed size fixes
// the level-to-pixel mapping that every case relies on.
class LutViewerTest : public ::testing::Test
{
protected:
    void SetUp() override { viewer->setFixedSize(kW, kH); }

    LevelFilter filter;
    std::unique_ptr<LUTViewer> viewer = std::make_unique<LUTViewer>(&filter);
};

TEST_F(LutViewerTest, DefaultsPlaceTheHandles)
{
    EXPECT_EQ(viewer->blackLevel(), 0);
    EXPECT_EQ(viewer->midLevel(), 127);
    EXPECT_EQ(viewer->whiteLevel(), 255);
    EXPECT_EQ(viewer->histogramColor(), QColor(217, 217, 217));
    EXPECT_EQ(viewer->draggedHandle(), LUTViewer::None);
    // Tracking is off, so moves without a button pressed normally never reach the viewer; the
    // tests send them directly.
    EXPECT_FALSE(viewer->hasMouseTracking());
}

TEST_F(LutViewerTest, PressPicksTheHandle)
{
    struct Case {
        const char* what;
        int black, white;
        QPoint at;
        LUTViewer::Handle handle;
    };
    // Levels from the mapping: x 18 → 7 and x 19 → 8, so a handle grabs within 7 levels. With
    // black 0 and white 20, mid is 10. Level 5 is 5 from both black and mid, and black wins. Level
    // 14 is 4 from mid and 6 from white.
    const Case cases[] = {
        {"black, top of the strip", 0, 255, {8, kStrip}, LUTViewer::Black},
        {"black, bottom row", 0, 255, {8, kH - 1}, LUTViewer::Black},
        {"one row above the strip", 0, 255, {8, kStrip - 1}, LUTViewer::None},
        {"mid", 0, 255, {175, kStrip}, LUTViewer::Mid},
        {"white", 0, 255, {344, kStrip + 10}, LUTViewer::White},
        {"seven levels from black", 0, 255, {18, kStrip}, LUTViewer::Black},   // level 7
        {"eight levels from black", 0, 255, {19, kStrip}, LUTViewer::None},    // level 8
        {"on no handle", 0, 255, {100, kStrip}, LUTViewer::None},
        {"between black and mid: black first", 0, 20, {15, kStrip}, LUTViewer::Black}, // level 5, mid 10
        {"between mid and white: mid first", 0, 20, {27, kStrip}, LUTViewer::Mid}, // level 14
        {"white alone", 0, 100, {147, kStrip}, LUTViewer::White},               // level 105
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // White goes back to 255 first, so each case sets its own points starting from the full
        // range.
        filter.white()->setValue(255);
        filter.black()->setValue(c.black);
        filter.white()->setValue(c.white);
        send(viewer.get(), QEvent::MouseButtonPress, c.at);
        EXPECT_EQ(viewer->draggedHandle(), c.handle);
        send(viewer.get(), QEvent::MouseButtonRelease, c.at, Qt::NoButton);
        EXPECT_EQ(viewer->draggedHandle(), LUTViewer::None);
    }
}

TEST_F(LutViewerTest, DragsWriteTheParameters)
{
    struct Case {
        const char* what;
        int black, white;
        QPoint from;
        int toX;
        int expectBlack, expectWhite;
        float expectGamma;
    };
    // Gamma = 10^(2 × (mid − black) / (white − black) − 1). x 176 is level 127, which gives
    // 10^(−0.0039) = 0.99101. A drag to x 0 holds mid at black + 1, which gives 0.10182, and x 351
    // holds it at white − 1, which gives 9.82103. Black is held at white − 1, and white at black +
    // 1.
    const Case cases[] = {
        {"black to level 40", 0, 255, {8, kStrip}, 61, 40, 255, 1.0f},
        {"black past white", 0, 100, {8, kStrip}, 344, 99, 100, 1.0f},
        {"white to level 200", 0, 255, {344, kStrip}, 272, 0, 200, 1.0f},
        {"white past black", 100, 255, {344, kStrip}, 0, 100, 101, 1.0f},
        {"mid to level 127", 0, 255, {175, kStrip}, 176, 0, 255, 0.99101f},
        {"mid to level 128", 0, 255, {175, kStrip}, 177, 0, 255, 1.00907f},
        {"mid to the black end", 0, 255, {175, kStrip}, 0, 0, 255, 0.10182f},
        {"mid to the white end", 0, 255, {175, kStrip}, 351, 0, 255, 9.82103f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset puts gamma back to 1 before each case sets its points.
        filter.resetParameters();
        filter.black()->setValue(c.black);
        filter.white()->setValue(c.white);
        drag(viewer.get(), c.from, {c.toX, kStrip});
        EXPECT_EQ(filter.black()->value(), c.expectBlack);
        EXPECT_EQ(filter.white()->value(), c.expectWhite);
        EXPECT_NEAR(filter.gamma()->value(), c.expectGamma, 0.00001f);
        EXPECT_EQ(viewer->blackLevel(), c.expectBlack);
        EXPECT_EQ(viewer->whiteLevel(), c.expectWhite);
    }
}

TEST_F(LutViewerTest, MidNeedsALevelBetweenThePoints)
{
    // One level apart the mid handle can be grabbed (gamma 10 puts it on white) but not
    // moved; two apart, any drag puts it halfway.
    filter.black()->setValue(100);
    // With gamma 10, mid = 100 + trunc(1 × (1 + 1) / 2) = 101, the same level as white, and the
    // press at level 108 picks mid.
    filter.white()->setValue(101);
    filter.gamma()->setValue(10.0f);
    send(viewer.get(), QEvent::MouseButtonPress, {151, kStrip}); // level 108
    ASSERT_EQ(viewer->draggedHandle(), LUTViewer::Mid);
    send(viewer.get(), QEvent::MouseMove, {8, kStrip});
    send(viewer.get(), QEvent::MouseButtonRelease, {8, kStrip}, Qt::NoButton);
    EXPECT_FLOAT_EQ(filter.gamma()->value(), 10.0f);

    // Now mid = 100 + trunc(2 × 2 / 2) = 102. The drag to x 8 holds it at level 101, halfway, and
    // 10^(2 × 1 / 2 − 1) gives gamma 1.
    filter.white()->setValue(102);
    send(viewer.get(), QEvent::MouseButtonPress, {152, kStrip}); // level 109
    ASSERT_EQ(viewer->draggedHandle(), LUTViewer::Mid);
    send(viewer.get(), QEvent::MouseMove, {8, kStrip});
    send(viewer.get(), QEvent::MouseButtonRelease, {8, kStrip}, Qt::NoButton);
    EXPECT_FLOAT_EQ(filter.gamma()->value(), 1.0f);
    EXPECT_EQ(filter.black()->value(), 100);
    EXPECT_EQ(filter.white()->value(), 102);
}

TEST_F(LutViewerTest, MovesWithoutADragChangeNothing)
{
    // A move with no press, a press on no handle and above the strip, then a release.
    send(viewer.get(), QEvent::MouseMove, {100, kStrip}, Qt::NoButton);
    send(viewer.get(), QEvent::MouseMove, {100, kStrip});
    send(viewer.get(), QEvent::MouseButtonPress, {100, kStrip});
    send(viewer.get(), QEvent::MouseMove, {8, kStrip});
    send(viewer.get(), QEvent::MouseButtonRelease, {8, kStrip}, Qt::NoButton);
    // Level 0 is under the black handle, but this row is one above the strip, so no handle is
    // grabbed.
    send(viewer.get(), QEvent::MouseButtonPress, {8, kStrip - 1});
    send(viewer.get(), QEvent::MouseMove, {200, kStrip});
    send(viewer.get(), QEvent::MouseButtonRelease, {200, kStrip}, Qt::NoButton);
    // After a drag has ended, a move is no drag.
    drag(viewer.get(), {8, kStrip}, {8, kStrip});
    send(viewer.get(), QEvent::MouseMove, {200, kStrip});
    EXPECT_EQ(filter.black()->value(), 0);
    EXPECT_EQ(filter.white()->value(), 255);
    EXPECT_FLOAT_EQ(filter.gamma()->value(), 1.0f);
}

TEST_F(LutViewerTest, ChannelColours)
{
    struct Case {
        int mode;
        QColor color;
    };
    const Case cases[] = {
        {LevelFilter::GREEN, QColor(168, 187, 94)}, {LevelFilter::RED, QColor(192, 65, 65)},
        {LevelFilter::BLUE, QColor(65, 65, 192)},   {LevelFilter::LUMINANCE, QColor(217, 217, 217)},
        {7, QColor(217, 217, 217)}, // no channel: the colour stays
    };
    // The cases run in order, so mode 7 follows LUMINANCE and expects the colour that mode left.
    for (const Case& c : cases) {
        filter.mode()->setValue(c.mode);
        EXPECT_EQ(viewer->histogramColor(), c.color) << c.mode;
    }
}

TEST_F(LutViewerTest, PaintsTheHandlesAndSurvivesItsFilter)
{
    viewer->resize(kW, kH);
    const QImage image = viewer->grab().toImage();
    // The plot is grey; the white handle's body sits under level 255.
    EXPECT_EQ(image.pixelColor(100, 10), QColor(130, 130, 130));
    // The white handle at level 255 sits at x 344, and the black handle at level 0 sits at x 8.
    EXPECT_EQ(image.pixelColor(344, kH - 3), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(8, kH - 3), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(175, kH - 3), QColor(130, 130, 130));

    // Gamma 0.1 and 10 put the mid handle at its furthest positions; painting must still give an
    // image.
    for (float gamma : {0.1f, 10.0f}) {
        filter.gamma()->setValue(gamma);
        EXPECT_FALSE(viewer->grab().isNull());
    }

    auto gone = std::make_unique<LevelFilter>();
    LUTViewer orphan(gone.get());
    orphan.setFixedSize(kW, kH);
    // The viewer is given a filter and then loses it. It must still paint, and a drag must leave
    // black at 0.
    gone.reset();
    EXPECT_FALSE(orphan.grab().isNull());
    drag(&orphan, {8, kStrip}, {200, kStrip});
    EXPECT_EQ(orphan.blackLevel(), 0);
}

QList<QLineEdit*> fields(LevelFilterEditor& editor)
{
    return editor.findChildren<QLineEdit*>();
}

// Selecting all first makes the typed text replace the field's content, and Return commits it.
void type(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(LevelFilterEditor, RowsFieldsAndViewer)
{
    LevelFilter filter;
    LevelFilterEditor editor(&filter, nullptr);
    const QStringList rows = editorstest::rowTexts(&editor);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral("Channel"));
    QStringList radios;
    for (QRadioButton* radio : editor.findChildren<QRadioButton*>())
        radios << radio->text();
    EXPECT_EQ(radios, QStringList({"RGB", "R", "G", "B"}));

    auto* viewer = editor.findChild<LUTViewer*>();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->minimumSize(), QSize(kW, kH));
    EXPECT_EQ(viewer->maximumSize(), QSize(kW, kH));
    EXPECT_EQ(viewer->parentWidget()->layout()->contentsMargins(), QMargins(0, 24, 0, 24));

    const QList<QLineEdit*> edits = fields(editor);
    ASSERT_EQ(edits.size(), 3);
    // The fields hold black, gamma and white, in that order.
    const QStringList texts{"0", "1.00", "255"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(edits[i]->text(), texts[i]);
        EXPECT_EQ(edits[i]->minimumWidth(), 48);
        EXPECT_EQ(edits[i]->maximumWidth(), 48);
        EXPECT_EQ(edits[i]->alignment(), Qt::AlignCenter);
        EXPECT_EQ(edits[i]->textMargins(), QMargins());
        EXPECT_TRUE(styleClasses(edits[i]).contains(QStringLiteral("noVerticalPadding")));
    }

    editor.findChildren<QRadioButton*>()[2]->click();
    EXPECT_EQ(filter.mode()->value(), int(LevelFilter::GREEN));
    EXPECT_EQ(viewer->histogramColor(), QColor(168, 187, 94));
}

TEST(LevelFilterEditor, FieldsAndHandlesFollowEachOther)
{
    LevelFilter filter;
    LevelFilterEditor editor(&filter, nullptr);
    auto* viewer = editor.findChild<LUTViewer*>();
    const QList<QLineEdit*> edits = fields(editor);
    ASSERT_EQ(edits.size(), 3);

    const int before = filter.lutAt(100);
    type(edits[0], QStringLiteral("40"));
    EXPECT_EQ(filter.black()->value(), 40);
    EXPECT_EQ(viewer->blackLevel(), 40);
    // Levels at or below the new black map to 0, and stretching the range lowers the output at
    // 100.
    EXPECT_EQ(filter.lutAt(40), 0);
    EXPECT_LT(filter.lutAt(100), before);
    type(edits[1], QStringLiteral("2.5"));
    EXPECT_FLOAT_EQ(filter.gamma()->value(), 2.5f);
    // 215 × (0.39794 + 1) / 2 = 150.28, which truncates to 150, plus black 40 gives 190.
    EXPECT_EQ(viewer->midLevel(), 190); // 40 + trunc(215 × (log10(2.5) + 1) / 2)

    // 40 × 336 / 255 truncates to 52, so the press lands at x 61, which reads back as level 40.
    // The +1 makes up for that truncation. The target x 48 reads as level 30.
    drag(viewer, {8 + 40 * 336 / 255 + 1, kStrip}, {8 + 30 * 336 / 255 + 1, kStrip});
    EXPECT_EQ(edits[0]->text(), QStringLiteral("30"));
    drag(viewer, {344, kStrip}, {272, kStrip});
    EXPECT_EQ(edits[2]->text(), QStringLiteral("200"));
}

TEST(LevelFilterEditor, TypedPointsAreHeldInsideEachOther)
{
    struct Case {
        const char* what;
        int field;
        const char* typed;
        int black, white;
        const char* shown;
    };
    // A typed black at or above white is held at white − 1. A typed white at or below black is
    // held at black + 1. The field then shows the held value.
    const Case cases[] = {
        {"black above white", 0, "200", 99, 100, "99"},
        {"black at white", 0, "100", 99, 100, "99"},
        {"black just below white", 0, "99", 99, 100, "99"},
        {"white below black", 2, "5", 50, 51, "51"},
        {"white at black", 2, "50", 50, 51, "51"},
        {"white above black", 2, "180", 50, 180, "180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFilter filter;
        if (c.field == 0)
            filter.white()->setValue(100);
        else
            filter.black()->setValue(50);
        LevelFilterEditor editor(&filter, nullptr);
        QLineEdit* edit = fields(editor)[c.field];
        type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(filter.black()->value(), c.black);
        EXPECT_EQ(filter.white()->value(), c.white);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    }
}

TEST(LevelFilterEditor, OutlivesItsFilter)
{
    auto filter = std::make_unique<LevelFilter>();
    LevelFilterEditor editor(filter.get(), nullptr);
    const QList<QLineEdit*> edits = fields(editor);
    filter.reset();
    type(edits[0], QStringLiteral("20"));
    auto* viewer = editor.findChild<LUTViewer*>();
    EXPECT_FALSE(viewer->grab().isNull());
    // No check follows; the test passes if typing, painting and dragging with no filter finish.
    drag(viewer, {8, kStrip}, {100, kStrip});
}

} // namespace levelfiltereditortest
