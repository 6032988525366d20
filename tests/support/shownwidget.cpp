/*
 * Reads the program's style sheet from the embedded resources and applies it to the whole
 * application. Shows a widget and waits up to five seconds for the window system to expose it.
 */
#include "shownwidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

namespace testsupport {

QString programStyleSheet()
{
    QFile sheet(QStringLiteral(":/css/style.qss"));
    return sheet.open(QIODevice::ReadOnly) ? QString::fromUtf8(sheet.readAll()) : QString();
}

bool applyProgramStyleSheet()
{
    // Set before the sheet is applied, so that its icons: urls resolve to the embedded theme
    // icons.
    QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")});
    const QString sheet = programStyleSheet();
    if (sheet.isEmpty())
        return false;
    qApp->setStyleSheet(sheet);
    return true;
}

bool showExposed(QWidget& widget, QSize size)
{
    if (size.isValid())
        widget.resize(size);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget, 5000);
}

} // namespace testsupport
