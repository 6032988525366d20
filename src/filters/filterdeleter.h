#pragma once

#include <memory>

class ImageFilter;

// Deletes a filter on its own thread. Chains are shared by the GUI thread, the display thread
// and export tasks, so a filter's last reference may drop on any of them; a QObject must be
// destroyed on the thread it lives on, so from another thread the deletion is posted there.
struct FilterDeleter {
    void operator()(ImageFilter* filter) const;

    // The shared form every chain holds a filter in.
    static std::shared_ptr<ImageFilter> share(std::unique_ptr<ImageFilter> filter);
};
