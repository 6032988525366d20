#pragma once

#include <QFrame>

// A horizontal line; the style sheet draws it.
class HzSeparator : public QFrame
{
    Q_OBJECT
public:
    explicit HzSeparator(QWidget* parent = nullptr);
};
