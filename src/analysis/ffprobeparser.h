#pragma once

#include "analysis/simpleexternalprocessparser.h"

#include <QObject>

// The report of "ffprobe -show_streams" on the file: one [STREAM] block per stream, then the
// banner and the input summary it prints on its error channel.
class FFProbeParser : public SimpleExternalProcessParser
{
    Q_OBJECT
public:
    explicit FFProbeParser(QObject* parent = nullptr);
    ~FFProbeParser() override;

    void parse() override;
};
