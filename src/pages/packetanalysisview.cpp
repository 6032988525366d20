/*
 * Builds the frame analysis page: a Video/Audio mode choice, an Export button with an inline
 * progress bar and Cancel, a label for an analysis that ended early, and a table of the shown
 * MediaPacketModel. The main window hands over a video and an audio model, and the mode picks the
 * one shown. PacketAnalysisViewPrivate copies that model's status and progress into its own
 * properties, and these drive the overlay and the export controls. A model parses or resumes only
 * while the page is visible; a running parse is suspended when the page hides or the model is
 * replaced. The table follows modelChanged, rebuilding the column chooser and fitting widths from
 * the header and the first rows. Export asks for a path, refuses the open media, and writes the
 * visible columns in on-screen order from a snapshot: small tables at once, larger ones through
 * CSVExporter's worker.
 */
#include "pages/packetanalysisview.h"

#include "analysis/csvexporter.h"
#include "analysis/logging.h"
#include "analysis/mediapacketmodel.h"
#include "analysis/mediapacketmodelsnapshot.h"
#include "base/samefile.h"
#include "pages/stickymenu.h"
#include "pages/tabledelegate.h"
#include "widgets/hzseparator.h"
#include "widgets/innerprogressdialog.h"
#include "widgets/labelheader.h"
#include "widgets/pintoparent.h"
#include "widgets/ui.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gsl/pointers>

#include <algorithm>
#include <memory>
#include <set>

class PacketAnalysisViewPrivate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(MediaPacketModel* model READ shownModel WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(MediaPacketModel::ParseStatus status READ parseStatus WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(int progress MEMBER progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int progressMax MEMBER progressMax WRITE setProgressMax NOTIFY progressMaxChanged)
    Q_PROPERTY(Mode mode MEMBER mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool isVisible MEMBER isVisible WRITE setIsVisible NOTIFY isVisibleChanged)
public:
    // The values are the radio buttons' ids; idClicked casts the id back with Mode(id).
    enum Mode { VIDEO_MODE = 0, AUDIO_MODE = 1 };
    Q_ENUM(Mode)

    // Added to every measured text width; rows sampled per column for its width.
    static constexpr int kWidthPadding = 16;
    // Only the first rows are measured: with 3 rows, all 3 are sampled; with 1000 rows, only 5.
    static constexpr int kSampledRows = 5;

    explicit PacketAnalysisViewPrivate(gsl::not_null<PacketAnalysisView*> owner);

    MediaPacketModel* shownModel() const { return model; }
    MediaPacketModel::ParseStatus parseStatus() const { return status; }

    void setModel(MediaPacketModel* next);
    void setStatus(MediaPacketModel::ParseStatus value);
    void setProgress(int value);
    void setProgressMax(int value);
    void setMode(Mode value);
    void setIsVisible(bool value);

    void startOrResume();
    void updateOverlay();
    void showFailedReason();

    // The table presentation.
    void setUpTable(QTableView* view);
    void showModelInTable(MediaPacketModel* next);
    void rebuildColumnEntries();
    void onColumnsInserted(int first, int last);
    void onRowsInserted();
    int measuredWidth(const QString& text) const;
    QStringList sampledTexts(int column) const;

    void showExportDialog();
    void exportToFile(const QString& path);
    void onExportFinished(CSVExporter::Outcome outcome);
    void updateExportControls();
    void warn(const QString& message);

    gsl::not_null<PacketAnalysisView*> q;
    // The shown model and the two the main window handed over; not owned.
    QPointer<MediaPacketModel> model;
    // Starts in video mode, matching the radio button checked at construction.
    Mode mode = VIDEO_MODE;
    QPointer<MediaPacketModel> audioModel;
    QPointer<MediaPacketModel> videoModel;
    // Columns of the shown model whose width was fitted from their cells: the page leaves
    // their width to the user from then on. Emptied when the model's columns are rebuilt.
    std::set<int> fittedColumns;
    // Copies the shown model's status; Uninitialized while there is none.
    MediaPacketModel::ParseStatus status = MediaPacketModel::Uninitialized;
    int progress = 0;
    int progressMax = 0;
    QTableView* table = nullptr;
    // Set by showEvent and hideEvent; it decides whether a model may parse.
    bool isVisible = false;

    // Child of the table and centred on it.
    InnerProgressDialog* overlay = nullptr;
    StickyMenu* chooser = nullptr;
    QPushButton* exportButton = nullptr;
    // Writes the large tables on its worker; the page shows its progress and lets it be
    // cancelled meanwhile, the table staying usable. Owned by this object.
    CSVExporter* exporter = nullptr;
    // Where the running export writes.
    QString exportPath;
    QWidget* exportBusy = nullptr;
    QProgressBar* exportProgress = nullptr;
    QPushButton* cancelExport = nullptr;
    // A table of at most this many cells is written at once on the GUI thread: it takes a few
    // milliseconds, less than showing a progress bar would.
    qint64 inlineExportCells = PacketAnalysisView::kInlineExportCells;
    QLabel* failure = nullptr;
    // Samples the cell texts for the width of a column.
    TableDelegate sampler;
    // The chooser's column entries, one per column of the shown model, in column order.
    QList<QAction*> columnEntries;
    // The table's connections to the shown model.
    QList<QMetaObject::Connection> tableConnections;
    // Hands the save dialog to a runner, so a test can answer it.
    PacketAnalysisView::DialogRunner dialogRunner;

signals:
    void modelChanged(MediaPacketModel* model);
    void statusChanged(MediaPacketModel::ParseStatus status);
    void progressChanged(int progress);
    void progressMaxChanged(int progressMax);
    void modeChanged(PacketAnalysisViewPrivate::Mode mode);
    void isVisibleChanged(bool isVisible);
};

PacketAnalysisViewPrivate::PacketAnalysisViewPrivate(gsl::not_null<PacketAnalysisView*> owner)
    : q(owner)
{
    // Whichever mode is picked, that model becomes the shown one, possibly null.
    connect(this, &PacketAnalysisViewPrivate::modeChanged, this, [this](Mode value) {
        if (value == VIDEO_MODE)
            setModel(videoModel);
        else if (value == AUDIO_MODE)
            setModel(audioModel);
    });
    // A newly handed model replaces the shown one only in its own mode; otherwise it waits for a
    // mode switch.
    connect(q, &PacketAnalysisView::audioModelChanged, this, [this](MediaPacketModel* next) {
        if (mode == AUDIO_MODE)
            setModel(next);
    });
    connect(q, &PacketAnalysisView::videoModelChanged, this, [this](MediaPacketModel* next) {
        if (mode == VIDEO_MODE)
            setModel(next);
    });
    // Showing starts or resumes the shown model. Hiding suspends it only while it parses, so a
    // finished or idle model is left as it is.
    connect(this, &PacketAnalysisViewPrivate::isVisibleChanged, this, [this](bool visible) {
        if (visible)
            startOrResume();
        else if (model && model->status() == MediaPacketModel::Parsing)
            model->suspend();
        updateOverlay();
    });
}

// Switches the shown model. The old model's signals to this object are cut, and a running parse is
// suspended, not cancelled, so it can resume when shown again.
void PacketAnalysisViewPrivate::setModel(MediaPacketModel* next)
{
    if (next == model)
        return;
    if (model) {
        disconnect(model, nullptr, this, nullptr);
        if (model->status() == MediaPacketModel::Parsing)
            model->suspend();
    }
    model = next;
    if (next) {
        // Each value is copied before its signal is connected, so the page starts from the model's
        // current state and then follows its changes.
        setStatus(next->status());
        connect(next, &MediaPacketModel::statusChanged, this, &PacketAnalysisViewPrivate::setStatus);
        setProgressMax(next->progressMax());
        connect(next, &MediaPacketModel::progressMaxChanged, this, &PacketAnalysisViewPrivate::setProgressMax);
        setProgress(next->progress());
        connect(next, &MediaPacketModel::progressChanged, this, &PacketAnalysisViewPrivate::setProgress);
        connect(next, &MediaPacketModel::failedReasonChanged, this, &PacketAnalysisViewPrivate::showFailedReason);
        // A hidden page only records the model; the parse starts when the page is shown.
        if (isVisible)
            startOrResume();
    } else {
        // Without a model the page falls back to idle values, which hides the overlay and disables
        // Export.
        setStatus(MediaPacketModel::Uninitialized);
        setProgress(0);
        setProgressMax(0);
    }
    showFailedReason();
    // The table connects to this in setUpTable and switches to the new model.
    emit modelChanged(model);
}

void PacketAnalysisViewPrivate::setStatus(MediaPacketModel::ParseStatus value)
{
    // Emits only on a real change, so the overlay and export controls update once per change in
    // status.
    if (value == status)
        return;
    status = value;
    emit statusChanged(status);
}

void PacketAnalysisViewPrivate::setProgress(int value)
{
    if (value == progress)
        return;
    progress = value;
    emit progressChanged(progress);
}

void PacketAnalysisViewPrivate::setProgressMax(int value)
{
    if (value == progressMax)
        return;
    progressMax = value;
    emit progressMaxChanged(progressMax);
}

void PacketAnalysisViewPrivate::setMode(Mode value)
{
    if (value == mode)
        return;
    mode = value;
    emit modeChanged(mode);
}

void PacketAnalysisViewPrivate::setIsVisible(bool value)
{
    if (value == isVisible)
        return;
    isVisible = value;
    emit isVisibleChanged(isVisible);
}

void PacketAnalysisViewPrivate::startOrResume()
{
    if (!model)
        return;
    // Uninitialized starts a parse and Paused resumes one; any other status is left as it is.
    if (model->status() == MediaPacketModel::Uninitialized)
        model->parse();
    else if (model->status() == MediaPacketModel::Paused)
        model->resume();
}

void PacketAnalysisViewPrivate::updateOverlay()
{
    if (!overlay)
        return;
    // Only over this page: the GOP page runs the shared video model too, and this overlay is
    // application-modal.
    const bool wanted = isVisible && status == MediaPacketModel::Parsing;
    // No change returns at once, so repeated status signals never re-show the overlay or reset its
    // progress.
    if (wanted == overlay->isVisible())
        return;
    if (wanted) {
        // Filled before showing, because the progress forwarding set up in the constructor only
        // reaches the overlay while it is visible.
        overlay->setProgressMax(progressMax);
        overlay->setProgress(progress);
        overlay->show();
    } else {
        overlay->hide();
        // Leaves the busy sweep: a hidden overlay should not keep an animation ticking.
        overlay->setProgressMax(100);
    }
}

void PacketAnalysisViewPrivate::showFailedReason()
{
    const QString reason = model ? model->failedReason() : QString();
    // The label is empty and hidden whenever the shown model has no failure reason, including when
    // there is no model.
    failure->setText(reason.isEmpty() ? QString() : PacketAnalysisView::tr("The analysis ended early: %1").arg(reason));
    failure->setVisible(!reason.isEmpty());
}

void PacketAnalysisViewPrivate::setUpTable(QTableView* view)
{
    table = view;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Parented to the table, so it lives as long as the table.
    table->setItemDelegate(new TableDelegate(table));
    QHeaderView* header = table->horizontalHeader();
    // Movable sections let the user reorder columns; the export follows that on-screen order.
    header->setSectionsMovable(true);
    chooser = new StickyMenu(table);
    QAction* showAll = chooser->addAction(PacketAnalysisView::tr("Show All"));
    // Checking every checkable entry fires its toggled signal, which unhides its column. Show All
    // itself and the separator are not checkable, so they are skipped.
    connect(showAll, &QAction::triggered, chooser, [this] {
        for (QAction* action : chooser->actions())
            if (action->isCheckable())
                action->setChecked(true);
    });
    chooser->addSeparator();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, chooser,
            [this, header](const QPoint& point) { chooser->popup(header->mapToGlobal(point)); });
    // Receiver table: this connection ends when the table is destroyed.
    connect(this, &PacketAnalysisViewPrivate::modelChanged, table, [this](MediaPacketModel* next) { showModelInTable(next); });
}

void PacketAnalysisViewPrivate::showModelInTable(MediaPacketModel* next)
{
    // Cuts the previous model's connections first, so its late signals cannot refit or rebuild
    // columns for the new one.
    for (const QMetaObject::Connection& connection : std::as_const(tableConnections))
        disconnect(connection);
    tableConnections.clear();
    table->setModel(next);
    // After the table's own connections, so the header has the new sections when these run.
    if (next) {
        tableConnections << connect(next, &QAbstractItemModel::columnsInserted, table,
                                    [this](const QModelIndex&, int first, int last) { onColumnsInserted(first, last); });
        tableConnections << connect(next, &QAbstractItemModel::rowsInserted, table, [this] { onRowsInserted(); });
        tableConnections << connect(next, &QAbstractItemModel::modelReset, table, [this] { rebuildColumnEntries(); });
    }
    // Runs even with a null model, which clears the chooser's column entries.
    rebuildColumnEntries();
}

void PacketAnalysisViewPrivate::rebuildColumnEntries()
{
    // The chooser lists the shown model's columns only, and the fitting starts afresh for them.
    qDeleteAll(columnEntries);
    columnEntries.clear();
    fittedColumns.clear();
    const int columns = table->model() ? table->model()->columnCount() : 0;
    // Treats every existing column as newly inserted, so each gets a fitted width and an entry.
    if (columns > 0)
        onColumnsInserted(0, columns - 1);
}

int PacketAnalysisViewPrivate::measuredWidth(const QString& text) const
{
    // The text's width in the table's font plus padding: text 60 pixels wide gives 76.
    return QFontMetrics(table->font()).boundingRect(text).width() + kWidthPadding;
}

QStringList PacketAnalysisViewPrivate::sampledTexts(int column) const
{
    QStringList texts;
    const QAbstractItemModel* shown = table->model();
    for (int row = 0; row < std::min(shown->rowCount(), kSampledRows); ++row) {
        // Formatted by a TableDelegate, as the table's own delegate is, in the table's locale, so
        // the width fits the text the table shows.
        const QString text = sampler.displayText(shown->data(shown->index(row, column), Qt::DisplayRole), table->locale());
        // Empty cells are skipped, so a column that is still blank does not count as fitted.
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

void PacketAnalysisViewPrivate::onColumnsInserted(int first, int last)
{
    const QAbstractItemModel* shown = table->model();
    if (!shown)
        return;
    for (int column = first; column <= last; ++column) {
        const QString title = shown->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The width starts from the header and widens to the widest sampled cell: a header of 56
        // and cells of 86 and 70 give 86.
        int width = measuredWidth(title);
        const QStringList texts = sampledTexts(column);
        for (const QString& text : texts) {
            qCDebug(lcAnalysis) << "cellWidth" << measuredWidth(text);
            width = std::max(width, measuredWidth(text));
        }
        // Fitted only once some cell had text; otherwise onRowsInserted tries again as rows
        // arrive.
        if (!texts.isEmpty())
            fittedColumns.insert(column);
        table->setColumnWidth(column, width);

        auto* entry = new QAction(title, chooser);
        entry->setCheckable(true);
        entry->setChecked(true);
        // Captures the logical column, so hiding follows the column even after it is moved.
        connect(entry, &QAction::toggled, table, [this, column](bool checked) {
            table->horizontalHeader()->setSectionHidden(column, !checked);
        });
        chooser->addAction(entry);
        columnEntries << entry;
    }
}

void PacketAnalysisViewPrivate::onRowsInserted()
{
    const QAbstractItemModel* shown = table->model();
    if (!shown)
        return;
    // Measures only columns not yet fitted, so widths the user set on fitted columns are never
    // touched again.
    for (int column = 0; column < shown->columnCount(); ++column) {
        if (fittedColumns.count(column))
            continue;
        // Starts from the current width, so a column only grows here.
        int width = table->columnWidth(column);
        const QStringList texts = sampledTexts(column);
        for (const QString& text : texts)
            width = std::max(width, measuredWidth(text));
        if (!texts.isEmpty())
            fittedColumns.insert(column);
        table->setColumnWidth(column, width);
    }
}

void PacketAnalysisViewPrivate::showExportDialog()
{
    // Passes the shown model's url, or an empty string when there is none.
    const QString path = askSaveFileName(dialogRunner, PacketAnalysisView::tr("Text files (*.txt);;CSV files (*.csv)"),
                                         QStringLiteral("txt"), QStringLiteral("frame-analysis.txt"),
                                         model ? model->url() : QString());
    // The model may have moved on while the dialog was open.
    if (!path.isEmpty() && model && model->status() == MediaPacketModel::Parsed)
        exportToFile(path);
}

// Requires a shown model; showExportDialog checks for one before calling.
void PacketAnalysisViewPrivate::exportToFile(const QString& path)
{
    // The open media is evidence: never an output.
    if (isSameFile(path, model->url())) {
        warn(mediaFileRefusal(path));
        return;
    }
    // The visible columns in their on-screen order.
    const QHeaderView* header = table->horizontalHeader();
    QList<int> columns;
    // Walks the visual positions and maps each to its logical column, so hidden columns are
    // dropped and the rest keep their on-screen order.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    // The rows as they are now: the model may be reset or re-run while the worker writes.
    const std::shared_ptr<const MediaPacketModelSnapshot> snapshot = model->snapshot();
    exportPath = path;
    // Multiplied as qint64, so a large table cannot overflow int. For example, 1000 rows by 6
    // columns is 6000 cells against the limit.
    if (qint64(snapshot->rowCount()) * columns.size() <= inlineExportCells) {
        // A small table is written here and finished at once, with no progress shown.
        onExportFinished(exporter->exportSnapshot(*snapshot, path, columns) ? CSVExporter::Written : CSVExporter::Failed);
        return;
    }
    // When the worker does not start, no progress or busy controls are shown.
    if (!exporter->start(snapshot, path, columns))
        return;
    qCDebug(lcAnalysis) << "exporting" << snapshot->rowCount() << "rows to" << path;
    // At least 1, so an empty snapshot never gives a 0-to-0 range, which QProgressBar shows as a
    // busy indicator.
    exportProgress->setRange(0, std::max(snapshot->rowCount(), 1));
    exportProgress->setValue(0);
    updateExportControls();
}

void PacketAnalysisViewPrivate::onExportFinished(CSVExporter::Outcome outcome)
{
    // Refreshed first, so the busy row hides and Export re-enables before any warning is shown.
    updateExportControls();
    // A cancelled export is only logged; a written one passes silently.
    if (outcome == CSVExporter::Cancelled) {
        qCDebug(lcAnalysis) << "export to" << exportPath << "cancelled";
    } else if (outcome == CSVExporter::Failed) {
        qCWarning(lcAnalysis) << "failed to save file" << exportPath << exporter->errorString();
        warn(PacketAnalysisView::tr("The frame analysis could not be saved to %1: %2")
                 .arg(QDir::toNativeSeparators(exportPath), exporter->errorString()));
    }
}

void PacketAnalysisViewPrivate::updateExportControls()
{
    const bool running = exporter->isRunning();
    // Export is possible only for a fully parsed model with no export already running.
    exportButton->setEnabled(status == MediaPacketModel::Parsed && !running);
    exportBusy->setVisible(running);
    cancelExport->setEnabled(running);
}

void PacketAnalysisViewPrivate::warn(const QString& message)
{
    emit q->userWarning(message, PacketAnalysisView::tr("Export"));
}

PacketAnalysisView::PacketAnalysisView(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<PacketAnalysisViewPrivate>(this))
{
    UI<QWidget> root{nullptr, nullptr, this};
    root.vlayout([&](UI<QWidget>& page) {
        page.layout->setSpacing(0);
        QWidget* top = page.hbox([&](UI<QWidget>& row) {
            row.layout->setContentsMargins(24, 24, 24, 24);
            row.vbox([&](UI<QWidget>& column) {
                column.add<LabelHeader>({}, tr("Analysis Mode"));
                column.hbox([&](UI<QWidget>& buttons) {
                    buttons.layout->setSpacing(24);
                    // Parented to the buttons' widget, which keeps it alive.
                    auto* group = new QButtonGroup(buttons.widget);
                    group->setExclusive(true);
                    buttons.add<QRadioButton>([&](UI<QRadioButton>& button) {
                        group->addButton(button.widget, PacketAnalysisViewPrivate::VIDEO_MODE);
                        // Checked to match the private's starting mode, VIDEO_MODE.
                        button.widget->setChecked(true);
                    }, tr("Video"));
                    buttons.add<QRadioButton>(
                        [&](UI<QRadioButton>& button) { group->addButton(button.widget, PacketAnalysisViewPrivate::AUDIO_MODE); },
                        tr("Audio"));
                    connect(group, &QButtonGroup::idClicked, d.get(),
                            [this](int id) { d->setMode(PacketAnalysisViewPrivate::Mode(id)); });
                });
            });
            row.layout->addStretch(0);
            // The running export: its progress and its Cancel; the table stays usable.
            d->exportBusy = row.hbox([&](UI<QWidget>& busy) {
                d->exportProgress = busy.add<QProgressBar>({});
                d->exportProgress->setFormat(tr("Exporting - %p%"));
                d->exportProgress->setTextVisible(true);
                d->cancelExport = busy.add<QPushButton>({}, tr("Cancel"));
            });
            // Hidden until an export runs; updateExportControls shows it.
            d->exportBusy->setVisible(false);
            row.vbox([&](UI<QWidget>& column) {
                d->exportButton = column.add<QPushButton>({}, tr("Export"));
                // Stays disabled until the status reaches Parsed.
                d->exportButton->setEnabled(false);
                connect(d->exportButton, &QPushButton::clicked, d.get(), [this] { d->showExportDialog(); });
                column.layout->addStretch(1);
            });
        });
        page.layout->setStretchFactor(top, 0);
        page.add<HzSeparator>({});
        QWidget* bottom = page.vbox([&](UI<QWidget>& column) {
            column.layout->setContentsMargins(0, 24, 6, 0);
            // A table that stopped early says so above its rows: it is not the whole track.
            d->failure = column.add<QLabel>({}, QString());
            d->failure->setWordWrap(true);
            d->failure->setVisible(false);
            column.add<QTableView>([&](UI<QTableView>& view) {
                column.layout->setStretchFactor(view.widget, 1);
                // Must come before the overlay is made below, which is parented to the table.
                d->setUpTable(view.widget);
            });
        });
        page.layout->setStretchFactor(bottom, 1);
    });

    // Owned by the private object and destroyed with it.
    d->exporter = new CSVExporter(d.get());
    connect(d->exporter, &CSVExporter::progressChanged, d->exportProgress, &QProgressBar::setValue);
    connect(d->exporter, &CSVExporter::finished, d.get(), [this](CSVExporter::Outcome outcome) { d->onExportFinished(outcome); });
    connect(d->cancelExport, &QPushButton::clicked, d.get(), [this] {
        // Disabled at once, so the Cancel button cannot be clicked again while the worker winds
        // down.
        d->cancelExport->setEnabled(false);
        d->exporter->cancel();
    });

    d->overlay = new InnerProgressDialog(d->table);
    d->overlay->setTitle(tr("Frame Analysis"));
    pinToParent(d->overlay, PinHCenter, PinVCenter);
    // Forwards only while the overlay is visible; updateOverlay fills in the current values when
    // it shows it.
    connect(d.get(), &PacketAnalysisViewPrivate::progressMaxChanged, d->overlay, [this](int maximum) {
        if (d->overlay->isVisible())
            d->overlay->setProgressMax(maximum);
    });
    connect(d.get(), &PacketAnalysisViewPrivate::progressChanged, d->overlay, [this](int value) {
        if (d->overlay->isVisible())
            d->overlay->setProgress(value);
    });
    // Closing the overlay cancels the shown model's parse.
    connect(d->overlay, &QDialog::rejected, d.get(), [this] {
        qCDebug(lcAnalysis) << "Cancel packet analysis";
        if (d->model)
            d->model->cancel();
    });
    // Both depend on the status: Export needs Parsed, and the overlay needs Parsing.
    connect(d.get(), &PacketAnalysisViewPrivate::statusChanged, d.get(), [this](MediaPacketModel::ParseStatus status) {
        d->updateExportControls();
        d->updateOverlay();
    });
}

PacketAnalysisView::~PacketAnalysisView()
{
    // The table's lambdas reach into the private object, which is destroyed before the table is.
    // Disconnecting first keeps the model's signals from reaching them.
    for (const QMetaObject::Connection& connection : std::as_const(d->tableConnections))
        QObject::disconnect(connection);
    // A model outlives the page: leave it without a running parse nobody shows.
    if (d->model && d->model->status() == MediaPacketModel::Parsing && d->isVisible)
        d->model->suspend();
}

MediaPacketModel* PacketAnalysisView::videoModel() const { return d->videoModel; }

MediaPacketModel* PacketAnalysisView::audioModel() const { return d->audioModel; }

void PacketAnalysisView::setVideoModel(MediaPacketModel* model)
{
    if (d->videoModel == model)
        return;
    d->videoModel = model;
    // The private turns this signal into setModel when the page is in video mode.
    emit videoModelChanged(model);
}

void PacketAnalysisView::setAudioModel(MediaPacketModel* model)
{
    if (d->audioModel == model)
        return;
    d->audioModel = model;
    emit audioModelChanged(model);
}

void PacketAnalysisView::setDialogRunner(DialogRunner runner) { d->dialogRunner = std::move(runner); }

// A limit of 0 sends every export of at least one row and one visible column to the worker.
void PacketAnalysisView::setInlineExportCells(qint64 cells) { d->inlineExportCells = cells; }

bool PacketAnalysisView::isExporting() const { return d->exporter->isRunning(); }

QProgressBar* PacketAnalysisView::exportProgress() const { return d->exportProgress; }

QPushButton* PacketAnalysisView::exportCancelButton() const { return d->cancelExport; }

QTableView* PacketAnalysisView::table() const { return d->table; }

InnerProgressDialog* PacketAnalysisView::progressDialog() const { return d->overlay; }

QMenu* PacketAnalysisView::columnChooser() const { return d->chooser; }

void PacketAnalysisView::showEvent(QShowEvent* event)
{
    // Set before the base handling, so the parse and overlay start as the page appears.
    d->setIsVisible(true);
    QWidget::showEvent(event);
}

void PacketAnalysisView::hideEvent(QHideEvent* event)
{
    d->setIsVisible(false);
    QWidget::hideEvent(event);
}

#include "packetanalysisview.moc"
