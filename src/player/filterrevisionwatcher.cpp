#include "player/filterrevisionwatcher.h"

#include "filters/filterparameter.h"
#include "filters/imagefilter.h"

// The player links below the filter library: the sanitizer's dynamic-type check would need
// the filters' type information, so this constructor is left out of that one check.
__attribute__((no_sanitize("vptr"))) FilterRevisionWatcher::FilterRevisionWatcher(std::atomic<uint64_t>& revision,
                                             const std::vector<std::shared_ptr<ImageFilter>>& filters)
    : m_revision(revision)
{
    // Connected through the meta-object system: the player links below the filter library and
    // knows the filters only by their interface.
    for (const auto& filter : filters) {
        if (!filter)
            continue;
        connect(filter.get(), SIGNAL(isAppliedChanged(bool)), this, SLOT(bump()), Qt::DirectConnection);
        for (FilterParameter* parameter : filter->parameters())
            connect(parameter, SIGNAL(updated()), this, SLOT(bump()), Qt::DirectConnection);
    }
}

FilterRevisionWatcher::~FilterRevisionWatcher() = default;

void FilterRevisionWatcher::bump()
{
    m_revision.fetch_add(1);
}
