/*
 * Builders and a test double for the view tests. bgraPicture and solidPicture make BGRA
 * PictureData with known pixels, and addOverlay marks one rectangle of the overlay.
 * decodeBgraFrame decodes a real file's frame with FFmpeg and converts it to BGRA. FakePlayerLink
 * stands in for the player: a test publishes pictures and sets the loading state, zoom and pan,
 * and the link counts the calls the view makes. colourDistance compares colours channel by
 * channel.
 */
#pragma once

// Helpers shared by the view tests (header-only: the offscreen and the Xvfb executables both
// use them).
#include "fixtures.h"
#include "utils/picturedata.h"
#include "utils/ffmpegholders.h"
#include "view/playerlink.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace viewtest {

// A BGRA picture whose pixel (x, y) is colour(x, y), with the line padding FFmpeg chooses.
inline std::shared_ptr<PictureData> bgraPicture(int width, int height, const std::function<QColor(int, int)>& colour)
{
    auto picture = std::make_shared<PictureData>(width, height, AVRational{1, 1}, AV_PIX_FMT_BGRA);
    for (int y = 0; y < height; ++y) {
        // Rows start linesize bytes apart, which can exceed width*4 because of padding, so each
        // row is addressed through linesize.
        uint8_t* row = picture->frame->data[0] + ptrdiff_t(y) * picture->frame->linesize[0];
        for (int x = 0; x < width; ++x) {
            const QColor c = colour(x, y);
            // In memory the bytes go blue, green, red, alpha, as AV_PIX_FMT_BGRA lays them out.
            row[x * 4 + 0] = uint8_t(c.blue());
            row[x * 4 + 1] = uint8_t(c.green());
            row[x * 4 + 2] = uint8_t(c.red());
            row[x * 4 + 3] = uint8_t(c.alpha());
        }
    }
    return picture;
}

inline std::shared_ptr<PictureData> solidPicture(int width, int height, QColor colour)
{
    return bgraPicture(width, height, [colour](int, int) { return colour; });
}

// An overlay of the picture's size, transparent but for `rect`, filled with `colour`
// (premultiplied by the painter).
inline void addOverlay(PictureData& picture, const QRect& rect, QColor colour)
{
    picture.ensureOverlay();
    // Clearing first keeps `rect` the only non-transparent area even when an overlay already held
    // pixels.
    picture.overlay.fill(Qt::transparent);
    // QRect's bottom and right are inclusive, hence the <= bounds.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            picture.overlay.setPixelColor(x, y, colour);
}

// Decodes frame `index` (in presentation order) of a file's first video stream into a BGRA
// picture, the format the filter chain hands to the view.
inline std::shared_ptr<PictureData> decodeBgraFrame(const QString& path, int index, int* frameIndexInPixels = nullptr)
{
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return {};
    AVFormatInputPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return {};
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return {};
    const AVCodecParameters* par = input->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContextPtr dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), par);
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return {};
    AVPacketPtr packet(av_packet_alloc());
    AVFramePtr frame;
    frame.allocate();
    int seen = 0;
    bool draining = false;
    // Follows FFmpeg's send/receive protocol: take frames while the decoder has them, feed a
    // packet on EAGAIN, and at end of file send a null packet to drain buffered frames. Frames are
    // counted as the decoder outputs them, so index 3 is the fourth frame returned.
    while (true) {
        int r = avcodec_receive_frame(dec.get(), frame.get());
        if (r == 0) {
            // The post-increment compares before counting, so index 0 stops on the first frame.
            if (seen++ == index)
                break;
            av_frame_unref(frame.get());
            continue;
        }
        // Any result other than EAGAIN, such as end of stream or an error, returns empty, as does
        // EAGAIN once draining, when no input is left. A file with fewer than index+1 frames
        // therefore gives an empty pointer.
        if (r != AVERROR(EAGAIN) || draining)
            return {};
        if (av_read_frame(input.get(), packet.get()) < 0) {
            avcodec_send_packet(dec.get(), nullptr);
            draining = true;
            continue;
        }
        // Packets from other streams are not sent to the decoder.
        if (packet->stream_index == stream)
            avcodec_send_packet(dec.get(), packet.get());
        av_packet_unref(packet.get());
    }
    if (frameIndexInPixels)
        *frameIndexInPixels = fixtures::readFrameIndex(frame.get());
    // The picture keeps the decoded frame's sample aspect ratio.
    auto picture = std::make_shared<PictureData>(frame->width, frame->height, frame->sample_aspect_ratio, AV_PIX_FMT_BGRA);
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    // Converts the whole frame at the same size; only the pixel format changes.
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, picture->frame->data, picture->frame->linesize);
    sws_freeContext(sws);
    // The decoded frame is kept alongside the converted pixels.
    picture->source = frame;
    picture->frameNumber = index;
    return picture;
}

// A player as the view sees it, driven by the test: zoom clamped like the player's.
class FakePlayerLink : public PlayerLink
{
public:
    Player* player() const override { return nullptr; }
    PictureDataPtr currentPicture() const override { return picture; }
    Player::LoadingState loadingState() const override { return state; }
    float zoom() const override { return zoomValue; }
    QPointF pan() const override { return panValue; }
    // Clamps to 0.1 ... 10, so setZoom(20) stores 10. zoomSets counts every call, while
    // zoomChanged fires only on a real change, so tests can tell the two apart.
    void setZoom(float z) override
    {
        ++zoomSets;
        z = std::clamp(z, 0.1f, 10.0f);
        if (z != zoomValue) {
            zoomValue = z;
            emit zoomChanged();
        }
    }
    void setPan(const QPointF& p) override
    {
        if (p != panValue) {
            panValue = p;
            emit panChanged();
        }
    }
    void pause() override { ++pauses; }
    // Goes through setZoom and setPan, so only the values that change emit, and zoomSets counts
    // the reset too.
    void resetZoom() override
    {
        ++resets;
        setZoom(1.0f);
        setPan({});
    }
    void nextFrame() override { ++steps; }

    // The picture is stored before the signal, so a slot calling currentPicture sees the new one.
    void publish(PictureDataPtr p)
    {
        picture = std::move(p);
        emit imageReady();
    }
    void setState(Player::LoadingState s)
    {
        state = s;
        emit loadingStateChanged(s);
    }

    PictureDataPtr picture;
    Player::LoadingState state = Player::LOADED;
    float zoomValue = 1.0f;
    QPointF panValue;
    int zoomSets = 0;
    int pauses = 0;
    int resets = 0;
    int steps = 0;
};

// Largest per-channel difference between two colours.
inline int colourDistance(QColor a, QColor b)
{
    // For example, (10,200,0) against (12,190,5) gives 10; alpha is ignored.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace viewtest
