/*
 * Combo box over float-valued items that mirrors its actualValue. Picking an item sets the value
 * and removes any custom item. Setting the value selects the nearest preset or fills a trailing
 * custom item that shows it. Both directions go through the shared m_loop guard, and each handler
 * runs only when enter() yields a true guard.
 */
#include "view/floatselector.h"

#include "view/controlbarrules.h"
#include "widgets/paramloopctx.h"

#include <QStandardItemModel>

#include <cmath>
#include <cstdlib>

namespace floatselector_detail {

float itemValue(const QStandardItemModel* model, int row)
{
    bool ok = false;
    const float value = model->item(row)->data(Qt::UserRole).toFloat(&ok);
    // Every item stands for a value; one without is a programming error.
    if (!ok)
        std::abort();
    return value;
}

bool isCustom(const QStandardItemModel* model, int row)
{
    // A row without CustomRole data reads as false, so only the row flagged in onValueChanged
    // counts as custom.
    return model->item(row)->data(FloatSelector::CustomRole).toBool();
}

} // namespace floatselector_detail

FloatSelector::FloatSelector(QWidget* parent)
    : HKComboBox(parent)
    , m_model(new QStandardItemModel(this))
    , m_loop(new ParamLoopCtx(this))
{
    setModel(m_model);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        // The guard lives to the end of the if statement, so it covers the whole handler call.
        if (const ParamLoopGuard guard = m_loop->enter())
            onIndexChanged();
    });
    connect(this, &FloatSelector::actualValueChanged, this, [this](float value) {
        if (const ParamLoopGuard guard = m_loop->enter())
            onValueChanged(value);
    });
}

void FloatSelector::setActualValue(float value)
{
    // NaN compares unequal to everything, itself included.
    if (value == m_actualValue)
        return;
    m_actualValue = value;
    emit actualValueChanged(value);
}

void FloatSelector::onIndexChanged()
{
    using namespace floatselector_detail;
    const int index = currentIndex();
    // The index is -1 when the box has no current item, for example with an empty model; nothing
    // changes then.
    if (index < 0)
        return;
    const float value = itemValue(m_model, index);
    // Picking a preset removes the custom row. onValueChanged creates one only when none exists,
    // so the loop stops at the first.
    if (!isCustom(m_model, index)) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (isCustom(m_model, row)) {
                m_model->removeRow(row);
                break;
            }
        }
    }
    // This emits actualValueChanged only when the value differs from the stored one.
    setActualValue(value);
}

void FloatSelector::onValueChanged(float value)
{
    using namespace floatselector_detail;
    int customRow = -1;
    std::vector<float> presets;
    // Presets are gathered without the custom row, so nearPreset sees only the fixed items.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (isCustom(m_model, row))
            customRow = row;
        else
            presets.push_back(itemValue(m_model, row));
    }
    // With the speed items, 1.3 lies 0.05 from 1.25 and selects row 4. 3.0 is 1.0 from the nearest
    // preset, so it falls through to the custom item.
    if (const std::optional<int> preset = controlbar::nearPreset(presets, value)) {
        // The custom item is the last row, so preset positions are row numbers.
        setCurrentIndex(*preset);
        if (customRow >= 0)
            m_model->removeRow(customRow);
        return;
    }
    QStandardItem* custom = customRow >= 0 ? m_model->item(customRow) : nullptr;
    // The custom item is created only when none exists, flagged before it is appended. Later
    // off-preset values reuse it with new text and data.
    if (!custom) {
        custom = new QStandardItem;
        custom->setData(true, CustomRole);
        m_model->appendRow(custom);
    }
    custom->setText(controlbar::customItemText(value));
    custom->setData(value, Qt::UserRole);
    // Selecting the custom row makes it the shown item, with text from customItemText, so 3.0
    // reads "3 x".
    setCurrentIndex(custom->row());
}
