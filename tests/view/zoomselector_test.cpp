/*
 * Checks how FloatSelector and ZoomSelector keep their items and current text in step with a float
 * value. A value matching a preset selects that preset, and any other value gets one extra custom
 * item at the end. Picking a preset drops that item and emits once. The ZoomSelector tests drive a
 * real Player's zoom and compare the selector with it.
 */
#include "player/packetindex.h"
#include "player/player.h"
#include "view/floatselector.h"
#include "view/zoomselector.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Gathers every item's text in order so a whole list can be compared at once.
QStringList itemTexts(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

// The seven presets ZoomSelector must offer, in this order.
const QStringList kPresets = {"0.2 x", "0.5 x", "1.0 x", "1.5 x", "2.0 x", "5.0 x", "10.0 x"};

TEST(FloatSelector, ShowsTheNearestPresetOrOneCustomItem)
{
    FloatSelector selector;
    // Before any value is set, the actual value reads 0.
    EXPECT_EQ(selector.actualValue(), 0.0f);
    for (const float v : {0.5f, 1.0f, 2.0f})
        selector.addItem(QString::number(v), v);
    selector.setActualValue(1.0f);
    EXPECT_EQ(selector.currentIndex(), 1);

    QSignalSpy changed(&selector, &FloatSelector::actualValueChanged);
    // 1.3 is not among the presets 0.5, 1 and 2, so a fourth, custom item is added at index 3 with
    // the text "1.3 x".
    selector.setActualValue(1.3f);
    selector.setActualValue(1.3f); // the same value again: one emission
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(selector.count(), 4);
    EXPECT_EQ(selector.currentIndex(), 3);
    EXPECT_EQ(selector.currentText(), "1.3 x");
    EXPECT_TRUE(selector.itemData(3, FloatSelector::CustomRole).toBool());
    EXPECT_FALSE(selector.itemData(0, FloatSelector::CustomRole).toBool());

    // A NaN is never equal, so it always emits; it matches no preset.
    selector.setActualValue(std::nanf(""));
    // NaN never equals itself, so each set counts as a change, giving 1 + 2 = 3 emissions. The
    // custom item is reused, so the count stays 4.
    selector.setActualValue(std::nanf(""));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(selector.count(), 4);

    // The user picks a preset: the custom item goes and the value is emitted once.
    changed.clear();
    // Picking index 2 (value 2.0) removes the custom item, leaving 3. The text is the one addItem
    // gave, "2".
    selector.setCurrentIndex(2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toFloat(), 2.0f);
    EXPECT_EQ(selector.count(), 3);
    EXPECT_EQ(selector.currentText(), "2");
}

// Building the selector selects "1.0 x" without a setZoom reaching the player, so zoomChanged
// stays silent. Its size hint is 2 pixels wider than the HKComboBox base's.
TEST(ZoomSelector, StartsOnOneWithoutTellingThePlayer)
{
    PacketIndex index;
    Player player(&index);
    QSignalSpy zoom(&player, &Player::zoomChanged);
    ZoomSelector selector(&player);
    EXPECT_EQ(selector.objectName(), "zoomSelector");
    EXPECT_EQ(itemTexts(selector), kPresets);
    EXPECT_EQ(selector.currentText(), "1.0 x");
    EXPECT_EQ(selector.actualValue(), 1.0f);
    EXPECT_EQ(zoom.count(), 0);
    EXPECT_EQ(selector.sizeHint().width(), selector.HKComboBox::sizeHint().width() + 2);
}

TEST(ZoomSelector, FollowsThePlayersZoom)
{
    struct Row {
        float zoom;
        const char* shown;
        int count; // 8 with the custom item
    };
    // Run in order: the custom item is made, re-used and removed along the way.
    const Row rows[] = {
        {0.15f, "0.2 x", 7},
        {0.45f, "0.5 x", 7},
        {2.1f, "2.0 x", 7},
        {1.1f, "1.1 x", 8},
        {0.3f, "0.3 x", 8},
        {0.1f, "0.1 x", 8},
        {9.95f, "10.0 x", 7},
        {1.12f, "1.1 x", 8},
        {1.16f, "1.2 x", 8},
        {1.5f, "1.5 x", 7},
        {0.05f, "0.1 x", 8}, // the player clamps to 0.1 first
        {20.0f, "10.0 x", 7},
    };
    PacketIndex index;
    Player player(&index);
    ZoomSelector selector(&player);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoom);
        player.setZoom(row.zoom);
        EXPECT_EQ(selector.currentText(), QString::fromLatin1(row.shown));
        EXPECT_EQ(selector.count(), row.count);
        EXPECT_EQ(selector.actualValue(), player.zoom());
        // The selector must not write its shown value back: 1.12 shown as "1.1 x" leaves the
        // player's zoom at 1.12.
        EXPECT_EQ(player.zoom(), std::clamp(row.zoom, 0.1f, 10.0f)); // not changed back
        if (selector.count() == 8) {
            // The custom item after the seven presets holds the exact player zoom, not its rounded
            // text.
            EXPECT_EQ(selector.itemData(7, Qt::UserRole).toFloat(), player.zoom());
        }
    }
}

TEST(ZoomSelector, ChoosingAPresetZoomsOnceAndDropsTheCustomItem)
{
    PacketIndex index;
    Player player(&index);
    ZoomSelector selector(&player);
    // 1.12 matches no preset, so the custom item sits at index 7.
    player.setZoom(1.12f);
    ASSERT_EQ(selector.count(), 8);
    ASSERT_EQ(selector.currentIndex(), 7);

    QSignalSpy zoom(&player, &Player::zoomChanged);
    QSignalSpy value(&selector, &FloatSelector::actualValueChanged);
    // Choosing "2.0 x" sets the player's zoom once and emits actualValueChanged once, with no
    // second emission when the player's zoomChanged comes back.
    selector.setCurrentIndex(4);
    EXPECT_EQ(player.zoom(), 2.0f);
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(value.count(), 1);
    EXPECT_EQ(itemTexts(selector), kPresets);
    EXPECT_EQ(selector.currentText(), "2.0 x");

    // Reset elsewhere: back on "1.0 x".
    player.resetZoom();
    EXPECT_EQ(selector.currentText(), "1.0 x");
    EXPECT_EQ(zoom.count(), 2);
}

} // namespace
