/*
 * Runs exiftool on the absolute path of the url through the base class's startProcess; an empty
 * url starts nothing.
 */
#include "analysis/exifparser.h"

#include "analysis/externaltoolinvocation.h"

#include <QStringList>

ExifParser::ExifParser(QObject* parent)
    : SimpleExternalProcessParser(parent)
{
}

ExifParser::~ExifParser() = default;

void ExifParser::parse()
{
    if (url().isEmpty())
        return;
    startProcess(QStringLiteral("exiftool"), QStringList{toolPathArgument(url())});
}
