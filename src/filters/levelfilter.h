#pragma once

#include "filters/imagefilter.h"

#include <cstdint>
#include <memory>

class FilterParameterEnum;
class FilterParameterFloatRange;
class FilterParameterIntRange;
class LevelFilterPrivate;

// Levels: an input black point, white point and gamma make a 256-entry table applied to the
// brightness of each pixel or to one colour channel. Each picture's histogram of the same
// channel, measured before the table, is kept for the levels editor.
//
// Threads: process runs on the thread that runs the chain; onParamChanged, histogramAt and
// lutAt run on the GUI thread. One mutex guards the table and the histogram, so the table
// never changes in the middle of a picture and the editor never reads half a histogram.
class LevelFilter : public ImageFilter
{
    Q_OBJECT

public:
    enum HistMode { LUMINANCE = 0, RED = 1, GREEN = 2, BLUE = 3 };
    Q_ENUM(HistMode)

    explicit LevelFilter(QObject* parent = nullptr);
    ~LevelFilter() override;

    FilterParameterEnum* mode() const;
    FilterParameterIntRange* black() const;
    FilterParameterFloatRange* gamma() const;
    FilterParameterIntRange* white() const;

    // The last picture's count in a bin over the largest count (0 outside 0..255).
    float histogramAt(int bin) const;
    // The table's entry for a level (0 outside 0..255).
    uint8_t lutAt(int level) const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;

public slots:
    // Rebuilds the table from the current black, white and gamma.
    void onParamChanged();

signals:
    // After every processed picture, from the processing thread.
    void histogramUpdated();

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<LevelFilterPrivate> d;
};
