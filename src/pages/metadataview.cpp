/*
 * Builds the metadata page. Radio buttons pick which reader produces the report about the open
 * file: a MediaInfoParser, FFProbeParser or ExifParser. The embedded text view shows that reader,
 * and the Export button writes its text to a file. MetadataViewPrivate holds the url, the one live
 * reader and the saver. setView replaces the reader and announces it through modelChanged, which
 * the text view follows. parseIfUninitialized starts a parse only while the reader is still
 * UNINITIALIZED; it is called after each url change, each source click and each show. Export goes
 * through AsyncModelFileSaver, whose saveFile and saveFailed signals lead to saveText or
 * onSaveFailed, and every refusal or failure reaches the user through userWarning.
 */
#include "pages/metadataview.h"

#include "analysis/logging.h"

#include "analysis/exifparser.h"
#include "analysis/externalprocessparser.h"
#include "analysis/ffprobeparser.h"
#include "analysis/mediainfoparser.h"
#include "base/samefile.h"
#include "base/writefailure.h"
#include "pages/externalprocessparserview.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hzseparator.h"
#include "widgets/labelheader.h"
#include "widgets/ui.h"

#include <QButtonGroup>
#include <QDir>
#include <QLoggingCategory>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>

#include <cerrno>
#include <QShowEvent>

#include <gsl/pointers>

#include <memory>

class MetadataViewPrivate : public QObject
{
    Q_OBJECT
public:
    // The numbers double as QButtonGroup ids: the constructor adds each button with int(kind) and
    // idClicked casts the id back with View(id), so the values must stay in step with the buttons.
    // INVALID is the starting value, so the first setView(MEDIA_INFO) is not skipped as a repeat.
    enum View { MEDIA_INFO = 0, FFPROBE = 1, EXIF_TOOL = 2, INVALID = 3 };
    Q_ENUM(View)

    explicit MetadataViewPrivate(gsl::not_null<MetadataView*> owner);

    void setView(View kind);
    void onUrlChanged(const QString& newUrl);
    void parseIfUninitialized();
    void exportText();
    void saveText(const QString& file, AsyncModel* model);
    void onSaveFailed(const QString& file, AsyncModel* model);
    void warn(const QString& message);

    gsl::not_null<MetadataView*> q;
    QString url;
    View view = INVALID;
    // The current reader; owned here only. Destroying it stops a tool it still runs.
    std::unique_ptr<ExternalProcessParser> parser;
    AsyncModelFileSaver saver;

signals:
    void modelChanged(ExternalProcessParser* model);
};

MetadataViewPrivate::MetadataViewPrivate(gsl::not_null<MetadataView*> owner)
    : q(owner)
{
    saver.setNameFilter(MetadataView::tr("Text files (*.txt);;CSV files (*.csv)"));
    saver.setDefaultSuffix(QStringLiteral("txt"));
    saver.setDefaultFileName(QStringLiteral("metadata.txt"));
    // At construction the page may not yet sit in its final window; showEvent sets the window
    // again once it does.
    saver.setWindow(q->window());
    // The open media is evidence: never an output of the report.
    saver.setProtectedFile([this] { return url; });
    // Closing the "Exporting" overlay gives the export up: the cancelled reader would otherwise
    // write whatever report it makes next, possibly of another file, into the chosen one.
    saver.setAbandonOnCancel(true);
    // MetadataView::setUrl emits urlChanged only for a different url, so the reader is told only
    // of real changes.
    connect(q, &MetadataView::urlChanged, this, &MetadataViewPrivate::onUrlChanged);
    connect(&saver, &AsyncModelFileSaver::saveFile, this, &MetadataViewPrivate::saveText);
    connect(&saver, &AsyncModelFileSaver::saveFailed, this, &MetadataViewPrivate::onSaveFailed);
    // Refusals from the saver end in the same titled warning as write failures; the file name the
    // signal carries is not used.
    connect(&saver, &AsyncModelFileSaver::fileRefused, this, [this](const QString&, const QString& message) { warn(message); });
}

// Replaces the reader when the kind changes; the same kind returns at once, so a repeated click
// keeps the current report. For INVALID no reader is made, and the current one, if any, stays and
// is announced again.
void MetadataViewPrivate::setView(View kind)
{
    if (kind == view)
        return;
    view = kind;
    std::unique_ptr<ExternalProcessParser> next;
    switch (kind) {
    case MEDIA_INFO:
        next = std::make_unique<MediaInfoParser>();
        break;
    case FFPROBE:
        next = std::make_unique<FFProbeParser>();
        break;
    case EXIF_TOOL:
        next = std::make_unique<ExifParser>();
        break;
    case INVALID:
        break;
    }
    // After the swap, next holds the old reader, so resetting it destroys the old one, stopping
    // any tool it still runs, while parser already holds the new one.
    if (next)
        std::swap(parser, next);
    next.reset();
    if (!parser)
        return;
    // The new reader only gets the url here; the caller decides when it parses (idClicked does so
    // at once).
    parser->setUrl(url);
    // Emitted after the old reader is gone, so the connected text view never keeps a pointer to a
    // destroyed reader.
    emit modelChanged(parser.get());
}

void MetadataViewPrivate::onUrlChanged(const QString& newUrl)
{
    // Normally set, since the constructor makes the MediaInfo reader before any url can arrive.
    if (!parser)
        return;
    parser->setUrl(newUrl);
    parseIfUninitialized();
}

void MetadataViewPrivate::parseIfUninitialized()
{
    // A reader that is already parsing or done is left alone, so repeated shows or clicks never
    // restart a finished report.
    if (parser && parser->state() == AsyncModel::UNINITIALIZED)
        parser->parse();
}

void MetadataViewPrivate::exportText()
{
    qCDebug(lcMetadata) << "export";
    // The saver gets the current reader, null if there is none. It runs the dialog and later
    // answers through saveFile or saveFailed, carrying the model it was given.
    saver.setModel(parser.get());
    saver.exec();
}

void MetadataViewPrivate::saveText(const QString& file, AsyncModel* model)
{
    // Only a reader has text to write; any other model is dropped silently.
    auto* reader = qobject_cast<ExternalProcessParser*>(model);
    if (!reader)
        return;
    // The file may have been opened since it was chosen.
    if (isSameFile(file, url)) {
        warn(MetadataView::tr("%1 is the media file under examination and is never written. Choose another file.")
                 .arg(QDir::toNativeSeparators(file)));
        return;
    }
    // Written beside the target and renamed over it: a failure leaves an earlier file whole.
    const QString problem = writefailure::targetProblem(file);
    QSaveFile out(file);
    const QByteArray bytes = reader->text().toUtf8();
    QString reason = problem;
    // Cleared so that deviceReason sees only the errno left by this open or write.
    errno = 0;
    // Short-circuit order: the file is opened only when there is no target problem, and written
    // only when it opened. A short write counts as a failure, just as a failed open does.
    if (reason.isEmpty() && (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()))
        reason = writefailure::deviceReason(out, errno);
    // Commits only after a clean write. On any earlier reason the QSaveFile goes out of scope
    // uncommitted, and its temporary file is discarded.
    if (reason.isEmpty())
        reason = writefailure::commitWhole(out);
    if (!reason.isEmpty()) {
        qCWarning(lcMetadata) << "failed to save file" << file << reason;
        warn(MetadataView::tr("The metadata report could not be saved to %1: %2")
                 .arg(QDir::toNativeSeparators(file), reason));
    }
}

void MetadataViewPrivate::onSaveFailed(const QString& file, AsyncModel* model)
{
    qCWarning(lcMetadata) << "failed to save file" << file;
    // A null model gives an empty reason, leaving nothing after the colon.
    const QString reason = model ? model->failedReason() : QString();
    warn(MetadataView::tr("The metadata report for %1 could not be made: %2")
             .arg(QDir::toNativeSeparators(file), reason));
}

void MetadataViewPrivate::warn(const QString& message)
{
    // Every message from this page carries the title "Export".
    emit q->userWarning(message, MetadataView::tr("Export"));
}

MetadataView::MetadataView(QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<MetadataViewPrivate>(this))
{
    // Parented to the page, so it lives as long as the buttons it groups.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    UI<QWidget> root{nullptr, nullptr, this};
    root.vlayout([&](UI<QWidget>& page) {
        page.layout->setSpacing(0);
        QWidget* top = page.hbox([&](UI<QWidget>& row) {
            row.layout->setContentsMargins(24, 24, 24, 24);
            row.vbox([&](UI<QWidget>& column) {
                column.add<LabelHeader>({}, tr("Source"));
                column.hbox([&](UI<QWidget>& buttons) {
                    buttons.layout->setSpacing(24);
                    const auto addSource = [&](const QString& text, MetadataViewPrivate::View kind) {
                        buttons.add<QRadioButton>([&](UI<QRadioButton>& button) {
                            group->addButton(button.widget, int(kind));
                            // Only MediaInfo starts checked, and its reader is made here during
                            // layout, before the text view exists.
                            if (kind == MetadataViewPrivate::MEDIA_INFO) {
                                d->setView(kind);
                                button.widget->setChecked(true);
                            }
                        }, text);
                    };
                    addSource(tr("MediaInfo"), MetadataViewPrivate::MEDIA_INFO);
                    addSource(tr("ffprobe"), MetadataViewPrivate::FFPROBE);
                    addSource(tr("ExifTool"), MetadataViewPrivate::EXIF_TOOL);
                    buttons.layout->addStretch(0);
                });
            });
            row.layout->addStretch(0);
            row.vbox([&](UI<QWidget>& column) {
                column.add<QPushButton>([&](UI<QPushButton>& button) {
                    connect(button.widget, &QPushButton::clicked, this, [this] { d->exportText(); });
                }, tr("Export"));
                column.layout->addStretch(1);
            });
        });
        page.layout->setStretchFactor(top, 0);
        page.add<HzSeparator>({});
        QWidget* bottom = page.vbox([&](UI<QWidget>& column) {
            column.layout->setContentsMargins(0, 24, 6, 0);
            column.add<ExternalProcessParserView>([&](UI<ExternalProcessParserView>& text) {
                column.layout->setStretchFactor(text.widget, 1);
                connect(d.get(), &MetadataViewPrivate::modelChanged, text.widget, &ExternalProcessParserView::setModel);
                // The modelChanged from the preselection was emitted before this connection
                // existed, so the view is handed the current reader directly.
                text.widget->setModel(d->parser.get());
            });
        });
        page.layout->setStretchFactor(bottom, 1);
    });
    // A click switches the reader and starts it at once, so the newly chosen report begins as soon
    // as the user asks for it.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        d->setView(MetadataViewPrivate::View(id));
        d->parseIfUninitialized();
    });
}

MetadataView::~MetadataView() = default;

QString MetadataView::url() const { return d->url; }

void MetadataView::setUrl(const QString& url)
{
    // Equal urls return early: no urlChanged, and no work for the reader.
    if (url == d->url)
        return;
    d->url = url;
    emit urlChanged(url);
}

AsyncModelFileSaver* MetadataView::saver() const { return &d->saver; }

void MetadataView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    d->saver.setWindow(window()); // the page has its place in the window by now
    // Covers a reader that was made or given a url while the page was hidden and has not parsed
    // yet.
    d->parseIfUninitialized();
}

#include "metadataview.moc"
