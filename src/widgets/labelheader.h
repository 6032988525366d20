#pragma once

#include <QLabel>

// A label for section titles and row labels; a class of its own so the style sheet can give it its font.
class LabelHeader : public QLabel
{
    Q_OBJECT
public:
    explicit LabelHeader(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    explicit LabelHeader(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
