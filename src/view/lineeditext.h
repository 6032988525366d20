#pragma once

#include <QLineEdit>

// The line edit of the editable read-outs: taking the focus (click or tab) selects the whole
// text, so typing replaces it.
class LineEditExt : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditExt(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
