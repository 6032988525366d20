/*
 * Draws a block of text lines describing each frame onto the picture's overlay, in a chosen
 * corner. The lines can show the frame number, duration, PTS, picture type and file name. The
 * filter runs in the post-filtering stage and accepts any pixel format. The change signal of the
 * text size parameter resizes a shared font, and process paints with that font and its metrics.
 * Both are guarded by one mutex, since process runs on processing threads while the parameter
 * changes on the stack's thread.
 */
#include "filters/frameinfofilter.h"

#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterintrange.h"
#include "filters/frameinfotext.h"

#include <QFont>
#include <QFontMetrics>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// These limits bound both the size parameter and the clamp in setTextSize.
constexpr int kMinTextSize = 8;
constexpr int kMaxTextSize = 64;

} // namespace

class FrameInfoFilterPrivate
{
public:
    FrameInfoFilterPrivate(FrameInfoFilter* owner, const QString& name)
        : q(owner)
        , showFrameNumber(FrameInfoFilter::tr("Frame Number"), true)
        , showFrameDuration(FrameInfoFilter::tr("Frame Duration"), true)
        , showPts(FrameInfoFilter::tr("PTS"), true)
        , showFrameType(FrameInfoFilter::tr("Frame Type"), true)
        , showFilename(FrameInfoFilter::tr("File Name"), true)
        , textColor(FrameInfoFilter::tr("Text Color"), Qt::white)
        , textSize(FrameInfoFilter::tr("Text Size"), 12, kMinTextSize, kMaxTextSize)
        , textPosition(FrameInfoFilter::tr("Text Position"), FrameInfoFilter::TOP_LEFT,
                       {{FrameInfoFilter::TOP_LEFT, FrameInfoFilter::tr("Top Left")},
                        {FrameInfoFilter::BOTTOM_LEFT, FrameInfoFilter::tr("Bottom Left")},
                        {FrameInfoFilter::BOTTOM_RIGHT, FrameInfoFilter::tr("Bottom Right")},
                        {FrameInfoFilter::TOP_RIGHT, FrameInfoFilter::tr("Top Right")}})
        , fileName(name)
        , font(QStringLiteral("Roboto"))
        , metrics(font)
    {
        // This gives the font its pixel size before any change signal arrives.
        setTextSize(textSize.value());
    }

    // A size from a session file outside the range is drawn at the nearest size within it.
    void setTextSize(int size)
    {
        QMutexLocker lock(&mutex);
        // A size of 100 is drawn at 64, and a size of 3 at 8.
        font.setPixelSize(std::clamp(size, kMinTextSize, kMaxTextSize));
        // The metrics are rebuilt from the resized font; otherwise line heights and widths would
        // be measured at the old size.
        metrics = QFontMetrics(font);
    }

    FrameInfoFilter* const q;
    FilterParameterBool showFrameNumber;
    FilterParameterBool showFrameDuration;
    FilterParameterBool showPts;
    FilterParameterBool showFrameType;
    FilterParameterBool showFilename;
    FilterParameterColor textColor;
    FilterParameterIntRange textSize;
    FilterParameterEnum textPosition;
    const QString fileName;
    QMutex mutex; // guards font and metrics
    QFont font;
    QFontMetrics metrics;
};

FrameInfoFilter::FrameInfoFilter(const QString& fileName, QObject* parent)
    : ImageFilter(u"frame-info", FRAME_INFO, parent)
    , d(std::make_unique<FrameInfoFilterPrivate>(this, fileName))
{
    // With this as the context object, the connection ends when the filter is destroyed.
    connect(&d->textSize, &FilterParameterIntRange::valueChanged, this, [this](int size) { d->setTextSize(size); });
}

FrameInfoFilter::~FrameInfoFilter() = default;

QString FrameInfoFilter::fileName() const { return d->fileName; }
FilterParameterBool* FrameInfoFilter::showFrameNumberParam() const { return &d->showFrameNumber; }
FilterParameterBool* FrameInfoFilter::showFrameDurationParam() const { return &d->showFrameDuration; }
FilterParameterBool* FrameInfoFilter::showPtsParam() const { return &d->showPts; }
FilterParameterBool* FrameInfoFilter::showFrameTypeParam() const { return &d->showFrameType; }
FilterParameterBool* FrameInfoFilter::showFilenameParam() const { return &d->showFilename; }
FilterParameterColor* FrameInfoFilter::textColorParam() const { return &d->textColor; }
FilterParameterIntRange* FrameInfoFilter::textSizeParam() const { return &d->textSize; }
FilterParameterEnum* FrameInfoFilter::textPositionParam() const { return &d->textPosition; }

QList<FilterParameter*> FrameInfoFilter::parameters() const
{
    return {&d->showFrameNumber, &d->showFrameDuration, &d->showPts,  &d->showFrameType,
            &d->showFilename,    &d->textColor,         &d->textSize, &d->textPosition};
}

QStringList FrameInfoFilter::lines(const PictureData& picture) const
{
    // Lines follow a fixed order and appear only when their switch is on. With every switch off,
    // the list is empty.
    QStringList out;
    if (d->showFrameNumber.value())
        out << tr("Frame: %1").arg(picture.frameNumber);
    if (d->showFrameDuration.value()) {
        const frameinfotext::SecondsText t = frameinfotext::durationText(picture.duration);
        out << tr("Duration: %1.%2").arg(t.whole, t.millis);
    }
    if (d->showPts.value()) {
        // A frame without a timestamp shows N/A rather than a number.
        if (picture.pts == AV_NOPTS_VALUE) {
            out << tr("PTS: N/A");
        } else {
            // Without a source frame, a zero time base is handed to ptsText.
            const AVRational timeBase = picture.source ? picture.source->time_base : AVRational{0, 1};
            const frameinfotext::SecondsText t = frameinfotext::ptsText(picture.pts, timeBase);
            out << tr("PTS: %1.%2").arg(t.whole, t.millis);
        }
    }
    if (d->showFrameType.value()) {
        // Without a source frame, the type shows as '?'.
        const char letter = picture.source ? av_get_picture_type_char(picture.source->pict_type) : '?';
        out << tr("Frame Type: %1").arg(QLatin1Char(letter));
    }
    if (d->showFilename.value())
        out << tr("File: %1").arg(d->fileName.isEmpty() ? tr("unknown") : d->fileName);
    return out;
}

PictureData FrameInfoFilter::process(const PictureData& in)
{
    if (!in.frame)
        throw std::invalid_argument("frame info: picture without a frame");
    PictureData out(in);
    // This must be read before ensureOverlay, which leaves an overlay in any case. Only a newly
    // made overlay is cleared to transparent; an existing one keeps its content under the text.
    const bool hadOverlay = in.hasOverlay();
    out.ensureOverlay();
    // An overlay that could not be made is reported as an allocation failure.
    if (out.overlay.isNull())
        throw std::bad_alloc();
    if (!hadOverlay)
        out.overlay.fill(0);

    const QStringList text = lines(in);
    // With no lines, the picture still leaves with its ensured overlay.
    if (text.isEmpty())
        return out;
    // Parameter values are read before the lock is taken; only the font and metrics need it.
    const QColor colour = d->textColor.value();
    const int position = d->textPosition.value();
    const bool right = frameinfotext::isRightCorner(position);

    // The painter is declared after the locker, so it is destroyed first and painting ends inside
    // the lock.
    QMutexLocker lock(&d->mutex);
    QPainter painter(&out.overlay);
    painter.setFont(d->font);
    painter.setPen(colour);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int lineHeight = d->metrics.height();
    // The block is as wide as its widest line, so right-aligned lines share one right edge.
    int blockWidth = 0;
    for (const QString& line : text)
        blockWidth = std::max(blockWidth, d->metrics.horizontalAdvance(line));
    const int margin = frameinfotext::margin(d->font.pixelSize());
    QPoint at = frameinfotext::blockOrigin(position, out.overlay.size(), blockWidth, lineHeight, int(text.size()), margin);
    const Qt::Alignment align = Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft);
    for (const QString& line : text) {
        painter.drawText(QRect(at, QSize(blockWidth, lineHeight)), int(align), line);
        // Each line gets its own rect of blockWidth by lineHeight, stacked downwards from the
        // block's origin.
        at.ry() += lineHeight;
    }
    return out;
}

ImageFilter::FilterStage FrameInfoFilter::stage() const
{
    return POST_FILTERING;
}

QList<int> FrameInfoFilter::supportedPixelFormats() const
{
    // Since -1 matches any format, negotiateInput never puts a conversion in front of this filter.
    return {-1};
}

// The parameters by their JSON keys, in the order they are read.
ImageFilter::KeyedParameters FrameInfoFilter::jsonParameters() const
{
    return {{"showFrameNumber", &d->showFrameNumber},
            {"showFrameDuration", &d->showFrameDuration},
            {"showPts", &d->showPts},
            {"showFrameType", &d->showFrameType},
            {"showFilename", &d->showFilename},
            {"textColor", &d->textColor},
            {"textSize", &d->textSize},
            {"textPosition", &d->textPosition}};
}
