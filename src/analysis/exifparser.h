#pragma once

#include "analysis/simpleexternalprocessparser.h"

#include <QObject>

// The report of "exiftool" on the file: every tag it can read, one per line.
class ExifParser : public SimpleExternalProcessParser
{
    Q_OBJECT
public:
    explicit ExifParser(QObject* parent = nullptr);
    ~ExifParser() override;

    void parse() override;
};
