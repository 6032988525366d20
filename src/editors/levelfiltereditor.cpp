#include "editors/levelfiltereditor.h"

#include "editors/lutviewer.h"
#include "editors/paramwidgets.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/levelfilter.h"
#include "widgets/hboxbase.h"
#include "widgets/labelbody.h"
#include "widgets/styleclasses.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace levelfiltereditor_detail {

// A level 0..255 that must also stay inside bounds set by the other point. A number outside
// them is not acceptable as typed; when editing finishes the line edit's fixup holds it to the
// nearest bound, so the value written is the one in effect and the field shows it.
class LevelPointValidator : public QIntValidator
{
public:
    using Bounds = std::function<std::pair<int, int>()>;

    LevelPointValidator(Bounds bounds, QObject* parent)
        : QIntValidator(0, 255, parent)
        , m_bounds(std::move(bounds))
    {
        setLocale(QLocale::c());
    }

    State validate(QString& input, int& pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        if (state != Acceptable)
            return state;
        const auto [low, high] = m_bounds();
        const int value = input.toInt();
        return value < low || value > high ? Intermediate : Acceptable;
    }

    void fixup(QString& input) const override
    {
        bool ok = false;
        const int value = input.toInt(&ok);
        if (!ok)
            return;
        const auto [low, high] = m_bounds();
        input = QString::number(std::clamp(value, low, high));
    }

private:
    Bounds m_bounds;
};

// The bounds of a point between `low` and `high`, kept a non-empty range inside 0..255 even
// for a session whose black lies above its white.
std::pair<int, int> bounds(int low, int high)
{
    low = std::clamp(low, 0, 255);
    high = std::clamp(high, 0, 255);
    return {std::min(low, high), std::max(low, high)};
}

QWidget* field(const QString& text, QLineEdit* edit)
{
    auto* widget = new QWidget;
    auto* box = new HBoxBase(widget);
    box->addWidget(new LabelBody(text));
    box->addSpacing(1);
    box->addWidget(edit);
    edit->setFixedWidth(48);
    edit->setAlignment(Qt::AlignCenter);
    edit->setTextMargins(0, 0, 0, 0);
    addClass(edit, QStringLiteral("noVerticalPadding"));
    return widget;
}

} // namespace levelfiltereditor_detail

using namespace levelfiltereditor_detail;

LevelFilterEditor::LevelFilterEditor(LevelFilter* filter, Renderer* renderer, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    addParameter(filter->mode(), renderer, ENUM_AS_RADIO);

    auto* viewer = new LUTViewer(filter);
    viewer->setFixedHeight(357);
    viewer->setFixedWidth(352);
    auto* container = new QWidget;
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 24, 0, 24);
    column->addWidget(viewer);
    contentForm()->addRow(container);

    QLineEdit* black = makeIntLineEdit(filter->black());
    QLineEdit* mid = makeFloatLineEdit(filter->gamma(), 52);
    QLineEdit* white = makeIntLineEdit(filter->white());
    const QPointer<LevelFilter> watched(filter);
    const QValidator* plain = black->validator();
    black->setValidator(new LevelPointValidator(
        [watched] { return watched ? bounds(0, watched->white()->value() - 1) : bounds(0, 255); }, black));
    delete plain;
    plain = white->validator();
    white->setValidator(new LevelPointValidator(
        [watched] { return watched ? bounds(watched->black()->value() + 1, 255) : bounds(0, 255); }, white));
    delete plain;

    auto* row = new QHBoxLayout;
    row->addWidget(field(tr("Black"), black));
    row->addStretch(1);
    row->addWidget(field(tr("Mid"), mid));
    row->addStretch(1);
    row->addWidget(field(tr("White"), white));
    contentForm()->addRow(row);
}

LevelFilterEditor::~LevelFilterEditor() = default;
