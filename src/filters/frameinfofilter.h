#pragma once

#include "filters/imagefilter.h"

#include <QStringList>

#include <memory>

class FilterParameterBool;
class FilterParameterColor;
class FilterParameterEnum;
class FilterParameterIntRange;
class FrameInfoFilterPrivate;

// Writes facts about the frame as lines of text on the picture's overlay: its number,
// duration, timestamp, picture type and the media file's name. The picture itself is never
// touched.
//
// Threads: process runs on the thread that runs the chain; the parameters are changed on the
// GUI thread. The font and its metrics follow the text size under a mutex of their own.
class FrameInfoFilter : public ImageFilter
{
    Q_OBJECT

public:
    enum TextPosition { TOP_LEFT = 0, BOTTOM_LEFT = 1, BOTTOM_RIGHT = 2, TOP_RIGHT = 3 };
    Q_ENUM(TextPosition)

    explicit FrameInfoFilter(const QString& fileName, QObject* parent = nullptr);
    ~FrameInfoFilter() override;

    // Fixed for the life of the filter.
    QString fileName() const;

    FilterParameterBool* showFrameNumberParam() const;
    FilterParameterBool* showFrameDurationParam() const;
    FilterParameterBool* showPtsParam() const;
    FilterParameterBool* showFrameTypeParam() const;
    FilterParameterBool* showFilenameParam() const;
    FilterParameterColor* textColorParam() const;
    FilterParameterIntRange* textSizeParam() const;
    FilterParameterEnum* textPositionParam() const;

    // The lines the switches ask for, for a picture.
    QStringList lines(const PictureData& picture) const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<FrameInfoFilterPrivate> d;
};
