/*
 * Implements the frame holder on FFmpeg's reference counting. A copy allocates a new frame shell
 * that references the source's buffers, a move transfers the pointer, and reset or destruction
 * frees the shell and drops its references. The two free functions choose the timestamp a decoded
 * frame is numbered by.
 */
#include "utils/avframeptr.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

AVFramePtr::~AVFramePtr()
{
    reset();
}

// m_frame starts null from its member initialiser, so the assignment's reset has nothing to free.
AVFramePtr::AVFramePtr(const AVFramePtr& other)
{
    *this = other;
}

AVFramePtr& AVFramePtr::operator=(const AVFramePtr& other)
{
    if (this == &other)
        return *this;
    // The old frame is dropped before the new one is made, so if allocation then throws, this
    // holder is left empty instead of keeping its old frame.
    reset();
    if (!other.m_frame)
        return *this;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        throw std::bad_alloc();
    // No holder owns the new shell yet, so it is freed here before throwing.
    if (av_frame_ref(frame, other.m_frame) < 0) {
        av_frame_free(&frame);
        throw std::bad_alloc();
    }
    m_frame = frame;
    return *this;
}

AVFramePtr::AVFramePtr(AVFramePtr&& other) noexcept
    : m_frame(other.m_frame)
{
    other.m_frame = nullptr;
}

AVFramePtr& AVFramePtr::operator=(AVFramePtr&& other) noexcept
{
    if (this != &other) {
        reset();
        m_frame = other.m_frame;
        other.m_frame = nullptr;
    }
    return *this;
}

AVFramePtr AVFramePtr::adopt(AVFrame* frame)
{
    AVFramePtr holder;
    holder.m_frame = frame;
    return holder;
}

AVFrame* AVFramePtr::allocate()
{
    if (m_frame)
        std::abort(); // contract: only on an empty holder
    m_frame = av_frame_alloc();
    if (!m_frame)
        throw std::bad_alloc();
    return m_frame;
}

AVFramePtr AVFramePtr::writableClone() const
{
    if (!m_frame)
        return {};
    // A failed av_frame_clone returns null, which adopt wraps into an empty holder that the test
    // below catches.
    AVFramePtr clone = adopt(av_frame_clone(m_frame));
    if (!clone)
        throw std::bad_alloc();
    // If this throws, clone's destructor frees the new frame as the exception leaves.
    if (av_frame_make_writable(clone.get()) < 0)
        throw std::runtime_error("av_frame_make_writable failed");
    return clone;
}

void AVFramePtr::reset()
{
    av_frame_free(&m_frame);
}

AVFrame* AVFramePtr::release()
{
    AVFrame* frame = m_frame;
    m_frame = nullptr;
    return frame;
}

int64_t frameTimestamp(const AVFrame* frame)
{
    return frame->best_effort_timestamp == AV_NOPTS_VALUE ? frame->pkt_dts : frame->best_effort_timestamp;
}

int64_t continuedTimestamp(int64_t own, int64_t previous, int64_t previousDuration)
{
    if (own != AV_NOPTS_VALUE || previous == AV_NOPTS_VALUE)
        return own;
    // For example, own AV_NOPTS_VALUE, previous 1000 and duration 40 give 1040; with duration 0
    // the result is 1001.
    return previous + (previousDuration > 0 ? previousDuration : 1);
}
