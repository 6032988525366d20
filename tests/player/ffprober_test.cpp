/*
 * Checks FFProber through RecordingProber, which records each callback by name and keeps the
 * frames, packets and state it saw. A prober is opened on a file and track and then run: mode 1
 * decodes frames, and mode 0 hands over packets without decoding. The prober moves from Opened to
 * Finished or Failed, and its finished callback fires once, after that state is set. Decoded
 * frames are compared against ffprobe's view of the same file. Three free helpers are checked on
 * their own: which decoder errors end a run, the pixel format choice, and the decoder thread
 * count.
 */
#include "player/ffprober.h"

#include "fixtures.h"
#include "logcapture.h"
#include "probetestsupport.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

using probetest::RecordingProber;

namespace {

TEST(FFProber, DecodesEveryFrameAsFfprobeSeesItAndReportsFinishedLast)
{
    for (const probetest::IndexedFixture& clip : probetest::indexedFixtures()) {
        SCOPED_TRACE(clip.name);
        const QString file = clip.file();
        RecordingProber prober;
        ASSERT_TRUE(prober.open(file, 0, false));
        EXPECT_EQ(prober.state(), FFProber::Opened);
        EXPECT_TRUE(prober.run(1));
        EXPECT_EQ(prober.state(), FFProber::Finished);
        EXPECT_EQ(prober.finishedCalls, 1);
        // stateAtFinish is the state read inside the finished callback, so Finished is already set
        // when that callback runs.
        EXPECT_EQ(prober.stateAtFinish, FFProber::Finished);
        ASSERT_FALSE(prober.calls.isEmpty());
        EXPECT_EQ(prober.calls.first(), "opened");
        EXPECT_EQ(prober.calls.last(), "finished");
        // A decoding run delivers frames only; packets come only in mode 0.
        EXPECT_EQ(prober.calls.count("packet"), 0);

        // Frames the decoder still held at the end of the file (B-frames, frame threads) are
        // delivered too, and every frame matches ffprobe: timestamp, picture type, key flag
        // and packet record.
        const std::vector<probetest::ProbedFrame> expected = probetest::ffprobeFrames(file);
        // Both counts must agree before the loop below indexes the two vectors side by side.
        ASSERT_EQ(prober.frames.size(), clip.frames);
        ASSERT_EQ(expected.size(), prober.frames.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(prober.frames[i].pts, expected[i].pts);
            EXPECT_EQ(prober.frames[i].keyframe, expected[i].keyframe);
            EXPECT_EQ(prober.frames[i].pictType, expected[i].pictType);
            EXPECT_EQ(prober.frames[i].pktPos, expected[i].pktPos);
            EXPECT_EQ(prober.frames[i].pktSize, expected[i].pktSize);
            EXPECT_EQ(prober.frames[i].pixelIndex, int(i)); // output order is presentation order
        }
    }
}

// Only a lack of memory ends a run; whatever else a decoder says of one packet is skipped.
TEST(FFProber, OnlyOutOfMemoryEndsDecoding)
{
    // Each pair is a decoder error and whether it ends the run; ENOMEM is the only one here that
    // does.
    const std::pair<int, bool> cases[] = {
        {AVERROR(ENOMEM), true},  {AVERROR_INVALIDDATA, false}, {AVERROR(EPERM), false},
        {AVERROR(EINVAL), false}, {AVERROR_PATCHWELCOME, false}, {AVERROR_BUG, false},
    };
    for (const auto& [error, ends] : cases)
        EXPECT_EQ(endsDecoding(error), ends) << avErrorText(error).toStdString();
}

// Sound packets the decoder refuses (with errors other than invalid data, too) are skipped
// and counted; the run reads on to the end.
TEST(FFProber, RefusedPacketsAreSkippedAndCountedToTheEnd)
{
    // Ten seconds of H.264 video and 48 kHz AAC sound muxed as MPEG-TS, built with a single
    // encoder thread.
    const QString clip = fixtures::generate(
        "prober-av-aac.ts", QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=10", "-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=48000:duration=10", "-c:v", "libx264", "-preset",
                                        "veryfast", "-threads", "1", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mpegts"});
    ASSERT_FALSE(clip.isEmpty());
    const QString damaged = fixtures::flippedCopy(clip, "prober-flipped-21-av-aac.ts", 0.001, 21);
    ASSERT_FALSE(damaged.isEmpty());
    RecordingProber prober;
    // Track 1 is the AAC stream, decoded in mode 1.
    ASSERT_TRUE(prober.open(damaged, 1, false));
    EXPECT_TRUE(prober.run(1));
    EXPECT_EQ(prober.state(), FFProber::Finished);
    // Skipped packets leave no failure message, so the run still counts as finished.
    EXPECT_EQ(prober.failureMessage(), QString());
    EXPECT_GT(prober.skippedPackets(), 0);
    // The run yields as many sound frames as ffprobe decodes from the same damaged file, so
    // skipping drops nothing that ffprobe keeps.
    EXPECT_EQ(int64_t(prober.frames.size()), int64_t(probetest::ffprobeFrames(damaged, "a:0").size()));
}

TEST(FFProber, PacketModeReadsOnlyTheChosenStreamWithoutDecoding)
{
    const QString file = fixtures::path(fixtures::Media::IndexedH264WithAac);
    RecordingProber video;
    ASSERT_TRUE(video.open(file, 0, false));
    EXPECT_TRUE(video.run(0));
    // The count matches the 100 frames of the video track, and no frame callback fires.
    EXPECT_EQ(video.packets, 100);
    EXPECT_EQ(video.calls.count("frame"), 0);
    EXPECT_EQ(video.finishedCalls, 1);

    RecordingProber audio;
    ASSERT_TRUE(audio.open(file, 1, false));
    EXPECT_TRUE(audio.run(1));
    EXPECT_GT(audio.frames.size(), 100u); // 4 s of 1024-sample AAC frames
    // In mode 1 the audio track gives frames, not packets.
    EXPECT_EQ(audio.packets, 0);
}

TEST(FFProber, OpenFailuresWarnAndFinishOnce)
{
    const QString notMedia = fixtures::directory() + "/not-media.txt";
    {
        QFile text(notMedia);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is a note, not a video\n");
    }
    const QString missing = fixtures::directory() + "/missing-folder/none.mp4";
    const QString media = fixtures::path(fixtures::Media::IndexedH264WithAac);
    struct Case {
        QString file;
        unsigned track;
        QString warning;
    };
    // A missing path and a file that is not media fail with the same wording plus the path; both
    // out-of-range stream indexes fail as track not found.
    const Case cases[] = {
        {missing, 0, "unable to open " + missing},
        {notMedia, 0, "unable to open " + notMedia},
        {media, 2, "track not found"}, // index equal to the number of streams
        {media, 99, "track not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning.toStdString());
        LogCapture log;
        RecordingProber prober;
        // A failed open never reports opened. It ends Failed with finished called once, and it
        // logs its message as exactly one warning, which failureMessage also returns.
        EXPECT_FALSE(prober.open(c.file, c.track, false));
        EXPECT_EQ(prober.state(), FFProber::Failed);
        EXPECT_EQ(prober.finishedCalls, 1);
        EXPECT_EQ(prober.stateAtFinish, FFProber::Failed);
        EXPECT_EQ(prober.calls.count("opened"), 0);
        EXPECT_EQ(log.count(QtWarningMsg, c.warning), 1);
        EXPECT_EQ(prober.failureMessage(), c.warning);
    }
}

TEST(FFProber, RejectedStreamStaysOpenedWithoutFinishing)
{
    RecordingProber prober;
    // With the recorder's stream answer set to 1, open returns false, yet the prober stays Opened
    // and finished has not fired; only the later run finishes it.
    prober.streamAnswer = 1;
    EXPECT_FALSE(prober.open(fixtures::path(fixtures::Media::IndexedH264), 0, false));
    EXPECT_EQ(prober.state(), FFProber::Opened);
    EXPECT_EQ(prober.finishedCalls, 0);
    EXPECT_TRUE(prober.run(0));
    EXPECT_EQ(prober.finishedCalls, 1);
}

TEST(FFProber, FrameCallbackStopsTheRunAsFinished)
{
    RecordingProber prober;
    // The recorder stops the run from its frame callback after five frames; the run still returns
    // true and ends Finished, not Failed.
    prober.stopAfterFrames = 5;
    prober.keepLastFrame = true;
    ASSERT_TRUE(prober.open(fixtures::path(fixtures::Media::IndexedH264), 0, false));
    EXPECT_TRUE(prober.run(1));
    EXPECT_EQ(prober.frames.size(), 5u);
    EXPECT_EQ(prober.state(), FFProber::Finished);
    EXPECT_EQ(prober.finishedCalls, 1);
    ASSERT_NE(prober.keptFrame, nullptr); // a reference taken in the callback outlives it
    // Index 4 is the fifth frame, the last one delivered.
    EXPECT_EQ(fixtures::readFrameIndex(prober.keptFrame), 4);
}

TEST(FFProber, CancelledRunFailsAndFinishesOnce)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        LogCapture log;
        RecordingProber prober;
        // The recorder cancels at its tenth check, so fewer than ten frames or packets arrive
        // before the run returns false, in both modes.
        prober.cancelAtCheck = 10;
        ASSERT_TRUE(prober.open(fixtures::path(fixtures::Media::IndexedH264), 0, false));
        EXPECT_FALSE(prober.run(mode));
        EXPECT_EQ(prober.state(), FFProber::Failed);
        EXPECT_EQ(prober.finishedCalls, 1);
        EXPECT_EQ(prober.stateAtFinish, FFProber::Failed);
        EXPECT_EQ(prober.failureMessage(), QStringLiteral("canceled, aborting"));
        // The user's own cancel is no warning.
        for (const auto& [type, text] : log.messages())
            EXPECT_NE(type, QtWarningMsg) << text.toStdString();
        EXPECT_LT(prober.frames.size() + size_t(prober.packets), 10u);
    }
}

TEST(FFProber, SubtitleStreamDeliversNoFramesAndFinishes)
{
    const QString srt = fixtures::directory() + "/prober-subtitles.srt";
    {
        QFile file(srt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:00,000 --> 00:00:01,000\nplate visible\n\n");
    }
    const QString file = fixtures::generate("with-subtitles.mkv", fixtures::indexedVideoSource(25) +
                                                                      QStringList{"-i", srt, "-map", "0:v", "-map", "1:s",
                                                                                  "-c:v", "libx264", "-c:s", "srt"});
    RecordingProber prober;
    // Track 1 is the SRT subtitle stream, mapped second. Decoding it gives no frames, yet the run
    // is no failure.
    ASSERT_TRUE(prober.open(file, 1, false));
    EXPECT_TRUE(prober.run(1));
    EXPECT_TRUE(prober.frames.empty());
    EXPECT_EQ(prober.state(), FFProber::Finished);
    EXPECT_EQ(prober.finishedCalls, 1);
}

TEST(FFProber, UndecodablePacketInTheMiddleIsSkippedNotTheEndOfTheTrack)
{
    const QString source = fixtures::path(fixtures::Media::IndexedH264);
    const std::vector<probetest::ProbedFrame> frames = probetest::ffprobeFrames(source);
    ASSERT_EQ(frames.size(), 100u);
    // Break the NAL length prefix of a frame in the middle: the decoder rejects that packet.
    const QString broken = probetest::copyFixture(source, "prober-broken-packet.mp4");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // frames[50].pktPos is where ffprobe places the packet of frame 50, so the four bytes land
        // at the start of that packet.
        ASSERT_TRUE(file.seek(frames[50].pktPos));
        file.write(QByteArray(4, char(0x7f)));
    }
    RecordingProber prober;
    ASSERT_TRUE(prober.open(broken, 0, false));
    EXPECT_TRUE(prober.run(1));
    EXPECT_EQ(prober.state(), FFProber::Finished);
    // At least one skipped packet, at least 90 of the 100 frames, and a last timestamp equal to
    // ffprobe's together show that decoding went on past the break.
    EXPECT_GE(prober.skippedPackets(), 1);
    EXPECT_GE(prober.frames.size(), 90u);
    ASSERT_FALSE(prober.frames.empty());
    EXPECT_EQ(prober.frames.back().pts, frames.back().pts); // read to the end
}

TEST(FFProber, ReadErrorOfATruncatedFileIsAFailure)
{
    const QString source = probetest::fastStartClip();
    const QString truncated = probetest::copyFixture(source, "prober-truncated.mp4");
    {
        QFile file(truncated);
        // Cutting away half the file still lets open succeed, as asserted below, but makes run
        // fail with a message starting "file ends after".
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    RecordingProber prober;
    ASSERT_TRUE(prober.open(truncated, 0, false));
    EXPECT_FALSE(prober.run(1));
    EXPECT_EQ(prober.state(), FFProber::Failed);
    EXPECT_EQ(prober.finishedCalls, 1);
    EXPECT_TRUE(prober.failureMessage().startsWith("file ends after")) << prober.failureMessage().toStdString();
}

TEST(FFProber, PixelFormatChoice)
{
    struct Case {
        std::vector<AVPixelFormat> offered;
        AVPixelFormat chosen;
    };
    // YUV420P is chosen over NV12 listed first. With VAAPI, PAL8 and NV12 the choice is NV12.
    // RGB24 is picked over Bayer and BGRA. VAAPI and PAL8 alone give VAAPI, and an empty list
    // gives AV_PIX_FMT_NONE.
    const Case cases[] = {
        {{AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P}, AV_PIX_FMT_YUV420P},
        {{AV_PIX_FMT_VAAPI, AV_PIX_FMT_PAL8, AV_PIX_FMT_NV12}, AV_PIX_FMT_NV12},
        {{AV_PIX_FMT_VAAPI, AV_PIX_FMT_BAYER_BGGR8, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA}, AV_PIX_FMT_RGB24},
        {{AV_PIX_FMT_VAAPI, AV_PIX_FMT_PAL8}, AV_PIX_FMT_VAAPI},
        {{}, AV_PIX_FMT_NONE},
    };
    for (const Case& c : cases) {
        std::vector<AVPixelFormat> list = c.offered;
        // The list is ended by AV_PIX_FMT_NONE, as FFmpeg ends the list it passes to a get_format
        // callback; the codec context is passed as null.
        list.push_back(AV_PIX_FMT_NONE);
        EXPECT_EQ(FFProber::getFormat(nullptr, list.data()), c.chosen);
    }
}

TEST(FFProber, DecoderThreadCount)
{
    // H.264 is capped at 6 threads and HEVC at 10 here. A count at or below the cap passes
    // through, and a count of 0 gives 1.
    EXPECT_EQ(proberThreadCount(AV_CODEC_ID_H264, 16), 6);
    EXPECT_EQ(proberThreadCount(AV_CODEC_ID_HEVC, 16), 10);
    EXPECT_EQ(proberThreadCount(AV_CODEC_ID_HEVC, 8), 8);
    EXPECT_EQ(proberThreadCount(AV_CODEC_ID_H264, 4), 4);
    EXPECT_EQ(proberThreadCount(AV_CODEC_ID_H264, 0), 1);
}

} // namespace
