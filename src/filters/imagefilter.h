#pragma once

#include "utils/picturedata.h"

#include <QFlags>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <atomic>
#include <initializer_list>
#include <utility>

class FilterParameter;

// Base of every node of the filter chain: user filters, the settings holders that ride in the
// chain, and the colour conversions the filter stack inserts by itself.
//
// Threads: process, flush, prerollCount and prerollDone run on the video display thread or an
// export task; everything else runs on the GUI thread. Name, id, stage, flags and supported
// formats never change after construction. Parameter values cross threads through the
// parameters' own locks; a filter that derives working state from its parameters guards it
// with a lock of its own.
class ImageFilter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isApplied READ isApplied WRITE setIsApplied NOTIFY isAppliedChanged)

public:
    enum ImageFilterId {
        MOTION_VECTOR = 0,
        LEVEL = 1,
        EXPOSURE = 2,
        SHARPEN = 3,
        FLIP = 4,
        RESIZE = 5,
        THRESHOLD = 6,
        PERSPECTIVE = 7,
        ROTATE = 8,
        CROP = 9,
        DEINTERLACE = 10,
        COLOR_CONVERT = 11,
        ASPECT_RATIO = 12,
        TONE = 13,
        TRIM = 14,
        EXPORT_FRAME = 15,
        FRAME_INFO = 16,
        WHEEL_POINT = 17,
        IMAGE_FILTER_ID_MAX = 18, // count of ids, never a filter
    };
    Q_ENUM(ImageFilterId)

    enum FilterStage { PRE_FILTERING = 0, FILTERING = 1, POST_FILTERING = 2 };
    Q_ENUM(FilterStage)

    enum FilterFlag {
        UniqueInStack = 1,
        SkipInPlayback = 2,
        NoApplyButton = 4,
        NoResetButton = 8,
        SkipInExport = 16,
    };
    Q_DECLARE_FLAGS(FilterFlags, FilterFlag)

    ImageFilter(QStringView name, ImageFilterId id, QObject* parent = nullptr);
    ~ImageFilter() override;

    QString name() const { return m_name; }
    ImageFilterId id() const { return m_id; }
    // The registered factory's name for the id (empty without a factory).
    QString displayName() const;

    bool isApplied() const { return m_isApplied; }
    void setIsApplied(bool applied);

    // Resets every parameter, then clears the applied flag.
    void resetParameters();

    // {"name", "id", "params"}.
    QJsonObject toJson() const;
    // version -1: current parameters, no upgrade. False (nothing logged) for a wrong id or a
    // missing params object; the callers report it.
    bool fromJson(const QJsonObject& filter, int version = -1);

    // Called by the filter stack before it inserts the filter; false refuses it.
    virtual bool onAddedToStack();
    // The user parameters in editor order; the filter keeps ownership.
    virtual QList<FilterParameter*> parameters() const = 0;
    // Turns one picture into the next; never writes into its input.
    virtual PictureData process(const PictureData& in) = 0;
    // Forget state kept between pictures (after a seek).
    virtual void flush();
    virtual FilterFlags flags() const;
    virtual FilterStage stage() const;
    // -1 in the list means any format.
    virtual QList<int> supportedPixelFormats() const;
    // Stores a supported format as both input and output format.
    virtual bool setPixelFormat(int format);
    virtual int inputPixelFormat() const;
    virtual int outputPixelFormat() const;
    virtual bool isUserFilter() const;
    virtual bool needsPreroll() const;
    virtual int prerollCount() const;
    virtual void prerollDone();
    // The "params" object, derived from jsonParameters.
    virtual QJsonObject paramsToJson() const;
    // Reads the keys of jsonParameters in their order, with the "is not an object" warning.
    virtual bool paramsFromJson(const QJsonObject& params);
    // Rewrites the params of an older session file before they are read.
    virtual bool upgradeParams(QJsonObject& params, int fileVersion);

signals:
    void isAppliedChanged(bool applied);
    // What process gives changed through something other than a parameter's value (the
    // crop's edit mode, which is no part of a session): a picture on screen is out of date.
    // Emitted on the thread that made the change, after the change.
    void outputChanged();

protected:
    // The saved key of each parameter, in reading order. A stored session file relies on the
    // keys; both directions of the JSON form come from this one list so they cannot drift.
    // The base list is empty: a filter without parameters saves an empty "params" object.
    using KeyedParameters = QList<std::pair<const char*, FilterParameter*>>;
    virtual KeyedParameters jsonParameters() const;
    // The "params" object: one member per key, each its parameter's JSON.
    static QJsonObject keyedParamsToJson(KeyedParameters parameters);
    // Reads the keys in the given order; stops with false at the first member that is not an
    // object (with the "is not an object" warning when warn is set) or fails to read.
    // Parameters read before a failing key keep their new values.
    static bool keyedParamsFromJson(const QJsonObject& params, KeyedParameters parameters, bool warn = true);

    // For filters that convert: the base setter stores one format on both sides.
    void storePixelFormats(int input, int output);
    // For nodes that name themselves after their configuration. GUI thread only.
    void setName(const QString& name) { m_name = name; }

private:
    // Set while the filter is made or inserted (a colour conversion names itself after its
    // formats), before the processing thread can see it; read on any thread afterwards.
    QString m_name;
    bool m_isApplied = false; // GUI thread only
    const ImageFilterId m_id;
    // Written while the filter is inserted (and by a colour conversion under its own lock);
    // atomic because the processing thread may read them meanwhile.
    std::atomic<int> m_inputPixelFormat{AV_PIX_FMT_BGRA};
    std::atomic<int> m_outputPixelFormat{AV_PIX_FMT_BGRA};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ImageFilter::FilterFlags)
