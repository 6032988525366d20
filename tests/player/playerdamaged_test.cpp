// Damaged media through the whole player: streams that appear while playing, timestamps that
// jump, frames that cannot be decoded, and seeded byte flips in every container. Each file
// ends loaded and played, or refused with a message, within its bound; the input is never
// written.
#include "player/packetindex.h"
#include "utils/picturedata.h"
#include "player/player.h"
#include "utils/ffmpegholders.h"

#include "fixtures.h"
#include "playerruntestsupport.h"
#include "playersettle.h"
#include "signallog.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using fixtures::flippedCopy;
using playerrun::digestOf;
using playerrun::loadedOrFailed;
using playerrun::PictureLog;
using playerrun::playsToTheEnd;
using playerrun::readAll;

// The main video track, as the program chooses it; 0 when the file cannot say.
int videoTrackOf(const QString& path)
{
    const AVFormatInputPtr input = openInput(path);
    if (!input)
        return 0;
    const int best = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return best >= 0 ? best : 0;
}

// Every picture is numbered as the index numbers its own timestamp: never another frame's
// number, and no number for a timestamp the index does not hold.
void expectLabelledByTheirOwnTimestamps(const PacketIndex& index, const std::vector<PictureDataPtr>& pictures)
{
    for (const PictureDataPtr& picture : pictures) {
        if (picture->frameNumber >= 0) {
            EXPECT_EQ(index.ptsForFrame(picture->frameNumber), std::optional<int64_t>(picture->pts))
                << "picture labelled " << picture->frameNumber << " has timestamp " << picture->pts;
        } else {
            EXPECT_FALSE(index.frameForPts(picture->pts).has_value()) << "unlabelled picture at " << picture->pts;
        }
    }
}

QString undecodableMessage(int64_t frame)
{
    return QStringLiteral("Frame %1 could not be decoded; the nearest frame that could is shown.").arg(frame);
}

bool told(const SignalLog& errors, const QString& message)
{
    for (const QList<QVariant>& error : errors.entries())
        if (error.at(0).toString() == message)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------

// A transport stream whose middle carries a second PID (sound) that the opening does not
// see: the demuxer's stream table grows while playing. Its packets are dropped and the
// picture plays on to the end.
TEST(PlayerDamaged, AStreamThatAppearsWhilePlayingIsDroppedAndPlayingEnds)
{
    const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-pix_fmt", "yuv420p", "-threads", "1"};
    // 8 s without sound (beyond what the opening analyses), 2 s with sound, then 6 s of busy
    // picture without sound (beyond what the opening reads at the end for the duration).
    const QString first = fixtures::generate("late-pid-1.ts", fixtures::indexedVideoSource(200) + h264 + QStringList{"-f", "mpegts"});
    const QString second = fixtures::generate(
        "late-pid-2.ts", QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=48000:duration=2"} +
                             h264 + QStringList{"-c:a", "aac", "-shortest", "-output_ts_offset", "8", "-f", "mpegts"});
    const QString third = fixtures::generate(
        "late-pid-3.ts", QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6"} + h264 +
                             QStringList{"-output_ts_offset", "10", "-f", "mpegts"});
    ASSERT_FALSE(first.isEmpty() || second.isEmpty() || third.isEmpty());
    const QString joined = fixtures::directory() + QStringLiteral("/late-pid.ts");
    if (!QFileInfo::exists(joined)) {
        QSaveFile out(joined);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(readAll(first) + readAll(second) + readAll(third));
        ASSERT_TRUE(out.commit());
    }

    // The fixture does what it is for: one stream after the opening, two once read through.
    {
        AVFormatInputPtr input = openInput(joined); // opened and analysed as the player does
        ASSERT_TRUE(input);
        ASSERT_EQ(input->nb_streams, 1u);
        AVPacketPtr packet(av_packet_alloc());
        while (av_read_frame(input.get(), packet.get()) >= 0)
            av_packet_unref(packet.get());
        ASSERT_EQ(input->nb_streams, 2u);
    }

    PacketIndex index;
    Player player(&index);
    PictureLog shown(&player);
    player.setUrl(joined);
    player.load(0, -1);
    ASSERT_TRUE(loadedOrFailed(player, 20000));
    ASSERT_EQ(player.loadingState(), Player::LOADED);
    EXPECT_EQ(player.lastFrameMax(), 399u);
    // 16 s at 8x: two seconds, with room for a slow machine.
    ASSERT_TRUE(playsToTheEnd(player, 8.0f, 12000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 399u; }, 2000)) << player.frameNumber();
    expectLabelledByTheirOwnTimestamps(index, shown.pictures);
}

// One video packet stamped 186 s away from its neighbours: playing does not wait for it (nor
// for the way back), at any speed; the rest of the clip is paced as before.
TEST(PlayerDamaged, AWildTimestampCostsAtMostAFrameAtEverySpeed)
{
    const QString wild = fixtures::generate(
        "wild-timestamp.ts", fixtures::indexedVideoSource(50) +
                                 QStringList{"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf", "0", "-pix_fmt",
                                             "yuv420p", "-threads", "1", "-bsf:v", "setts=pts=if(eq(N\\,30)\\,PTS+186*90000\\,PTS)",
                                             "-f", "mpegts"});
    ASSERT_FALSE(wild.isEmpty());
    for (const float speed : {1.0f, 8.0f}) {
        SCOPED_TRACE(speed);
        PacketIndex index;
        Player player(&index);
        PictureLog shown(&player);
        player.setUrl(wild);
        player.load(0, -1);
        ASSERT_TRUE(loadedOrFailed(player, 20000));
        ASSERT_EQ(player.loadingState(), Player::LOADED);
        // The wild frame sorts last in the index.
        ASSERT_EQ(player.lastFrameMax(), 49u);
        EXPECT_GT(*index.ptsForFrame(49), *index.ptsForFrame(48) + 180 * 90000);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(playsToTheEnd(player, speed, 15000));
        const double clipMs = 2000.0 / speed;
        EXPECT_GE(timer.elapsed(), qint64(clipMs * 0.8)); // still paced, not rushed
        EXPECT_LT(timer.elapsed(), qint64(clipMs + 3000));
        // The picture on screen has reached the GUI thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.pictures.empty() && shown.pictures.back() == player.currentPicture(); }, 5000));
        const bool wildShown = std::any_of(shown.pictures.begin(), shown.pictures.end(),
                                           [](const PictureDataPtr& p) { return p->frameNumber == 49; });
        if (speed == 1.0f) { // faster, publications may coalesce before the GUI takes them
            EXPECT_TRUE(wildShown);
        }
        expectLabelledByTheirOwnTimestamps(index, shown.pictures);
    }
}

// Play again once playing has ended: the decoders took their end markers already and run
// on with nothing to decode. Playing ends again, paused on the last frame, within a bound.
TEST(PlayerDamaged, PlayingAgainAtTheEndEndsPausedWithinABound)
{
    PacketIndex index;
    Player player(&index);
    player.setUrl(fixtures::path(fixtures::Media::IndexedH264Short));
    player.load(0, -1);
    ASSERT_TRUE(loadedOrFailed(player, 20000));
    ASSERT_EQ(player.loadingState(), Player::LOADED);
    ASSERT_TRUE(playsToTheEnd(player, 8.0f, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frameNumber() == 49u; }, 2000)) << player.frameNumber();
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        player.play();
        // Either it does not start at all on the last frame, or it ends again shortly.
        ASSERT_TRUE(playertest::settled(player));
        EXPECT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, 3000)) << player.state();
        EXPECT_EQ(player.frameNumber(), 49u);
    }
}

// ---------------------------------------------------------------------------------------
// Seeded byte flips in every container.

struct Container {
    const char* name;
    const char* file;
    QStringList arguments;
};

QStringList h264Arguments()
{
    return {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p", "-threads", "1"};
}

std::vector<Container> containers()
{
    return {
        {"mp4-index-at-end", "flip-clip.mp4", h264Arguments()},
        {"mp4-index-in-front", "flip-clip-front.mp4", h264Arguments() + QStringList{"-movflags", "+faststart"}},
        {"mkv", "flip-clip.mkv", h264Arguments()},
        {"ts", "flip-clip.ts", h264Arguments() + QStringList{"-f", "mpegts"}},
        {"avi", "flip-clip.avi", h264Arguments()},
        {"mpeg-ps", "flip-clip.mpg",
         {"-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-q:v", "4", "-threads", "1", "-f", "vob"}},
        {"webm", "flip-clip.webm", {"-c:v", "libvpx", "-g", "12", "-b:v", "300k", "-threads", "1"}},
    };
}

class FlippedBytes : public testing::TestWithParam<int>
{
};

// Each damaged file loads and plays to its end at 8x within a bound, or is refused with a
// message; three seeks then show pictures numbered as their own timestamps, and every seek
// that shows another frame than the one asked says so.
TEST_P(FlippedBytes, LoadPlayAndSeekEndWithinTheirBounds)
{
    const Container container = containers().at(size_t(GetParam()));
    SCOPED_TRACE(container.name);
    const QString clip = fixtures::generate(container.file, fixtures::indexedVideoSource(50) + container.arguments);
    ASSERT_FALSE(clip.isEmpty());
    struct Damage {
        const char* tag;
        double share;
        quint32 seed;
        double from;
    };
    const std::vector<Damage> damages = {
        {"0.1%", 0.001, 11, 0.0},
        {"1%", 0.01, 12, 0.0},
        {"0.5% in the last fifth", 0.005, 13, 0.8},
    };
    for (const Damage& damage : damages) {
        const QString name = QStringLiteral("flipped-%1-%2-%3").arg(damage.seed).arg(container.name, QFileInfo(clip).fileName());
        const QString path = flippedCopy(clip, name, damage.share, damage.seed, damage.from);
        SCOPED_TRACE(damage.tag);
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = digestOf(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        {
            PacketIndex index;
            Player player(&index);
            PictureLog shown(&player);
            SignalLog errors(&player, &Player::userError);
            player.setUrl(path);
            player.load(videoTrackOf(path), -1);
            ASSERT_TRUE(loadedOrFailed(player, 20000)) << player.loadingState() << " " << player.state();
            if (player.loadingState() == Player::FAILED) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() > 0; }, 2000));
                EXPECT_FALSE(errors.at(0).at(0).toString().isEmpty());
                continue;
            }
            // A 2 s clip at 8x: a quarter of a second, with room for a slow machine.
            EXPECT_TRUE(playsToTheEnd(player, 8.0f, 10000)) << "still " << player.state() << " at frame " << player.frameNumber();
            ASSERT_EQ(player.state(), Player::PAUSED);

            const uint64_t last = player.lastFrameMax();
            const auto settle = [&](const std::function<void()>& command) {
                const size_t pictures = shown.pictures.size();
                const qsizetype told = errors.count();
                command();
                // A seek shows a picture, or says that none could be decoded.
                (void)QTest::qWaitFor([&] { return shown.pictures.size() > pictures || errors.count() > told; }, 5000);
                (void)playertest::settled(player);
            };
            const uint64_t middle = last / 2;
            const qsizetype toldBefore = errors.count();
            settle([&] { player.seekFrame(int64_t(middle), Player::PRECISE); });
            ASSERT_FALSE(shown.pictures.empty());
            const PictureDataPtr landed = shown.pictures.back();
            if (landed->frameNumber != int64_t(middle)) {
                EXPECT_TRUE(told(errors, undecodableMessage(int64_t(middle))))
                    << "asked " << middle << ", shown " << landed->frameNumber << " in silence";
            } else {
                EXPECT_EQ(errors.count(), toldBefore);
            }
            settle([&] { player.nextFrame(); player.nextFrame(); player.nextFrame(); });
            settle([&] { player.previousFrame(); player.previousFrame(); });
            EXPECT_EQ(player.state(), Player::PAUSED);
            expectLabelledByTheirOwnTimestamps(index, shown.pictures);
            // Each frame is reported once at most.
            QStringList messages;
            for (const QList<QVariant>& error : errors.entries())
                messages << error.at(0).toString();
            EXPECT_EQ(messages.removeDuplicates(), 0) << messages.join(u'\n').toStdString();

            QElapsedTimer timer;
            timer.start();
            player.stop();
            EXPECT_TRUE(QTest::qWaitFor([&] { return player.state() == Player::STOPPED; }, 5000));
        }
        EXPECT_EQ(digestOf(path), before);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    }
}

// After a seek that shows another frame than the one asked (that one could not be decoded), a
// step counts from the frame shown: one back from it shows the frame before it, or says
// that this one could not be decoded either, never a frame counted from the request.
TEST(PlayerDamaged, AStepAfterASeekThatShowedAnotherFrameCountsFromTheFrameShown)
{
    int landedElsewhere = 0;
    for (const Container& container : containers()) {
        if (QLatin1String(container.name) != QLatin1String("webm") && QLatin1String(container.name) != QLatin1String("mpeg-ps"))
            continue;
        SCOPED_TRACE(container.name);
        const QString clip = fixtures::generate(container.file, fixtures::indexedVideoSource(50) + container.arguments);
        ASSERT_FALSE(clip.isEmpty());
        // The damaged copies the flipped-bytes runs keep (same names, seeds and shares).
        for (const auto& [share, seed, from] : {std::tuple{0.001, 11u, 0.0}, std::tuple{0.01, 12u, 0.0}, std::tuple{0.005, 13u, 0.8}}) {
            const QString name = QStringLiteral("flipped-%1-%2-%3").arg(seed).arg(container.name, QFileInfo(clip).fileName());
            const QString path = flippedCopy(clip, name, share, quint32(seed), from);
            SCOPED_TRACE(path.toStdString());
            PacketIndex index;
            Player player(&index);
            PictureLog shown(&player);
            SignalLog errors(&player, &Player::userError);
            player.setUrl(path);
            player.load(videoTrackOf(path), -1);
            ASSERT_TRUE(loadedOrFailed(player, 20000));
            if (player.loadingState() == Player::FAILED)
                continue;
            // Waits for the picture of a seek or step; false when none came (none decodable).
            const auto pictureAfter = [&](const std::function<void()>& command) {
                const size_t before = shown.pictures.size();
                command();
                return QTest::qWaitFor([&] { return shown.pictures.size() > before; }, 5000);
            };
            const uint64_t last = player.lastFrameMax();
            for (uint64_t asked = 1; asked <= last; ++asked) {
                if (!pictureAfter([&] { player.seekFrame(int64_t(asked), Player::PRECISE); }))
                    continue;
                const int64_t landed = shown.pictures.back()->frameNumber;
                if (landed == int64_t(asked) || landed <= 0)
                    continue;
                ++landedElsewhere;
                SCOPED_TRACE(testing::Message() << "asked " << asked << ", shown " << landed);
                const int64_t target = landed - 1;
                const bool pictured = pictureAfter([&] { player.previousFrame(); });
                if (pictured && shown.pictures.back()->frameNumber == target)
                    continue;
                EXPECT_TRUE(QTest::qWaitFor([&] { return told(errors, undecodableMessage(target)); }, 5000))
                    << "step from " << landed << " showed " << shown.pictures.back()->frameNumber;
            }
            expectLabelledByTheirOwnTimestamps(index, shown.pictures);
        }
    }
    // The corpus holds such frames; otherwise this shows nothing.
    EXPECT_GT(landedElsewhere, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryContainer, FlippedBytes, testing::Range(0, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name = containers().at(size_t(info.param)).name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
