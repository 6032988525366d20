#pragma once

#include <QGridLayout>

// A QGridLayout with zero contents margins, the kit's convention for layouts.
class GridBase : public QGridLayout
{
    Q_OBJECT
public:
    explicit GridBase(QWidget* parent = nullptr);
};
