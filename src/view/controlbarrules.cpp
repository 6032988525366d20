/*
 * Fixed preset tables for the zoom and speed selectors, the matching of a value to a preset, and
 * the conversions between a volume, its slider position, its icon and a pointer position.
 */
#include "view/controlbarrules.h"

#include "utils/iconpaths.h"

#include <QStyle>

#include <array>
#include <cmath>
#include <limits>

namespace controlbar {

std::span<const FloatPreset> zoomPresets()
{
    static constexpr std::array<FloatPreset, 7> presets{{
        {"0.2 x", 0.2f},
        {"0.5 x", 0.5f},
        {"1.0 x", 1.0f},
        {"1.5 x", 1.5f},
        {"2.0 x", 2.0f},
        {"5.0 x", 5.0f},
        {"10.0 x", 10.0f},
    }};
    return presets;
}

std::span<const FloatPreset> speedPresets()
{
    static constexpr std::array<FloatPreset, 8> presets{{
        {"0.25 x", 0.25f},
        {"0.50 x", 0.5f},
        {"0.75 x", 0.75f},
        {"1.00 x", 1.0f},
        {"1.25 x", 1.25f},
        {"1.50 x", 1.5f},
        {"2.00 x", 2.0f},
        {"4.00 x", 4.0f},
    }};
    return presets;
}

std::optional<int> nearPreset(std::span<const float> values, float value)
{
    // The first match wins: with the zoom values, 1.05 is 0.05 from 1.0 and gives index 2, while
    // 1.2 matches nothing.
    for (size_t i = 0; i < values.size(); ++i) {
        const float difference = std::fabs(values[i] - value);
        if (difference < 0.1f)
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> exactPreset(std::span<const float> values, float value)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // Absolute difference below the float epsilon, so only values equal after single-precision
        // rounding match; with the speed values, 1.0f gives index 3 and 1.01f none.
        if (std::fabs(values[i] - value) < std::numeric_limits<float>::epsilon())
            return int(i);
    }
    return std::nullopt;
}

QString customItemText(float value)
{
    // Two significant digits with trailing zeros dropped: 3.0 gives "3 x" and 0.3f gives "0.3 x".
    return QStringLiteral("%1 x").arg(double(value), 0, 'g', 2);
}

int volumeToSliderValue(float volume)
{
    // Rounds to the nearest step: 0.567 gives 57, which sliderValueToVolume turns back into 0.57.
    return int(std::lround(double(volume) * 100.0));
}

float sliderValueToVolume(int value)
{
    return float(value) / 100.0f;
}

QString volumeIconPath(float volume, bool muted)
{
    if (muted)
        return ICON_SPEAKER_MUTE_20;
    const double level = volume;
    // Below 0.33 the quietest icon, below 0.66 the middle one, otherwise the loudest; 0.5 shows
    // the middle one.
    if (level < 0.33)
        return ICON_SPEAKER_0_20;
    if (level < 0.66)
        return ICON_SPEAKER_1_20;
    return ICON_SPEAKER_2_20;
}

int sliderValueAtX(int minimum, int maximum, double x, int handleLength, int width)
{
    // The handle length is halved in integers before subtracting: minimum 0, maximum 100, width
    // 110, handle 10 and x 55 give position 50 over a span of 100, so value 50.
    const double shifted = x - double(handleLength / 2);
    // Out of range (and NaN) counts as far left.
    int position = std::numeric_limits<int>::min();
    if (shifted >= double(std::numeric_limits<int>::min()) && shifted < double(std::numeric_limits<int>::max()) + 1.0)
        position = int(shifted);
    return QStyle::sliderValueFromPosition(minimum, maximum, position, width - handleLength, false);
}

} // namespace controlbar
