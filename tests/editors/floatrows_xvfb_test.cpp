// Needs a real X display: the simple editors in the program's full look, shown as in the side
// panel, with every float row at both ends of its range.
#include "editors/exposurefiltereditor.h"
#include "editors/sharpenfiltereditor.h"
#include "editors/tonefiltereditor.h"
#include "filters/exposurefilter.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/sharpenfilter.h"
#include "filters/tonefilter.h"
#include "widgets/installembeddedfonts.h"
#include "shownwidget.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

#include <functional>
#include <QList>
#include <memory>

namespace {

// The width a line edit has for its text: inside its frame and padding and its own 2 px margins.
int textRoom(const QLineEdit* edit)
{
    // Builds the frame style option the line edit would build for itself and asks its style for
    // the contents rectangle. It then removes the edit's text margins and a further 2 px on each
    // side. For example, a 48 px contents rectangle with no text margins leaves 44 px for the
    // text.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // With no frame the line width stays 0, so the style reserves no frame space in the contents
    // rectangle.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins text = edit->textMargins();
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - text.left() - text.right() - 2 * 2;
}

// The members are initialised before the constructor body runs, so they hold the application's own
// style and font before the program look replaces them.
struct ProgramLook {
    QString style = QApplication::style()->name();
    QFont font = QApplication::font();
    ProgramLook()
    {
        (void)installEmbeddedFonts();
        QApplication::setFont(QFont(QStringLiteral("Roboto")));
        QApplication::setStyle(QStringLiteral("Windows"));
        // A style sheet that fails to apply is reported, but the loop still runs and measures with
        // whatever look is in place.
        EXPECT_TRUE(testsupport::applyProgramStyleSheet());
    }
    ~ProgramLook()
    {
        // The program's style sheet is cleared before the saved style returns, so the sheet does
        // not carry over to later tests.
        qApp->setStyleSheet(QString());
        QApplication::setStyle(style);
        QApplication::setFont(font);
    }
};

TEST(FloatRowsOnScreen, EveryValueOfTheRangeShowsWhole)
{
    // The offscreen platform has no real font rendering or window geometry to measure, so the test
    // skips there.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    ProgramLook look;
    struct Made {
        std::unique_ptr<QWidget> editor;
        QList<FilterParameterFloatRange*> rows;
    };
    struct Case {
        const char* editor;
        // The factory puts the filter into the caller's owner and gives the editor only a raw
        // pointer to it.
        std::function<Made(std::unique_ptr<ImageFilter>&)> make;
    };
    const Case cases[] = {
        {"tone",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new ToneFilter;
             f.reset(filter);
             return Made{std::make_unique<ToneFilterEditor>(filter, nullptr),
                         {filter->brightnessParam(), filter->contrastParam(), filter->gammaParam()}};
         }},
        {"exposure",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new ExposureFilter;
             f.reset(filter);
             return Made{std::make_unique<ExposureFilterEditor>(filter, nullptr), {filter->exposureParam(), filter->blackParam()}};
         }},
        {"sharpen",
         [](std::unique_ptr<ImageFilter>& f) {
             auto* filter = new SharpenFilter;
             f.reset(filter);
             return Made{std::make_unique<SharpenFilterEditor>(filter, nullptr), {filter->casStrengthParam()}};
         }},
    };
    QStringList shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        // The filter owner is declared before the editor, so the editor is destroyed first and
        // never points at a freed filter.
        std::unique_ptr<ImageFilter> filter;
        Made made = c.make(filter);
        ASSERT_TRUE(testsupport::showExposed(*made.editor, QSize(360, 400))); // the side panel's width
        for (FilterParameterFloatRange* param : made.rows) {
            // Each float row is set to its minimum and then its maximum, which gives the longest
            // texts it can show.
            for (const float value : {param->min, param->max}) {
                param->setValue(value);
                // Letting events run gives the editor the chance to write the new value into its
                // field before the search.
                QApplication::processEvents();
                // Fields are found by their text alone, shown with two decimals, so a value of
                // -100 is looked for as "-100.00".
                const QString text = QString::number(value, 'f', 2);
                QLineEdit* field = nullptr;
                for (QLineEdit* edit : made.editor->findChildren<QLineEdit*>())
                    if (edit->isVisible() && edit->text() == text)
                        field = edit;
                ASSERT_NE(field, nullptr) << text.toStdString();
                shown << text;
                EXPECT_LE(field->fontMetrics().horizontalAdvance(text), textRoom(field))
                    << text.toStdString() << " in a field " << field->width() << " px wide";
            }
        }
    }
    // These checks make sure the widest texts were actually reached by at least one row, rather
    // than being skipped.
    EXPECT_TRUE(shown.contains(QStringLiteral("-100.00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("100.00")));
}

} // namespace
