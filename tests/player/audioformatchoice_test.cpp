/*
 * Checks the audioformat helpers that translate FFmpeg sample formats and channel masks into Qt
 * audio types, and that pick an output format for decoded sound on a given device. The format and
 * device helpers build QAudioFormat and DeviceOffer values. Table-driven tests feed them to the
 * mapping functions or to choose, with SCOPED_TRACE naming the failing row. choose returns an
 * optional Choice carrying the format and whether resampling is needed. The optional is empty when
 * the device offers no sample format at all.
 */
#include "player/audioformatchoice.h"

#include <gtest/gtest.h>

namespace {

using audioformat::DecoderSound;
using audioformat::DeviceOffer;

// Sets only rate, channel count and sample format. Every other field keeps the QAudioFormat
// default.
QAudioFormat format(int rate, int channels, QAudioFormat::SampleFormat sample)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sample);
    return f;
}

// A device that plays what its predicate accepts and otherwise offers its preferred format.
DeviceOffer device(std::function<bool(const QAudioFormat&)> supports, QAudioFormat preferred, int minRate = 8000,
                   int maxRate = 48000,
                   QList<QAudioFormat::SampleFormat> formats = {QAudioFormat::Int16, QAudioFormat::Float})
{
    // The defaults, 8000 to 48000 Hz with Int16 and Float, are what the choice cases rely on. For
    // example, a 192 kHz decoder is clamped to 48000.
    DeviceOffer offer;
    offer.isFormatSupported = std::move(supports);
    offer.preferred = preferred;
    offer.minimumSampleRate = minRate;
    offer.maximumSampleRate = maxRate;
    offer.supportedSampleFormats = std::move(formats);
    return offer;
}

// Only the four packed formats survive a round trip. Planar, double and 64-bit formats become
// Unknown, and Unknown maps back to AV_SAMPLE_FMT_NONE.
TEST(AudioFormatChoice, SampleFormatsAndChannelLayoutsMapBothWays)
{
    const struct {
        AVSampleFormat ffmpeg;
        QAudioFormat::SampleFormat qt;
        AVSampleFormat back;
    } formats[] = {
        {AV_SAMPLE_FMT_U8, QAudioFormat::UInt8, AV_SAMPLE_FMT_U8},
        {AV_SAMPLE_FMT_S16, QAudioFormat::Int16, AV_SAMPLE_FMT_S16},
        {AV_SAMPLE_FMT_S32, QAudioFormat::Int32, AV_SAMPLE_FMT_S32},
        {AV_SAMPLE_FMT_FLT, QAudioFormat::Float, AV_SAMPLE_FMT_FLT},
        {AV_SAMPLE_FMT_FLTP, QAudioFormat::Unknown, AV_SAMPLE_FMT_NONE},
        {AV_SAMPLE_FMT_S16P, QAudioFormat::Unknown, AV_SAMPLE_FMT_NONE},
        {AV_SAMPLE_FMT_DBL, QAudioFormat::Unknown, AV_SAMPLE_FMT_NONE},
        {AV_SAMPLE_FMT_S64, QAudioFormat::Unknown, AV_SAMPLE_FMT_NONE},
    };
    for (const auto& row : formats) {
        SCOPED_TRACE(av_get_sample_fmt_name(row.ffmpeg));
        EXPECT_EQ(audioformat::toQtSampleFormat(row.ffmpeg), row.qt);
        EXPECT_EQ(audioformat::fromQtSampleFormat(row.qt), row.back);
    }

    // Only the direction into Qt is tested. Masks outside the table, and zero, yield
    // ChannelConfigUnknown.
    const struct {
        uint64_t mask;
        QAudioFormat::ChannelConfig config;
    } layouts[] = {
        {0x4, QAudioFormat::ChannelConfigMono},
        {0x3, QAudioFormat::ChannelConfigStereo},
        {0xB, QAudioFormat::ChannelConfig2Dot1},
        {0x7, QAudioFormat::ChannelConfig3Dot0},
        {0xF, QAudioFormat::ChannelConfig3Dot1},
        {0x607, QAudioFormat::ChannelConfigSurround5Dot0},
        {0x60F, QAudioFormat::ChannelConfigSurround5Dot1},
        {0x637, QAudioFormat::ChannelConfigSurround7Dot0},
        {0x63F, QAudioFormat::ChannelConfigSurround7Dot1},
        {0x3F, QAudioFormat::ChannelConfigUnknown}, // 5.1 with back speakers
        {0, QAudioFormat::ChannelConfigUnknown},
    };
    for (const auto& row : layouts) {
        SCOPED_TRACE(row.mask);
        EXPECT_EQ(audioformat::toQtChannelConfig(row.mask), row.config);
    }
}

// Each decoder is {rate, channels, sample format, flag, channel mask}. A false flag with a zero
// mask forces resampling even on a device that accepts anything.
TEST(AudioFormatChoice, ChoosesTheDecodersFormatWhenPlayableAndOtherwiseTheDevicesOwn)
{
    const auto anything = [](const QAudioFormat&) { return true; };
    // Planar formats map to Unknown, so this predicate refuses the FLTP decoder's own format, and
    // the preferred 44100 Hz Int16 is taken instead.
    const auto interleavedOnly = [](const QAudioFormat& f) { return f.sampleFormat() != QAudioFormat::Unknown; };
    const auto nothing = [](const QAudioFormat&) { return false; };
    // The fallback's 44100 differs from every decoder rate, so a case that falls back shows it in
    // the rate.
    const QAudioFormat preferred = format(44100, 2, QAudioFormat::Int16);

    const struct {
        const char* name;
        DecoderSound decoder;
        DeviceOffer device;
        bool resample;
        int rate;
        int channels;
        QAudioFormat::SampleFormat sample;
    } cases[] = {
        {"stereo 48 kHz s16 played as decoded", {48000, 2, AV_SAMPLE_FMT_S16, true, 0x3}, device(anything, preferred),
         false, 48000, 2, QAudioFormat::Int16},
        {"AAC planar floats take the preferred format", {48000, 2, AV_SAMPLE_FMT_FLTP, true, 0x3},
         device(interleavedOnly, preferred), true, 44100, 2, QAudioFormat::Int16},
        {"unspecified channel order always converts", {48000, 2, AV_SAMPLE_FMT_S16, false, 0},
         device(anything, preferred), true, 48000, 2, QAudioFormat::Int16},
        {"mono 8 kHz u8 played as decoded", {8000, 1, AV_SAMPLE_FMT_U8, true, 0x4}, device(anything, preferred), false,
         8000, 1, QAudioFormat::UInt8},
        {"5.1 floats played as decoded", {48000, 6, AV_SAMPLE_FMT_FLT, true, 0x60F}, device(anything, preferred), false,
         48000, 6, QAudioFormat::Float},
        {"rate 0 in the preferred format: the decoder's, clamped to the device",
         {192000, 2, AV_SAMPLE_FMT_S32, true, 0x3}, device(nothing, format(0, 2, QAudioFormat::Int16)), true, 48000, 2,
         QAudioFormat::Int16},
        {"rate 0 with a rate inside the device's range", {22050, 2, AV_SAMPLE_FMT_S32, true, 0x3},
         device(nothing, format(0, 2, QAudioFormat::Int16)), true, 22050, 2, QAudioFormat::Int16},
        {"unknown preferred sample format: the planar decoder's packed counterpart when offered",
         {48000, 2, AV_SAMPLE_FMT_FLTP, true, 0x3}, device(nothing, format(48000, 2, QAudioFormat::Unknown)), true,
         48000, 2, QAudioFormat::Float},
        {"unknown preferred sample format: otherwise the first offered",
         {48000, 2, AV_SAMPLE_FMT_S16, true, 0x3}, device(nothing, format(48000, 2, QAudioFormat::Unknown)), true,
         48000, 2, QAudioFormat::Int16},
        {"planar doubles have no packed counterpart the device offers",
         {48000, 2, AV_SAMPLE_FMT_DBLP, true, 0x3},
         device(nothing, format(48000, 2, QAudioFormat::Unknown), 8000, 48000, {QAudioFormat::Int32, QAudioFormat::Float}),
         true, 48000, 2, QAudioFormat::Int32},
    };
    // Worked rows: with a preferred rate of 0, 192000 clamps to the device maximum of 48000, while
    // 22050 lies inside 8000..48000 and stays. FLTP's packed counterpart Float is offered and
    // chosen. DBLP's counterpart is not among {Int32, Float}, so the first entry, Int32, wins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<audioformat::Choice> choice = audioformat::choose(c.decoder, c.device);
        // ASSERT returns from the whole test, so a row yielding no choice skips every later row.
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->needsResample, c.resample);
        EXPECT_EQ(choice->format.sampleRate(), c.rate);
        EXPECT_EQ(choice->format.channelCount(), c.channels);
        EXPECT_EQ(choice->format.sampleFormat(), c.sample);
    }
}

// The predicate refuses everything and the preferred sample format is Unknown. An empty list of
// offered formats then leaves nothing to fall back on.
TEST(AudioFormatChoice, ADeviceOfferingNoSampleFormatGivesNoChoice)
{
    const DeviceOffer offer = device([](const QAudioFormat&) { return false; },
                                     format(48000, 2, QAudioFormat::Unknown), 8000, 48000, {});
    EXPECT_FALSE(audioformat::choose({48000, 2, AV_SAMPLE_FMT_FLTP, true, 0x3}, offer));
}

} // namespace
