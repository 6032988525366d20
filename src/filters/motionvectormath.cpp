/*
 * Turns the decoder's raw side data into plain geometry for drawing. It copies the motion vectors
 * out and gives each one its type bits. It then folds consecutive vectors into typed, clipped
 * blocks and keeps the vectors the switches allow as lines with arrowheads. Encoding parameters
 * are read record by record, within the side data's size, into clipped blocks with a quantiser,
 * and each quantiser is mapped to a range. Nothing here paints or keeps state between calls.
 */
#include "filters/motionvectormath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

extern "C" {
#include <libavutil/video_enc_params.h>
}

namespace motionvectormath {

std::vector<AVMotionVector> readMotionVectors(const AVFrameSideData* data)
{
    std::vector<AVMotionVector> vectors;
    // A null pointer, null data or side data of another type gives an empty list.
    if (!data || !data->data || data->type != AV_FRAME_DATA_MOTION_VECTORS)
        return vectors;
    // Rounds down, so trailing bytes too few for a whole record are ignored.
    const size_t count = data->size / sizeof(AVMotionVector);
    vectors.resize(count);
    if (count)
        std::memcpy(vectors.data(), data->data, count * sizeof(AVMotionVector));
    return vectors;
}

uint64_t effectiveFlags(const AVMotionVector& vector)
{
    constexpr uint64_t known = kIntra4x4 | kIntra16x16 | kIntraPcm | kPartitions | kDirect | kGmc | kSkip;
    const uint64_t flags = vector.flags;
    // A vector with any type or partition bit already set is returned unchanged. Only a vector
    // without these bits gets a bit from its size.
    if (flags & known)
        return flags;
    // For example, flags 0 with w=16 and h=8 gives 0x10, which lies inside kPartitions, so
    // classifyBlocks treats the vector as partitioned.
    if (vector.w == 16 && vector.h == 16)
        return flags | k16x16;
    if (vector.w == 16 && vector.h == 8)
        return flags | k16x8;
    if (vector.w == 8 && vector.h == 16)
        return flags | k8x16;
    if (vector.w == 8 && vector.h == 8)
        return flags | k8x8;
    return flags;
}

QRect blockRect(const AVMotionVector& vector)
{
    // For example, dst (24,40) with w=h=16 gives QRect(16,32,16,16). An odd width loses the half
    // pixel through integer division.
    return QRect(vector.dst_x - vector.w / 2, vector.dst_y - vector.h / 2, vector.w, vector.h);
}

std::vector<Block> classifyBlocks(const std::vector<AVMotionVector>& vectors, AVPictureType type, QSize picture)
{
    std::vector<Block> blocks;
    // Holds back the previous block by one step, so the next vector can still turn it into a
    // bi-directional block before it is emitted.
    std::optional<Block> pending;
    const QRect bounds(QPoint(0, 0), picture);
    const auto emitBlock = [&](const Block& block) {
        const QRect clipped = block.rect.intersected(bounds);
        if (!clipped.isEmpty())
            blocks.push_back({clipped, block.type});
    };
    for (const AVMotionVector& vector : vectors) {
        const uint64_t flags = effectiveFlags(vector);
        const QRect rect = blockRect(vector);
        std::optional<Block> block;
        // Tests run in priority order: PCM, then 4x4 intra, then 16x16 intra, direct, GMC and
        // skip. Only after those do partitioned vectors fall through to the B and P cases.
        // Partitioned vectors of other picture types give no block.
        if (flags & kIntraPcm)
            block = Block{rect, 3};
        else if (flags & kIntra4x4)
            block = Block{rect, 1};
        else if (flags & kIntra16x16)
            block = Block{rect, 0};
        else if (flags & kDirect)
            block = Block{rect, 8};
        else if (flags & kGmc)
            block = Block{rect, 9};
        else if (flags & kSkip)
            block.reset();
        else if (!(flags & kPartitions))
            block = Block{rect, 11};
        else if (type == AV_PICTURE_TYPE_B) {
            // For example, vectors over the same rect with source -1 and then 1: the first becomes
            // pending type 6, and the second upgrades it to type 7 and adds no block of its own. A
            // third vector over that rect would start a new block.
            if (pending && pending->rect == rect) {
                pending->type = 7; // the second direction of the same block
            } else if (vector.source != 0) {
                block = Block{rect, 6};
            }
        } else if (type == AV_PICTURE_TYPE_P) {
            // A full 16x16 block is type 4; any other size is type 5.
            block = Block{rect, vector.w == 16 && vector.h == 16 ? 4 : 5};
        }
        if (pending)
            emitBlock(*pending);
        pending = block;
    }
    if (pending)
        emitBlock(*pending);
    return blocks;
}

std::optional<QPoint> vectorEnd(const AVMotionVector& vector)
{
    if (vector.motion_scale == 0)
        return std::nullopt;
    // Integer division: motion_x = -10 with motion_scale 4 moves the end by -2, not -2.5.
    return QPoint(vector.dst_x + vector.motion_x / int(vector.motion_scale),
                  vector.dst_y + vector.motion_y / int(vector.motion_scale));
}

std::vector<QLine> vectorLines(const std::vector<AVMotionVector>& vectors, AVPictureType type,
                               const VectorSwitches& switches)
{
    std::vector<QLine> lines;
    const bool isP = type == AV_PICTURE_TYPE_P;
    const bool isB = type == AV_PICTURE_TYPE_B;
    // Pictures whose switches are all off, and pictures that are neither P nor B, return at once.
    if (!((isP && switches.p) || (isB && (switches.bForward || switches.bBackward))))
        return lines;
    for (const AVMotionVector& vector : vectors) {
        if (vector.motion_x == 0 && vector.motion_y == 0)
            continue;
        if (isB) {
            // In a B picture, a negative source means the forward switch and a positive source the
            // backward switch. Source 0 is never drawn. P vectors ignore source.
            const bool on = vector.source < 0 ? switches.bForward : vector.source > 0 ? switches.bBackward : false;
            if (!on)
                continue;
        }
        const std::optional<QPoint> end = vectorEnd(vector);
        if (!end)
            continue;
        lines.emplace_back(QPoint(vector.dst_x, vector.dst_y), *end);
    }
    return lines;
}

std::array<QPointF, 3> arrowHead(const QLine& line)
{
    // atan2 of -dy turns the screen's downward y into an upward angle. The two corners then lie 3
    // px from the start, 30 degrees to either side of the line's direction, so the tip sits at the
    // line's start.
    const double angle = std::atan2(-double(line.dy()), double(line.dx()));
    const QPointF start = line.p1();
    constexpr double third = std::numbers::pi / 3.0;
    return {start, start + 3.0 * QPointF(std::sin(angle + third), std::cos(angle + third)),
            start + 3.0 * QPointF(std::sin(angle + std::numbers::pi - third), std::cos(angle + std::numbers::pi - third))};
}

std::vector<QuantBlock> readQuantBlocks(const AVFrameSideData* data, QSize picture)
{
    std::vector<QuantBlock> blocks;
    if (!data || !data->data || data->type != AV_FRAME_DATA_VIDEO_ENC_PARAMS || data->size < sizeof(AVVideoEncParams))
        return blocks;
    AVVideoEncParams params;
    std::memcpy(&params, data->data, sizeof(params));
    if (params.block_size < sizeof(AVVideoBlockParams) || params.blocks_offset > data->size)
        return blocks;
    // For example, size 1000, offset 200 and block_size 40 leave room for 20 records; if nb_blocks
    // is 25, only 20 are read.
    const size_t room = (data->size - params.blocks_offset) / params.block_size;
    const size_t count = std::min<size_t>(params.nb_blocks, room);
    const QRect bounds(QPoint(0, 0), picture);
    blocks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        AVVideoBlockParams block;
        std::memcpy(&block, data->data + params.blocks_offset + i * params.block_size, sizeof(block));
        const QRect rect = QRect(block.src_x, block.src_y, block.w, block.h).intersected(bounds);
        if (rect.isEmpty())
            continue;
        // Widened to 64 bits so qp plus delta cannot overflow, then held to the int range.
        const int64_t q = std::clamp<int64_t>(int64_t(params.qp) + block.delta_qp, INT32_MIN, INT32_MAX);
        blocks.push_back({rect, int(q)});
    }
    return blocks;
}

int quantisationRange(int q)
{
    // For example, q = 25 falls in range 2. Negative values fall in range 0.
    if (q <= 10)
        return 0;
    if (q <= 20)
        return 1;
    if (q <= 30)
        return 2;
    if (q <= 40)
        return 3;
    return 4;
}

} // namespace motionvectormath
