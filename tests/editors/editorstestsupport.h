#pragma once

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include "widgets/toolbox.h"

namespace editorstest {

// The toolbox's scrolling form of parameter rows.
inline QFormLayout* contentForm(ToolBox* box)
{
    auto* area = box->findChild<QScrollArea*>();
    return area && area->widget() ? qobject_cast<QFormLayout*>(area->widget()->layout()) : nullptr;
}

// Each row of the form as text: its label, or for a row without label "[" + the check box
// texts or label texts found in it + "]".
inline QStringList rowTexts(ToolBox* box)
{
    QStringList rows;
    QFormLayout* form = contentForm(box);
    if (!form)
        return rows;
    for (int row = 0; row < form->rowCount(); ++row) {
        if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole)) {
            if (auto* text = qobject_cast<QLabel*>(label->widget())) {
                rows << text->text();
                continue;
            }
        }
        QLayoutItem* span = form->itemAt(row, QFormLayout::SpanningRole);
        QStringList inner;
        if (span && span->widget()) {
            if (auto* text = qobject_cast<QLabel*>(span->widget()))
                inner << text->text();
        } else if (span && span->layout()) {
            QLayout* layout = span->layout();
            for (int i = 0; i < layout->count(); ++i) {
                QWidget* w = layout->itemAt(i)->widget();
                if (auto* check = qobject_cast<QCheckBox*>(w))
                    inner << check->text();
                else if (auto* text = qobject_cast<QLabel*>(w))
                    inner << text->text();
            }
        }
        rows << QStringLiteral("[") + inner.join(QLatin1Char('|')) + QStringLiteral("]");
    }
    return rows;
}

// The field (widget or layout) of a labelled row.
inline QLayoutItem* field(ToolBox* box, int row)
{
    QFormLayout* form = contentForm(box);
    return form ? form->itemAt(row, QFormLayout::FieldRole) : nullptr;
}

} // namespace editorstest
