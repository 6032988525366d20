/*
 * Defines the icon resource paths declared in the header, one const QString each, pointing under
 * the icons folder of the Qt resource system. The number ending each name is the same number that
 * appears in its file name. QStringLiteral builds each string at compile time, so no allocation
 * happens while they are initialised. Read from another file's static initialiser, they may not be
 * constructed yet, because the order of initialisation across files is unspecified.
 */
#include "utils/iconpaths.h"

// Built from literals during static initialisation, so they are ready before main runs.

const QString ICON_ADJUST_20 = QStringLiteral(":/icons/ic_holvik_adjust_20_regular.svg");
const QString ICON_ANALYSE_20 = QStringLiteral(":/icons/ic_holvik_analyse_20_regular.svg");
const QString ICON_ANNOTATE_20 = QStringLiteral(":/icons/ic_holvik_annotate_20_regular.svg");
const QString ICON_CARET_DOWN_8 = QStringLiteral(":/icons/ic_holvik_caret_down_8_regular.svg");
const QString ICON_CARET_RIGHT_8 = QStringLiteral(":/icons/ic_holvik_caret_right_8_regular.svg");
const QString ICON_CLOCK_16 = QStringLiteral(":/icons/ic_holvik_clock_16_regular.svg");
const QString ICON_CLOSE_8 = QStringLiteral(":/icons/ic_holvik_close_8_regular.svg");
// The red and white crosshairs are separate files at the same size, not one icon recoloured at run
// time.
const QString ICON_CROSSHAIR_RED_20 = QStringLiteral(":/icons/ic_holvik_crosshair_red_20_regular.svg");
const QString ICON_CROSSHAIR_WHITE_20 = QStringLiteral(":/icons/ic_holvik_crosshair_white_20_regular.svg");
const QString ICON_EDIT_20 = QStringLiteral(":/icons/ic_holvik_edit_20_regular.svg");
const QString ICON_FAST_BACKWARD_16 = QStringLiteral(":/icons/ic_holvik_fast_backward_16_regular.svg");
const QString ICON_FAST_FORWARD_16 = QStringLiteral(":/icons/ic_holvik_fast_forward_16_regular.svg");
const QString ICON_FRAME_BACKWARD_16 = QStringLiteral(":/icons/ic_holvik_frame_backward_16_regular.svg");
const QString ICON_FRAME_FORWARD_16 = QStringLiteral(":/icons/ic_holvik_frame_forward_16_regular.svg");
// The only 24 icon in the set.
const QString ICON_PAUSE_24 = QStringLiteral(":/icons/ic_holvik_pause_24_regular.svg");
// The only coloured icon, and the only one at 28.
const QString ICON_PLAY_COLORED_28 = QStringLiteral(":/icons/ic_holvik_play_colored_28_regular.svg");
const QString ICON_PROCESS_20 = QStringLiteral(":/icons/ic_holvik_process_20_regular.svg");
const QString ICON_RENDER_20 = QStringLiteral(":/icons/ic_holvik_render_20_regular.svg");
// Three volume levels and mute, each its own file at 20.
const QString ICON_SPEAKER_0_20 = QStringLiteral(":/icons/ic_holvik_speaker_0_20_regular.svg");
const QString ICON_SPEAKER_1_20 = QStringLiteral(":/icons/ic_holvik_speaker_1_20_regular.svg");
const QString ICON_SPEAKER_2_20 = QStringLiteral(":/icons/ic_holvik_speaker_2_20_regular.svg");
const QString ICON_SPEAKER_MUTE_20 = QStringLiteral(":/icons/ic_holvik_speaker_mute_20_regular.svg");
