#pragma once

#include <QObject>

// Stand-in for the filter base until the filter framework lands.
class ImageFilter : public QObject
{
    Q_OBJECT
public:
    explicit ImageFilter(QObject* parent = nullptr);
    ~ImageFilter() override;
};
