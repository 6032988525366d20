/*
 * Tests the resize filter's editor by typing into its two line edits the way a user does and
 * reading back what the filter's size parameter stores. The fixture builds an editor over a
 * ResizeFilter and picks out the width edit, the height edit and the lock checkbox. The cases
 * cover linking the two sides through the stored ratio (height over width) while the lock is on,
 * and ratios that are zero, negative, infinite or extreme. They also cover clamping at the int
 * maximum, refused entries, and a repeated value that must not signal. Further cases cover the
 * lock on opening and on switching, a changed ratio, filling from the first picture, reset, and
 * filling from a second thread while the user types.
 */
#include "editors/resizefiltereditor.h"
#include "editors/resizefiltersizeparameditorctx.h"
#include "editorstestsupport.h"
#include "filters/filterparameterenum.h"
#include "filters/resizefilter.h"
#include "filters/resizefiltersizeparam.h"
#include "widgets/styleclasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace resizefiltereditortest {

// Expected value of a derived side that would not fit in an int.
constexpr int IntMax = std::numeric_limits<int>::max();

class ResizeEditor : public ::testing::Test
{
protected:
    // Goes through `filter` on every call, so it follows the filter when a loop replaces it.
    ResizeFilterSizeParam* size() const { return filter->sizeParam(); }
    // Uses ASSERT_*, which only returns from this helper on failure, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. It assumes the first line edit found is
    // the width and the second is the height.
    void open()
    {
        editor = std::make_unique<ResizeFilterEditor>(filter.get(), nullptr);
        const QList<QLineEdit*> edits = editor->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        width = edits[0];
        height = edits[1];
        lock = editor->findChild<QCheckBox*>();
        ASSERT_TRUE(lock);
    }
    // Typed and confirmed with Return, as the user does.
    static void type(QLineEdit* edit, const QString& text)
    {
        // Clears the old text first so the typed keys replace it rather than append to it.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Reads the parameter itself, not the edits, so it shows what the editor actually wrote.
    QSize stored() const { return {size()->width(), size()->height()}; }

    // Declared before `editor`, so members are destroyed in reverse order and the editor goes
    // before the filter it points at.
    std::unique_ptr<ResizeFilter> filter = std::make_unique<ResizeFilter>();
    std::unique_ptr<ResizeFilterEditor> editor;
    QLineEdit* width = nullptr;
    QLineEdit* height = nullptr;
    QCheckBox* lock = nullptr;
};

TEST_F(ResizeEditor, RowsAndInterpolations)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(editorstest::rowTexts(editor.get()), QStringList({"Dimensions", "Interpolation"}));
    EXPECT_EQ(width->placeholderText(), QStringLiteral("width"));
    EXPECT_EQ(height->placeholderText(), QStringLiteral("height"));
    EXPECT_TRUE(styleClasses(lock).contains(QStringLiteral("lock")));
    auto* combo = editor->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, QStringList({"Bicubic", "Bilinear", "Lanczos", "Nearest Neighbor"}));
    // Maps a combo index to the stored value, e.g. index 3 (Nearest Neighbor) stores 0 and index 2
    // (Lanczos) stores 4.
    const int values[] = {2, 1, 4, 0};
    for (int i : {3, 0, 2, 1}) {
        combo->setCurrentIndex(i);
        // QComboBox::setCurrentIndex does not emit activated, which fires only on a user choice,
        // so the test emits it to act as the user.
        emit combo->activated(i);
        EXPECT_EQ(filter->algoParam()->value(), values[i]);
    }
}

TEST_F(ResizeEditor, LockLinksByRatioSideAndLock)
{
    // One typing scenario: the ratio and sides set before opening, whether the lock stays on,
    // which edit gets the text, and the size expected afterwards.
    struct Case {
        const char* what;
        double ar;
        QSize before;
        bool locked;
        bool typeWidth;
        const char* text;
        QSize after;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Locked, the typed side truncates the derived one, e.g. 1000 × 0.5625 = 562.5 gives 562 and
    // 500 / 0.5625 = 888.9 gives 888. A ratio that is zero, negative or infinite leaves the other
    // side untouched. An overflowing result is held at IntMax, while 0 or empty text stores
    // nothing.
    const Case cases[] = {
        {"1080p, width", 0.5625, {1920, 1080}, true, true, "1000", {1000, 562}},
        {"1080p, height", 0.5625, {1920, 1080}, true, false, "500", {888, 500}},
        {"576p, width", 0.8, {720, 576}, true, true, "500", {500, 400}},
        {"unlocked width", 0.5625, {1920, 1080}, false, true, "1000", {1000, 1080}},
        {"unlocked height", 0.5625, {1920, 1080}, false, false, "1000", {1920, 1000}},
        {"480p exact", 480.0 / 854.0, {1, 1}, true, true, "854", {854, 480}},
        {"480p exact back", 480.0 / 854.0, {1, 1}, true, false, "480", {854, 480}},
        {"ratio unknown, width", 0.0, {0, 0}, true, true, "1000", {1000, 0}},
        {"ratio unknown, height", 0.0, {0, 0}, true, false, "500", {0, 500}},
        {"negative ratio", -1.0, {10, 10}, true, true, "1000", {1000, 10}},
        {"infinite ratio", inf, {10, 10}, true, false, "1000", {10, 1000}},
        {"huge ratio", 1e30, {10, 10}, true, true, "1000", {1000, IntMax}},
        {"tiny ratio", 1e-300, {10, 10}, true, false, "500", {IntMax, 500}},
        {"largest width", 10.0, {10, 100}, true, true, "2147483647", {IntMax, IntMax}},
        {"largest height", 0.5625, {16, 9}, true, false, "2147483647", {IntMax, IntMax}},
        {"zero writes nothing", 0.5625, {1920, 1080}, true, true, "0", {1920, 1080}},
        {"empty writes nothing", 0.5625, {1920, 1080}, true, false, "", {1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh filter per case; the previous editor was already destroyed at the end of the
        // last pass, so it never sees its filter deleted.
        filter = std::make_unique<ResizeFilter>();
        size()->setAr(c.ar);
        size()->setWidth(c.before.width());
        size()->setHeight(c.before.height());
        ASSERT_NO_FATAL_FAILURE(open());
        // The editor opens with the lock on, so one click turns it off.
        if (!c.locked)
            lock->click();
        EXPECT_EQ(size()->arLocked(), c.locked);
        type(c.typeWidth ? width : height, QString::fromLatin1(c.text));
        EXPECT_EQ(stored(), c.after);
        // The edits show what is stored; a refused entry stays until the size changes.
        if (QString::fromLatin1(c.text).toInt() >= 1) {
            EXPECT_EQ(width->text(), QString::number(c.after.width()));
            EXPECT_EQ(height->text(), QString::number(c.after.height()));
        }
        editor.reset();
    }
}

TEST_F(ResizeEditor, TheSameWidthAgainSignalsNothing)
{
    size()->setAr(0.5625);
    size()->setWidth(1000);
    size()->setHeight(700); // off the proportion: a derived height would show
    ASSERT_NO_FATAL_FAILURE(open());
    // Width 1000 with the lock on would derive a height of 562, not 700, so any re-derivation on
    // retyping the same width would show up as a heightChanged signal.
    QSignalSpy widths(size(), &ResizeFilterSizeParam::widthChanged);
    QSignalSpy heights(size(), &ResizeFilterSizeParam::heightChanged);
    type(width, QStringLiteral("1000"));
    EXPECT_EQ(widths.count(), 0);
    EXPECT_EQ(heights.count(), 0);
    EXPECT_EQ(stored(), QSize(1000, 700));
}

// The parameter starts unlocked and off the ratio; opening turns the lock on but keeps 1000×700,
// and only the next typed width derives: 800 × 0.5625 = 450.
TEST_F(ResizeEditor, OpeningLocksWithoutDerivingASide)
{
    size()->setAr(0.5625);
    size()->setArLocked(false);
    size()->setWidth(1000);
    size()->setHeight(700);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(lock->isChecked());
    EXPECT_TRUE(size()->arLocked());
    EXPECT_EQ(stored(), QSize(1000, 700));
    type(width, QStringLiteral("800"));
    EXPECT_EQ(stored(), QSize(800, 450));
}

// With the lock off the typed width leaves the height at 1080; switching it back on derives the
// width from the height, 1080 / 0.5625 = 1920.
TEST_F(ResizeEditor, SwitchingTheLockOnDerivesTheWidthFromTheHeight)
{
    size()->setAr(0.5625);
    size()->setWidth(1920);
    size()->setHeight(1080);
    ASSERT_NO_FATAL_FAILURE(open());
    lock->click();
    EXPECT_FALSE(size()->arLocked());
    type(width, QStringLiteral("1000"));
    EXPECT_EQ(stored(), QSize(1000, 1080));
    lock->click();
    EXPECT_TRUE(size()->arLocked());
    EXPECT_EQ(stored(), QSize(1920, 1080));
}

// A new ratio while the editor is open derives the height from the width, 1001 × 0.5625 = 563.06 →
// 563, then the width back from that height, 563 / 0.5625 = 1000.9 → 1000.
TEST_F(ResizeEditor, ANewRatioDerivesTheHeightAndTheWidthBack)
{
    size()->setAr(0.5);
    size()->setWidth(1001);
    size()->setHeight(500);
    ASSERT_NO_FATAL_FAILURE(open());
    size()->setAr(0.5625);
    // Pending events run before reading, so any queued reaction of the editor has taken place.
    QApplication::processEvents();
    EXPECT_EQ(stored(), QSize(1000, 563));
}

// The editor starts on an empty size (both sides 0). Reset must return it to that state with the
// ratio cleared and the lock kept on.
TEST_F(ResizeEditor, FirstPictureAndReset)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(width->text(), QStringLiteral("0"));
    // What the filter does with its first picture.
    EXPECT_EQ(size()->completeFrom(QSize(854, 480)), QSize(854, 480));
    QApplication::processEvents();
    EXPECT_EQ(stored(), QSize(854, 480));
    EXPECT_EQ(width->text(), QStringLiteral("854"));
    EXPECT_EQ(height->text(), QStringLiteral("480"));

    // Takes the last push button found; the assert on its text confirms it is Reset before
    // clicking.
    auto* reset = editor->findChildren<QPushButton*>().last();
    ASSERT_EQ(reset->text(), QStringLiteral("Reset"));
    reset->click();
    QApplication::processEvents();
    EXPECT_EQ(stored(), QSize(0, 0));
    EXPECT_EQ(size()->ar(), 0.0);
    EXPECT_TRUE(size()->arLocked());
    EXPECT_EQ(width->text(), QStringLiteral("0"));
    // Until the next picture nothing is derived.
    type(height, QStringLiteral("300"));
    // With the ratio cleared the typed height stays alone, and the width remains 0.
    EXPECT_EQ(stored(), QSize(0, 300));
    // The picture fills in the ratio and the width; the width then derives the height.
    size()->completeFrom(QSize(720, 576));
    QApplication::processEvents();
    // 720×576 fills the unset width and the ratio 0.8; the width then derives 720 × 0.8 = 576,
    // which agrees with the picture.
    EXPECT_EQ(stored(), QSize(720, 576));
}

// The filter fills in the first picture's size on the processing thread while the user types
// sizes on the GUI thread; the derivations on both threads keep to the row's lock.
TEST_F(ResizeEditor, FillInOnAnotherThreadWhileTyping)
{
    ASSERT_NO_FATAL_FAILURE(open());
    std::atomic<bool> stop{false};
    std::atomic<int> fills{0};
    // Every fill must come back with both sides at least 1, however the GUI thread's resets and
    // typing interleave with it.
    std::thread processing([&] {
        while (!stop) {
            const QSize target = size()->completeFrom(QSize(854, 480));
            EXPECT_GE(target.width(), 1);
            EXPECT_GE(target.height(), 1);
            ++fills;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Each round clears the size so the next fill on the other thread has blank sides to fill
        // in, racing the typing of alternate sides.
        size()->reset();
        type(i % 2 ? width : height, QString::number(100 + i));
        QApplication::processEvents();
    }
    // Waits up to 5 s for at least one fill, so the race was actually exercised before stopping.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fills > 0; }, 5000));
    // The thread is stopped and joined before the final checks, so nothing changes the size while
    // they read it.
    stop = true;
    processing.join();
    // The last reset may have come after the last fill.
    size()->completeFrom(QSize(854, 480));
    QApplication::processEvents();
    // Whatever the interleaving, the edits end on what is stored and a typed width still
    // derives its height.
    EXPECT_EQ(width->text(), QString::number(size()->width()));
    EXPECT_EQ(height->text(), QString::number(size()->height()));
    // 427 is half of 854, so with the 854×480 ratio the derived height is half of 480.
    type(width, QStringLiteral("427"));
    EXPECT_EQ(stored(), QSize(427, 240));
}

} // namespace resizefiltereditortest
