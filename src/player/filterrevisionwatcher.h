#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ImageFilter;

// Counts the parameter changes of a filter chain: every parameter's update (and every change
// of a filter's applied flag, or of its output by other means) bumps a counter, on whichever
// thread the change is made. The connections end with the watcher. Created and destroyed on
// the GUI thread.
class FilterRevisionWatcher : public QObject
{
    Q_OBJECT

public:
    FilterRevisionWatcher(std::atomic<uint64_t>& revision, const std::vector<std::shared_ptr<ImageFilter>>& filters);
    ~FilterRevisionWatcher() override;

public slots:
    void bump();

private:
    std::atomic<uint64_t>& m_revision;
};
