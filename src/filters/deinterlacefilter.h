#pragma once

#include "filters/imagefilter.h"

#include <QString>

#include <memory>

class DeinterlaceFilterPrivate;
class FilterParameterEnum;

// Turns interlaced pictures into progressive ones through a libavfilter graph. The graph keeps
// earlier fields, so the filter takes part in the display thread's preroll, forgets its state
// on flush and rebuilds its graph when the parity or the picture changes.
//
// Every picture it returns is the deinterlacing of the frame it was given, never of an earlier
// one: the field filters answer a frame only once its successor arrived, so each frame is
// followed by a stand-in successor (the frame itself, as the library does at the end of a
// stream) whose answer is the one returned.
//
// Threads: process, flush and the preroll calls run on the thread that runs the chain; the
// parity is changed on the GUI thread.
class DeinterlaceFilter : public ImageFilter
{
    Q_OBJECT

public:
    enum Algorithm { Weave = 0, Bwdif = 1, Yadif = 2 };
    Q_ENUM(Algorithm)
    enum Parity { Auto = 0, TFF = 1, BFF = 2 };
    Q_ENUM(Parity)

    // The graph for a method and field order: the filter chain and its one option. An unknown
    // parity counts as Auto, an unknown method as Bwdif.
    struct GraphSetup {
        QString chain;
        QString optionKey;
        QString optionValue;
        // The chain's field filter passes frames not marked interlaced through untouched
        // ("deint=interlaced"), which makes the stand-in successor cost a reference only.
        bool cheapStandIn = false;
        bool operator==(const GraphSetup&) const = default;
    };
    static GraphSetup graphSetup(int algorithm, int parity);

    explicit DeinterlaceFilter(QObject* parent = nullptr);
    ~DeinterlaceFilter() override;

    FilterParameterEnum* parityParam() const;

    // The chain and rendered options of the graph last built (empty before); processing
    // thread only.
    QString builtChain() const;
    QString builtOptions() const;

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    void flush() override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    bool needsPreroll() const override;
    int prerollCount() const override;
    void prerollDone() override;

private:
    KeyedParameters jsonParameters() const override;
    std::unique_ptr<DeinterlaceFilterPrivate> d;
};
