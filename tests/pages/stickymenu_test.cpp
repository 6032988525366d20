#include "pages/stickymenu.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A menu of one plain entry over three checkable ones, popped up and exposed.
struct Menu {
    Menu()
    {
        menu.addAction(QStringLiteral("Show All"));
        for (const char* title : {"PTS", "PTS Time", "Pict Type"}) {
            QAction* entry = menu.addAction(QLatin1String(title));
            entry->setCheckable(true);
            entry->setChecked(true);
            entries << entry;
        }
        menu.popup(QPoint(100, 100));
    }
    QPoint centre(int entry) const { return menu.actionGeometry(entries.at(entry)).center(); }

    StickyMenu menu;
    QList<QAction*> entries;
};

TEST(StickyMenu, ACheckableEntryTogglesOnItsClickAndTheMenuStaysOpen)
{
    Menu m;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.menu));
    QTest::mouseClick(&m.menu, Qt::LeftButton, {}, m.centre(1));
    EXPECT_TRUE(m.menu.isVisible());
    EXPECT_TRUE(m.entries[0]->isChecked());
    EXPECT_FALSE(m.entries[1]->isChecked());
    QTest::mouseClick(&m.menu, Qt::LeftButton, {}, m.centre(1));
    EXPECT_TRUE(m.entries[1]->isChecked());
}

// The button that opened the menu (a right press on the header) comes up over an entry when
// the menu had to be moved to fit the screen: that release is not a click on the entry.
TEST(StickyMenu, AReleaseWithoutAPressInTheMenuTogglesNothing)
{
    Menu m;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.menu));
    QTest::mouseRelease(&m.menu, Qt::RightButton, {}, m.centre(2));
    QTest::mouseRelease(&m.menu, Qt::LeftButton, {}, m.centre(0));
    for (QAction* entry : m.entries)
        EXPECT_TRUE(entry->isChecked()) << entry->text().toStdString();
    // A press and release inside still toggles.
    QTest::mouseClick(&m.menu, Qt::RightButton, {}, m.centre(2));
    EXPECT_FALSE(m.entries[2]->isChecked());
    EXPECT_TRUE(m.menu.isVisible());
}

} // namespace
