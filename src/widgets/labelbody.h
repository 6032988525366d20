#pragma once

#include <QLabel>

// A label for running text; a class of its own so the style sheet can give it its font.
class LabelBody : public QLabel
{
    Q_OBJECT
public:
    explicit LabelBody(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    explicit LabelBody(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
