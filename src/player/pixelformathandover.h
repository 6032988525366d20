#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <optional>

// The display thread's blocking call into the GUI thread on a new pixel format: the GUI side
// rebuilds the filter chain for that format (and restores a session's filters) before the
// display thread goes on. The wait can be abandoned, because whoever stops the display thread
// or destroys the player may itself be the GUI thread, waiting for the display thread.
//
// Threads: request() on the display thread; answer() on the GUI thread, queued there by the
// function request() is given.
class PixelFormatHandover
{
public:
    // Display thread: leaves the format for answer(), calls post (which queues answer() on
    // the GUI thread) and waits until the answer ran or abandoned() holds. A request
    // abandoned is withdrawn: its late answer finds nothing to do. False when abandoned.
    bool request(int format, const std::function<void()>& post, const std::function<bool()>& abandoned);
    // GUI thread: runs handler on the pending format, if any, and then releases the waiter.
    void answer(const std::function<void(int format)>& handler);
    // Any thread: a request waits for its answer.
    bool pending() const;

private:
    mutable QMutex m_mutex; // guards m_pending and m_answered
    QWaitCondition m_answeredCondition;
    std::optional<int> m_pending;
    bool m_answered = false;
};
