#pragma once

#include "analysis/simpleexternalprocessparser.h"

#include <QObject>

// The report of "mediainfo" on the file: its general, video, audio and menu sections.
class MediaInfoParser : public SimpleExternalProcessParser
{
    Q_OBJECT
public:
    explicit MediaInfoParser(QObject* parent = nullptr);
    ~MediaInfoParser() override;

    void parse() override;
};
