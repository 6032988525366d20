#pragma once

#include <QLoggingCategory>

// The log categories of this folder. Routine events log at debug level, which is off unless
// enabled (QT_LOGGING_RULES="holvik.*.debug=true"); warnings are for what someone should act on.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer) // the engine's control: events, state, the demuxer
Q_DECLARE_LOGGING_CATEGORY(lcSeek) // seeks and the packets fed after them
Q_DECLARE_LOGGING_CATEGORY(lcDecode) // the decoder threads
Q_DECLARE_LOGGING_CATEGORY(lcAudio) // sound decoding and output
Q_DECLARE_LOGGING_CATEGORY(lcDisplay) // the display thread: filtering and pacing
Q_DECLARE_LOGGING_CATEGORY(lcProbe) // probing and the frame index
