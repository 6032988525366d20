#pragma once

// What the demuxer does with the result of one packet read: hand the packet over, try again,
// or count the input as ended. Pure, so every read outcome is checked as a table.
namespace demuxread {

// Consecutive failed reads (other than the end of the file) after which the input counts as
// ended: a damaged or vanished file must not keep the demuxer retrying for ever.
inline constexpr int kMaxReadErrors = 5;

struct Step {
    bool routePacket = false;     // a packet was read: hand it to its decoder
    bool sendEndOfStream = false; // the decoders get the null packet (drain) now
    bool warnFailing = false;     // the input is ended by failing reads, not by its end
    bool readAgain = false;       // read again at once; false: wait before the next read
    int readErrors = 0;           // consecutive failed reads after this one
    bool endSent = false;         // the null packet has been sent for this end
};

// `readResult` is av_read_frame's return value; `readErrors` and `endSent` the state before
// the read. The null packet goes out once per end (until a packet is read again or a seek
// resets the state); a read failure never routes a packet.
Step nextStep(int readResult, int readErrors, bool endSent, int maxReadErrors = kMaxReadErrors);

} // namespace demuxread
