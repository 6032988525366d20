#include "editors/resizefiltereditor.h"

#include "editors/paramwidgets.h"
#include "editors/resizefiltersizeparameditorctx.h"
#include "editors/sizelinkmath.h"
#include "filters/filterparameterenum.h"
#include "filters/resizefilter.h"
#include "filters/resizefiltersizeparam.h"
#include "widgets/styleclasses.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>

#include <memory>
#include <optional>

namespace resizefiltereditor_detail {

using Side = int (ResizeFilterSizeParam::*)() const;
using SetSide = void (ResizeFilterSizeParam::*)(int);

QLineEdit* sideEdit(ResizeFilterSizeParam* param, QIntValidator* validator, const QString& placeholder, Side side,
                    SetSide set, void (ResizeFilterSizeParam::*changed)(int))
{
    auto* edit = new QLineEdit;
    edit->setFixedWidth(60);
    edit->setAlignment(Qt::AlignCenter);
    edit->setPlaceholderText(placeholder);
    edit->setValidator(validator);
    edit->setText(QString::number((param->*side)()));
    // Only acceptable text (a whole number of at least 1) finishes editing.
    QObject::connect(edit, &QLineEdit::editingFinished, param, [param, edit, set] {
        bool ok = false;
        const int value = edit->text().toInt(&ok, 10);
        if (ok && value >= 1)
            (param->*set)(value);
    });
    // A change made on the processing thread arrives queued, perhaps behind one typed since:
    // the edit shows the value stored now. Filters are deleted on the GUI thread, so the
    // guarded pointer is exact here.
    const QPointer<ResizeFilterSizeParam> guarded(param);
    QObject::connect(param, changed, edit, [guarded, edit, side] {
        if (guarded)
            edit->setText(QString::number((guarded.data()->*side)()));
    });
    return edit;
}

// One lock link: under the row's mutex, while the lock is on, derive a side. A guarded link
// does nothing while the opposite one is deriving, and sets `busy` while it derives itself.
template <typename Derive>
void runLink(ResizeSizeLinkState& state, ResizeFilterSizeParam* param, bool guarded, Derive derive)
{
    const QMutexLocker lock(&state.mutex);
    if ((guarded && state.busy) || !param->arLocked())
        return;
    if (!guarded) {
        derive();
        return;
    }
    state.busy = true;
    const auto clear = qScopeGuard([&] { state.busy = false; });
    derive();
}

} // namespace resizefiltereditor_detail

using namespace resizefiltereditor_detail;

ResizeFilterEditor::ResizeFilterEditor(ResizeFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    addRow(filter->sizeParam()->name(), makeSizeEditor(filter->sizeParam(), renderer));
    addParameter(filter->algoParam(), renderer, ENUM_AS_COMBO);
}

ResizeFilterEditor::~ResizeFilterEditor() = default;

QWidget* makeSizeEditor(ResizeFilterSizeParam* param, Renderer*)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* validator = new QIntValidator(row);
    validator->setBottom(1);
    validator->setLocale(QLocale::c());
    auto* ctx = new ResizeFilterSizeParamEditorCtx(row);

    const auto tr = [](const char* text) { return QCoreApplication::translate("ResizeFilterEditor", text); };
    layout->addWidget(sideEdit(param, validator, tr("width"), &ResizeFilterSizeParam::width,
                               &ResizeFilterSizeParam::setWidth, &ResizeFilterSizeParam::widthChanged));
    auto* by = new QLabel(QStringLiteral("x"));
    by->setAlignment(Qt::AlignCenter);
    by->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(by);
    layout->addWidget(sideEdit(param, validator, tr("height"), &ResizeFilterSizeParam::height,
                               &ResizeFilterSizeParam::setHeight, &ResizeFilterSizeParam::heightChanged));

    auto* lock = new QCheckBox;
    addClass(lock, QStringLiteral("lock"));
    layout->addWidget(lock);
    QObject::connect(lock, &QCheckBox::stateChanged, param, [param](int state) {
        if (state == Qt::Unchecked)
            param->setArLocked(false);
        else if (state == Qt::Checked)
            param->setArLocked(true);
    });
    // The links below are not made yet: opening switches the lock on and derives nothing.
    lock->setChecked(true);

    const std::shared_ptr<ResizeSizeLinkState> state = ctx->state();
    const auto heightFromWidth = [param] {
        if (const std::optional<int> height = sizelinkmath::heightFromWidth(param->width(), param->ar()))
            param->setHeight(*height);
    };
    const auto widthFromHeight = [param] {
        if (const std::optional<int> width = sizelinkmath::widthFromHeight(param->height(), param->ar()))
            param->setWidth(*width);
    };
    // A new proportion (the filter's first picture, a session) derives the height, which in
    // turn derives the width: that may come out one lower.
    QObject::connect(param, &ResizeFilterSizeParam::arChanged, row,
                     [state, param, heightFromWidth] { runLink(*state, param, false, heightFromWidth); });
    // Direct: the filter fills in the size on the processing thread and reads it back at once.
    QObject::connect(
        param, &ResizeFilterSizeParam::widthChanged, row,
        [state, param, heightFromWidth] { runLink(*state, param, true, heightFromWidth); }, Qt::DirectConnection);
    QObject::connect(
        param, &ResizeFilterSizeParam::heightChanged, row,
        [state, param, widthFromHeight] { runLink(*state, param, true, widthFromHeight); }, Qt::DirectConnection);
    QObject::connect(
        param, &ResizeFilterSizeParam::arLockedChanged, row,
        [state, param, widthFromHeight] { runLink(*state, param, true, widthFromHeight); }, Qt::DirectConnection);

    bindEnabled(param, row);
    return row;
}
