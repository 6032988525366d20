#pragma once

#include <gsl/pointers>

class LabelBody;
class LineEditExt;
class Player;

// The control bar's position read-outs, each bound to the player's change signals. The
// editable fields stop following the player while they have the keyboard focus, so typing is
// never overwritten; Return (or a click elsewhere) ends the entry.
namespace positionreadouts {

// The current frame number; a typed number seeks precisely to that frame.
void setupFrameField(gsl::not_null<LineEditExt*> field, gsl::not_null<Player*> player);
// The current time as "hh:mm:ss.zzz"; a typed time seeks to it. A time that cannot be read
// marks the field with the style class "danger" (until a later entry is read) and seeks
// nowhere.
void setupTimeField(gsl::not_null<LineEditExt*> field, gsl::not_null<Player*> player);
// The picture type letter of the frame on screen.
void setupFrameTypeLabel(gsl::not_null<LabelBody*> label, gsl::not_null<Player*> player);
// The total time of the media, short form.
void setupTotalTimeLabel(gsl::not_null<LabelBody*> label, gsl::not_null<Player*> player);

} // namespace positionreadouts
