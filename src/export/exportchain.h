#pragma once

#include "filters/imagefilter.h"

#include <QJsonObject>

#include <vector>

class FilterStack;

// The filter chain an export runs, as the user's filters' ids and JSON: taken from the main
// chain on the GUI thread before an export task starts, so the task never reads the main
// chain, and rebuilt into the task's private stack whenever the decoded pixel format changes.
// The automatic colour conversions (the private stack makes its own) and the filters flagged
// to be skipped in exports are left out.
//
// Threads: fromStack on the GUI thread; the value is then only read, by one task.
class ExportChain
{
public:
    struct Entry {
        ImageFilter::ImageFilterId id;
        QJsonObject json;
    };

    ExportChain() = default;
    // Each filter's JSON is read under its parameters' own locks.
    static ExportChain fromStack(const FilterStack* stack);

    const std::vector<Entry>& entries() const { return m_entries; }
    void append(ImageFilter::ImageFilterId id, const QJsonObject& json) { m_entries.push_back({id, json}); }

    // Empties the stack, makes it take pictures in inputFormat and deliver BGRA, and adds a
    // copy of every entry, applied. A filter the factory cannot make or that refuses its JSON
    // is left out with a warning; the count of such filters is returned.
    int buildInto(FilterStack& stack, int inputFormat) const;

private:
    std::vector<Entry> m_entries;
};
