#pragma once

#include <QAudioFormat>
#include <QList>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <functional>
#include <optional>

// Choosing the output format for a decoder's sound, as pure functions over what the decoder
// delivers and what the output device offers, so the choice is tested without a device.
namespace audioformat {

QAudioFormat::SampleFormat toQtSampleFormat(AVSampleFormat format);
AVSampleFormat fromQtSampleFormat(QAudioFormat::SampleFormat format);
// From an FFmpeg native-order channel mask; ChannelConfigUnknown for any other mask.
QAudioFormat::ChannelConfig toQtChannelConfig(uint64_t mask);

struct DecoderSound {
    int sampleRate = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    bool nativeOrder = false; // the channel layout is an FFmpeg native-order mask
    uint64_t mask = 0;
};

struct DeviceOffer {
    std::function<bool(const QAudioFormat&)> isFormatSupported;
    QAudioFormat preferred;
    int minimumSampleRate = 0;
    int maximumSampleRate = 0;
    QList<QAudioFormat::SampleFormat> supportedSampleFormats;
};

struct Choice {
    QAudioFormat format;
    bool needsResample = false;
};

// Empty when the device offers no sample format at all.
std::optional<Choice> choose(const DecoderSound& decoder, const DeviceOffer& device);

} // namespace audioformat
