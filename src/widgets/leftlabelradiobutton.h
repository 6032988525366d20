#pragma once

#include <QRadioButton>

// A radio button whose label stands left of its indicator.
class LeftLabelRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit LeftLabelRadioButton(const QString& text, QWidget* parent = nullptr);
    explicit LeftLabelRadioButton(QWidget* parent = nullptr);
};
