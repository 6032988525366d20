#include "appearance.h"

#include "widgets/installembeddedfonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

namespace appearance {

QString apply()
{
    QDir::setSearchPaths(QStringLiteral("icons"), {QStringLiteral(":/theme-icons")});
    static const bool fontsLoaded = installEmbeddedFonts().has_value();
    Q_UNUSED(fontsLoaded);
    QApplication::setFont(QFont(QStringLiteral("Roboto")));
    QApplication::setStyle(QStringLiteral("Windows"));
    QFile file(QStringLiteral(":/css/style.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString sheet = QString::fromUtf8(file.readAll());
    qApp->setStyleSheet(sheet);
    return sheet;
}

void restore()
{
    qApp->setStyleSheet(QString());
}

} // namespace appearance
