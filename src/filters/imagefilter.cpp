#include "filters/imagefilter.h"

ImageFilter::ImageFilter(QObject* parent)
    : QObject(parent)
{
}

ImageFilter::~ImageFilter() = default;
