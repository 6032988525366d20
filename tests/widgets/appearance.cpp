/*
 * Sets the Roboto font, the Windows style and the program's style sheet for widget tests;
 * restore() clears only the style sheet.
 */
#include "appearance.h"

#include "shownwidget.h"
#include "widgets/installembeddedfonts.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace appearance {

QString apply()
{
    // A function-local static, so the embedded fonts are installed at most once per process; the
    // result is not used.
    static const bool fontsLoaded = installEmbeddedFonts().has_value();
    Q_UNUSED(fontsLoaded);
    QApplication::setFont(QFont(QStringLiteral("Roboto")));
    QApplication::setStyle(QStringLiteral("Windows"));
    return testsupport::applyProgramStyleSheet() ? qApp->styleSheet() : QString();
}

void restore()
{
    qApp->setStyleSheet(QString());
}

} // namespace appearance
