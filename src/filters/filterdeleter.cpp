/*
 * Deletes a filter at once when called on its own thread, otherwise through deleteLater; share
 * moves a unique filter into a shared pointer with this deleter.
 */
#include "filters/filterdeleter.h"

#include "filters/imagefilter.h"

#include <QThread>

void FilterDeleter::operator()(ImageFilter* filter) const
{
    if (!filter)
        return;
    if (filter->thread() == QThread::currentThread())
        delete filter;
    else
        filter->deleteLater();
}

std::shared_ptr<ImageFilter> FilterDeleter::share(std::unique_ptr<ImageFilter> filter)
{
    return std::shared_ptr<ImageFilter>(filter.release(), FilterDeleter());
}
