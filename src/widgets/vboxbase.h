#pragma once

#include <QVBoxLayout>

// A QVBoxLayout with zero contents margins, the kit's convention for layouts.
class VBoxBase : public QVBoxLayout
{
    Q_OBJECT
public:
    explicit VBoxBase(QWidget* parent = nullptr);
};
