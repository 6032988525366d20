/*
 * Shows a GOP analysis: the summary metrics, the frame counts per picture type with their shares,
 * and one line per GOP with its offset, and exports the whole report as text or CSV.
 * GopAnalysisViewPrivate mirrors the model's values in its own properties: bind connects the
 * model's change signals to the setters, whose own change signals update the fields made by build.
 * The list grows through appendGops as the model inserts rows. The page's visibility, set from
 * showEvent and hideEvent, decides when parsing starts, resumes or is suspended and whether the
 * progress overlay shows.
 */
#include "pages/gopanalysisview.h"

#include "analysis/logging.h"
#include "analysis/mediapacketmodel.h"
#include "base/samefile.h"
#include "base/writefailure.h"
#include "widgets/hzseparator.h"
#include "widgets/innerprogressdialog.h"
#include "widgets/labelbody.h"
#include "widgets/labelheader.h"
#include "widgets/pintoparent.h"
#include "widgets/ui.h"

#include <QColor>
#include <QDir>
#include <QFormLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>

#include <cerrno>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextStream>

#include <utility>

namespace {

// Counts read the same on every machine: an analyst compares them with other reports.
const QLocale& countLocale()
{
    // English (United States) digit grouping, so 1234 reads "1,234" whatever the system locale.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString countNumber(quint32 count)
{
    return countLocale().toString(qulonglong(count));
}

QString shareText(quint32 count, quint32 total)
{
    // Always one decimal, so a share of 12 reads "12.0".
    return QString::number(double(GopAnalysis::share(count, total)), 'f', 1);
}

QString metricText(int value)
{
    // A negative value means the metric is not known and reads N/A; zero and above are printed as
    // numbers.
    return value < 0 ? GopAnalysisView::tr("N/A") : QString::number(value);
}

// Every line of the exported report ends in CR LF on every platform.
const QLatin1String kEol("\r\n");

} // namespace

// The page's own copy of the analysis values, from which its fields are fed, and the page's
// actions. GUI thread only.
class GopAnalysisViewPrivate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint32 totalFrames READ totalFrames WRITE setTotalFrames NOTIFY totalFramesChanged)
    Q_PROPERTY(quint32 PFrames READ PFrames WRITE setPFrames NOTIFY PFramesChanged)
    Q_PROPERTY(quint32 IFrames READ IFrames WRITE setIFrames NOTIFY IFramesChanged)
    Q_PROPERTY(quint32 BFrames READ BFrames WRITE setBFrames NOTIFY BFramesChanged)
    Q_PROPERTY(MediaPacketModel::ParseStatus status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(int metricM READ metricM WRITE setMetricM NOTIFY metricMChanged)
    Q_PROPERTY(int metricN READ metricN WRITE setMetricN NOTIFY metricNChanged)
    Q_PROPERTY(bool fixedGOP READ fixedGOP WRITE setFixedGOP NOTIFY fixedGOPChanged)
    Q_PROPERTY(int progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int progressMax READ progressMax WRITE setProgressMax NOTIFY progressMaxChanged)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setIsVisible NOTIFY isVisibleChanged)

public:
    explicit GopAnalysisViewPrivate(GopAnalysisView* q)
        : q(q)
    {
    }

    quint32 totalFrames() const { return m_totalFrames; }
    quint32 PFrames() const { return m_PFrames; }
    quint32 IFrames() const { return m_IFrames; }
    quint32 BFrames() const { return m_BFrames; }
    MediaPacketModel::ParseStatus status() const { return m_status; }
    int metricM() const { return m_metricM; }
    int metricN() const { return m_metricN; }
    bool fixedGOP() const { return m_fixedGOP; }
    int progress() const { return m_progress; }
    int progressMax() const { return m_progressMax; }
    bool isVisible() const { return m_isVisible; }

    void setTotalFrames(quint32 value) { assign(m_totalFrames, value, &GopAnalysisViewPrivate::totalFramesChanged); }
    void setPFrames(quint32 value) { assign(m_PFrames, value, &GopAnalysisViewPrivate::PFramesChanged); }
    void setIFrames(quint32 value) { assign(m_IFrames, value, &GopAnalysisViewPrivate::IFramesChanged); }
    void setBFrames(quint32 value) { assign(m_BFrames, value, &GopAnalysisViewPrivate::BFramesChanged); }
    void setStatus(MediaPacketModel::ParseStatus value) { assign(m_status, value, &GopAnalysisViewPrivate::statusChanged); }
    void setMetricM(int value) { assign(m_metricM, value, &GopAnalysisViewPrivate::metricMChanged); }
    void setMetricN(int value) { assign(m_metricN, value, &GopAnalysisViewPrivate::metricNChanged); }
    void setFixedGOP(bool value) { assign(m_fixedGOP, value, &GopAnalysisViewPrivate::fixedGOPChanged); }
    void setProgress(int value) { assign(m_progress, value, &GopAnalysisViewPrivate::progressChanged); }
    void setProgressMax(int value) { assign(m_progressMax, value, &GopAnalysisViewPrivate::progressMaxChanged); }
    void setIsVisible(bool value) { assign(m_isVisible, value, &GopAnalysisViewPrivate::isVisibleChanged); }

    void build();
    void bind(GopAnalysis* next);
    void appendGops(int first, int last);
    void startOrResume();
    void onVisibilityChanged(bool visible);
    void updateOverlay();
    // The count text of one picture type: "1,234 - 12.5%".
    QString countText(quint32 count, quint32 total) const;
    // The total the shares of a count change are taken in: the model's, which has already
    // grown when its count signals arrive.
    quint32 currentTotal() const { return model ? model->totalFrames() : m_totalFrames; }
    void refreshShares(quint32 total);
    void followFailure(MediaPacketModel* packets);
    void showFailure(const QString& reason);

    void exportReport();
    void exportToFile(const QString& fileName);
    void writeSummary(QTextStream& out, const QString& labelSeparator, const QString& valueSeparator) const;
    void warn(const QString& message);

    GopAnalysisView* const q;
    // QPointers, so a model or list deleted elsewhere reads as null; the field widgets are owned
    // through the page's widget tree.
    QPointer<GopAnalysis> model;
    QPointer<QTextEdit> list;
    QLineEdit* metricMEdit = nullptr;
    QLineEdit* metricNEdit = nullptr;
    QLineEdit* fixedEdit = nullptr;
    QLineEdit* totalEdit = nullptr;
    QLineEdit* intraEdit = nullptr;
    QLineEdit* pEdit = nullptr;
    QLineEdit* bEdit = nullptr;
    QPushButton* exportButton = nullptr;
    LabelBody* failureLabel = nullptr;
    InnerProgressDialog* overlay = nullptr;
    // Follows the failure of the per-frame model the GOPs come from.
    QMetaObject::Connection failureConnection;
    // Handed to askSaveFileName on export and replaced through setDialogRunner.
    GopAnalysisView::DialogRunner runner;

signals:
    void totalFramesChanged(quint32 totalFrames);
    void PFramesChanged(quint32 PFrames);
    void IFramesChanged(quint32 IFrames);
    void BFramesChanged(quint32 BFrames);
    void statusChanged(MediaPacketModel::ParseStatus status);
    void metricMChanged(int metricM);
    void metricNChanged(int metricN);
    void fixedGOPChanged(bool fixedGOP);
    void progressChanged(int progress);
    void progressMaxChanged(int progressMax);
    void isVisibleChanged(bool isVisible);

private:
    template <typename T>
    void assign(T& field, T value, void (GopAnalysisViewPrivate::*changed)(T))
    {
        // Signals only on a real change. build fills each field from the stored value, so a value
        // equal to the stored one needs no signal to show.
        if (field == value)
            return;
        field = value;
        emit(this->*changed)(value);
    }

    quint32 m_totalFrames = 0;
    quint32 m_PFrames = 0;
    quint32 m_IFrames = 0;
    quint32 m_BFrames = 0;
    MediaPacketModel::ParseStatus m_status = MediaPacketModel::Uninitialized;
    // -1 means not known, shown as N/A, until a model reports its metrics.
    int m_metricM = -1;
    int m_metricN = -1;
    bool m_fixedGOP = false;
    int m_progress = 0;
    int m_progressMax = 0;
    bool m_isVisible = false;
};

void GopAnalysisViewPrivate::build()
{
    const auto readOnlyEdit = [](QLineEdit* edit, const char* name, const QString& text) {
        edit->setReadOnly(true);
        edit->setObjectName(QLatin1String(name));
        edit->setText(text);
        return edit;
    };

    UI<QWidget> root{nullptr, nullptr, q};
    root.vlayout([&](UI<QWidget>& page) {
        page.layout->setSpacing(0);
        QWidget* top = page.vbox([&](UI<QWidget>& block) {
            block.layout->setContentsMargins(24, 24, 24, 24);
            block.hbox([&](UI<QWidget>& row) {
                row.vbox([&](UI<QWidget>& column) {
                    column.add<LabelHeader>({}, GopAnalysisView::tr("Summary"));
                    column.add<QWidget>([&](UI<QWidget>& host) {
                        auto* form = new QFormLayout(host.widget);
                        form->setContentsMargins(0, 0, 0, 0);
                        form->setFormAlignment(Qt::AlignLeft);
                        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
                        // Filled from the stored values rather than fixed text, so the fields are
                        // right whatever values are held when build runs.
                        metricMEdit = readOnlyEdit(new QLineEdit(host.widget), "metricM", metricText(m_metricM));
                        metricNEdit = readOnlyEdit(new QLineEdit(host.widget), "metricN", metricText(m_metricN));
                        fixedEdit = readOnlyEdit(new QLineEdit(host.widget), "fixedGOP",
                                                 m_fixedGOP ? GopAnalysisView::tr("Yes") : GopAnalysisView::tr("No"));
                        form->addRow(GopAnalysisView::tr("Ref. Distance (M)"), metricMEdit);
                        form->addRow(GopAnalysisView::tr("GOP Size (N)"), metricNEdit);
                        form->addRow(GopAnalysisView::tr("GOP Fixed"), fixedEdit);
                    });
                });
                exportButton = row.add<QPushButton>({}, GopAnalysisView::tr("Export"));
                row.layout->setAlignment(exportButton, Qt::AlignTop);
            });
            block.add<LabelHeader>({}, GopAnalysisView::tr("Frame Count"));
            block.hbox([&](UI<QWidget>& row) {
                const auto pair = [&](const QString& label, const char* name, const QString& text) {
                    row.add<LabelBody>({}, label);
                    return readOnlyEdit(row.add<QLineEdit>({}), name, text);
                };
                // These texts match the stored counts' initial zeros; later text comes from the
                // change signals.
                totalEdit = pair(GopAnalysisView::tr("Total"), "totalFrames", QStringLiteral("0"));
                intraEdit = pair(GopAnalysisView::tr("Intra"), "IFrames", QStringLiteral("0 - 0.0%"));
                pEdit = pair(GopAnalysisView::tr("P"), "PFrames", QStringLiteral("0 - 0.0%"));
                bEdit = pair(GopAnalysisView::tr("B"), "BFrames", QStringLiteral("0 - 0.0%"));
                row.layout->addStretch(1);
            });
        });
        page.layout->setStretchFactor(top, 0);
        page.add<HzSeparator>({});
        QWidget* bottom = page.vbox([&](UI<QWidget>& column) {
            column.layout->setContentsMargins(0, 24, 6, 0);
            failureLabel = column.add<LabelBody>({});
            failureLabel->setObjectName(QStringLiteral("failedReason"));
            failureLabel->setWordWrap(true);
            failureLabel->hide();
            auto* edit = column.add<QTextEdit>({});
            column.layout->setStretchFactor(edit, 1);
            edit->setObjectName(QStringLiteral("gopList"));
            edit->setReadOnly(true);
            edit->setLineWrapMode(QTextEdit::NoWrap);
            edit->document()->setDocumentMargin(0);
            edit->document()->setUndoRedoEnabled(false); // read-only: an undo stack would only grow
            QFont font = edit->document()->defaultFont();
            // A monospace family, so the padded offsets in the list line up as a column.
            font.setFamily(QStringLiteral("Monospace"));
            edit->document()->setDefaultFont(font);
            list = edit;
        });
        page.layout->setStretchFactor(bottom, 1);
    });

    // A child of the list, kept centred over it and hidden at first; updateOverlay shows it only
    // while a parse runs on a visible page.
    overlay = new InnerProgressDialog(list);
    pinToParent(overlay, PinHCenter, PinVCenter);
    overlay->setTitle(GopAnalysisView::tr("GOP Analysis"));
    overlay->setProgressMax(m_progressMax);
    overlay->setProgress(m_progress);
    overlay->resize(overlay->sizeHint());
    overlay->hide();
    connect(this, &GopAnalysisViewPrivate::progressChanged, overlay, &InnerProgressDialog::setProgress);
    connect(this, &GopAnalysisViewPrivate::progressMaxChanged, overlay, &InnerProgressDialog::setProgressMax);
    // Rejecting the overlay cancels the bound model's analysis; with no model it only logs.
    connect(overlay, &QDialog::rejected, this, [this] {
        qCDebug(lcAnalysis) << "Cancel gop analysis";
        if (model)
            model->cancel();
    });

    // Export is enabled only once the parse has finished, here and on every status change below.
    exportButton->setEnabled(m_status == MediaPacketModel::Parsed);
    connect(exportButton, &QPushButton::clicked, this, &GopAnalysisViewPrivate::exportReport);

    connect(this, &GopAnalysisViewPrivate::metricMChanged, metricMEdit, [this](int value) { metricMEdit->setText(metricText(value)); });
    connect(this, &GopAnalysisViewPrivate::metricNChanged, metricNEdit, [this](int value) { metricNEdit->setText(metricText(value)); });
    connect(this, &GopAnalysisViewPrivate::fixedGOPChanged, fixedEdit, [this](bool fixed) {
        fixedEdit->setText(fixed ? GopAnalysisView::tr("Yes") : GopAnalysisView::tr("No"));
    });
    connect(this, &GopAnalysisViewPrivate::totalFramesChanged, totalEdit, [this](quint32 total) {
        totalEdit->setText(countNumber(total));
        // Every share depends on the total: none may keep the share of an older one.
        refreshShares(total);
    });
    // A single count change takes its share against currentTotal, and the total's own change later
    // refreshes all three shares.
    connect(this, &GopAnalysisViewPrivate::IFramesChanged, intraEdit,
            [this](quint32 count) { intraEdit->setText(countText(count, currentTotal())); });
    connect(this, &GopAnalysisViewPrivate::PFramesChanged, pEdit, [this](quint32 count) { pEdit->setText(countText(count, currentTotal())); });
    connect(this, &GopAnalysisViewPrivate::BFramesChanged, bEdit, [this](quint32 count) { bEdit->setText(countText(count, currentTotal())); });
    connect(this, &GopAnalysisViewPrivate::statusChanged, exportButton,
            [this](MediaPacketModel::ParseStatus value) { exportButton->setEnabled(value == MediaPacketModel::Parsed); });
    // updateOverlay ignores the signal's argument and reads m_status and m_isVisible, which assign
    // has already set when the signal fires.
    connect(this, &GopAnalysisViewPrivate::statusChanged, this, &GopAnalysisViewPrivate::updateOverlay);
    connect(this, &GopAnalysisViewPrivate::isVisibleChanged, this, &GopAnalysisViewPrivate::onVisibilityChanged);
}

QString GopAnalysisViewPrivate::countText(quint32 count, quint32 total) const
{
    return QStringLiteral("%1 - %2%").arg(countNumber(count), shareText(count, total));
}

void GopAnalysisViewPrivate::refreshShares(quint32 total)
{
    intraEdit->setText(countText(m_IFrames, total));
    pEdit->setText(countText(m_PFrames, total));
    bEdit->setText(countText(m_BFrames, total));
}

void GopAnalysisViewPrivate::bind(GopAnalysis* next)
{
    // The old model's connections to this object and to the list are dropped, and a parse still
    // running is suspended, not cancelled.
    if (model) {
        disconnect(model, nullptr, this, nullptr);
        if (list)
            disconnect(model, nullptr, list, nullptr);
        if (model->status() == MediaPacketModel::Parsing)
            model->suspend();
    }
    if (list)
        list->clear();
    model = next;
    if (next) {
        connect(next, &GopAnalysis::totalFramesChanged, this, &GopAnalysisViewPrivate::setTotalFrames);
        connect(next, &GopAnalysis::PFramesChanged, this, &GopAnalysisViewPrivate::setPFrames);
        connect(next, &GopAnalysis::IFramesChanged, this, &GopAnalysisViewPrivate::setIFrames);
        connect(next, &GopAnalysis::BFramesChanged, this, &GopAnalysisViewPrivate::setBFrames);
        connect(next, &GopAnalysis::statusChanged, this, &GopAnalysisViewPrivate::setStatus);
        connect(next, &GopAnalysis::gopMetricMChanged, this, &GopAnalysisViewPrivate::setMetricM);
        connect(next, &GopAnalysis::gopMetricNChanged, this, &GopAnalysisViewPrivate::setMetricN);
        connect(next, &GopAnalysis::fixedGOPChanged, this, &GopAnalysisViewPrivate::setFixedGOP);
        connect(next, &GopAnalysis::modelChanged, this, &GopAnalysisViewPrivate::followFailure);
        // A reset rebuilds the list from row 0; for an empty model the range is 0 to -1, which
        // appendGops takes as nothing to add.
        connect(next, &QAbstractItemModel::modelReset, list, [this] {
            list->clear();
            appendGops(0, model->rowCount() - 1);
        });
        connect(next, &QAbstractItemModel::rowsInserted, list,
                [this](const QModelIndex&, int first, int last) { appendGops(first, last); });
        // The model's values as they stand: a value that never changes again (the fixed GOP of
        // an empty table stays true through a whole regular parse) would otherwise never show.
        setMetricM(next->gopMetricM());
        setMetricN(next->gopMetricN());
        setFixedGOP(next->fixedGOP());
        setIFrames(next->IFrames());
        setPFrames(next->PFrames());
        setBFrames(next->BFrames());
        // The total is set after the three counts, so its refreshShares recomputes every share
        // against the final total.
        setTotalFrames(next->totalFrames());
        setStatus(next->status());
        // Rows the model already has are listed at once; later ones arrive through rowsInserted.
        appendGops(0, next->rowCount() - 1);
        followFailure(next->model());
        // Only a visible page starts or resumes parsing; a hidden one waits until it is shown.
        if (m_isVisible)
            startOrResume();
    } else {
        // With no model, the failure label is hidden, the status is reset (which disables export
        // and hides the overlay) and the progress maximum goes to 0; the counts and metrics keep
        // their last values.
        followFailure(nullptr);
        setStatus(MediaPacketModel::Uninitialized);
        setProgressMax(0);
    }
}

void GopAnalysisViewPrivate::appendGops(int first, int last)
{
    // Nothing is done without both a list and a model; a reversed range adds no lines but still
    // restores the cursor and scroll positions below.
    if (!list || !model)
        return;
    QTextDocument* document = list->document();
    // Kept as numbers: a cursor object at the end would move along with the new lines.
    const QTextCursor saved = list->textCursor();
    const int anchor = saved.anchor();
    const int position = saved.position();
    // The cursor and both scroll positions are saved so added lines do not move what the user is
    // looking at.
    const int vertical = list->verticalScrollBar()->value();
    const int horizontal = list->horizontalScrollBar()->value();

    if (first <= last) {
        // An empty list is filled in a document of its own that then replaces the list's: laid
        // out in one pass, thousands of lines (a whole table at once) cost a third of the time.
        QTextDocument* target = document;
        if (document->isEmpty()) {
            target = new QTextDocument(list);
            target->setUndoRedoEnabled(false);
            target->setDocumentMargin(document->documentMargin());
            target->setDefaultFont(document->defaultFont());
        }
        QTextCharFormat offsetFormat;
        offsetFormat.setForeground(QColor(0xCE, 0xF5, 0x3A));
        QTextCharFormat gopFormat;
        gopFormat.setForeground(QColor(0xD9, 0xD9, 0xD9));
        QTextCursor cursor(target);
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString gop = index.data(GopAnalysis::GopRole).toString();
            const quint32 offset = index.data(GopAnalysis::OffsetRole).toUInt();
            // A block is opened before every line except the first one in an empty document, so
            // the list never starts with an empty line.
            if (!target->isEmpty())
                cursor.insertBlock();
            // A field width of -8 left-aligns and pads the offset: offset 42 gives "42" and six
            // spaces, then the space and the GOP text.
            cursor.insertText(QStringLiteral("%1 ").arg(offset, -8), offsetFormat);
            cursor.insertText(gop, gopFormat);
        }
        cursor.endEditBlock();
        if (target != document) {
            // The list deletes only the document it made itself; one of ours it replaces (the
            // previous fill, emptied by a reset) is deleted here.
            QTextDocument* replaced = document->parent() == list ? document : nullptr;
            list->setDocument(target);
            delete replaced;
            document = target;
        }
    }

    // Set again only when the lines moved it: setting a cursor lays the document out up to it.
    const QTextCursor now = list->textCursor();
    if (now.anchor() != anchor || now.position() != position) {
        // Rebuilt from the saved numbers in the current document, which may be the one just
        // swapped in.
        QTextCursor restored(document);
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        list->setTextCursor(restored);
    }
    // The scroll bars are set last, after any cursor change that could have scrolled the view.
    list->verticalScrollBar()->setValue(vertical);
    list->horizontalScrollBar()->setValue(horizontal);
}

void GopAnalysisViewPrivate::startOrResume()
{
    if (!model)
        return;
    // Uninitialized starts a parse and Paused resumes one; a parse running or finished is left
    // alone.
    switch (model->status()) {
    case MediaPacketModel::Uninitialized:
        model->parse();
        break;
    case MediaPacketModel::Paused:
        model->resume();
        break;
    case MediaPacketModel::Parsing:
    case MediaPacketModel::Parsed:
        break;
    }
}

void GopAnalysisViewPrivate::onVisibilityChanged(bool visible)
{
    if (visible)
        startOrResume();
    else if (model && model->status() == MediaPacketModel::Parsing)
        model->suspend();
    updateOverlay();
}

void GopAnalysisViewPrivate::updateOverlay()
{
    // Only over the page itself: the overlay is an application-modal window, which would cover
    // whatever page is current and, when closed there, cancel an analysis that page shows.
    const bool show = m_status == MediaPacketModel::Parsing && m_isVisible;
    if (overlay && overlay->isVisible() != show)
        overlay->setVisible(show);
}

void GopAnalysisViewPrivate::followFailure(MediaPacketModel* packets)
{
    // Only one failure source is followed at a time: the old connection goes before a new one is
    // made, and the label is set at once from the current reason, so a model that has already
    // failed shows it.
    if (failureConnection)
        disconnect(failureConnection);
    if (packets)
        failureConnection = connect(packets, &MediaPacketModel::failedReasonChanged, this, &GopAnalysisViewPrivate::showFailure);
    showFailure(packets ? packets->failedReason() : QString());
}

void GopAnalysisViewPrivate::showFailure(const QString& reason)
{
    if (!failureLabel)
        return;
    // A list cut short by a failure must never pass for the whole video.
    failureLabel->setText(reason.isEmpty() ? QString()
                                           : GopAnalysisView::tr("The analysis stopped before the end of the video: %1. "
                                                                 "The groups and counts cover only the frames read until then.")
                                                 .arg(reason));
    failureLabel->setVisible(!reason.isEmpty());
}

void GopAnalysisViewPrivate::exportReport()
{
    const MediaPacketModel* packets = model ? model->model() : nullptr;
    // An empty path from the dialog exports nothing.
    const QString path = askSaveFileName(runner, GopAnalysisView::tr("Text files (*.txt);;CSV files (*.csv)"),
                                         QStringLiteral("txt"), QStringLiteral("gop-analysis.txt"),
                                         packets ? packets->url() : QString());
    if (!path.isEmpty())
        exportToFile(path);
}

void GopAnalysisViewPrivate::exportToFile(const QString& fileName)
{
    if (!model)
        return;
    const MediaPacketModel* packets = model->model();
    // Writing over the media file under analysis is refused before anything is opened.
    if (packets && isSameFile(fileName, packets->url())) {
        qCWarning(lcAnalysis) << "refused to write the GOP report over the media file" << fileName;
        warn(mediaFileRefusal(fileName));
        return;
    }
    // Written beside the target and renamed over it: a failure leaves an earlier file whole.
    const QString problem = writefailure::targetProblem(fileName);
    QSaveFile file(fileName);
    // errno is cleared before the open and again before the write, so deviceReason sees only the
    // error of the step that failed.
    errno = 0;
    // A problem found in the target beforehand skips the open; written stays false and that
    // problem becomes the reason.
    bool written = problem.isEmpty() && file.open(QIODevice::WriteOnly);
    if (written) {
        // Made in memory and written in one checked call: the text stream would drop the
        // rest of a write the file takes only in part, without a word.
        QByteArray bytes;
        QTextStream out(&bytes, QIODevice::WriteOnly);
        // Only the last three letters choose the form, so "report.CSV" stays text.
        const bool csv = fileName.endsWith(QLatin1String("csv"), Qt::CaseSensitive);
        const QString labelSeparator = csv ? QStringLiteral(",") : QStringLiteral(": ");
        const QString valueSeparator = csv ? QStringLiteral(",") : QStringLiteral(" - ");
        writeSummary(out, labelSeparator, valueSeparator);
        const int rows = model->rowCount();
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString gop = index.data(GopAnalysis::GopRole).toString();
            out << index.data(GopAnalysis::OffsetRole).toUInt();
            // In CSV each GOP letter is its own column: offset 0 with GOP "IBBP" gives
            // "0,I,B,B,P"; the text form gives "0 - IBBP".
            if (csv) {
                for (const QChar letter : gop)
                    out << ',' << letter;
            } else {
                out << " - " << gop;
            }
            out << kEol;
        }
        out.flush();
        errno = 0;
        // The stream must report Ok and the file must take every byte in one call; anything less
        // is a failed write.
        written = out.status() == QTextStream::Ok && file.write(bytes) == bytes.size();
    }
    QString reason = problem;
    if (reason.isEmpty() && !written)
        reason = writefailure::deviceReason(file, errno);
    // commitWhole runs only when nothing has failed so far; a non-empty result from it is a
    // failure too.
    if (reason.isEmpty())
        reason = writefailure::commitWhole(file);
    if (!reason.isEmpty()) {
        // The pending write is cancelled before the QSaveFile is destroyed, and the warning names
        // the native form of the path.
        file.cancelWriting();
        qCWarning(lcAnalysis) << "failed to save file" << fileName << reason;
        warn(GopAnalysisView::tr("The GOP report could not be saved to %1: %2")
                 .arg(QDir::toNativeSeparators(fileName), reason));
    }
}

void GopAnalysisViewPrivate::writeSummary(QTextStream& out, const QString& labelSeparator, const QString& valueSeparator) const
{
    // Unlike the page's fields, the report's N/A and yes/no are not translated, and counts are
    // written without digit grouping, as "1234".
    const auto metric = [](int value) { return value < 0 ? QStringLiteral("N/A") : QString::number(value); };
    const auto count = [&](const char* label, quint32 value) {
        // With a share of 12.5, a line reads "Intra: 12 - 12.5%" as text and "Intra,12,12.5%" as
        // CSV.
        out << label << labelSeparator << value << valueSeparator << shareText(value, m_totalFrames) << '%' << kEol;
    };
    out << "Summary" << kEol;
    out << "Ref. Distance (M)" << labelSeparator << metric(m_metricM) << kEol;
    out << "GOP Size (N)" << labelSeparator << metric(m_metricN) << kEol;
    out << "GOP Fixed" << labelSeparator << (m_fixedGOP ? "yes" : "no") << kEol;
    out << kEol;
    out << "Frame Count" << kEol;
    out << "Total" << labelSeparator << m_totalFrames << kEol;
    count("Intra", m_IFrames);
    count("P", m_PFrames);
    count("B", m_BFrames);
    out << kEol;
}

void GopAnalysisViewPrivate::warn(const QString& message)
{
    // Sent out through the view's userWarning signal, with "Export" as the second argument.
    emit q->userWarning(message, GopAnalysisView::tr("Export"));
}

GopAnalysisView::GopAnalysisView(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<GopAnalysisViewPrivate>(this))
{
    // Every widget is made here, before any model can be set, so bind and the change signals find
    // the fields in place.
    d->build();
}

GopAnalysisView::~GopAnalysisView() = default;

GopAnalysis* GopAnalysisView::model() const
{
    return d->model;
}

void GopAnalysisView::setModel(GopAnalysis* model)
{
    // Setting the same model again does nothing and emits no modelChanged.
    if (model == d->model)
        return;
    d->bind(model);
    emit modelChanged(model);
}

void GopAnalysisView::setDialogRunner(DialogRunner runner)
{
    d->runner = std::move(runner);
}

void GopAnalysisView::showEvent(QShowEvent* event)
{
    // Set before the base class runs; the change goes through onVisibilityChanged, which starts or
    // resumes parsing and shows the overlay if a parse is running.
    d->setIsVisible(true);
    QWidget::showEvent(event);
}

void GopAnalysisView::hideEvent(QHideEvent* event)
{
    // Hiding goes the same way: a running parse is suspended and the overlay hidden.
    d->setIsVisible(false);
    QWidget::hideEvent(event);
}

#include "gopanalysisview.moc"
