#pragma once

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/motion_vector.h>
}

// Pure part of the macroblock filter: reading the decoder's side data safely, the block types
// of the prediction drawing, the vectors' lines and the quantiser ranges.
namespace motionvectormath {

// Macroblock-type bits of a motion vector's flags.
inline constexpr uint64_t kIntra4x4 = 0x1;
inline constexpr uint64_t kIntra16x16 = 0x2;
inline constexpr uint64_t kIntraPcm = 0x4;
inline constexpr uint64_t k16x16 = 0x8;
inline constexpr uint64_t k16x8 = 0x10;
inline constexpr uint64_t k8x16 = 0x20;
inline constexpr uint64_t k8x8 = 0x40;
inline constexpr uint64_t kPartitions = 0x78;
inline constexpr uint64_t kDirect = 0x100;
inline constexpr uint64_t kGmc = 0x10000;
inline constexpr uint64_t kSkip = 0x20000;

// The vectors of a frame: as many as the side data's size holds.
std::vector<AVMotionVector> readMotionVectors(const AVFrameSideData* data);

// The decoders of this library version leave flags at 0: a vector without any type bit gets
// the partition bit of its block size (16x16, 16x8, 8x16, 8x8; others none).
uint64_t effectiveFlags(const AVMotionVector& vector);

// A vector's block: w x h around its destination centre (integer halves).
QRect blockRect(const AVMotionVector& vector);

struct Block {
    QRect rect;
    int type = 11;
    bool operator==(const Block&) const = default;
};

// The blocks of a picture in drawing order. Two consecutive vectors of a B picture over the
// same rectangle are one bi-directional block (type 7); skip blocks draw nothing. Blocks are
// clipped to the picture; those wholly outside it are left out.
std::vector<Block> classifyBlocks(const std::vector<AVMotionVector>& vectors, AVPictureType type, QSize picture);

struct VectorSwitches {
    bool p = true;
    bool bForward = true;
    bool bBackward = true;
};

// The vectors to draw: P vectors while switched on, B vectors by their direction's switch,
// none for other pictures; a vector without motion or with a scale of 0 draws nothing.
// Each line runs from the block's centre to where it was predicted from.
std::vector<QLine> vectorLines(const std::vector<AVMotionVector>& vectors, AVPictureType type,
                               const VectorSwitches& switches);
// The end of a vector's line (integer division toward zero); empty for scale 0.
std::optional<QPoint> vectorEnd(const AVMotionVector& vector);

// The arrowhead at a line's start: the start and two corners 3 px away.
std::array<QPointF, 3> arrowHead(const QLine& line);

struct QuantBlock {
    QRect rect;
    int q = 0;
    bool operator==(const QuantBlock&) const = default;
};

// The blocks of the encoding parameters with their quantiser (frame qp + block delta). Only
// blocks lying wholly within the side data are read; blocks are clipped to the picture.
std::vector<QuantBlock> readQuantBlocks(const AVFrameSideData* data, QSize picture);

// 0 for q up to 10, 1 for 11..20, 2 for 21..30, 3 for 31..40, 4 above.
int quantisationRange(int q);

} // namespace motionvectormath
