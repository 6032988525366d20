/*
 * Turns the packets or decoded frames that the FFProber base hands to its callbacks into
 * PacketInfo records, and passes them to a QPromise in timed blocks. onStreamOpened comes first:
 * it sets the progress range and adds the StreamInfo result. onPacket and onFrame each make a
 * record through makeRecord and fill it from the packet or frame and its side data, using the
 * file-local readers. Each then gives the record to report, which batches records in m_batch and
 * hands the batch over once more than kBlockMs has passed. onFinished flushes what is left, adds a
 * failure when the run failed without being cancelled, and finishes the promise.
 */
#include "analysis/detailedffprober.h"

#include "analysis/framefields.h"
#include "analysis/packetinfo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
#include <libavutil/dovi_meta.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

namespace {

using Key = MediaPacketModel::Key;

// Milliseconds that must pass since the last hand-over, or since construction, before report adds
// the batch as one result; this is only checked when a record arrives.
constexpr qint64 kBlockMs = 1000;

// Side data is read into a local copy: the buffer need not be aligned for the structure.
template <typename T>
bool readStruct(const uint8_t* data, size_t size, T& out)
{
    // A buffer longer than T is accepted and the excess ignored; a null or short buffer leaves out
    // untouched, and the caller then sets no fields.
    if (!data || size < sizeof(T))
        return false;
    std::memcpy(&out, data, sizeof(T));
    return true;
}

// An enumeration member stored in side data, read as the integer it is on disk: a damaged
// file may hold a value that is no member at all.
int readEnumField(const uint8_t* data, size_t offset)
{
    int value = 0;
    // There is no bounds check here: each caller has first passed the whole structure through
    // readStruct, so the field at offset lies inside the buffer.
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

void setDisplayMatrix(PacketInfo& record, const uint8_t* data, size_t size)
{
    // Nine 32-bit entries make 36 bytes; a shorter buffer sets neither the matrix text nor the
    // rotation.
    int32_t matrix[9];
    if (!data || size < sizeof matrix)
        return;
    std::memcpy(matrix, data, sizeof matrix);
    record.set(MediaPacketModel::DisplayMatrix, framefields::displayMatrixText(matrix));
    record.set(MediaPacketModel::Rotation, av_display_rotation_get(matrix));
}

void setMasteringDisplay(PacketInfo& record, const uint8_t* data, size_t size)
{
    AVMasteringDisplayMetadata metadata;
    if (!readStruct(data, size, metadata))
        return;
    // Primaries and white point are set only with has_primaries, and the luminances only with
    // has_luminance, so a record may carry one group without the other. Each value is an
    // AVRational passed with '/' as its separator.
    if (metadata.has_primaries) {
        record.set(MediaPacketModel::RedX, metadata.display_primaries[0][0], '/');
        record.set(MediaPacketModel::RedY, metadata.display_primaries[0][1], '/');
        record.set(MediaPacketModel::GreenX, metadata.display_primaries[1][0], '/');
        record.set(MediaPacketModel::GreenY, metadata.display_primaries[1][1], '/');
        record.set(MediaPacketModel::BlueX, metadata.display_primaries[2][0], '/');
        record.set(MediaPacketModel::BlueY, metadata.display_primaries[2][1], '/');
        record.set(MediaPacketModel::WhitePointX, metadata.white_point[0], '/');
        record.set(MediaPacketModel::WhitePointY, metadata.white_point[1], '/');
    }
    if (metadata.has_luminance) {
        record.set(MediaPacketModel::MinLuminance, metadata.min_luminance, '/');
        record.set(MediaPacketModel::MaxLuminance, metadata.max_luminance, '/');
    }
}

void setContentLight(PacketInfo& record, const uint8_t* data, size_t size)
{
    AVContentLightMetadata metadata;
    if (!readStruct(data, size, metadata))
        return;
    // MaxCLL and MaxFALL are unsigned in the structure and are stored as uint.
    record.set(MediaPacketModel::MaxContent, uint(metadata.MaxCLL));
    record.set(MediaPacketModel::MaxAverage, uint(metadata.MaxFALL));
}

void setStereo3D(PacketInfo& record, const uint8_t* data, size_t size)
{
    AVStereo3D stereo;
    if (!readStruct(data, size, stereo))
        return;
    // The type is read as a raw integer rather than through stereo.type, so an out-of-range value
    // is never held as the enumeration. Cast to unsigned, a negative value becomes a large one and
    // falls beyond the name table.
    const int type = readEnumField(data, offsetof(AVStereo3D, type));
    // av_stereo3d_type_name answers "unknown" itself beyond its table.
    record.set(MediaPacketModel::StereoType, framefields::nameOrUnknown(av_stereo3d_type_name(unsigned(type))));
    // Only the invert flag is looked at; other flag bits are ignored.
    record.set(MediaPacketModel::StereoInverted, (stereo.flags & AV_STEREO3D_FLAG_INVERT) != 0);
}

void setSpherical(PacketInfo& record, const AVCodecParameters* parameters, const uint8_t* data, size_t size)
{
    AVSphericalMapping mapping;
    if (!readStruct(data, size, mapping))
        return;
    // Read raw like the stereo type; the range test below decides whether the value may be cast to
    // AVSphericalProjection.
    const int projection = readEnumField(data, offsetof(AVSphericalMapping, projection));
    // Only values from EQUIRECTANGULAR to EQUIRECTANGULAR_TILE reach av_spherical_projection_name.
    // Any other value, negative ones included, is shown as "unknown" without the cast.
    const bool known = projection >= AV_SPHERICAL_EQUIRECTANGULAR && projection <= AV_SPHERICAL_EQUIRECTANGULAR_TILE;
    record.set(MediaPacketModel::Projection,
               known ? framefields::nameOrUnknown(av_spherical_projection_name(AVSphericalProjection(projection)))
                     : QStringLiteral("unknown"));
    // Padding is recorded only for cubemaps and tile bounds only for tiled equirectangular; plain
    // equirectangular sets neither.
    if (projection == AV_SPHERICAL_CUBEMAP) {
        record.set(MediaPacketModel::Padding, uint(mapping.padding));
    } else if (projection == AV_SPHERICAL_EQUIRECTANGULAR_TILE) {
        // The bounds divide by the part of the picture they leave: bounds that leave none
        // (a damaged file) would divide by zero.
        const bool widthLeft = uint32_t(UINT32_MAX - mapping.bound_right - mapping.bound_left) != 0;
        const bool heightLeft = uint32_t(UINT32_MAX - mapping.bound_bottom - mapping.bound_top) != 0;
        // The differences wrap modulo 2^32. For example, bound_left 0x80000000 with bound_right
        // 0x7FFFFFFF leaves exactly zero, so none of the four bound fields is set.
        if (widthLeft && heightLeft) {
            size_t left = 0, top = 0, right = 0, bottom = 0;
            // The picture size comes from the codec parameters; with no parameters, or a negative
            // width or height, the size passed is 0.
            av_spherical_tile_bounds(&mapping, size_t(std::max(parameters ? parameters->width : 0, 0)),
                                     size_t(std::max(parameters ? parameters->height : 0, 0)), &left, &top, &right, &bottom);
            record.set(MediaPacketModel::BoundLeft, qulonglong(left));
            record.set(MediaPacketModel::BoundTop, qulonglong(top));
            record.set(MediaPacketModel::BoundRight, qulonglong(right));
            record.set(MediaPacketModel::BoundBottom, qulonglong(bottom));
        }
    }
    // Yaw, pitch and roll are 16.16 fixed-point degrees: a stored 5898240 (90 << 16) gives 90.0.
    // They are set for every projection, unknown ones included.
    record.set(MediaPacketModel::Yaw, double(mapping.yaw) / 65536.0);
    record.set(MediaPacketModel::Pitch, double(mapping.pitch) / 65536.0);
    record.set(MediaPacketModel::Roll, double(mapping.roll) / 65536.0);
}

void setSkipSamples(PacketInfo& record, const uint8_t* data, size_t size)
{
    // The entry must be exactly ten bytes: two little-endian 32-bit counts, then two reason bytes.
    // Any other size sets nothing. Leading bytes 00 04 00 00 give 1024 skipped samples.
    if (!data || size != 10)
        return;
    record.set(MediaPacketModel::SkipSamples, uint(AV_RL32(data)));
    record.set(MediaPacketModel::DiscardPadding, uint(AV_RL32(data + 4)));
    record.set(MediaPacketModel::SkipReason, uchar(data[8]));
    record.set(MediaPacketModel::DiscardReason, uchar(data[9]));
}

void setDolbyVision(PacketInfo& record, const uint8_t* data, size_t size)
{
    AVDOVIDecoderConfigurationRecord config;
    // The whole configuration record must be present; a shorter entry sets none of the eight
    // fields.
    if (!readStruct(data, size, config))
        return;
    record.set(MediaPacketModel::DvVersionMajor, uchar(config.dv_version_major));
    record.set(MediaPacketModel::DvVersionMinor, uchar(config.dv_version_minor));
    record.set(MediaPacketModel::DvProfile, uchar(config.dv_profile));
    record.set(MediaPacketModel::DvLevel, uchar(config.dv_level));
    record.set(MediaPacketModel::RpuPresentFlag, uchar(config.rpu_present_flag));
    record.set(MediaPacketModel::ElPresentFlag, uchar(config.el_present_flag));
    record.set(MediaPacketModel::BlPresentFlag, uchar(config.bl_present_flag));
    record.set(MediaPacketModel::DvBlSignalCompatibilityId, uchar(config.dv_bl_signal_compatibility_id));
}

void setServiceType(PacketInfo& record, const uint8_t* data, size_t size)
{
    int32_t value = 0;
    // Needs at least four bytes; the 32-bit value is read into a local copy like the other
    // entries.
    if (!data || size < sizeof value)
        return;
    std::memcpy(&value, data, sizeof value);
    // A value that names no service type is kept as the number it is.
    if (value >= 0 && value < AV_AUDIO_SERVICE_TYPE_NB)
        record.set(MediaPacketModel::ServiceType, AVAudioServiceType(value));
    else
        record.set(MediaPacketModel::ServiceType, int(value));
}

void setCpbProperties(PacketInfo& record, const uint8_t* data, size_t size)
{
    AVCPBProperties properties;
    // vbv_delay is stored as qulonglong and the four other values as qlonglong.
    if (!readStruct(data, size, properties))
        return;
    record.set(MediaPacketModel::MaxBitrate, qlonglong(properties.max_bitrate));
    record.set(MediaPacketModel::MinBitrate, qlonglong(properties.min_bitrate));
    record.set(MediaPacketModel::AvgBitrate, qlonglong(properties.avg_bitrate));
    record.set(MediaPacketModel::BufferSize, qlonglong(properties.buffer_size));
    record.set(MediaPacketModel::VbvDelay, qulonglong(properties.vbv_delay));
}

} // namespace

DetailedFFProber::DetailedFFProber(QPromise<ParseResult>& promise)
    : m_promise(promise)
{
    // The timer starts here, so the first block goes out with the first record that arrives more
    // than kBlockMs after construction.
    m_reportTimer.start();
}

DetailedFFProber::~DetailedFFProber() = default;

std::shared_ptr<PacketInfo> DetailedFFProber::makeRecord()
{
    // Every record gets the address of this prober's one m_seenKeys set, so all records of a run
    // share it.
    return std::make_shared<PacketInfo>(&m_seenKeys);
}

int DetailedFFProber::onStreamOpened(AVStream* stream)
{
    // nb_frames is 0 when the container does not give it and could exceed int. Clamping keeps the
    // range within 0..INT_MAX; an unknown count gives the range 0..0.
    m_progressMax = int(std::clamp<int64_t>(stream->nb_frames, 0, std::numeric_limits<int>::max()));
    m_promise.setProgressRange(0, m_progressMax);
    // The StreamInfo result, with the unclamped nb_frames, goes out before any block of records.
    m_promise.addResult(ParseResult(StreamInfo{stream->time_base, stream->start_time, stream->duration, stream->nb_frames}));
    return 0;
}

int DetailedFFProber::onPacket(AVPacket* packet, AVCodecParameters* parameters)
{
    std::shared_ptr<PacketInfo> record = makeRecord();
    // Packets are numbered from 0 by m_packetCounter, separately from frames; onPacket does not
    // move the progress value.
    record->set(MediaPacketModel::FrameNumber, qulonglong(m_packetCounter));
    ++m_packetCounter;
    record->set(MediaPacketModel::Pts, qlonglong(packet->pts));
    record->set(MediaPacketModel::Dts, qlonglong(packet->dts));
    record->set(MediaPacketModel::Duration, qlonglong(packet->duration));
    record->set(MediaPacketModel::Size, int(packet->size));
    record->set(MediaPacketModel::Flags, framefields::packetFlagsText(packet->flags));
    // Side data is only read when the packet has entries; the reader also returns on a null array.
    if (packet->side_data_elems > 0)
        readPacketSideData(*record, parameters, packet->side_data, packet->side_data_elems);
    report(std::move(record));
    return 0;
}

int DetailedFFProber::onFrame(AVStream* stream, AVCodecParameters*, AVFrame** frame, AVFormatContext* format)
{
    std::shared_ptr<PacketInfo> record = makeRecord();
    // The number is taken before m_frameCounter is incremented, so the first frame is 0, and the
    // progress value set afterwards is the count of frames done.
    record->set(MediaPacketModel::FrameNumber, qulonglong(m_frameCounter));
    readFrameFields(*record, *frame, stream, format);
    report(std::move(record));
    ++m_frameCounter;
    // Clamped to INT_MAX to fit the int progress value. The range set in onStreamOpened comes from
    // nb_frames, which may differ from the number of frames decoded.
    m_promise.setProgressValue(int(std::min<int64_t>(m_frameCounter, std::numeric_limits<int>::max())));
    return 0;
}

void DetailedFFProber::readFrameFields(PacketInfo& record, const AVFrame* frame, const AVStream* stream, AVFormatContext* format)
{
    const AVRational tb = stream->time_base;
    const int64_t bestEffort = frame->best_effort_timestamp;
    // The delta is taken against the previous frame's timestamp before that is replaced. So the
    // first frame, and any frame after one without a timestamp, gets a delta of 0.
    const int64_t delta = framefields::timestampDelta(bestEffort, m_previousBestEffort);
    m_previousBestEffort = bestEffort;
    // The first timestamp is fixed at the first frame that has one. With time base 1/1000, a first
    // timestamp of 500 and a current one of 1500 give PtsAdjusted 1.0 second.
    if (m_firstBestEffort == AV_NOPTS_VALUE)
        m_firstBestEffort = bestEffort;

    const AVMediaType type = stream->codecpar->codec_type;
    record.set(MediaPacketModel::MediaType, framefields::nameOrUnknown(av_get_media_type_string(type)));
    record.set(MediaPacketModel::StreamIndex, int(stream->index));
    record.set(MediaPacketModel::KeyFrame, frame->key_frame != 0);
    record.set(MediaPacketModel::Pts, qlonglong(frame->pts));
    // PtsTime is in milliseconds truncated toward zero, or "N/A" without a pts; PtsSeconds below
    // is set in either case.
    if (frame->pts == AV_NOPTS_VALUE)
        record.set(MediaPacketModel::PtsTime, QStringLiteral("N/A"));
    else
        record.set(MediaPacketModel::PtsTime, std::chrono::milliseconds(framefields::toMilliseconds(frame->pts, tb)));
    record.set(MediaPacketModel::PtsSeconds, framefields::toSeconds(frame->pts, tb));
    if (bestEffort == AV_NOPTS_VALUE)
        record.set(MediaPacketModel::PtsAdjusted, QStringLiteral("N/A"));
    else
        record.set(MediaPacketModel::PtsAdjusted, framefields::toSeconds(framefields::timestampDelta(bestEffort, m_firstBestEffort), tb));
    record.set(MediaPacketModel::PtsDelta, framefields::toSeconds(delta, tb));
    record.set(MediaPacketModel::PktDts, qlonglong(frame->pkt_dts));
    record.set(MediaPacketModel::PktDtsTime, framefields::toSeconds(frame->pkt_dts, tb));
    record.set(MediaPacketModel::BestEffortTimestamp, qlonglong(bestEffort));
    record.set(MediaPacketModel::BestEffortTimestampTime, framefields::toSeconds(bestEffort, tb));
    record.set(MediaPacketModel::PktDuration, qlonglong(frame->pkt_duration));
    record.set(MediaPacketModel::PktDurationTime, framefields::toSeconds(frame->pkt_duration, tb));
    // The decoder fills the size and position from the packet the frame came from; a
    // negative size means it had none.
    if (frame->pkt_size >= 0) {
        record.set(MediaPacketModel::PktSize, qulonglong(frame->pkt_size));
        record.set(MediaPacketModel::PktPos, qulonglong(frame->pkt_pos));
    }

    if (type == AVMEDIA_TYPE_VIDEO) {
        record.set(MediaPacketModel::Width, int(frame->width));
        record.set(MediaPacketModel::Height, int(frame->height));
        record.set(MediaPacketModel::PixFmt, framefields::nameOrUnknown(av_get_pix_fmt_name(AVPixelFormat(frame->format))));
        // av_guess_sample_aspect_ratio takes non-const pointers, hence the casts. A numerator of 0
        // means no ratio was found and is shown as N/A.
        const AVRational sar = av_guess_sample_aspect_ratio(format, const_cast<AVStream*>(stream), const_cast<AVFrame*>(frame));
        if (sar.num == 0)
            record.set(MediaPacketModel::SampleAspectRatio, QStringLiteral("N/A"));
        else
            record.set(MediaPacketModel::SampleAspectRatio, sar, ':');
        record.set(MediaPacketModel::PictType, framefields::pictureTypeText(frame->pict_type));
        record.set(MediaPacketModel::InterlacedFrame, frame->interlaced_frame != 0);
        record.set(MediaPacketModel::TopFieldFirst, frame->top_field_first != 0);
        record.set(MediaPacketModel::RepeatPict, int(frame->repeat_pict));
        record.setColorRange(frame->color_range);
        record.setColorSpace(frame->colorspace);
        record.setColorPrimaries(frame->color_primaries);
        record.setColorTransfer(frame->color_trc);
        record.setChromaLocation(frame->chroma_location);
    } else if (type == AVMEDIA_TYPE_AUDIO) {
        record.set(MediaPacketModel::SampleFmt, framefields::nameOrUnknown(av_get_sample_fmt_name(AVSampleFormat(frame->format))));
        record.set(MediaPacketModel::NbSamples, int(frame->nb_samples));
        record.set(MediaPacketModel::Channels, int(frame->ch_layout.nb_channels));
    }
    // Side data is read last, after the frame's own fields.
    readFrameSideData(record, frame, stream);
}

void DetailedFFProber::readFrameSideData(PacketInfo& record, const AVFrame* frame, const AVStream* stream)
{
    // Null entries are skipped. Every other entry records its type name first, so types without a
    // case below still appear by name.
    for (int i = 0; i < frame->nb_side_data; ++i) {
        const AVFrameSideData* sd = frame->side_data[i];
        if (!sd)
            continue;
        record.set(MediaPacketModel::SideDataType, framefields::nameOrUnknown(av_frame_side_data_name(sd->type)));
        const uint8_t* data = sd->data;
        const size_t size = sd->size;
        switch (sd->type) {
        case AV_FRAME_DATA_DISPLAYMATRIX:
            setDisplayMatrix(record, data, size);
            break;
        case AV_FRAME_DATA_MASTERING_DISPLAY_METADATA:
            setMasteringDisplay(record, data, size);
            break;
        case AV_FRAME_DATA_GOP_TIMECODE:
            // Needs at least eight bytes; the timecode text uses only the low 32 bits.
            if (data && size >= sizeof(uint64_t)) {
                uint64_t value = 0;
                std::memcpy(&value, data, sizeof value);
                record.set(MediaPacketModel::Timecode, framefields::gopTimecodeText(value));
            }
            break;
        case AV_FRAME_DATA_S12M_TIMECODE:
            // The entry must be exactly four 32-bit words, a count and three codes; the codes are
            // rendered at the stream's average frame rate.
            if (data && size == 4 * sizeof(uint32_t)) {
                uint32_t codes[4];
                std::memcpy(codes, data, sizeof codes);
                record.set(MediaPacketModel::Timecodes, framefields::smpteTimecodesText(codes, stream->avg_frame_rate));
            }
            break;
        case AV_FRAME_DATA_CONTENT_LIGHT_LEVEL:
            setContentLight(record, data, size);
            break;
        case AV_FRAME_DATA_ICC_PROFILE:
            // Only the ICC profile's size is recorded, not its contents.
            record.set(MediaPacketModel::IccSize, qulonglong(size));
            break;
        default:
            break;
        }
    }
}

void DetailedFFProber::readPacketSideData(PacketInfo& record, const AVCodecParameters* parameters, const AVPacketSideData* sideData,
                                          int count)
{
    // A null array sets nothing even when count is positive; a count of 0 or less runs no
    // iteration.
    if (!sideData)
        return;
    for (int i = 0; i < count; ++i) {
        const AVPacketSideData& sd = sideData[i];
        record.set(MediaPacketModel::SideDataType, framefields::nameOrUnknown(av_packet_side_data_name(sd.type)));
        const uint8_t* data = sd.data;
        const size_t size = sd.size;
        switch (sd.type) {
        case AV_PKT_DATA_DISPLAYMATRIX:
            setDisplayMatrix(record, data, size);
            break;
        case AV_PKT_DATA_STEREO3D:
            setStereo3D(record, data, size);
            break;
        case AV_PKT_DATA_SPHERICAL:
            setSpherical(record, parameters, data, size);
            break;
        case AV_PKT_DATA_SKIP_SAMPLES:
            setSkipSamples(record, data, size);
            break;
        case AV_PKT_DATA_MASTERING_DISPLAY_METADATA:
            setMasteringDisplay(record, data, size);
            break;
        case AV_PKT_DATA_CONTENT_LIGHT_LEVEL:
            setContentLight(record, data, size);
            break;
        case AV_PKT_DATA_DOVI_CONF:
            setDolbyVision(record, data, size);
            break;
        case AV_PKT_DATA_AUDIO_SERVICE_TYPE:
            setServiceType(record, data, size);
            break;
        case AV_PKT_DATA_MPEGTS_STREAM_ID:
            // The stream id is the entry's first byte; an empty entry is skipped.
            if (data && size >= 1)
                record.set(MediaPacketModel::StreamId, uchar(data[0]));
            break;
        case AV_PKT_DATA_CPB_PROPERTIES:
            setCpbProperties(record, data, size);
            break;
        default:
            break;
        }
    }
}

void DetailedFFProber::report(std::shared_ptr<PacketInfo> record)
{
    record->squeeze();
    m_batch.push_back(std::move(record));
    // Time is only checked when a record arrives, so nothing is handed over during a pause between
    // records; onFinished flushes whatever remains.
    if (m_reportTimer.elapsed() > kBlockMs) {
        // Blocks while the parse is suspended; cancellation wakes it.
        m_promise.suspendIfRequested();
        flush();
        // Restarted after the hand-over, so time spent suspended does not count toward the next
        // block.
        m_reportTimer.restart();
    }
}

void DetailedFFProber::flush()
{
    // An empty batch adds no result, so the promise never receives an empty block.
    if (m_batch.empty())
        return;
    m_promise.addResult(ParseResult(std::move(m_batch)));
    // The moved-from vector is valid but unspecified; assigning a fresh block makes sure the next
    // batch starts empty.
    m_batch = PacketInfoBlock();
}

void DetailedFFProber::onFinished()
{
    // Records still batched go out before any failure result and before finish.
    flush();
    // A cancelled parse takes no more results; any other failure is the table's to tell.
    if (state() == Failed && !m_promise.isCanceled()) {
        // An empty failure message is replaced with a generic one, so the failure always carries a
        // reason.
        const QString reason = failureMessage().isEmpty() ? QStringLiteral("analysis failed") : failureMessage();
        m_promise.addResult(ParseResult(ParseFailure{reason}));
    }
    // Reached on every path, cancellation and failure included.
    m_promise.finish();
}

bool DetailedFFProber::isCanceled()
{
    // Answers straight from the promise's cancellation state.
    return m_promise.isCanceled();
}
