#include "widgets/installembeddedfonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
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
        if (!fallback.isEmpty() && !QFont::substitutes(mono).contains(fallback))
            QFont::insertSubstitution(mono, fallback);
    }
    if (!failed.isEmpty())
        return failure(QStringLiteral("embedded fonts not loaded: %1").arg(failed.join(QStringLiteral(", "))));
    return {};
}

bool isMonospaced(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('W'));
    if (advance <= 0)
        return false;
    for (const QLatin1Char c : {QLatin1Char('i'), QLatin1Char('0'), QLatin1Char('.'), QLatin1Char(' ')}) {
        if (qAbs(metrics.horizontalAdvance(c) - advance) > 0.01)
            return false;
    }
    return true;
}

namespace {

// The family a request resolves to, when that face is monospaced.
QString monospacedFace(const QFont& request)
{
    if (!isMonospaced(request))
        return {};
    return QFontInfo(request).family();
}

} // namespace

QString firstMonospacedFamily(const QStringList& preferred)
{
    for (const QString& family : preferred) {
        if (family.isEmpty())
            continue;
        if (QString face = monospacedFace(QFont(family)); !face.isEmpty())
            return face;
    }
    // Families the database flags as fixed pitch are likely; the others are measured too.
    const QStringList families = QFontDatabase::families();
    for (const bool flagged : {true, false}) {
        for (const QString& family : families) {
            if (QFontDatabase::isFixedPitch(family) != flagged || QFontDatabase::isPrivateFamily(family))
                continue;
            if (QString face = monospacedFace(QFont(family)); !face.isEmpty())
                return face;
        }
    }
    return {};
}

QString monospaceFallbackFamily()
{
    // The family actually matched: the system font may name an alias such as "monospace", and
    // platforms without a theme answer the application font.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont alias(QStringLiteral("monospace"));
    alias.setStyleHint(QFont::TypeWriter);
    return firstMonospacedFamily({QFontInfo(system).family(), QFontInfo(alias).family()});
}
