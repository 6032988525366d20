/*
 * Turns a dotted version into the packed release number, e.g. "1.0.25" gives 16777241.
 */
#include "base/release.h"

#include <QStringList>

namespace release {

int numberFromVersion(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    auto part = [&](int i) { return i < parts.size() ? parts.at(i).toInt() : 0; };
    return number(part(0), part(1), part(2));
}

} // namespace release
