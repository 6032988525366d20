/*
 * Decodes one video stream of a file into owned frames. It picks the best video stream, opens its
 * decoder on one thread with motion-vector and encoding-parameter export, and feeds it packets one
 * at a time, collecting the ready frames after each. At end of file it flushes the decoder and
 * collects whatever is left.
 */
#include "decodesupport.h"

#include "utils/ffmpegholders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace filtertest {

std::vector<AVFramePtr> decodeWithSideData(const QString& path, int maxFrames)
{
    std::vector<AVFramePtr> frames;
    AVFormatInputPtr input = openInput(path);
    if (!input)
        return frames;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return frames;
    const AVStream* stream = input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return frames;
    context->thread_count = 1; // exported vectors vary from run to run with frame threads
    context->export_side_data |= AV_CODEC_EXPORT_DATA_MVS | AV_CODEC_EXPORT_DATA_VIDEO_ENC_PARAMS;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return frames;
    AVPacketPtr packet(av_packet_alloc());
    // Receives until the decoder has nothing ready and stamps each frame with the stream's time
    // base. Past the cap, frames are still received so the decoder's queue empties, but they are
    // dropped.
    const auto drain = [&] {
        for (;;) {
            AVFramePtr frame;
            frame.allocate();
            if (avcodec_receive_frame(context.get(), frame.get()) < 0)
                return;
            frame->time_base = stream->time_base;
            if (maxFrames < 0 || int(frames.size()) < maxFrames)
                frames.push_back(std::move(frame));
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index)
            avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
        // With maxFrames 0 this returns an empty vector after the first packet.
        if (maxFrames >= 0 && int(frames.size()) >= maxFrames)
            return frames;
    }
    // A null packet puts the decoder into draining mode, so the frames it still holds come out in
    // the last drain.
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return frames;
}

} // namespace filtertest
