/*
 * Builds the conversion toolbox's form and wires it to a VideoConverter and an
 * AsyncModelFileSaver, both held in the private part. Each combo writes its choice into the
 * converter, and a container change also refreshes the saver's name filter and default file name.
 * The Convert button opens the saver. The chosen path becomes the converter's fileOut and starts
 * convert(), and a failure is shown through the warning box or else a modal warning. The method
 * parameter decides whether the transcode rows are visible, and the video codec decides whether
 * the frame-rate row is enabled.
 */
#include "export/videoconverttoolbox.h"

#include "context/mainctx.h"
#include "editors/paramwidgets.h"
#include "filters/filterparameterenum.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hboxbase.h"
#include "widgets/hkcombobox.h"
#include "widgets/hzseparator.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>

// Holds the saver and the converter by value, so both live exactly as long as the toolbox.
class VideoConvertToolboxPrivate
{
public:
    // The saver takes the toolbox as its owner, and the converter reads frame counts from the
    // context's packet index.
    VideoConvertToolboxPrivate(VideoConvertToolbox* owner, gsl::not_null<MainCtx*> ctx)
        : q(owner)
        , mainCtx(ctx)
        , saver(owner)
        , converter(ctx->packetIndex())
    {
    }
    ~VideoConvertToolboxPrivate()
    {
        // The saver lets go first: a conversion ended by the toolbox's end is no failure to show.
        // Then the converter asks a running ffmpeg to stop, without waiting for it.
        saver.setModel(nullptr);
        converter.cancel();
    }

    VideoConvertToolbox* q;
    gsl::not_null<MainCtx*> mainCtx;
    AsyncModelFileSaver saver;
    VideoConverter converter;
    VideoConvertToolbox::WarningBox warningBox;
    QList<QWidget*> transcodeRows; // the combos shown only for transcoding
    QWidget* videoCodec = nullptr;
    // Kept apart from the other transcode rows because it is also enabled or disabled by the video
    // codec choice.
    QWidget* frameRate = nullptr;
};

namespace {

// Fills a combo from the enum's Qt metadata, keeping each enumerator's value as item data so
// handlers can read the value back. Texts replace key names by position and missing ones fall back
// to the key, e.g. the container combo gets "Copy" and then "MKV", "AVI" and the other keys.
template <typename Enum>
HKComboBox* enumCombo(QWidget* parent, const QStringList& texts)
{
    auto* combo = new HKComboBox(parent);
    const QMetaEnum meta = QMetaEnum::fromType<Enum>();
    // The enumerators in declaration order: each item's index equals its value.
    for (int i = 0; i < meta.keyCount(); ++i)
        combo->addItem(i < texts.size() ? texts.at(i) : QString::fromLatin1(meta.key(i)), meta.value(i));
    return combo;
}

} // namespace

VideoConvertToolbox::VideoConvertToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent)
    : ToolBox(parent)
    , d(std::make_unique<VideoConvertToolboxPrivate>(this, mainctx))
{
    MainCtx* ctx = mainctx;
    VideoConverter* converter = &d->converter;
    // Connected in this order, so the converter already holds the new url when the output name is
    // recomputed from the context.
    connect(ctx, &MainCtx::urlChanged, converter, &VideoConverter::setUrl);
    connect(ctx, &MainCtx::urlChanged, this, [this] { updateOutputName(d->converter.video_container()); });
    // The signal only covers later changes, so the current url is pushed once here.
    converter->setUrl(ctx->url());
    d->saver.setModel(converter);
    d->saver.setWindow(window());
    // The media under examination is never an output.
    d->saver.setProtectedFile([ctx] { return ctx->url(); });
    // A file the saver refuses, including the open media itself, is reported as a user error
    // titled "Convert".
    connect(&d->saver, &AsyncModelFileSaver::fileRefused, this,
            [ctx](const QString&, const QString& message) { emit ctx->userError(message, tr("Convert")); });
    updateOutputName(converter->video_container());
    // fileOut is set before convert() so the run uses the path just chosen.
    connect(&d->saver, &AsyncModelFileSaver::fileSelected, this, [converter](const QString& path) {
        converter->setFileOut(path);
        converter->convert();
    });
    // A null model gives an empty reason rather than a dereference.
    connect(&d->saver, &AsyncModelFileSaver::saveFailed, this, [this](const QString&, AsyncModel* model) {
        const QString reason = model ? model->failedReason() : QString();
        if (d->warningBox)
            d->warningBox(this, tr("Conversion failed"), reason);
        else
            QMessageBox::warning(this, tr("Conversion failed"), reason, QMessageBox::Ok, QMessageBox::NoButton);
    });

    addRow(converter->method()->name(), makeEnumRadio(converter->method()));

    // Only "Copy" is renamed here; the other containers show their enumerator keys.
    auto* container = enumCombo<VideoConverter::VCONTAINER>(this, {QStringLiteral("Copy")});
    auto* video = enumCombo<VideoConverter::VCODEC>(this, {QStringLiteral("Copy"), QStringLiteral("H.264"), QStringLiteral("VP9")});
    auto* audio = enumCombo<VideoConverter::ACODEC>(
        this, {QStringLiteral("Copy"), QStringLiteral("AAC"), QStringLiteral("MP3"), QStringLiteral("Opus"),
               QStringLiteral("AC-3"), QStringLiteral("Vorbis"), QStringLiteral("FLAC")});
    auto* quality = enumCombo<VideoConverter::VAQUALITY>(
        this, {QStringLiteral("Low"), QStringLiteral("Mid"), QStringLiteral("High"), QStringLiteral("Max")});
    auto* rate = enumCombo<VideoConverter::VFRAMERATE>(
        this, {QStringLiteral("Copy"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("12.5"),
               QStringLiteral("15"), QStringLiteral("23.98"), QStringLiteral("24"), QStringLiteral("25"),
               QStringLiteral("29.97"), QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("59.94"),
               QStringLiteral("60")});
    addRow(tr("Container Format"), container);
    addRow(tr("Video Codec"), video);
    addRow(tr("Audio Codec"), audio);
    addRow(tr("Quality"), quality);
    addRow(tr("Frame Rate"), rate);
    // Hidden together while the method is Rewrap, since a rewrap copies every stream.
    d->transcodeRows = {video, audio, quality, rate};
    d->videoCodec = video;
    d->frameRate = rate;

    // Connected after the items went in, so filling the combos writes nothing.
    connect(container, &QComboBox::currentIndexChanged, this, [this, container](int index) {
        // The item data, not the row index, gives the enum value, so the cast holds even if items
        // were reordered.
        const auto value = VideoConverter::VCONTAINER(container->itemData(index).toInt());
        d->converter.setVideo_container(value);
        updateOutputName(value);
    });
    connect(video, &QComboBox::currentIndexChanged, this, [this, video](int index) {
        d->converter.setVideo(VideoConverter::VCODEC(video->itemData(index).toInt()));
        updateTranscodeRows();
    });
    connect(audio, &QComboBox::currentIndexChanged, this,
            [this, audio](int index) { d->converter.setAudio(VideoConverter::ACODEC(audio->itemData(index).toInt())); });
    connect(quality, &QComboBox::currentIndexChanged, this, [this, quality](int index) {
        d->converter.setQuality(VideoConverter::VAQUALITY(quality->itemData(index).toInt()));
    });
    connect(rate, &QComboBox::currentIndexChanged, this, [this, rate](int index) {
        d->converter.setFramerate(VideoConverter::VFRAMERATE(rate->itemData(index).toInt()));
    });
    connect(converter->method(), &FilterParameterEnum::valueChanged, this, [this] { updateTranscodeRows(); });
    // Run once so the rows match the method and codec the converter starts with.
    updateTranscodeRows();

    footerSeparator()->setVisible(true);
    auto* buttons = new HBoxBase();
    buttons->setSpacing(16);
    auto* convert = new QPushButton(tr("Convert"), this);
    buttons->addWidget(convert);
    buttons->addStretch(1);
    footerForm()->addRow(buttons);
    // Only opens the file dialog; the conversion itself starts from fileSelected.
    connect(convert, &QPushButton::clicked, this, [this] { d->saver.exec(); });
}

VideoConvertToolbox::~VideoConvertToolbox() = default;

VideoConverter* VideoConvertToolbox::converter() const { return &d->converter; }

AsyncModelFileSaver* VideoConvertToolbox::saver() const { return &d->saver; }

// An empty function leaves the saveFailed handler on QMessageBox.
void VideoConvertToolbox::setWarningBox(WarningBox box) { d->warningBox = std::move(box); }

// Hides each transcode field together with its form label; labelForField gives null for a field
// with no label, which is skipped.
void VideoConvertToolbox::updateTranscodeRows()
{
    const bool transcode = VideoConverter::Method(d->converter.method()->value()) == VideoConverter::Method::Transcode;
    for (QWidget* field : d->transcodeRows) {
        field->setVisible(transcode);
        if (QWidget* label = contentForm()->labelForField(field))
            label->setVisible(transcode);
    }
    // ffmpeg ignores a frame rate on a copied video stream: the row says so by being disabled.
    const bool copiesVideo = d->converter.video() == VideoConverter::VCODEC::COPY;
    d->frameRate->setEnabled(!copiesVideo);
    if (QWidget* label = contentForm()->labelForField(d->frameRate))
        label->setEnabled(!copiesVideo);
}

// The filter is always replaced, but the default name only when an extension is known. For
// example, input "/v/clip.avi" with MKV gives "clip_output.mkv", while Copy with a suffix-less
// input keeps the previous default name.
void VideoConvertToolbox::updateOutputName(VideoConverter::VCONTAINER container)
{
    const QString input = d->mainCtx->url();
    d->saver.setNameFilter(outputNameFilter(container, input));
    const QString extension = outputExtension(container, input);
    if (extension.isEmpty())
        return;
    const QString base = QFileInfo(input).completeBaseName() + QStringLiteral("_output");
    d->saver.setDefaultFileName(QStringLiteral("%1.%2").arg(base, extension));
}

// Copy reuses the input's suffix in lower case, e.g. "Movie.MOV" gives "mov", and that can be
// empty.
QString VideoConvertToolbox::outputExtension(VideoConverter::VCONTAINER container, const QString& inputPath)
{
    using C = VideoConverter::VCONTAINER;
    switch (container) {
    case C::COPY:
        return QFileInfo(inputPath).suffix().toLower();
    case C::MKV:
        return QStringLiteral("mkv");
    case C::AVI:
        return QStringLiteral("avi");
    case C::TS:
        return QStringLiteral("ts");
    case C::MP4:
        return QStringLiteral("mp4");
    case C::M4V:
        return QStringLiteral("m4v");
    case C::OGV:
        return QStringLiteral("ogv");
    case C::WEBM:
        return QStringLiteral("webm");
    case C::WMV:
        return QStringLiteral("wmv");
    case C::MOV:
        return QStringLiteral("mov");
    }
    // Reached only for a value outside the declared enumerators.
    return {};
}

// Copy with a suffix-less input offers every listed extension, because the written container
// cannot be named in advance.
QString VideoConvertToolbox::outputNameFilter(VideoConverter::VCONTAINER container, const QString& inputPath)
{
    if (container != VideoConverter::VCONTAINER::COPY)
        return QStringLiteral("Video file (*.%1)").arg(outputExtension(container, inputPath));
    const QString suffix = QFileInfo(inputPath).suffix().toLower();
    if (!suffix.isEmpty())
        return QStringLiteral("Video file (*.%1)").arg(suffix);
    return QStringLiteral("Video file (*.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv *.mov)");
}
