#include "analysis/externaltoolinvocation.h"

#include <QFileInfo>

namespace {

bool isUtf8(const QString& locale)
{
    return locale.contains(QLatin1String("utf-8"), Qt::CaseInsensitive)
           || locale.contains(QLatin1String("utf8"), Qt::CaseInsensitive);
}

} // namespace

QString toolPathArgument(const QString& url)
{
    if (url.isEmpty())
        return {};
    return QFileInfo(url).absoluteFilePath();
}

QProcessEnvironment toolEnvironment(const QProcessEnvironment& inherited)
{
    QProcessEnvironment env = inherited;
    const QString all = env.value(QStringLiteral("LC_ALL"));
    const QString ctype = env.value(QStringLiteral("LC_CTYPE"));
    const QString lang = env.value(QStringLiteral("LANG"));
    // The first one set decides the character type, as in the C library.
    const QString effective = !all.isEmpty() ? all : !ctype.isEmpty() ? ctype : lang;
    if (isUtf8(effective))
        return env;
    // Only the character type changes, so the tools keep the user's other conventions; LC_ALL
    // overrides every category and has to be replaced itself.
    env.insert(all.isEmpty() ? QStringLiteral("LC_CTYPE") : QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}
