// Needs a real X display: the wheel-point toolbox's position field in the program's full look.
#include "wheelpoint/keypointlineedit.h"
#include "wheelpoint/keypointspinbox.h"
#include "widgets/installembeddedfonts.h"

#include "fixtures.h"
#include "shownwidget.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

namespace {

// The room the field draws its text in: its contents, less 2 px each side.
int textRoom(const QLineEdit* edit)
{
    // Sets up the frame option as the field's own style would, so subElementRect returns the
    // contents rectangle for the field's actual size and style.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = 0;
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 2 * 2;
}

TEST(KeyPointFieldOnScreen, ShowsAssignAndItsPositionWhole)
{
    // On the offscreen platform the test is skipped, not failed.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    // The application's style and font are saved here and restored at the end, since they are
    // process-wide and would otherwise carry into later tests.
    const QString style = QApplication::style()->name();
    const QFont font = QApplication::font();
    (void)installEmbeddedFonts();
    // The embedded Roboto, the Windows style and the program's style sheet together give the look
    // whose text width is measured.
    QApplication::setFont(QFont(QStringLiteral("Roboto")));
    QApplication::setStyle(QStringLiteral("Windows"));
    ASSERT_TRUE(testsupport::applyProgramStyleSheet());
    {
        // The inner scope destroys the row before the style and font are restored.
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* spin = new KeyPointSpinBox(nullptr);
        // As the toolbox sets it up.
        spin->setFixedWidth(110);
        spin->setAlignment(Qt::AlignCenter);
        spin->setReadOnly(true);
        layout->addWidget(spin);
        layout->addStretch(1);
        // Shown and exposed at 360 by 60; processing events lets the layout settle before anything
        // is measured.
        ASSERT_TRUE(testsupport::showExposed(row, QSize(360, 60)));
        QApplication::processEvents();
        KeyPointLineEdit* field = spin->keyPointLineEdit();
        // With no key points the field reads "Assign".
        EXPECT_EQ(field->text(), QStringLiteral("Assign"));
        // The whole text must fit the drawn room; the message reports the box's width when it does
        // not.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), textRoom(field)) << "a box " << spin->width() << " px wide";
        EXPECT_GE(spin->width(), 110);
        // The grab is kept as an artefact to look at.
        row.grab().save(fixtures::artefactPath(QStringLiteral("keypointfield.png")));
    }
    // The style sheet, style and font are put back in reverse order of setting.
    qApp->setStyleSheet(QString());
    QApplication::setStyle(style);
    QApplication::setFont(font);
}

} // namespace
