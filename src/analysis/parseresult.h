#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

class PacketInfo;

// The facts of the analysed stream, copied from its AVStream.
struct StreamInfo {
    AVRational timeBase{0, 0};
    int64_t startTime = AV_NOPTS_VALUE;
    int64_t duration = 0;
    int64_t nbFrames = AV_NOPTS_VALUE;
};

// Records reported together, in order.
// Implicitly shared, so the table keeps the very blocks its future holds.
using PacketInfoBlock = QList<std::shared_ptr<PacketInfo>>;

// Why a parse ended before the end of its track; the last result of such a parse.
struct ParseFailure {
    QString reason;
};

// One result of the analysis task's future: the stream's facts (first, once the track is
// open), a block of records (about one a second), or the failure that ended the parse.
using ParseResult = std::variant<PacketInfoBlock, StreamInfo, ParseFailure>;
