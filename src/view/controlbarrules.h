#pragma once

#include <QString>

#include <optional>
#include <span>

// The arithmetic of the player control bar's selectors and sliders, kept apart from the
// widgets so it can be checked as tables.
namespace controlbar {

struct FloatPreset {
    const char* text;
    float value;
};

// The zoom selector's items, smallest first.
std::span<const FloatPreset> zoomPresets();
// The speed selector's items, slowest first; "1.00 x" is normal speed.
std::span<const FloatPreset> speedPresets();

// The first value within 0.1 of `value` (single-precision difference, strictly less): the
// item a zoom shows when it is near a preset.
std::optional<int> nearPreset(std::span<const float> values, float value);
// The first value that equals `value` within the single-precision epsilon: the item a player
// speed selects.
std::optional<int> exactPreset(std::span<const float> values, float value);

// Text of the selector's custom item for a value that matches no preset ("1.1 x").
QString customItemText(float value);

// The volume slider's position (0 ... 100) for a player volume of 0 ... 1. Rounded, so a
// volume set from the slider reads back as the position it came from.
int volumeToSliderValue(float volume);
// The player volume for a slider position.
float sliderValueToVolume(int value);

// The icon of the volume button.
QString volumeIconPath(float volume, bool muted);

// The value of a slider at a pointer x that centres the handle on the pointer.
int sliderValueAtX(int minimum, int maximum, double x, int handleLength, int width);

} // namespace controlbar
