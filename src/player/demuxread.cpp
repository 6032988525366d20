#include "player/demuxread.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace demuxread {

Step nextStep(int readResult, int readErrors, bool endSent, int maxReadErrors)
{
    Step step;
    step.readErrors = readErrors;
    step.endSent = endSent;
    if (readResult >= 0) {
        // Once failing reads have ended the input the decoders are draining: a late packet is
        // dropped until a seek starts over.
        if (readErrors >= maxReadErrors)
            return step;
        step.routePacket = true;
        step.readAgain = true;
        step.readErrors = 0;
        step.endSent = false;
        return step;
    }
    if (readResult == AVERROR(EAGAIN)) {
        step.readAgain = true;
        return step;
    }
    if (readResult != AVERROR_EOF) {
        step.readErrors = readErrors < maxReadErrors ? readErrors + 1 : readErrors;
        if (step.readErrors < maxReadErrors)
            return step; // retried after a short wait
    }
    // The end of the file, or reads that keep failing.
    if (!endSent) {
        step.sendEndOfStream = true;
        step.warnFailing = readResult != AVERROR_EOF;
        step.endSent = true;
    }
    return step;
}

} // namespace demuxread
