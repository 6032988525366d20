/*
 * Edits the perspective rotation filter by one of two methods chosen with radio buttons. Adjust
 * shows the angle and shift parameters. Draw installs a QuadTool on the renderer, bound to the
 * filter's quad parameter, and adds a Solve button that emits the parameter's solve signal.
 * Switching method uninstalls and deletes any tool and turns the parameter's edit flag off. It
 * then deletes the method rows and builds the new ones. The filter, renderer and tool are watched
 * through QPointers because any of them may be destroyed before the editor.
 */
#include "editors/perspectiverotationeditor.h"

#include "editors/editmodehold.h"
#include "filters/perspectiverotation.h"
#include "filters/perspectiverotationquadparameter.h"
#include "view/installedtool.h"
#include "view/quadtool.h"
#include "view/renderer.h"
#include "widgets/paramloopctx.h"

#include <optional>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

Q_LOGGING_CATEGORY(lcPerspectiveEditor, "holvik.editors.perspective", QtInfoMsg)

class PerspectiveRotationEditorPrivate
{
public:
    // Rows from this index on belong to the current method.
    int firstMethodRow = 0;
    // Either may go first: the stack drops an unapplied filter, the player page its view.
    QPointer<PerspectiveRotation> filter;
    QPointer<Renderer> renderer;
    // Only while the Draw rows are shown.
    QPointer<QuadTool> tool;
    // reset installs the tool when the Draw rows are built. remove uninstalls it on a method
    // change and in the destructor.
    InstalledTool installedTool;
    // Keeps the edit mode on while a newer editor of the filter stands when this one goes.
    std::optional<EditModeHold> editHold;
};

PerspectiveRotationEditor::PerspectiveRotationEditor(PerspectiveRotation* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
    , d(std::make_unique<PerspectiveRotationEditorPrivate>())
{
    d->filter = filter;
    d->renderer = renderer;
    // The hold gets the quad parameter and a callback that turns the parameter's edit flag off.
    d->editHold.emplace(filter->perspectiveEditParam(), [param = filter->perspectiveEditParam()] { param->setEdit(false); });
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    auto* adjust = new QRadioButton(tr("Adjust"));
    auto* draw = new QRadioButton(tr("Draw"));
    row->addWidget(adjust);
    row->addWidget(draw);
    group->addButton(adjust, 0);
    group->addButton(draw, 1);
    // Adjust starts checked to match the setMethod(0) call at the end of the constructor.
    adjust->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, &PerspectiveRotationEditor::setMethod);
    addRow(tr("Method"), row);
    // Everything from here down is rebuilt by setMethod. The Method row stays.
    d->firstMethodRow = contentForm()->rowCount();
    setMethod(0);
}

PerspectiveRotationEditor::~PerspectiveRotationEditor()
{
    // The tool is uninstalled before the hold is released. The tool, a child of this editor, is
    // deleted afterwards with its parent.
    d->installedTool.remove();
    d->editHold.reset();
}

void PerspectiveRotationEditor::setMethod(int method)
{
    if (d->tool) {
        qCWarning(lcPerspectiveEditor) << "delete editor";
        d->installedTool.remove();
        if (d->filter)
            d->filter->perspectiveEditParam()->setEdit(false);
        // The tool is parented to the editor, which stays alive, so it is deleted explicitly. Its
        // connections, whose context is the tool, go with it.
        delete d->tool.data();
    }
    QFormLayout* form = contentForm();
    // Rows are removed from the bottom up so the remaining indices stay valid.
    for (int row = form->rowCount() - 1; row >= d->firstMethodRow; --row)
        form->removeRow(row);
    // Once the filter is gone, the method rows stay empty.
    if (!d->filter)
        return;
    // Any method other than 0 or 1 leaves no rows.
    if (method == 0)
        makeAdjustRows();
    else if (method == 1)
        makeDrawRows();
}

void PerspectiveRotationEditor::makeAdjustRows()
{
    PerspectiveRotation* filter = d->filter;
    addParameter(filter->angleParam(), d->renderer, 72);
    addParameter(filter->shiftVParam(), d->renderer, 72);
    addParameter(filter->shiftHParam(), d->renderer, 72);
}

void PerspectiveRotationEditor::makeDrawRows()
{
    PerspectiveRotationQuadParameter* quad = d->filter->perspectiveEditParam();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 24, 0, 0);
    auto* solve = new QPushButton(QCoreApplication::translate("PerspectiveRotationQuadParameter", "Solve"));
    // Solve stays disabled until the tool reports a quad of exactly four points.
    solve->setEnabled(false);
    row->addWidget(solve);
    row->addStretch(1);
    contentForm()->addRow(row);

    auto* tool = new QuadTool(this);
    d->tool = tool;
    // One guard for both directions: a quad from the parameter reaches the tool without
    // coming back, and leaves "Solve" as it is.
    auto* ctx = new ParamLoopCtx(tool);
    // With the renderer gone, the tool gets no content-size updates. Installing it below is then
    // given a null renderer.
    if (d->renderer)
        connect(d->renderer, &Renderer::contentSizeChanged, tool, &QuadTool::onContentSizeChanged);
    const QPointer<QPushButton> button(solve);
    // The quad parameter is the context, so this connection ends when the parameter is destroyed.
    connect(tool, &QuadTool::imageQuadChanged, quad, [quad, ctx, button](const QPolygonF& polygon) {
        const ParamLoopGuard guard = ctx->enter();
        if (!guard)
            return;
        if (button)
            button->setEnabled(polygon.size() == 4);
        // The write emits the parameter's valueChanged. The lambda below finds the guard taken, so
        // the polygon is not pushed back into the tool.
        quad->setValue(polygon);
    });
    const QPointer<QuadTool> watched(tool);
    connect(quad, &PerspectiveRotationQuadParameter::valueChanged, tool, [watched, ctx](const QPolygonF& polygon) {
        const ParamLoopGuard guard = ctx->enter();
        if (guard && watched)
            watched->setImageQuad(polygon);
    });
    d->installedTool.reset(d->renderer, tool);
    // Edit mode is turned on after the tool is installed. setMethod turns it off again when the
    // tool goes.
    quad->setEdit(true);
    connect(solve, &QPushButton::clicked, quad, [quad] { emit quad->solve(); });
}
