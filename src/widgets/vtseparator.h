#pragma once

#include <QFrame>

// A vertical line; the style sheet draws it.
class VtSeparator : public QFrame
{
    Q_OBJECT
public:
    explicit VtSeparator(QWidget* parent = nullptr);
};
