/*
 * Builds the frame-export panel: format, JPEG quality and frame-choice rows mirrored into an
 * ExportFrameFilter in the main chain, and an Export button that validates, asks the file saver
 * for a file or directory, and starts the FrameExporter. Each radio click and each typed number
 * that parses is written to the filter at once. validate() reads every field again before an
 * export and writes the whole set back. The rows below the mode row are torn down and rebuilt on
 * each mode click, recreating the frame edits and their validators. Before a multi-frame export,
 * matching files already in the chosen directory need the overwrite asker's consent.
 */
#include "export/exportframetoolbox.h"

#include "context/mainctx.h"
#include "export/exportmath.h"
#include "export/frameexporter.h"
#include "context/exportframefilter.h"
#include "filters/filterstack.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hboxbase.h"
#include "widgets/hzseparator.h"
#include "widgets/labelbody.h"
#include "widgets/styleclasses.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QImageWriter>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// The width holds max(4, text length) '8' glyphs plus 20 pixels, so "12345" gets the width of
// "88888" + 20 and "7" that of "8888" + 20.
void fitLineEditToText(QLineEdit* edit)
{
    const int n = std::max<int>(4, edit->text().size());
    edit->setFixedWidth(QFontMetrics(edit->font()).horizontalAdvance(QString(n, QLatin1Char('8'))) + 20);
}

// Parses a field as a base-10 integer and marks it when it does not parse.
int readIntField(bool& ok, QLineEdit* edit)
{
    // An edit whose QPointer has been cleared fails without touching any style.
    if (!edit) {
        ok = false;
        return 0;
    }
    // ok is only ever cleared, never set. One bad field in validate() therefore fails the whole
    // check, while every field still has its danger mark updated.
    bool parsed = false;
    const int value = edit->text().toInt(&parsed, 10);
    // The mark is set or cleared on each call, so a corrected field loses it at the next check.
    setClass(edit, QStringLiteral("danger"), !parsed);
    if (!parsed) {
        ok = false;
        return 0;
    }
    return value;
}

} // namespace

// The state behind the toolbox: the edited filter, the saver and exporter, the widgets, and the
// values validate() last read, which exportFrames(), existingImages() and onFileSelected() then
// use.
class ExportFrameToolboxPrivate
{
public:
    // The exporter is built from mainCtx, which is declared and so initialized before it; edited
    // must not be null, since its main context is read here.
    ExportFrameToolboxPrivate(gsl::not_null<ExportFrameToolbox*> owner, ExportFrameFilter* edited,
                              std::shared_ptr<ExportFrameFilter> keep)
        : q(owner)
        , filter(edited)
        , keepAlive(std::move(keep))
        , mainCtx(edited->mainCtx())
        , exporter(mainCtx)
    {
    }

    // The frame validators are created without a parent in makeFrameEdit and
    // updateFrameValidators, so they are freed here; deleting a null one does nothing.
    ~ExportFrameToolboxPrivate()
    {
        delete lastValidator;
        delete firstValidator;
    }

    void build();
    void rebuildFrameRows(int mode);
    QLineEdit* makeFrameEdit(QIntValidator*& validator, FilterParameterIntRange* parameter);
    void addSingleFrameRow();
    void addRangeRows();
    void addPrefixRow();
    void updateFrameValidators();
    void syncFromFilter();
    bool validate();
    void exportFrames();
    void onFileSelected(const QString& path);
    int frameTop() const;
    QStringList existingImages(const QString& directory, const QString& prefix) const;

    gsl::not_null<ExportFrameToolbox*> q;
    // The filter goes when the chain drops it; every use checks.
    QPointer<ExportFrameFilter> filter;
    // Keeps the filter alive when this toolbox found or added it itself; it is empty when the
    // caller passed a filter it owns.
    std::shared_ptr<ExportFrameFilter> keepAlive;
    gsl::not_null<MainCtx*> mainCtx;
    AsyncModelFileSaver saver;
    FrameExporter exporter;
    // These values are the ones validate() last read (the quality default 85 until then);
    // exportFrames() and onFileSelected() use them, not the widgets.
    int firstFrame = 0;
    int lastFrame = 0;
    int format = FrameExporter::JPG;
    int mode = FrameExporter::Single;
    int quality = 85;
    // The button groups are children of the box, and their button ids are the FrameExporter enum
    // values.
    QButtonGroup* formatGroup = nullptr;
    QButtonGroup* modeGroup = nullptr;
    QPointer<QLineEdit> qualityEdit;
    QPointer<QLineEdit> firstEdit;
    QPointer<QLineEdit> lastEdit;
    QPointer<QLineEdit> prefixEdit;
    // These have no parent. Each is replaced whenever its edit is rebuilt or the frame bound is
    // refreshed, and the destructor frees the last one.
    QIntValidator* firstValidator = nullptr;
    QIntValidator* lastValidator = nullptr;
    // The row index where the mode-dependent rows begin; every row from here down is removed on a
    // mode change.
    int firstDynamicRow = 0;
    // Decides whether existing images may be replaced. build() installs a message box, and a later
    // setOverwriteAsker call replaces it.
    ExportFrameToolbox::OverwriteAsker overwriteAsker;
};

// Returns the first EXPORT_FRAME filter in the main chain that really is an ExportFrameFilter.
// Otherwise it adds a new one whose first and last frame are both the frame on screen.
std::shared_ptr<ExportFrameFilter> findOrAddExportFrameFilter(gsl::not_null<MainCtx*> mainCtx)
{
    FilterStack* stack = mainCtx->filterStack();
    for (const std::shared_ptr<ImageFilter>& filter : stack->snapshot()) {
        if (filter->id() != ImageFilter::EXPORT_FRAME)
            continue;
        // An id match alone is not enough; the cast checks the object before the static pointer
        // cast relies on it.
        if (qobject_cast<ExportFrameFilter*>(filter.get()))
            return std::static_pointer_cast<ExportFrameFilter>(filter);
    }
    auto filter = std::make_shared<ExportFrameFilter>(mainCtx.get());
    // frameNumber is 64-bit; a value past INT_MAX is held at INT_MAX rather than wrapping.
    const int onScreen = int(std::min<uint64_t>(mainCtx->player()->frameNumber(), uint64_t(std::numeric_limits<int>::max())));
    filter->firstFrameParam()->setValue(onScreen);
    filter->lastFrameParam()->setValue(onScreen);
    stack->addFilter(filter);
    return filter;
}

// Finds or adds the filter itself and shares its ownership through keepAlive.
ExportFrameToolbox::ExportFrameToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent)
    : ToolBox(parent)
{
    std::shared_ptr<ExportFrameFilter> filter = findOrAddExportFrameFilter(mainctx);
    Expects(filter);
    ExportFrameFilter* edited = filter.get();
    d = std::make_unique<ExportFrameToolboxPrivate>(this, edited, std::move(filter));
    d->build();
}

// Edits a filter that the caller keeps alive; the toolbox holds no reference to it.
ExportFrameToolbox::ExportFrameToolbox(ExportFrameFilter* filter, QWidget* parent)
    : ToolBox(parent)
{
    Expects(filter && filter->mainCtx());
    d = std::make_unique<ExportFrameToolboxPrivate>(this, filter, nullptr);
    d->build();
}

ExportFrameToolbox::~ExportFrameToolbox() = default;

// Points into the private state, so the pointer is valid while the toolbox lives.
AsyncModelFileSaver* ExportFrameToolbox::saver() const
{
    return &d->saver;
}

FrameExporter* ExportFrameToolbox::exporter() const
{
    return &d->exporter;
}

// Replaces the default message-box asker that build() installed during construction.
void ExportFrameToolbox::setOverwriteAsker(OverwriteAsker asker)
{
    d->overwriteAsker = std::move(asker);
}

// The saver is wired first, then the rows are built in order: format, quality, frames, the mode
// rows at firstDynamicRow, and the footer.
void ExportFrameToolboxPrivate::build()
{
    ExportFrameToolbox* box = q.get();
    // The exporter is the saver's model, so the saver follows the export's progress and failure.
    saver.setModel(&exporter);
    saver.setWindow(box->window());
    // The open media is evidence: never an output.
    MainCtx* context = mainCtx.get();
    // The URL is passed as a function, not a value, so it is read when the saver asks rather than
    // now.
    saver.setProtectedFile([context] { return context->url(); });
    QObject::connect(&saver, &AsyncModelFileSaver::fileSelected, box, [this](const QString& path) { onFileSelected(path); });
    QObject::connect(&saver, &AsyncModelFileSaver::fileRefused, box, [context](const QString&, const QString& message) {
        emit context->userError(message, ExportFrameToolbox::tr("export failed"));
    });
    // A failed export says why (a canceled one was the user's own choice).
    QObject::connect(&saver, &AsyncModelFileSaver::saveFailed, box, [context](const QString&, AsyncModel* model) {
        // A null model or an empty reason reports nothing.
        const QString reason = model ? model->failedReason() : QString();
        if (!reason.isEmpty() && reason != FrameExporter::tr("canceled"))
            emit context->userError(reason, ExportFrameToolbox::tr("export failed"));
    });
    // %n picks the plural form from the count, and %2 names only the first match. No is the
    // default button, so Enter keeps the files. existing must not be empty; onFileSelected checks
    // this before calling.
    overwriteAsker = [box](const QString& directory, const QStringList& existing) {
        const QString question =
            ExportFrameToolbox::tr("%n image file(s) in %1 will be replaced, among them %2. Replace them?", nullptr,
                                   int(existing.size()))
                .arg(QDir::toNativeSeparators(directory), existing.first());
        return QMessageBox::question(box->window(), ExportFrameToolbox::tr("Export Frames"), question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };

    // Format row.
    auto* formatRow = new HBoxBase;
    formatRow->setSpacing(24);
    formatGroup = new QButtonGroup(box);
    formatGroup->setExclusive(true);
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (int value : {FrameExporter::PNG, FrameExporter::BMP, FrameExporter::TIFF, FrameExporter::JPG}) {
        const auto format = FrameExporter::ExportFormat(value);
        auto* radio = new QRadioButton(FrameExporter::formatLabel(format), box);
        const QString extension = FrameExporter::formatExtension(format);
        // A format whose extension is not among the Qt image writers' formats is still shown, but
        // disabled.
        const bool supported = std::any_of(writable.begin(), writable.end(), [&](const QByteArray& name) {
            return QString::fromLatin1(name).compare(extension, Qt::CaseInsensitive) == 0;
        });
        radio->setEnabled(supported);
        // The id is the format value, so checkedId() and button() map straight to
        // FrameExporter::ExportFormat.
        formatGroup->addButton(radio, value);
        formatRow->addWidget(radio);
    }
    // Only JPEG shows the quality row. The format goes to the filter at once, and validate()
    // writes it again.
    QObject::connect(formatGroup, &QButtonGroup::idClicked, box, [this](int id) {
        if (qualityEdit)
            q->contentForm()->setRowVisible(qualityEdit.data(), id == FrameExporter::JPG);
        if (filter)
            filter->formatParam()->setValue(id);
    });
    box->addRow(ExportFrameToolbox::tr("Format"), formatRow);

    // Quality row.
    auto* quality = new QLineEdit(box);
    qualityEdit = quality;
    // Accepts 0..100 in the C locale, so no group separators are accepted; the validator is
    // parented to the edit.
    auto* qualityValidator = new QIntValidator(0, 100, quality);
    qualityValidator->setLocale(QLocale::c());
    quality->setValidator(qualityValidator);
    {
        // The width is that of "100" plus 8 pixels, run through the style's line-edit sizing, plus
        // 2, so three digits fit inside the frame.
        const int w = QFontMetrics(quality->font()).horizontalAdvance(QStringLiteral("100"));
        QStyleOptionFrame option;
        option.initFrom(quality);
        const QSize size = quality->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(w + 8, 0), quality);
        quality->setFixedWidth(size.width() + 2);
    }
    // Text that parses goes to the filter as it is typed. Intermediate text such as an empty field
    // fails toInt and is skipped.
    QObject::connect(quality, &QLineEdit::textChanged, box, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        if (ok && filter)
            filter->qualityParam()->setValue(value);
    });
    box->addRow(ExportFrameToolbox::tr("Quality"), quality);

    // Frames row.
    auto* modeRow = new HBoxBase;
    modeRow->setSpacing(24);
    modeGroup = new QButtonGroup(box);
    modeGroup->setExclusive(true);
    for (int value : {FrameExporter::Single, FrameExporter::Range, FrameExporter::All}) {
        auto* radio = new QRadioButton(FrameExporter::modeLabel(FrameExporter::ExportMode(value)), box);
        modeGroup->addButton(radio, value);
        modeRow->addWidget(radio);
    }
    // The filter gets the mode first; the rebuilt rows then read their values from it.
    QObject::connect(modeGroup, &QButtonGroup::idClicked, box, [this](int id) {
        if (filter)
            filter->rangeModeParam()->setValue(id);
        rebuildFrameRows(id);
    });
    box->addRow(ExportFrameToolbox::tr("Frames"), modeRow);

    // Every row added after this count belongs to the current mode.
    firstDynamicRow = q->contentForm()->rowCount();
    // The mode rows come before syncFromFilter, so the new edits receive the filter's values and
    // fresh validators.
    rebuildFrameRows(filter->rangeModeParam()->value());
    syncFromFilter();
    // The initial visibility follows the stored format, the same rule the format click applies.
    q->contentForm()->setRowVisible(quality, filter->formatParam()->value() == FrameExporter::JPG);

    // Footer.
    q->footerSeparator()->setVisible(true);
    auto* footer = new HBoxBase;
    footer->setSpacing(16);
    auto* exportButton = new QPushButton(ExportFrameToolbox::tr("Export"), box);
    auto* removeButton = new QPushButton(ExportFrameToolbox::tr("Remove"), box);
    footer->addWidget(exportButton);
    footer->addWidget(removeButton);
    footer->addStretch(1);
    q->footerForm()->addRow(footer);
    QObject::connect(exportButton, &QPushButton::clicked, box, [this] { exportFrames(); });
    // Remove only unapplies the filter; it stays in the chain and in this editor.
    QObject::connect(removeButton, &QPushButton::clicked, box, [this] {
        if (filter)
            filter->setIsApplied(false);
    });
    // Enabled only while the filter is applied, and it follows later changes through
    // isAppliedChanged.
    removeButton->setEnabled(filter->isApplied());
    QObject::connect(filter.data(), &ImageFilter::isAppliedChanged, removeButton, &QPushButton::setEnabled);
}

// Removing a row deletes its widgets, so firstEdit, lastEdit and prefixEdit go null through their
// QPointers. Their validators survive in the unparented pointers until they are next replaced.
void ExportFrameToolboxPrivate::rebuildFrameRows(int newMode)
{
    QFormLayout* form = q->contentForm();
    // Rows are removed from the bottom, so the indices of the rows still to remove do not shift.
    for (int row = form->rowCount() - 1; row >= firstDynamicRow; --row)
        form->removeRow(row);
    if (!filter)
        return; // the chain dropped the filter: nothing left to edit
    // Single adds one frame edit, Range adds two edits and the prefix, All adds the prefix alone,
    // and any other value adds no rows.
    switch (newMode) {
    case FrameExporter::Single:
        addSingleFrameRow();
        break;
    case FrameExporter::Range:
        addRangeRows();
        break;
    case FrameExporter::All:
        addPrefixRow();
        break;
    default:
        break;
    }
}

// Returns the highest frame index, count - 1, held at INT_MAX. An empty index and a one-frame
// index both give 0.
int ExportFrameToolboxPrivate::frameTop() const
{
    const uint64_t count = mainCtx->packetIndex()->framesCount();
    if (count == 0)
        return 0;
    return int(std::min<uint64_t>(count - 1, uint64_t(std::numeric_limits<int>::max())));
}

QLineEdit* ExportFrameToolboxPrivate::makeFrameEdit(QIntValidator*& validator, FilterParameterIntRange* parameter)
{
    // The edit starts from the parameter's current value.
    auto* edit = new QLineEdit(QString::number(parameter->value(), 10), q.get());
    edit->setAlignment(Qt::AlignHCenter);
    // The validator slot is replaced by reference: the old validator is freed before the new one,
    // bounded to 0..frameTop(), is set.
    delete validator;
    validator = new QIntValidator(0, frameTop());
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    // The edit widens on every change, so long frame numbers stay visible.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { fitLineEditToText(edit); });
    fitLineEditToText(edit);
    // Only text that parses is written to the parameter; an empty or partial field changes
    // nothing.
    QObject::connect(edit, &QLineEdit::textChanged, parameter, [parameter](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        if (ok)
            parameter->setValue(value);
    });
    return edit;
}

void ExportFrameToolboxPrivate::addSingleFrameRow()
{
    auto* container = new QWidget(q.get());
    auto* layout = new HBoxBase(container);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignLeft);
    // A single-frame export uses only the first-frame parameter; validate() sets the last frame
    // equal to it.
    firstEdit = makeFrameEdit(firstValidator, filter->firstFrameParam());
    layout->addWidget(firstEdit);
    q->contentForm()->addRow(container);
}

void ExportFrameToolboxPrivate::addRangeRows()
{
    auto* container = new QWidget(q.get());
    auto* layout = new HBoxBase(container);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignLeft);
    // Lays out first "to" last on one row, with the prefix row below.
    firstEdit = makeFrameEdit(firstValidator, filter->firstFrameParam());
    layout->addWidget(firstEdit);
    auto* to = new QWidget(container);
    auto* toLayout = new QHBoxLayout(to);
    toLayout->setContentsMargins(16, 0, 16, 0);
    toLayout->setSpacing(0);
    toLayout->addWidget(new LabelBody(ExportFrameToolbox::tr("to"), to));
    layout->addWidget(to);
    lastEdit = makeFrameEdit(lastValidator, filter->lastFrameParam());
    layout->addWidget(lastEdit);
    q->contentForm()->addRow(container);
    addPrefixRow();
}

void ExportFrameToolboxPrivate::addPrefixRow()
{
    auto* edit = new QLineEdit(q.get());
    prefixEdit = edit;
    // The placeholder is only a hint: an untouched edit yields an empty prefix in onFileSelected.
    edit->setPlaceholderText(ExportFrameToolbox::tr("holvik-"));
    edit->setFixedWidth(100);
    // None of the characters a file name cannot hold on every system.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[^*|/\"\\\\:<>?]*$")), edit));
    q->addRow(ExportFrameToolbox::tr("Prefix"), edit);
}

void ExportFrameToolboxPrivate::updateFrameValidators()
{
    // The frame count is read again each time, so the bounds follow the packet index as it grows.
    const int top = frameTop();
    if (filter) {
        // The filter's frame parameters take the bounds 0..top.
        for (FilterParameterIntRange* parameter : {filter->firstFrameParam(), filter->lastFrameParam()}) {
            parameter->min = 0;
            parameter->max = top;
        }
    }
    // Only live edits get a new validator; one removed by a rebuild is skipped, and its validator
    // waits for the next makeFrameEdit.
    if (firstEdit) {
        delete firstValidator;
        firstValidator = new QIntValidator(0, top);
        firstValidator->setLocale(QLocale::c());
        firstEdit->setValidator(firstValidator);
    }
    if (lastEdit) {
        delete lastValidator;
        lastValidator = new QIntValidator(0, top);
        lastValidator->setLocale(QLocale::c());
        lastEdit->setValidator(lastValidator);
    }
}

void ExportFrameToolboxPrivate::syncFromFilter()
{
    // The bounds are refreshed first, so the values set below are checked against the current
    // frame count.
    updateFrameValidators();
    if (!filter)
        return;
    // A stored format or mode with no matching button leaves its group as it is.
    if (QAbstractButton* button = formatGroup->button(filter->formatParam()->value()))
        button->setChecked(true);
    if (QAbstractButton* button = modeGroup->button(filter->rangeModeParam()->value()))
        button->setChecked(true);
    if (qualityEdit)
        qualityEdit->setText(QString::number(filter->qualityParam()->value(), 10));
    // Setting the text fires textChanged, which writes the same value back to the parameter.
    if (firstEdit)
        firstEdit->setText(QString::number(filter->firstFrameParam()->value(), 10));
    if (lastEdit)
        lastEdit->setText(QString::number(filter->lastFrameParam()->value(), 10));
}

// Reads every field into the members and marks the bad ones. The result is written to the filter
// even when the check fails, so the filter holds the last values read.
bool ExportFrameToolboxPrivate::validate()
{
    updateFrameValidators();
    bool ok = true;
    format = formatGroup->checkedId();
    quality = readIntField(ok, qualityEdit);
    // checkedId() is -1 when no mode is checked, and the default case then fails the check.
    mode = modeGroup->checkedId();
    switch (mode) {
    case FrameExporter::Single:
        firstFrame = lastFrame = readIntField(ok, firstEdit);
        break;
    case FrameExporter::Range:
        firstFrame = readIntField(ok, firstEdit);
        lastFrame = readIntField(ok, lastEdit);
        // A reversed range such as 10 to 5 marks both edits; an edit that did not parse has
        // already cleared ok.
        if (lastFrame < firstFrame) {
            for (QLineEdit* edit : {firstEdit.data(), lastEdit.data()})
                if (edit)
                    addClass(edit, QStringLiteral("danger"));
            ok = false;
        }
        break;
    case FrameExporter::All:
        // All spans 0..frameTop(). With no frames this is 0..0, which exportFrames then tests
        // against the index.
        firstFrame = 0;
        lastFrame = frameTop();
        break;
    default:
        ok = false;
        break;
    }
    if (filter) {
        filter->formatParam()->setValue(format);
        filter->qualityParam()->setValue(quality);
        filter->rangeModeParam()->setValue(mode);
        filter->firstFrameParam()->setValue(firstFrame);
        filter->lastFrameParam()->setValue(lastFrame);
    }
    return ok;
}

void ExportFrameToolboxPrivate::exportFrames()
{
    if (!validate())
        return;
    PacketIndex* index = mainCtx->packetIndex();
    // Both ends must exist in the packet index before any dialog opens.
    if (!index->ptsForFrame(firstFrame) || !index->ptsForFrame(lastFrame)) {
        emit mainCtx->userError(ExportFrameToolbox::tr("invalid frame number"), ExportFrameToolbox::tr("export failed"));
        return;
    }
    const QString extension = FrameExporter::formatExtension(FrameExporter::ExportFormat(format));
    // Single asks for one file named after the frame: frame 42 gives "42." followed by the
    // format's extension. Range and All ask for a directory with no default name or name filter.
    if (mode == FrameExporter::Single) {
        saver.setFileMode(QFileDialog::AnyFile);
        saver.setDefaultFileName(ExportFrameToolbox::tr("%1.%2").arg(QString::number(firstFrame, 10), extension));
        saver.setNameFilter(ExportFrameToolbox::tr("Picture file (*.%1)").arg(extension));
    } else {
        saver.setFileMode(QFileDialog::Directory);
        saver.setDefaultFileName(QString());
        saver.setNameFilter(QString());
    }
    // A chosen path comes back through fileSelected to onFileSelected, as wired in build().
    saver.exec();
}

QStringList ExportFrameToolboxPrivate::existingImages(const QString& directory, const QString& prefix) const
{
    QStringList existing;
    const QString extension = FrameExporter::formatExtension(FrameExporter::ExportFormat(format));
    // Lists every file, hidden and system ones included, sorted by name; exportmath decides which
    // match the prefix, the extension and a frame in firstFrame..lastFrame.
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (exportmath::isImageFileNameInRange(name, prefix, extension, firstFrame, lastFrame))
            existing << name;
    return existing;
}

void ExportFrameToolboxPrivate::onFileSelected(const QString& path)
{
    const QString prefix = prefixEdit ? prefixEdit->text() : QString();
    // Only directory exports can replace several files. A missing asker counts as a No.
    if (mode != FrameExporter::Single) {
        const QStringList existing = existingImages(path, prefix);
        if (!existing.isEmpty() && !(overwriteAsker && overwriteAsker(path, existing))) {
            // Nothing starts; the saver closes on the failed state without a message.
            exporter.reset();
            exporter.fail(FrameExporter::tr("canceled"));
            return;
        }
    }
    // The filter is marked applied before the export starts, which also enables Remove.
    if (filter)
        filter->setIsApplied(true);
    // The export uses the values validate() stored, not the widgets; the frame numbers widen to
    // qint64.
    exporter.exportFrames(FrameExporter::ExportMode(mode), path, prefix, mainCtx->url(),
                          mainCtx->player()->videoStreamIndex(), qint64(firstFrame), qint64(lastFrame),
                          FrameExporter::ExportFormat(format), quality);
}
