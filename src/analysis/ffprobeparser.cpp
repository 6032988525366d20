/*
 * Runs ffprobe with -show_streams on the absolute path of the url; an empty url starts nothing.
 */
#include "analysis/ffprobeparser.h"

#include "analysis/externaltoolinvocation.h"

#include <QStringList>

FFProbeParser::FFProbeParser(QObject* parent)
    : SimpleExternalProcessParser(parent)
{
}

FFProbeParser::~FFProbeParser() = default;

void FFProbeParser::parse()
{
    if (url().isEmpty())
        return;
    startProcess(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-show_streams"), toolPathArgument(url())});
}
