/*
 * Tests the style-class helpers, the fitted line edit width and the spinner. A proxy style that
 * counts polish calls is set on a bare widget, so each helper call can be checked for the class
 * list it leaves and for how many re-polishes it caused. The styled tests apply the appearance
 * stylesheet in SetUp and restore it in TearDown, so the palette colours they read come from the
 * sheet. The spinner tests call its angle step function and timer slot directly, then render it
 * into an image without showing it.
 */
#include "appearance.h"

#include "widgets/lineeditwidth.h"
#include "widgets/spinner.h"
#include "widgets/styleclasses.h"

#include <QImage>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>

#include <gtest/gtest.h>

namespace {

// Counts the re-polishes a widget gets.
class PolishCounter : public QProxyStyle
{
public:
    // Wraps a freshly created base style so that polish does real work; the proxy takes ownership
    // of that base style.
    PolishCounter()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows")))
    {
    }
    using QProxyStyle::polish;
    // Only this QWidget overload is counted; the using declaration keeps the other polish
    // overloads from being hidden by the override.
    void polish(QWidget* widget) override
    {
        ++count;
        QProxyStyle::polish(widget);
    }
    int count = 0;
};

struct StyleClassesTest : ::testing::Test
{
    void SetUp() override
    {
        style = new PolishCounter;
        // setStyle polishes the widget once by itself, which is why the counter is zeroed right
        // after it.
        widget.setStyle(style);
        style->count = 0;
    }
    QWidget widget;
    PolishCounter* style = nullptr; // owned by the application once set
};

TEST_F(StyleClassesTest, RepolishesOnlyWhenTheListChanges)
{
    struct Step
    {
        const char* what;
        std::function<void(QWidget*)> call;
        QStringList classes;
        int polishes;
    };
    // Each step starts from the list the previous step left, so the order matters: "add again"
    // gives 0 polishes only because "first add" already added danger. Names match
    // case-sensitively, so Danger is a second entry. A step that changes several classes still
    // expects exactly one polish.
    const std::vector<Step> steps = {
        {"remove from no list", [](QWidget* w) { removeClass(w, QStringLiteral("danger")); }, {}, 0},
        {"first add", [](QWidget* w) { addClass(w, QStringLiteral("danger")); }, {"danger"}, 1},
        {"add again", [](QWidget* w) { addClass(w, QStringLiteral("danger")); }, {"danger"}, 0},
        {"case differs", [](QWidget* w) { addClass(w, QStringLiteral("Danger")); }, {"danger", "Danger"}, 1},
        {"add list, one new", [](QWidget* w) { addClasses(w, {QStringLiteral("danger"), QStringLiteral("outline")}); },
         {"danger", "Danger", "outline"}, 1},
        {"add list, none new", [](QWidget* w) { addClasses(w, {QStringLiteral("outline")}); },
         {"danger", "Danger", "outline"}, 0},
        {"remove absent", [](QWidget* w) { removeClass(w, QStringLiteral("brand")); }, {"danger", "Danger", "outline"}, 0},
        {"remove present", [](QWidget* w) { removeClass(w, QStringLiteral("Danger")); }, {"danger", "outline"}, 1},
        {"remove list", [](QWidget* w) { removeClasses(w, {QStringLiteral("danger"), QStringLiteral("outline")}); }, {}, 1},
        {"set on", [](QWidget* w) { setClass(w, QStringLiteral("danger"), true); }, {"danger"}, 1},
        {"set on again", [](QWidget* w) { setClass(w, QStringLiteral("danger"), true); }, {"danger"}, 0},
        {"set off", [](QWidget* w) { setClass(w, QStringLiteral("danger"), false); }, {}, 1},
        {"set off again", [](QWidget* w) { setClass(w, QStringLiteral("danger"), false); }, {}, 0},
        {"set list on", [](QWidget* w) { setClass(w, QStringList{QStringLiteral("a"), QStringLiteral("b")}, true); }, {"a", "b"}, 1},
        {"set list off", [](QWidget* w) { setClass(w, QStringList{QStringLiteral("a")}, false); }, {"b"}, 1},
    };
    for (const Step& step : steps) {
        // Reset for each step so that the expected count covers only that step's call.
        style->count = 0;
        step.call(&widget);
        EXPECT_EQ(styleClasses(&widget), step.classes) << step.what;
        EXPECT_EQ(style->count, step.polishes) << step.what;
    }
}

TEST_F(StyleClassesTest, PropertyAbsentUntilFirstAdd)
{
    removeClass(&widget, QStringLiteral("danger"));
    // Removing from a widget that has no list does not create an empty property; it stays invalid
    // until the first add.
    EXPECT_FALSE(widget.property("class").isValid());
    addClass(&widget, QStringLiteral("danger"));
    EXPECT_EQ(widget.property("class").toStringList(), QStringList{QStringLiteral("danger")});
}

struct StyledTest : ::testing::Test
{
    // The assertion stops the test if apply returns an empty sheet.
    void SetUp() override { ASSERT_FALSE(appearance::apply().isEmpty()); }
    void TearDown() override { appearance::restore(); }
};

TEST_F(StyledTest, DangerClassColoursAndUncolours)
{
    QLineEdit edit;
    // Polished first, so the sheet's normal text colour is in place before it is read.
    edit.ensurePolished();
    const QColor normal = edit.palette().color(QPalette::Text);
    EXPECT_EQ(normal, QColor(QStringLiteral("#FFFFFF")));
    setClass(&edit, QStringLiteral("danger"), true);
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(QStringLiteral("#dc3545")));
    setClass(&edit, QStringLiteral("danger"), false);
    // Turning the class off brings back exactly the colour read before it was on.
    EXPECT_EQ(edit.palette().color(QPalette::Text), normal);

    QPushButton button;
    // No explicit ensurePolished here: the re-polish from addClass is enough for the class colour
    // to show.
    addClass(&button, QStringLiteral("danger"));
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(QStringLiteral("#dc3545")));
}

TEST_F(StyledTest, FittedLineEditFollowsItsText)
{
    QLineEdit edit;
    // The expectations show the width covers at least four "8" advances and is pinned, with the
    // minimum equal to the maximum.
    fitLineEditWidth(&edit, 4, 0);
    const int four = edit.width();
    EXPECT_EQ(edit.minimumWidth(), edit.maximumWidth());
    const int glyph = QFontMetrics(edit.font()).horizontalAdvance(QStringLiteral("8"));
    EXPECT_GE(four, 4 * glyph);
    edit.setText(QStringLiteral("1234"));
    EXPECT_EQ(edit.width(), four);
    edit.setText(QStringLiteral("12345"));
    // A fifth character widens the edit by exactly one "8" advance, and empty text returns it to
    // the reserved width.
    EXPECT_EQ(edit.width(), four + glyph);
    edit.setText(QString());
    EXPECT_EQ(edit.width(), four);

    QLineEdit speed;
    // With no characters reserved, the 46 px floor sets the width until nine digits need more.
    fitLineEditWidth(&speed, 0, 46);
    EXPECT_EQ(speed.width(), 46);
    speed.setText(QStringLiteral("123456789"));
    EXPECT_GT(speed.width(), 46);
}

TEST(Spinner, AngleStaysInRangeAndTurnsNinetyDegreesPerSecond)
{
    double angle = 0.0;
    int turns = 0;
    for (int tick = 0; tick < 1000; ++tick) {
        // 90 degrees per second over 16 ms is 90 * 16 / 1000 = 1.44 degrees a tick; a returned
        // angle lower than the last one counts as one full turn.
        const double next = Spinner::advance(angle, 90.0, 16);
        turns += next < angle ? 1 : 0;
        angle = next;
        ASSERT_GE(angle, 0.0);
        ASSERT_LT(angle, 360.0);
    }
    // 1000 ticks of 16 ms are 16 s, 1440 degrees.
    EXPECT_NEAR(turns * 360.0 + angle, 1440.0, 1e-6);
    EXPECT_NEAR(Spinner::advance(0.0, 90.0, 16), 1.44, 1e-12);
    // 359 + 1.44 = 360.44 wraps to 0.44, which keeps the angle in [0, 360).
    EXPECT_NEAR(Spinner::advance(359.0, 90.0, 16), 0.44, 1e-9);

    Spinner spinner;
    EXPECT_EQ(spinner.size(), QSize(32, 32));
    // One timeout moves a new spinner by the same 1.44 degrees that a 16 ms step at 90 degrees per
    // second gives.
    spinner.onTimeout();
    EXPECT_NEAR(spinner.angle(), 1.44, 1e-12);
}

TEST(Spinner, PaintsItsEmbeddedPicture)
{
    Spinner spinner;
    ASSERT_FALSE(spinner.pixmap().isNull());
    QImage image(spinner.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Renders without showing the widget, into a transparent image the size of the spinner.
    spinner.render(&image, {}, {}, QWidget::DrawChildren);
    int accent = 0;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            opaque += c.alpha() > 200 ? 1 : 0;
            // Accent pixels are opaque ones with high green and low blue.
            accent += c.alpha() > 200 && c.green() > 200 && c.blue() < 120 ? 1 : 0;
        }
    }
    // A ring with an accent arc: some of the 32 x 32 square is drawn, most of it is not.
    EXPECT_GT(accent, 20);
    EXPECT_LT(opaque, 32 * 32 / 2);
}

} // namespace
