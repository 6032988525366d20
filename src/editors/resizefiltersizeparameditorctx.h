#pragma once

#include <QObject>
#include <QRecursiveMutex>

#include <atomic>
#include <memory>

// What the size row's proportion links share. A link derives one side from the other; the
// side it writes signals again, and `busy` keeps the opposite link from answering. The links
// run on the GUI thread (typed sizes) and on the processing thread (the filter filling in the
// first picture's size), so `mutex` covers each link's read, derive and write as one step:
// recursive, because the answering link runs inside the first on the same thread and must
// get in to see `busy`.
struct ResizeSizeLinkState {
    QRecursiveMutex mutex;
    std::atomic<bool> busy{false}; // written under `mutex`
};

// Holds the size row's link state as a Qt child of the row. The links keep the state alive
// through their own reference, so a link still running on the processing thread when the
// row goes never meets a destroyed mutex.
class ResizeFilterSizeParamEditorCtx : public QObject
{
    Q_OBJECT

public:
    explicit ResizeFilterSizeParamEditorCtx(QObject* parent);
    ~ResizeFilterSizeParamEditorCtx() override;

    const std::shared_ptr<ResizeSizeLinkState>& state() const { return m_state; }
    bool busy() const { return m_state->busy; }

private:
    const std::shared_ptr<ResizeSizeLinkState> m_state = std::make_shared<ResizeSizeLinkState>();
};
