/*
 * Runs the mediainfo tool on the url given to the parser; with an empty url, parse() starts
 * nothing.
 */
#include "analysis/mediainfoparser.h"

#include "analysis/externaltoolinvocation.h"

#include <QStringList>

MediaInfoParser::MediaInfoParser(QObject* parent)
    : SimpleExternalProcessParser(parent)
{
}

MediaInfoParser::~MediaInfoParser() = default;

void MediaInfoParser::parse()
{
    if (url().isEmpty())
        return;
    startProcess(QStringLiteral("mediainfo"), QStringList{toolPathArgument(url())});
}
