/*
 * Builds the video export toolbox: a codec row of exclusive radio buttons when the codec enum has
 * more than one key, a quality combo box filled from the quality enum, and an Export button. The
 * button opens the saver's dialog for the current codec's extension. A chosen path starts the
 * exporter with the player's frame range and video stream, while the saver refuses the open media
 * file and reports failures. The private object keeps the chosen codec and quality, which are read
 * only when an export starts.
 */
#include "export/exportvideotoolbox.h"

#include "context/mainctx.h"
#include "player/player.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hboxbase.h"
#include "widgets/hkcombobox.h"
#include "widgets/hzseparator.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFormLayout>
#include <QIcon>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>

class ExportVideoToolboxPrivate
{
public:
    // The exporter is built from the context here; the saver gets its model and window in the
    // toolbox constructor.
    ExportVideoToolboxPrivate(gsl::not_null<ExportVideoToolbox*> owner, gsl::not_null<MainCtx*> context)
        : q(owner)
        , mainctx(context)
        , exporter(context)
    {
    }

    void exportDialog();
    void startExport(const QString& path);

    gsl::not_null<ExportVideoToolbox*> q;
    gsl::not_null<MainCtx*> mainctx;
    AsyncModelFileSaver saver;
    VideoExporter exporter;
    VideoExporter::ExportCodec codec = VideoExporter::H264;
    QButtonGroup* codecGroup = nullptr;
    VideoExporter::QualityProfile quality = VideoExporter::Medium;
};

void ExportVideoToolboxPrivate::exportDialog()
{
    // The extension is taken from the codec each time the dialog opens, so changing the codec
    // changes the suggested name and the filter.
    const QString extension = VideoExporter::codecExtension(codec);
    saver.setFileMode(QFileDialog::AnyFile);
    saver.setDefaultSuffix(extension);
    saver.setDefaultFileName(ExportVideoToolbox::tr("export.%1").arg(extension));
    saver.setNameFilter(ExportVideoToolbox::tr("Video file (*.%1)").arg(extension));
    saver.exec();
}

void ExportVideoToolboxPrivate::startExport(const QString& path)
{
    // The frame range and stream are read when the path arrives, not when the toolbox was built.
    Player* player = mainctx->player();
    exporter.exportVideo(path, mainctx->url(), player->videoStreamIndex(), qint64(player->firstFrame()),
                         qint64(player->lastFrame()), codec, quality);
}

ExportVideoToolbox::ExportVideoToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent)
    : ToolBox(parent)
    , d(std::make_unique<ExportVideoToolboxPrivate>(this, mainctx))
{
    // Copied to a plain pointer for the lambdas below to capture.
    MainCtx* ctx = mainctx;
    d->saver.setModel(&d->exporter);
    d->saver.setWindow(window());
    // The media under examination is never an output.
    d->saver.setProtectedFile([ctx] { return ctx->url(); });
    connect(&d->saver, &AsyncModelFileSaver::fileRefused, this,
            [ctx](const QString&, const QString& message) { emit ctx->userError(message, tr("export failed")); });
    connect(&d->saver, &AsyncModelFileSaver::fileSelected, this, [this](const QString& path) { d->startExport(path); });
    // A failed export says why, so it never looks finished (a canceled one was the user's own
    // choice).
    connect(&d->saver, &AsyncModelFileSaver::saveFailed, this, [ctx](const QString&, AsyncModel* model) {
        const QString reason = model ? model->failedReason() : QString();
        // A canceled export's reason is the text "canceled", which is filtered out here so that
        // only real failures reach the user.
        if (!reason.isEmpty() && reason != VideoExporter::tr("canceled"))
            emit ctx->userError(reason, tr("export failed"));
    });

    // Codec row, only while there is a choice.
    const QMetaEnum codecs = QMetaEnum::fromType<VideoExporter::ExportCodec>();
    if (codecs.keyCount() > 1) {
        auto* row = new HBoxBase;
        row->setSpacing(24);
        d->codecGroup = new QButtonGroup(this);
        d->codecGroup->setExclusive(true);
        for (int i = 0; i < codecs.keyCount(); ++i) {
            const auto value = VideoExporter::ExportCodec(codecs.value(i));
            auto* radio = new QRadioButton(VideoExporter::codecLabel(value), this);
            // The enum value itself is the button id, so idClicked hands the codec back with a
            // plain cast.
            d->codecGroup->addButton(radio, value);
            row->addWidget(radio);
            radio->setChecked(value == d->codec);
        }
        connect(d->codecGroup, &QButtonGroup::idClicked, this,
                [this](int id) { d->codec = VideoExporter::ExportCodec(id); });
        addRow(tr("Codec"), row);
    }

    // Quality row.
    auto* quality = new HKComboBox(this);
    const QMetaEnum profiles = QMetaEnum::fromType<VideoExporter::QualityProfile>();
    for (int i = 0; i < profiles.keyCount(); ++i) {
        const auto value = VideoExporter::QualityProfile(profiles.value(i));
        // The enum value is stored as item data, so the selection is read back by value rather
        // than by position.
        quality->addItem(QIcon(), VideoExporter::qualityLabel(value), int(value));
        if (value == d->quality)
            quality->setCurrentIndex(quality->count() - 1);
    }
    connect(quality, &QComboBox::currentIndexChanged, this, [this, quality](int index) {
        d->quality = VideoExporter::QualityProfile(quality->itemData(index, Qt::UserRole).toInt());
    });
    addRow(tr("Quality"), quality);

    // Footer.
    footerSeparator()->setVisible(true);
    auto* footer = new HBoxBase;
    footer->setSpacing(16);
    auto* exportButton = new QPushButton(tr("Export"), this);
    footer->addWidget(exportButton);
    footer->addStretch(1);
    footerForm()->addRow(footer);
    // Pressing Export only opens the dialog; the export itself starts from fileSelected.
    connect(exportButton, &QPushButton::clicked, this, [this] { d->exportDialog(); });
}

ExportVideoToolbox::~ExportVideoToolbox() = default;

AsyncModelFileSaver* ExportVideoToolbox::saver() const
{
    return &d->saver;
}

VideoExporter* ExportVideoToolbox::exporter() const
{
    return &d->exporter;
}
