/*
 * Copies the user's filters out of a stack as id and JSON pairs, and replays them into another
 * stack, counting the ones that could not be recreated.
 */
#include "export/exportchain.h"

#include "export/exportlog.h"
#include "filters/filterstack.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

ExportChain ExportChain::fromStack(const FilterStack* stack)
{
    ExportChain chain;
    if (!stack)
        return chain;
    for (const std::shared_ptr<ImageFilter>& filter : stack->snapshot()) {
        // Colour conversions are left to the target stack, which makes its own.
        if (filter->id() == ImageFilter::COLOR_CONVERT || (filter->flags() & ImageFilter::SkipInExport))
            continue;
        chain.append(filter->id(), filter->toJson());
    }
    return chain;
}

int ExportChain::buildInto(FilterStack& stack, int inputFormat) const
{
    // Reset first, so a rebuild after a format change starts from an empty stack.
    stack.reset();
    stack.setUserFormats(inputFormat, AV_PIX_FMT_BGRA);
    int missing = 0;
    for (const Entry& entry : m_entries) {
        if (!stack.addFilter(entry.id, entry.json, true, -1)) {
            qCWarning(lcExport) << "filter" << entry.id << "could not be copied into the export chain";
            ++missing;
        }
    }
    return missing;
}
