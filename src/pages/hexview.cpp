/*
 * Builds the Hex page: a digest row with an algorithm combo box and a read-only field, an Export
 * button, and a read-only hex view of the bytes. HexViewPrivate holds the exporter, the saver that
 * drives it, and guarded pointers to the hex widget and digest field, which are filled in while
 * the layout is built. A file chosen in the saver goes to the exporter, whose input file follows
 * the context's url. Changes in the hashing state rewrite the digest field. The hex widget is
 * given the context's document only while the page is visible, which is checked on every document
 * change and on every show.
 */
#include "pages/hexview.h"

#include "context/mainctx.h"
#include "hex/filehashing.h"
#include "hex/hexdocument.h"
#include "hex/hexexporter.h"
#include "hex/hexwidget.h"
#include "widgets/asyncmodelfilesaver.h"
#include "widgets/hkcombobox.h"
#include "widgets/hzseparator.h"
#include "widgets/labelheader.h"
#include "widgets/styleclasses.h"
#include "widgets/ui.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>

#include <gsl/pointers>

namespace {
Q_LOGGING_CATEGORY(lcHexPage, "holvik.hex.page", QtInfoMsg)
}

class HexViewPrivate
{
public:
    HexViewPrivate(gsl::not_null<HexView*> owner, std::shared_ptr<MainCtx> context)
        : q(owner)
        , ctx(std::move(context))
    {
    }

    void followDocument(HexDocument* document);
    void showDigestState(AsyncModel::State state);

    HexExporter exporter;
    AsyncModelFileSaver saver;
    QPointer<HexWidget> hexView;
    QPointer<QLineEdit> digestField;
    gsl::not_null<HexView*> q;
    std::shared_ptr<MainCtx> ctx;
};

// Does nothing when the hex widget does not exist or has been destroyed. If the page is hidden or
// the document is null, the view is detached. Otherwise the document is set only when it differs
// from the one already shown.
void HexViewPrivate::followDocument(HexDocument* document)
{
    if (!hexView)
        return;
    if (!q->isVisible() || !document)
        hexView->setDocument(nullptr);
    else if (document != hexView->hexDocument())
        hexView->setDocument(document);
}

// Empty text for UNINITIALIZED, a message for FAILED and PROCESSING, and for DONE the hex form of
// the computed hash.
void HexViewPrivate::showDigestState(AsyncModel::State state)
{
    if (!digestField)
        return;
    QString text;
    switch (state) {
    case AsyncModel::UNINITIALIZED:
        break;
    case AsyncModel::FAILED:
        text = HexView::tr("Hash computation failed");
        break;
    case AsyncModel::PROCESSING:
        text = HexView::tr("Computing....");
        break;
    case AsyncModel::DONE:
        text = QString::fromLatin1(ctx->fileHashing()->hash().toHex());
        break;
    }
    digestField->setText(text);
    // The text's pixel advance plus 24 pixels, so the whole digest stays readable: a SHA-256
    // result is 64 hex digits. An empty text leaves just the 24.
    digestField->setMinimumWidth(QFontMetrics(digestField->font()).horizontalAdvance(text) + 24);
}

HexView::HexView(std::shared_ptr<MainCtx> ctx, QWidget* parent)
    : QWidget(parent)
    , d(std::make_unique<HexViewPrivate>(this, std::move(ctx)))
{
    // Raw pointer for the lambdas below; the shared_ptr in d keeps the context alive as long as
    // the page.
    MainCtx* context = d->ctx.get();
    d->saver.setNameFilter(tr("Text files (*.txt);;CSV files (*.csv)"));
    d->saver.setDefaultSuffix(QStringLiteral("txt"));
    d->saver.setDefaultFileName(QStringLiteral("hex.txt"));
    // Provisional: the page may not be in its final window yet, so showEvent sets it again.
    d->saver.setWindow(window());
    d->saver.setModel(&d->exporter);
    // The open media is evidence: never an output of the dump.
    d->saver.setProtectedFile([context] { return context->url(); });
    connect(&d->saver, &AsyncModelFileSaver::fileSelected, &d->exporter, &HexExporter::exportToFile);
    // The first argument is ignored; only the message is shown to the user, with an Export title.
    connect(&d->saver, &AsyncModelFileSaver::fileRefused, this,
            [context](const QString&, const QString& message) { emit context->userError(message, tr("Export")); });
    // Seeded now and then kept in step through urlChanged, so an export always reads the currently
    // open file.
    d->exporter.setInputFile(context->url());
    connect(context, &MainCtx::urlChanged, &d->exporter, &HexExporter::setInputFile);

    FileHashing* hashing = context->fileHashing();
    UI<QWidget> root{nullptr, nullptr, this};
    root.vlayout([&](UI<QWidget>& page) {
        page.layout->setSpacing(0);
        QWidget* row = page.hbox([&](UI<QWidget>& r) {
            r.layout->setContentsMargins(24, 24, 24, 24);
            r.vbox([&](UI<QWidget>& column) {
                column.add<LabelHeader>({}, tr("Cryptographic Hash"));
                column.hbox([&](UI<QWidget>& inner) {
                    inner.layout->setSpacing(4);
                    inner.layout->setAlignment(Qt::AlignLeft);
                    inner.add<HKComboBox>([&](UI<HKComboBox>& box) {
                        HKComboBox* combo = box.widget;
                        combo->addItem(tr("SHA-256"), int(FileHashing::SHA256));
                        combo->addItem(tr("SHA-1"), int(FileHashing::SHA1));
                        combo->addItem(tr("MD5"), int(FileHashing::MD5));
                        // findData gives -1 for an algorithm that is not in the list, and the
                        // combo then falls back to the first item.
                        const int current = combo->findData(int(hashing->algorithm()));
                        combo->setCurrentIndex(current >= 0 ? current : 0);
                        // activated is emitted only for a user's choice, not for setCurrentIndex
                        // above, so only a real change of algorithm starts a new hash.
                        connect(combo, &QComboBox::activated, this, [combo, hashing](int index) {
                            hashing->setAlgorithm(FileHashing::Algorithm(combo->itemData(index).toInt()));
                            hashing->hashFile();
                        });
                    });
                    inner.add<QLineEdit>([&](UI<QLineEdit>& edit) {
                        QFont font = edit.widget->font();
                        font.setFamily(QStringLiteral("Monospace"));
                        edit.widget->setFont(font);
                        // The style sheet's font family would otherwise win over the one above.
                        addClass(edit.widget, QStringLiteral("monospace"));
                        edit.widget->setReadOnly(true);
                        edit.widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                        d->digestField = edit.widget;
                    });
                });
            });
            r.layout->addStretch(0);
            r.vbox([&](UI<QWidget>& column) {
                column.add<QPushButton>([&](UI<QPushButton>& button) {
                    connect(button.widget, &QPushButton::clicked, this, [this] {
                        qCDebug(lcHexPage) << "export";
                        d->saver.exec();
                    });
                }, tr("Export"));
                column.layout->addStretch(1);
            });
        });
        // The top row keeps its natural height; the hex column's stretch of 1 below takes all
        // spare height.
        page.layout->setStretchFactor(row, 0);
        page.add<HzSeparator>({});
        QWidget* hexColumn = page.vbox([&](UI<QWidget>& column) {
            column.layout->setContentsMargins(0, 24, 6, 0);
            column.add<HexWidget>([&](UI<HexWidget>& view) {
                column.layout->setStretchFactor(view.widget, 1);
                view.widget->setReadOnly(true);
                HexOptions options = view.widget->options();
                options.headerColor = QColor(0xCE, 0xF5, 0x3A);
                // All 256 byte values get white on transparent, so no byte value is drawn in a
                // colour of its own.
                for (int b = 0; b < 256; ++b)
                    options.byteColors[uchar(b)] = HexColor{QColor(0xFF, 0xFF, 0xFF), QColor(Qt::transparent)};
                view.widget->setOptions(options);
                // A selection too long for the clipboard: the user is told to export it.
                connect(view.widget, &HexWidget::copyRefused, this,
                        [context](const QString& message) { emit context->userWarning(message, tr("Copy")); });
                // Stored for followDocument, which does nothing until this is set.
                d->hexView = view.widget;
            });
        });
        page.layout->setStretchFactor(hexColumn, 1);
    });

    // The digest field is the connection's context object, so the connection ends when the field
    // is destroyed.
    connect(hashing, &AsyncModel::stateChanged, d->digestField.data(),
            [this](AsyncModel::State state) { d->showDigestState(state); });
    connect(context, &MainCtx::hexDocumentChanged, this, [this](HexDocument* document) { d->followDocument(document); });
    // At construction the page is not yet visible, so this leaves the view without a document
    // until showEvent.
    d->followDocument(context->hexDocument());
}

HexView::~HexView() = default;

AsyncModelFileSaver* HexView::saver() const { return &d->saver; }

void HexView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    d->saver.setWindow(window()); // the page has its place in the window by now
    d->followDocument(d->ctx->hexDocument());
    FileHashing* hashing = d->ctx->fileHashing();
    // Only an UNINITIALIZED hash is started, so showing the page again does not restart a
    // computation that is done, failed or running.
    if (hashing->state() == AsyncModel::UNINITIALIZED)
        hashing->hashFile();
}
