/*
 * Defines the folder's log categories, each enabled from info level up, so debug messages appear
 * only when a logging rule enables them.
 */
#include "player/logging.h"

Q_LOGGING_CATEGORY(lcPlayer, "holvik.player", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSeek, "holvik.player.seek", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDecode, "holvik.player.decode", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAudio, "holvik.player.audio", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDisplay, "holvik.player.display", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProbe, "holvik.player.probe", QtInfoMsg)
