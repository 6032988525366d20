/*
 * Picks the QAudioFormat the output is opened with and tells whether the decoder's samples must be
 * converted to it. choose() first offers the decoder's own rate, channel count and sample format,
 * and only when the device refuses that does it fall back to the device's preferred format. Any
 * rate or sample format the preferred format leaves empty is then filled from the device's limits
 * and offered formats. The two sample-format mappings cover only the packed formats both sides
 * name, so planar decoder output never matches directly.
 */
#include "player/audioformatchoice.h"

#include <algorithm>

namespace audioformat {

QAudioFormat::SampleFormat toQtSampleFormat(AVSampleFormat format)
{
    switch (format) {
    case AV_SAMPLE_FMT_U8:
        return QAudioFormat::UInt8;
    case AV_SAMPLE_FMT_S16:
        return QAudioFormat::Int16;
    case AV_SAMPLE_FMT_S32:
        return QAudioFormat::Int32;
    case AV_SAMPLE_FMT_FLT:
        return QAudioFormat::Float;
    default:
        return QAudioFormat::Unknown; // planar formats, doubles and 64-bit integers
    }
}

AVSampleFormat fromQtSampleFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

QAudioFormat::ChannelConfig toQtChannelConfig(uint64_t mask)
{
    switch (mask) {
    case 0x4:
        return QAudioFormat::ChannelConfigMono;
    case 0x3:
        return QAudioFormat::ChannelConfigStereo;
    case 0xB:
        return QAudioFormat::ChannelConfig2Dot1;
    case 0x7:
        return QAudioFormat::ChannelConfig3Dot0;
    case 0xF:
        return QAudioFormat::ChannelConfig3Dot1;
    case 0x607:
        return QAudioFormat::ChannelConfigSurround5Dot0;
    case 0x60F:
        return QAudioFormat::ChannelConfigSurround5Dot1;
    case 0x637:
        return QAudioFormat::ChannelConfigSurround7Dot0;
    case 0x63F:
        return QAudioFormat::ChannelConfigSurround7Dot1;
    default:
        return QAudioFormat::ChannelConfigUnknown;
    }
}

// Returns a Choice whose needsResample is false only when the decoder's layout is a native-order
// mask and the device accepts the decoder's own format unchanged.
std::optional<Choice> choose(const DecoderSound& decoder, const DeviceOffer& device)
{
    Choice choice;
    QAudioFormat& format = choice.format;
    format.setSampleRate(decoder.sampleRate);
    format.setChannelCount(decoder.channels);
    format.setSampleFormat(toQtSampleFormat(decoder.sampleFormat));
    // Only a native-order mask can become a Qt channel configuration; other layouts are offered
    // with the bare channel count but are always marked for conversion.
    if (decoder.nativeOrder) {
        // Setting the configuration also sets the channel count, so it comes last.
        const QAudioFormat::ChannelConfig config = toQtChannelConfig(decoder.mask);
        if (config != QAudioFormat::ChannelConfigUnknown)
            format.setChannelConfig(config);
        choice.needsResample = false;
    } else {
        choice.needsResample = true;
    }

    // An empty isFormatSupported counts as a refusal, so the code falls through to the device's
    // preferred format.
    if (device.isFormatSupported && device.isFormatSupported(format))
        return choice;

    // From here conversion is always needed, because the preferred format replaces rate, channel
    // count and sample format together.
    choice.needsResample = true;
    format = device.preferred;
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires: a 192000
    // Hz decoder against limits 8000..48000 gets 48000, and with a maximum of 0 it gets the
    // minimum, 8000.
    if (format.sampleRate() == 0)
        format.setSampleRate(std::clamp(decoder.sampleRate, device.minimumSampleRate,
                                        std::max(device.minimumSampleRate, device.maximumSampleRate)));
    if (format.sampleFormat() == QAudioFormat::Unknown) {
        const QList<QAudioFormat::SampleFormat>& offered = device.supportedSampleFormats;
        if (offered.isEmpty())
            return std::nullopt;
        // For a planar decoder format such as AV_SAMPLE_FMT_FLTP the packed twin maps to Float,
        // which is taken when the device offers it; any other case takes the first offered format.
        const QAudioFormat::SampleFormat packed = toQtSampleFormat(av_get_packed_sample_fmt(decoder.sampleFormat));
        const bool planar = av_sample_fmt_is_planar(decoder.sampleFormat) != 0;
        format.setSampleFormat(planar && packed != QAudioFormat::Unknown && offered.contains(packed) ? packed : offered.first());
    }
    return choice;
}

} // namespace audioformat
