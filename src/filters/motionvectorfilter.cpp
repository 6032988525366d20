/*
 * Draws the decoder's analysis of each picture onto the picture's overlay and removes the colour
 * from the picture itself. process chooses between the prediction drawing and the quantisation
 * drawing by the mode parameter. Each drawing reads one kind of side data from the source frame,
 * turns it into blocks and lines through motionvectormath, and paints tinted blocks, labels and
 * arrows. Block colours and label numbers come from one static style table indexed by block type,
 * which the public brush and legend helpers also use. Every parameter change sets an atomic redraw
 * flag; needsPreroll reports it, and process clears it once a picture has been drawn.
 */
#include "filters/motionvectorfilter.h"

#include "filters/filterparameterbool.h"
#include "filters/filterparameterenum.h"
#include "filters/motionvectormath.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <stdexcept>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Pixel size of all label text, both in the cached sprites and in the text drawn directly in
// drawQuantisation, so both kinds of label look the same.
constexpr int kLabelPixelSize = 12;
// Also the sprite size, so one stamped sprite covers exactly one such block.
constexpr int kLabelledBlock = 16; // only blocks of this size carry their label

// One row per block type: fill is the block's tint, lighten chooses whether the label text is the
// fill moved halfway to white or halfway to black, and label is the number drawn on the block.
struct MotionVectorStyle {
    const char* legend;
    QColor fill;
    bool lighten;
    int label;
};

// Indexed directly by the block type that classifyBlocks gives. The index and the shown number
// differ for the first rows: type 0 shows 1 and type 1 shows 2. blockTypeBrush and blockTypeName
// map out-of-range types to 11 before they index.
const std::array<MotionVectorStyle, 12>& motionVectorStyles()
{
    // A function-local static, so it is built once on first use. QT_TRANSLATE_NOOP only marks the
    // texts for translation; blockTypeName translates them with tr in the same context.
    static const std::array<MotionVectorStyle, 12> styles = {{
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "I (Full)"), QColor(128, 0, 128, 255), true, 1},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "I (Partition)"), QColor(255, 0, 255, 255), false, 2},
        {nullptr, QColor(151, 151, 151, 255), false, 11}, // type 2 is never given
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "Lossless"), QColor(127, 255, 212, 255), false, 3},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "P (Full)"), QColor(0, 128, 0, 255), true, 4},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "P (Partition)"), QColor(50, 205, 50, 255), true, 5},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "B (Uni-directional)"), QColor(0, 255, 255, 255), false, 6},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "B (Bi-directional)"), QColor(0, 0, 255, 255), true, 7},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "B-Direct"), QColor(70, 130, 180, 255), true, 8},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "GMC"), QColor(0, 128, 128, 255), true, 9},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "Skip"), QColor(255, 255, 255, 0), false, 10},
        {QT_TRANSLATE_NOOP("MotionVectorFilter", "None"), QColor(151, 151, 151, 255), false, 11},
    }};
    return styles;
}

// A small transparent image with a text centred on it, drawn once and stamped many times:
// laying out the same short text for every block would cost more than the rest of a picture.
QImage motionVectorTextSprite(const QString& text, const QColor& colour, QSize size)
{
    QImage sprite(size, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so stamping the sprite only adds the glyphs and leaves the block's
    // tint visible around them.
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    QFont font = painter.font();
    font.setPixelSize(kLabelPixelSize);
    painter.setFont(font);
    painter.setPen(colour);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return sprite;
}

// The chroma planes at 127, over their whole size (rounded up for odd pictures).
void motionVectorGreyChroma(AVFrame* frame)
{
    // RGB formats have no chroma planes, and an unknown format has no descriptor; both return with
    // the frame untouched.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_RGB))
        return;
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(frame->format));
    // Rounds up. For example, a 1921x1081 4:2:0 picture has chroma planes 961x541, so the last
    // column and row are covered too.
    const int chromaWidth = AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w);
    const int chromaHeight = AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h);
    // Planar formats keep U and V in planes 1 and 2, each chromaWidth bytes per row.
    if (planes == 3) {
        for (int plane = 1; plane <= 2; ++plane)
            for (int y = 0; y < chromaHeight; ++y)
                std::memset(frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane], 127, size_t(chromaWidth));
    } else if (planes == 2) {
        for (int y = 0; y < chromaHeight; ++y) // both bytes of each interleaved pair
            std::memset(frame->data[1] + ptrdiff_t(y) * frame->linesize[1], 127, size_t(chromaWidth) * 2);
    }
}

} // namespace

// Holds the parameters, the redraw flag and the sprite caches behind the filter's d pointer.
class MotionVectorFilterPrivate
{
public:
    // Defaults: Prediction mode, with every drawing switch on.
    explicit MotionVectorFilterPrivate(MotionVectorFilter* owner)
        : q(owner)
        , analysisMode(MotionVectorFilter::tr("Analysis Mode"), MotionVectorFilter::PREDICTION,
                       {{MotionVectorFilter::PREDICTION, MotionVectorFilter::tr("Prediction")},
                        {MotionVectorFilter::QUANTIZATION, MotionVectorFilter::tr("Quantization")}})
        , drawMVBlockType(MotionVectorFilter::tr("Block Type"), true)
        , drawMVPVector(MotionVectorFilter::tr("P Vectors"), true)
        , drawMVBForwardVector(MotionVectorFilter::tr("B Fwd Vectors"), true)
        , drawMVBBackwardVector(MotionVectorFilter::tr("B Bwd Vectors"), true)
        , drawMVBlockId(MotionVectorFilter::tr("Block ID"), true)
        , drawQuantisationBlock(MotionVectorFilter::tr("Colors"), true)
        , drawQuantisationValue(MotionVectorFilter::tr("Values"), true)
    {
    }

    void drawPrediction(QPainter& painter, const AVFrame* source, QSize picture);
    void drawQuantisation(QPainter& painter, const AVFrame* source, QSize picture);
    const QImage& labelSprite(int type);
    const QImage& valueSprite(int q);

    // Starts true, so the first picture is drawn before any change. The GUI thread's handlers set
    // it and process clears it.
    std::atomic<bool> redrawPending{true};
    MotionVectorFilter* const q;
    FilterParameterEnum analysisMode;
    FilterParameterBool drawMVBlockType;
    FilterParameterBool drawMVPVector;
    FilterParameterBool drawMVBForwardVector;
    FilterParameterBool drawMVBBackwardVector;
    FilterParameterBool drawMVBlockId;
    FilterParameterBool drawQuantisationBlock;
    FilterParameterBool drawQuantisationValue;

    // Processing thread only.
    std::array<QImage, 12> labelSprites;
    // Grows by one sprite for each distinct quantiser value it meets; nothing in this file removes
    // entries.
    std::map<int, QImage> valueSprites;
};

const QImage& MotionVectorFilterPrivate::labelSprite(int type)
{
    // Made on the first request for each type and kept after that; a null image marks a type that
    // has not been drawn yet.
    QImage& sprite = labelSprites[size_t(type)];
    if (sprite.isNull()) {
        // The sprite takes its number and text colour from the same style row as the block's fill,
        // so the label contrasts with its own tint.
        const MotionVectorFilter::BlockBrush brush = MotionVectorFilter::blockTypeBrush(type);
        sprite = motionVectorTextSprite(QString::number(brush.label), brush.text, QSize(kLabelledBlock, kLabelledBlock));
    }
    return sprite;
}

const QImage& MotionVectorFilterPrivate::valueSprite(int value)
{
    // Looks the value up first and creates a sprite only on a miss, so each value is laid out
    // once.
    auto it = valueSprites.find(value);
    if (it == valueSprites.end())
        it = valueSprites
                 .emplace(value, motionVectorTextSprite(QString::number(value), Qt::white,
                                                        QSize(kLabelledBlock, kLabelledBlock)))
                 .first;
    return it->second;
}

void MotionVectorFilterPrivate::drawPrediction(QPainter& painter, const AVFrame* source, QSize picture)
{
    // A frame without motion-vector side data draws nothing; the overlay keeps whatever it already
    // holds.
    const AVFrameSideData* data = av_frame_get_side_data(source, AV_FRAME_DATA_MOTION_VECTORS);
    if (!data)
        return;
    const std::vector<AVMotionVector> vectors = motionvectormath::readMotionVectors(data);
    const AVPictureType type = source->pict_type;
    if (drawMVBlockType.value()) {
        const bool labels = drawMVBlockId.value();
        for (const motionvectormath::Block& block : motionvectormath::classifyBlocks(vectors, type, picture)) {
            // Set again for every block, because stamping a label leaves the opacity at 1.0.
            painter.setOpacity(0.4);
            painter.fillRect(block.rect, MotionVectorFilter::blockTypeBrush(block.type).fill);
            // block.rect is already clipped, so a block cut by the picture's edge is smaller than
            // 16x16 and gets no label.
            if (labels && block.rect.size() == QSize(kLabelledBlock, kLabelledBlock)) {
                painter.setOpacity(1.0);
                painter.drawImage(block.rect.topLeft(), labelSprite(block.type));
            }
        }
    }
    // The fields follow the order of VectorSwitches: P, then B forward, then B backward.
    const motionvectormath::VectorSwitches switches{drawMVPVector.value(), drawMVBForwardVector.value(),
                                                     drawMVBBackwardVector.value()};
    const std::vector<QLine> lines = motionvectormath::vectorLines(vectors, type, switches);
    // With no lines, the painter's state is not touched at all.
    if (lines.empty())
        return;
    // save and restore keep the antialiasing, pen and brush set here from carrying over to the
    // painter's next use.
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    for (const QLine& line : lines) {
        painter.drawLine(line);
        const std::array<QPointF, 3> head = motionvectormath::arrowHead(line);
        // Drawn with the white brush, so the arrowhead is filled as well as outlined.
        painter.drawPolygon(head.data(), int(head.size()));
    }
    painter.restore();
}

void MotionVectorFilterPrivate::drawQuantisation(QPainter& painter, const AVFrame* source, QSize picture)
{
    // The quantisers come from the video encoding parameters side data; without that side data
    // this mode draws nothing.
    const AVFrameSideData* data = av_frame_get_side_data(source, AV_FRAME_DATA_VIDEO_ENC_PARAMS);
    if (!data)
        return;
    const bool colours = drawQuantisationBlock.value();
    const bool values = drawQuantisationValue.value();
    // The font is used only for labels drawn directly, on blocks other than 16x16. It has the same
    // pixel size as the sprites.
    QFont font = painter.font();
    font.setPixelSize(kLabelPixelSize);
    painter.setFont(font);
    for (const motionvectormath::QuantBlock& block : motionvectormath::readQuantBlocks(data, picture)) {
        if (colours) {
            // Set for each block, because the value step below leaves the opacity at 1.0.
            painter.setOpacity(0.6);
            painter.fillRect(block.rect, MotionVectorFilter::quantisationColor(motionvectormath::quantisationRange(block.q)));
        }
        if (values) {
            painter.setOpacity(1.0);
            // Only exact 16x16 rectangles use a cached sprite. An 8x8 block, or a block clipped at
            // the edge, has its text laid out on each call.
            if (block.rect.size() == QSize(kLabelledBlock, kLabelledBlock)) {
                painter.drawImage(block.rect.topLeft(), valueSprite(block.q));
            } else {
                painter.setPen(Qt::white);
                painter.drawText(block.rect, Qt::AlignCenter, QString::number(block.q));
            }
        }
    }
}

// For example, "P (Full)" fills with (0,128,0) and lightens, so its text is ((0+255)/2,
// (128+255)/2, (0+255)/2) = (127,191,127). "I (Partition)" with (255,0,255) darkens to
// (127,0,127).
MotionVectorFilter::BlockBrush MotionVectorFilter::blockTypeBrush(int type)
{
    // Negative types, types above 11 and type 2 all fall back to row 11, "None".
    if (type < 0 || type > 11 || type == 2)
        type = 11;
    const MotionVectorStyle& style = motionVectorStyles()[size_t(type)];
    const QColor& fill = style.fill;
    const QColor text = style.lighten ? QColor((fill.red() + 255) / 2, (fill.green() + 255) / 2, (fill.blue() + 255) / 2)
                                      : QColor(fill.red() / 2, fill.green() / 2, fill.blue() / 2);
    return {fill, text, style.label};
}

QString MotionVectorFilter::blockTypeName(int type)
{
    if (type < 0 || type > 11 || type == 2)
        type = 11;
    // tr runs on the table's source text in the "MotionVectorFilter" context, which is where
    // QT_TRANSLATE_NOOP marked it.
    return tr(motionVectorStyles()[size_t(type)].legend);
}

QColor MotionVectorFilter::quantisationColor(int range)
{
    // Five colours from the lowest quantiser range (0) to the highest (4), matching
    // quantisationRange.
    static const std::array<QColor, 5> colours = {QColor(0, 0, 139), QColor(0, 191, 255), QColor(46, 204, 113),
                                                   QColor(255, 152, 0), QColor(231, 76, 60)};
    // Out-of-range inputs are held to the ends: -3 gives the first colour and 9 gives the last.
    return colours[size_t(std::clamp(range, 0, 4))];
}

MotionVectorFilter::MotionVectorFilter(QObject* parent)
    : ImageFilter(u"motion vector", MOTION_VECTOR, parent)
    , d(std::make_unique<MotionVectorFilterPrivate>(this))
{
    // Any change shows at once: the display thread re-runs the pre-filters while this is set.
    const auto redraw = [this] { d->redrawPending = true; };
    connect(&d->analysisMode, &FilterParameterEnum::valueChanged, this, redraw);
    // Every boolean switch shares the same handler; a switch left out of this list would not
    // trigger a redraw when it changes.
    for (FilterParameterBool* parameter :
         {&d->drawMVBlockType, &d->drawMVPVector, &d->drawMVBForwardVector, &d->drawMVBBackwardVector,
          &d->drawMVBlockId, &d->drawQuantisationBlock, &d->drawQuantisationValue})
        connect(parameter, &FilterParameterBool::valueChanged, this, redraw);
}

MotionVectorFilter::~MotionVectorFilter() = default;

// Each accessor returns a pointer into d, which stays valid as long as the filter exists.
FilterParameterEnum* MotionVectorFilter::analysisMode() const { return &d->analysisMode; }
FilterParameterBool* MotionVectorFilter::drawMVBlockType() const { return &d->drawMVBlockType; }
FilterParameterBool* MotionVectorFilter::drawMVPVector() const { return &d->drawMVPVector; }
FilterParameterBool* MotionVectorFilter::drawMVBForwardVector() const { return &d->drawMVBForwardVector; }
FilterParameterBool* MotionVectorFilter::drawMVBBackwardVector() const { return &d->drawMVBBackwardVector; }
FilterParameterBool* MotionVectorFilter::drawMVBlockId() const { return &d->drawMVBlockId; }
FilterParameterBool* MotionVectorFilter::drawQuantisationBlock() const { return &d->drawQuantisationBlock; }
FilterParameterBool* MotionVectorFilter::drawQuantisationValue() const { return &d->drawQuantisationValue; }

QList<FilterParameter*> MotionVectorFilter::parameters() const
{
    return {&d->analysisMode,   &d->drawMVBlockType,       &d->drawMVPVector,
            &d->drawMVBForwardVector, &d->drawMVBBackwardVector, &d->drawMVBlockId,
            &d->drawQuantisationBlock, &d->drawQuantisationValue};
}

PictureData MotionVectorFilter::process(const PictureData& in)
{
    // Without a frame there are no chroma planes to grey, so the call throws
    // std::invalid_argument.
    if (!in.frame)
        throw std::invalid_argument("motion vector: picture without a frame");
    PictureData out(in);
    // Read before ensureOverlay, because that call creates the overlay when it is missing.
    const bool hadOverlay = in.hasOverlay();
    out.ensureOverlay();
    // A null overlay after ensureOverlay is treated as an allocation failure.
    if (out.overlay.isNull())
        throw std::bad_alloc();
    // Only a newly made overlay is cleared to zero. An overlay that came with the input keeps its
    // content, and this filter draws on top of it.
    if (!hadOverlay)
        out.overlay.fill(0);
    // The drawing needs the source frame's side data; without a source, only the chroma step below
    // runs.
    if (const AVFrame* source = in.source.get()) {
        QPainter painter(&out.overlay);
        const QSize picture = out.overlay.size();
        // Any mode value other than PREDICTION selects the quantisation drawing.
        if (d->analysisMode.value() != PREDICTION)
            d->drawQuantisation(painter, source, picture);
        else
            d->drawPrediction(painter, source, picture);
    }
    // Runs whether or not anything was drawn, so every output has its chroma set to 127.
    motionVectorGreyChroma(out.frame.get());
    // Cleared after the drawing, so needsPreroll keeps asking for a re-run until a picture has
    // been processed with the current settings.
    d->redrawPending = false;
    return out;
}

ImageFilter::FilterFlags MotionVectorFilter::flags() const
{
    return {UniqueInStack | NoResetButton};
}

ImageFilter::FilterStage MotionVectorFilter::stage() const
{
    return PRE_FILTERING;
}

QList<int> MotionVectorFilter::supportedPixelFormats() const
{
    // Exactly the layouts that motionVectorGreyChroma handles: three-plane YUV, and the two-plane
    // interleaved NV12 and NV21.
    return {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P,
            AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_NV12,     AV_PIX_FMT_NV21};
}

bool MotionVectorFilter::needsPreroll() const
{
    // An atomic load, because the GUI thread sets the flag while the chain's thread reads it here.
    return d->redrawPending.load();
}

// The parameters by their JSON keys, in the order they are read.
ImageFilter::KeyedParameters MotionVectorFilter::jsonParameters() const
{
    return {{"analysisMode", &d->analysisMode},
            {"drawMVBlockType", &d->drawMVBlockType},
            {"drawMVPVector", &d->drawMVPVector},
            {"drawMVBForwardVector", &d->drawMVBForwardVector},
            {"drawMVBBackwardVector", &d->drawMVBBackwardVector},
            {"drawMVBlockId", &d->drawMVBlockId},
            {"drawQuantisationBlock", &d->drawQuantisationBlock},
            {"drawQuantisationValue", &d->drawQuantisationValue}};
}
