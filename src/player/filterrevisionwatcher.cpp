/*
 * Connects each filter's applied and output signals and each parameter's update signal to bump(),
 * so every signal emitted adds one to a counter held by reference and owned elsewhere.
 */
#include "player/filterrevisionwatcher.h"

#include "filters/filterparameter.h"
#include "filters/imagefilter.h"

FilterRevisionWatcher::FilterRevisionWatcher(std::atomic<uint64_t>& revision,
                                             const std::vector<std::shared_ptr<ImageFilter>>& filters)
    : m_revision(revision)
{
    // Direct: the count moves on the thread that makes the change, before that change returns.
    for (const auto& filter : filters) {
        // Null entries in the chain are passed over.
        if (!filter)
            continue;
        connect(filter.get(), &ImageFilter::isAppliedChanged, this, &FilterRevisionWatcher::bump, Qt::DirectConnection);
        connect(filter.get(), &ImageFilter::outputChanged, this, &FilterRevisionWatcher::bump, Qt::DirectConnection);
        for (FilterParameter* parameter : filter->parameters())
            connect(parameter, &FilterParameter::updated, this, &FilterRevisionWatcher::bump, Qt::DirectConnection);
    }
}

FilterRevisionWatcher::~FilterRevisionWatcher() = default;

void FilterRevisionWatcher::bump()
{
    m_revision.fetch_add(1);
}
