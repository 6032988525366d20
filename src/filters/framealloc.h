#pragma once

#include "utils/avframeptr.h"

// Fresh frames for filters that write every pixel of their output themselves.
namespace framealloc {

// A frame with the picture properties, pixel format and sample aspect ratio of `like`, the
// given size and buffers of its own (FFmpeg's default alignment). Allocation failure raises
// std::bad_alloc.
AVFramePtr newFrameLike(const AVFrame* like, int width, int height);

// The timing, picture type and colour description of a frame, without its side data or
// metadata (which describe the source pixels, and which FFmpeg's own property copy would
// pile up on a reused frame).
void copyPictureProps(AVFrame* dst, const AVFrame* src);

} // namespace framealloc
