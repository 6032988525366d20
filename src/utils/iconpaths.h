#pragma once

#include <QString>

// Resource paths of the sized interface icons, shared by every widget that shows one, so no
// path is written twice. Defined once for the whole program; nothing writes them.

extern const QString ICON_ADJUST_20;
extern const QString ICON_ANALYSE_20;
extern const QString ICON_ANNOTATE_20;
extern const QString ICON_CARET_DOWN_8;
extern const QString ICON_CARET_RIGHT_8;
extern const QString ICON_CLOCK_16;
extern const QString ICON_CLOSE_8;
extern const QString ICON_CROSSHAIR_RED_20;
extern const QString ICON_CROSSHAIR_WHITE_20;
extern const QString ICON_EDIT_20;
extern const QString ICON_FAST_BACKWARD_16;
extern const QString ICON_FAST_FORWARD_16;
extern const QString ICON_FRAME_BACKWARD_16;
extern const QString ICON_FRAME_FORWARD_16;
extern const QString ICON_PAUSE_24;
extern const QString ICON_PLAY_COLORED_28;
extern const QString ICON_PROCESS_20;
extern const QString ICON_RENDER_20;
extern const QString ICON_SPEAKER_0_20;
extern const QString ICON_SPEAKER_1_20;
extern const QString ICON_SPEAKER_2_20;
extern const QString ICON_SPEAKER_MUTE_20;
