#pragma once

#include <QHBoxLayout>

// A QHBoxLayout with zero contents margins, the kit's convention for layouts.
class HBoxBase : public QHBoxLayout
{
    Q_OBJECT
public:
    explicit HBoxBase(QWidget* parent = nullptr);
};
