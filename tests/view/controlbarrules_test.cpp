/*
 * Checks the pure control-bar rules against fixed tables: the zoom and speed preset lists,
 * matching a value to a preset by tolerance or by float epsilon, the one-decimal text for a custom
 * zoom, the slider-volume round trip, the volume icon thresholds and mapping a pointer x to a
 * slider value. Each table test walks an array of rows under SCOPED_TRACE, so a failure names its
 * input. Preset indices are positions in the lists returned by zoomPresets and speedPresets.
 */
#include "utils/iconpaths.h"
#include "view/controlbarrules.h"

#include <QStyle>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Copies the preset values in table order, so an index returned by nearPreset or exactPreset is a
// position in the preset list itself.
std::vector<float> valuesOf(std::span<const controlbar::FloatPreset> presets)
{
    std::vector<float> values;
    for (const controlbar::FloatPreset& p : presets)
        values.push_back(p.value);
    return values;
}

TEST(ControlbarRules, PresetTables)
{
    // Texts and values are compared as separate lists, which pins both the order and the label of
    // each preset.
    const QStringList zoomTexts = {"0.2 x", "0.5 x", "1.0 x", "1.5 x", "2.0 x", "5.0 x", "10.0 x"};
    const std::vector<float> zoomValues = {0.2f, 0.5f, 1.0f, 1.5f, 2.0f, 5.0f, 10.0f};
    const QStringList speedTexts = {"0.25 x", "0.50 x", "0.75 x", "1.00 x", "1.25 x", "1.50 x", "2.00 x", "4.00 x"};
    const std::vector<float> speedValues = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 4.0f};
    QStringList texts;
    for (const auto& p : controlbar::zoomPresets())
        texts << QString::fromLatin1(p.text);
    EXPECT_EQ(texts, zoomTexts);
    EXPECT_EQ(valuesOf(controlbar::zoomPresets()), zoomValues);
    texts.clear();
    for (const auto& p : controlbar::speedPresets())
        texts << QString::fromLatin1(p.text);
    EXPECT_EQ(texts, speedTexts);
    EXPECT_EQ(valuesOf(controlbar::speedPresets()), speedValues);
}

TEST(ControlbarRules, ZoomNearestPresetOrCustomText)
{
    struct Row {
        float zoom;
        int preset; // -1: the custom item
        const char* customText;
    };
    // Zoom values within 0.1 of a preset match it. For example, 2.1 against 2.0 differs by
    // 0.0999999 and picks index 4, while 0.3 is no nearer than 0.1 to any preset and falls back to
    // the custom text. Custom texts round to one decimal and drop a trailing zero, so 1.16 reads
    // as "1.2 x" and 3.0 as "3 x".
    const Row rows[] = {
        {1.0f, 2, nullptr},
        {0.15f, 0, nullptr},
        {0.45f, 1, nullptr},
        {2.1f, 4, nullptr},   // 0.0999999 in single precision: just under the tolerance
        {1.1f, -1, "1.1 x"},  // 0.1000000 and a bit: just over
        {0.3f, -1, "0.3 x"},
        {0.1f, -1, "0.1 x"},  // the player's lower clamp
        {9.95f, 6, nullptr},
        {1.12f, -1, "1.1 x"},
        {1.16f, -1, "1.2 x"},
        {3.0f, -1, "3 x"},
        {7.77f, -1, "7.8 x"},
    };
    const std::vector<float> values = valuesOf(controlbar::zoomPresets());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoom);
        const std::optional<int> preset = controlbar::nearPreset(values, row.zoom);
        // A missing match becomes -1, so it compares equal to the custom-item rows.
        EXPECT_EQ(preset.value_or(-1), row.preset);
        if (row.customText) {
            EXPECT_EQ(controlbar::customItemText(row.zoom), QString::fromLatin1(row.customText));
        }
    }
    // NaN matches nothing.
    EXPECT_FALSE(controlbar::nearPreset(values, std::nanf("")));
}

TEST(ControlbarRules, SpeedMatchesOnlyWithinEpsilon)
{
    const std::vector<float> values = valuesOf(controlbar::speedPresets());
    struct Row {
        float speed;
        int item;
    };
    // Float spacing halves below 1.0, so the neighbour under 1 is closer than the one above it.
    // The rows show the match accepts the lower neighbour and rejects the upper one, and that 0.0,
    // 1.1 and 3.0 match no preset.
    const Row rows[] = {
        {0.25f, 0}, {1.0f, 3}, {1.5f, 5}, {4.0f, 7},
        {3.0f, -1}, {1.1f, -1}, {0.0f, -1},
        {std::nextafter(1.0f, 0.0f), 3}, // half an epsilon below
        {std::nextafter(1.0f, 2.0f), -1}, // one epsilon above is already too far
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        EXPECT_EQ(controlbar::exactPreset(values, row.speed).value_or(-1), row.item);
    }
}

TEST(ControlbarRules, EverySliderVolumeReadsBackAsItself)
{
    // All 101 slider positions must survive the trip to a volume and back. The conversion back
    // rounds to the nearest step: 0.534 gives 53 and 0.536 gives 54.
    for (int value = 0; value <= 100; ++value)
        EXPECT_EQ(controlbar::volumeToSliderValue(controlbar::sliderValueToVolume(value)), value) << value;
    EXPECT_EQ(controlbar::sliderValueToVolume(53), 0.53f);
    EXPECT_EQ(controlbar::volumeToSliderValue(0.5f), 50);
    EXPECT_EQ(controlbar::volumeToSliderValue(0.534f), 53);
    EXPECT_EQ(controlbar::volumeToSliderValue(0.536f), 54);
}

TEST(ControlbarRules, VolumeIconThresholds)
{
    struct Row {
        float volume;
        bool muted;
        const QString& icon;
    };
    // By these rows, an unmuted volume below 0.33 shows level 0, from 0.33 it shows level 1 and
    // from 0.66 level 2. Muted shows the mute icon at any volume.
    const Row rows[] = {
        {0.0f, false, ICON_SPEAKER_0_20},
        {0.329f, false, ICON_SPEAKER_0_20},
        {0.33f, false, ICON_SPEAKER_1_20},
        {0.5f, false, ICON_SPEAKER_1_20},
        {0.66f, false, ICON_SPEAKER_2_20},
        {1.0f, false, ICON_SPEAKER_2_20},
        {1.0f, true, ICON_SPEAKER_MUTE_20},
        {0.0f, true, ICON_SPEAKER_MUTE_20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.volume);
        SCOPED_TRACE(row.muted);
        EXPECT_EQ(controlbar::volumeIconPath(row.volume, row.muted), row.icon);
    }
}

TEST(ControlbarRules, SliderValueCentresTheHandleOnThePointer)
{
    struct Row {
        int minimum, maximum;
        double x;
        int handle, width;
        int value;
    };
    // With handle 20 on width 220 the usable span is 200. For example, x 110 gives 100 pixels,
    // half the span, so 50 on 0...100 and 35 on 10...60. Positions outside the groove clamp to the
    // range ends.
    const Row rows[] = {
        // Handle 20 on a 220 wide bar: span 200, pointer x maps to x - 10.
        {0, 100, 10.0, 20, 220, 0},
        {0, 100, 110.0, 20, 220, 50},
        {0, 100, 210.0, 20, 220, 100},
        {0, 100, 0.0, 20, 220, 0},       // left of the groove
        {0, 100, 500.0, 20, 220, 100},   // right of it
        {0, 100, 11.9, 20, 220, 1},      // truncated to 1 pixel past the start
        {10, 60, 110.0, 20, 220, 35},
        {0, 99, 1e300, 20, 220, 0},      // beyond int: the far left
        {0, 99, std::nan(""), 20, 220, 0},
        {0, 99, 50.0, 20, 20, 0},        // no span at all
        {0, 1, 165.0, 21, 221, 1},       // odd handle: integer half (10)
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(controlbar::sliderValueAtX(row.minimum, row.maximum, row.x, row.handle, row.width), row.value);
    }
}

} // namespace
