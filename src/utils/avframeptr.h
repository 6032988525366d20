#pragma once

extern "C" {
#include <libavutil/frame.h>
}

// Owns one FFmpeg frame with reference semantics: a copy references the same pixel buffers
// (frame properties are per copy), a move hands the frame over.
class AVFramePtr
{
public:
    AVFramePtr() = default;
    ~AVFramePtr();
    AVFramePtr(const AVFramePtr& other);
    AVFramePtr& operator=(const AVFramePtr& other);
    AVFramePtr(AVFramePtr&& other) noexcept;
    AVFramePtr& operator=(AVFramePtr&& other) noexcept;

    // Takes ownership of a frame allocated elsewhere.
    static AVFramePtr adopt(AVFrame* frame);

    AVFrame* get() const { return m_frame; }
    AVFrame* operator->() const { return m_frame; }
    explicit operator bool() const { return m_frame != nullptr; }

    // Allocates an empty frame into an empty holder; calling it on a full holder is a
    // programming error and terminates.
    AVFrame* allocate();
    // A new holder whose frame is exclusively writable (the data is copied when shared).
    AVFramePtr writableClone() const;
    void reset();
    AVFrame* release();

private:
    AVFrame* m_frame = nullptr;
};

// The timestamp of a decoded frame: its best-effort timestamp, or its pkt_dts when that is
// AV_NOPTS_VALUE.
int64_t frameTimestamp(const AVFrame* frame);

// The timestamp a decoded frame is numbered and sought by, shared by the packet index and the
// player's decoder so both give the same frame the same number: the frame's own timestamp
// when it has one; else, after a frame with one, that frame's timestamp plus its duration (1
// when unknown), which is how frames drained at the end of a file that has only decode
// timestamps (AVI) follow the frame before them; else AV_NOPTS_VALUE.
int64_t continuedTimestamp(int64_t own, int64_t previous, int64_t previousDuration);
