/*
 * Allocates output frames for filters that write every pixel themselves. newFrameLike copies the
 * source's picture properties with copyPictureProps, then sets format, size and aspect ratio, and
 * only then allocates buffers.
 */
#include "filters/framealloc.h"

#include <new>

namespace framealloc {

void copyPictureProps(AVFrame* dst, const AVFrame* src)
{
    dst->pts = src->pts;
    dst->pkt_dts = src->pkt_dts;
    dst->best_effort_timestamp = src->best_effort_timestamp;
    dst->pkt_duration = src->pkt_duration;
    dst->pkt_pos = src->pkt_pos;
    dst->pkt_size = src->pkt_size;
    dst->time_base = src->time_base;
    dst->key_frame = src->key_frame;
    dst->pict_type = src->pict_type;
    dst->interlaced_frame = src->interlaced_frame;
    dst->top_field_first = src->top_field_first;
    dst->repeat_pict = src->repeat_pict;
    dst->color_range = src->color_range;
    dst->color_primaries = src->color_primaries;
    dst->color_trc = src->color_trc;
    dst->colorspace = src->colorspace;
    dst->chroma_location = src->chroma_location;
}

AVFramePtr newFrameLike(const AVFrame* like, int width, int height)
{
    AVFramePtr out;
    AVFrame* f = out.allocate();
    copyPictureProps(f, like);
    f->format = like->format;
    f->width = width;
    f->height = height;
    f->sample_aspect_ratio = like->sample_aspect_ratio;
    // av_frame_get_buffer reads the format, width and height, so these must be set before it is
    // called.
    if (av_frame_get_buffer(f, 0) < 0)
        throw std::bad_alloc();
    return out;
}

} // namespace framealloc
