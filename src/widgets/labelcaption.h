#pragma once

#include <QLabel>

// A label for small status and value texts; a class of its own so the style sheet can give it its font.
class LabelCaption : public QLabel
{
    Q_OBJECT
public:
    explicit LabelCaption(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    explicit LabelCaption(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
