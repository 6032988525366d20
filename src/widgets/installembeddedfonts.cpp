#include "widgets/installembeddedfonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

Expected<void> installEmbeddedFonts()
{
    QStringList failed;
    for (const char* file : {":/fonts/Roboto-VariableFont_wdth_wght.ttf", ":/fonts/Roboto-Medium.ttf"}) {
        const QString path = QString::fromLatin1(file);
        if (QFontDatabase::addApplicationFont(path) < 0)
            failed << path;
    }
    const QString mono = QString::fromLatin1(kMonospaceFamily);
    if (!QFontDatabase::hasFamily(mono)) {
        const QString fallback = monospaceFallbackFamily();
        // Substitutes are only consulted for families the database lacks.
        if (!QFont::substitutes(mono).contains(fallback))
            QFont::insertSubstitution(mono, fallback);
    }
    if (!failed.isEmpty())
        return failure(QStringLiteral("embedded fonts not loaded: %1").arg(failed.join(QStringLiteral(", "))));
    return {};
}

QString monospaceFallbackFamily()
{
    // The family actually matched: the system font may name an alias such as "monospace".
    const QFontInfo system(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (system.fixedPitch())
        return system.family();
    // Platforms without a theme answer the application font: ask for any fixed-pitch face.
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    return QFontInfo(fixed).family();
}
