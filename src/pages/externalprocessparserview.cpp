/*
 * Shows one external metadata reader's output in a read-only text edit with a syntax highlighter
 * on its document. setModel connects the reader's stateChanged to showState, which clears the text
 * or replaces it with the reader's report or failure reason, and starts parsing only while the
 * view is visible. showEvent starts a reader still UNINITIALIZED. The reader is held through a
 * QPointer, so once it is deleted the view sees a null model.
 */
#include "pages/externalprocessparserview.h"

#include "analysis/externalprocessparser.h"
#include "pages/mediainfosyntaxhighlighter.h"

#include <QPointer>
#include <QShowEvent>
#include <QTextDocument>

#include <gsl/pointers>

class ExternalProcessParserViewPrivate
{
public:
    explicit ExternalProcessParserViewPrivate(gsl::not_null<ExternalProcessParserView*> owner)
        : q(owner)
    {
    }

    void showState(AsyncModel::State state);

    // Null until a reader is set, and again once that reader is destroyed.
    QPointer<ExternalProcessParser> model;
    gsl::not_null<ExternalProcessParserView*> q;
};

void ExternalProcessParserViewPrivate::showState(AsyncModel::State state)
{
    switch (state) {
    case AsyncModel::UNINITIALIZED:
    case AsyncModel::PROCESSING:
        q->clear();
        break;
    case AsyncModel::FAILED:
        // The reason (a tool that could not be started) rather than a page that looks empty.
        q->setPlainText(model ? model->failedReason() : QString());
        break;
    case AsyncModel::DONE:
        q->setPlainText(model ? model->text() : QString());
        break;
    }
}

ExternalProcessParserView::ExternalProcessParserView(QWidget* parent)
    : QTextEdit(parent)
    , d(std::make_unique<ExternalProcessParserViewPrivate>(this))
{
    setReadOnly(true);
    setObjectName(QStringLiteral("metadataExternalParserTextEdit"));
    document()->setDocumentMargin(0);
    // Made with the document as parent, so the document owns it and no pointer is kept.
    new MediaInfoSyntaxHighlighter(document());
}

ExternalProcessParserView::~ExternalProcessParserView() = default;

ExternalProcessParser* ExternalProcessParserView::model() const { return d->model; }

void ExternalProcessParserView::setModel(ExternalProcessParser* model)
{
    if (model == d->model)
        return;
    // Every connection from the old reader to this view is dropped, so its later state changes
    // cannot overwrite the new reader's text.
    if (d->model)
        disconnect(d->model, nullptr, this, nullptr);
    d->model = model;
    if (!model) {
        clear();
    } else {
        connect(model, &AsyncModel::stateChanged, this, [this](AsyncModel::State state) { d->showState(state); });
        // The current state is shown at once, since stateChanged only reports later changes.
        d->showState(model->state());
        // Any state other than DONE starts a parse while the view is visible; a hidden view leaves
        // that to showEvent.
        if (model->state() != AsyncModel::DONE && isVisible())
            model->parse();
    }
    emit modelChanged(model);
}

void ExternalProcessParserView::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    // Only an UNINITIALIZED reader is started here, so showing the view again does not restart one
    // that is running, done or failed.
    if (d->model && d->model->state() == AsyncModel::UNINITIALIZED)
        d->model->parse();
}
