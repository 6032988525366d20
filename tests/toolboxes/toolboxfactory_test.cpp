/*
 * Tests the toolbox factory built on a main context. Each toolbox id must give an unparented
 * widget of the expected class, and the factory's title for that id must match. The configuration
 * panel's two switches must stay in step with the context in both directions. The hotkey list and
 * the about box are also built directly, to check the form's spacing and rows and to check that
 * the notices link goes through a replaceable launcher rather than the desktop. Each test gets a
 * fresh context and factory from the fixture.
 */
#include "toolboxes/actiontoolbox.h"
#include "context/mainctx.h"
#include "export/exportframetoolbox.h"
#include "export/exportvideotoolbox.h"
#include "export/videoconverttoolbox.h"
#include "toolboxes/abouttoolbox.h"
#include "toolboxes/configurationpanel.h"
#include "toolboxes/hotkeytoolbox.h"
#include "widgets/labelbody.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ToolboxFactoryTest : public ::testing::Test
{
protected:
    MainCtx ctx;
    // The factory is given ctx's address, and members are built in declaration order, so ctx must
    // stay declared above factory to exist first and be destroyed last.
    ActionToolbox factory{&ctx};
};

TEST_F(ToolboxFactoryTest, MakesEachToolboxWithItsTitle)
{
    struct Case {
        ActionToolbox::ToolboxId id;
        const char* title;
        const char* className;
    };
    const Case cases[] = {
        {ActionToolbox::ExportFrame, "Export Frames", "ExportFrameToolbox"},
        {ActionToolbox::ExportVideo, "Export Video", "ExportVideoToolbox"},
        {ActionToolbox::ConvertVideo, "Convert", "VideoConvertToolbox"},
        {ActionToolbox::Configuration, "Configuration", "ConfigurationPanel"},
        {ActionToolbox::Hotkeys, "Hotkeys", "HotkeyToolbox"},
        {ActionToolbox::About, "About", "AboutToolbox"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(factory.title(c.id), QString::fromLatin1(c.title));
        // create returns an object with no parent (checked below), so the unique_ptr is its only
        // owner and deletes it at the end of each pass.
        std::unique_ptr<ToolBox> box(factory.create(c.id));
        ASSERT_NE(box, nullptr) << c.title;
        EXPECT_STREQ(box->metaObject()->className(), c.className);
        EXPECT_EQ(box->parent(), nullptr);
    }
    // mainctx must hand back the same context the factory was constructed with.
    EXPECT_EQ(factory.mainctx(), &ctx);
}

// The checkbox of a switch, found by its text.
QCheckBox* switchBox(QWidget* panel, const QString& text)
{
    // Returns the first checkbox whose text matches exactly, or nullptr when none does; the caller
    // asserts against nullptr.
    for (QCheckBox* box : panel->findChildren<QCheckBox*>())
        if (box->text() == text)
            return box;
    return nullptr;
}

TEST_F(ToolboxFactoryTest, ConfigurationSwitchesFollowTheContextBothWays)
{
    // One switch starts on and the other off, so the first box-versus-context check covers both a
    // checked and an unchecked box.
    ctx.setHardwareAccelerationEnabled(true); // as started with hardware decoding on
    ctx.setHardwareEncodingEnabled(false);
    std::unique_ptr<ToolBox> panel(factory.create(ActionToolbox::Configuration));
    // Member pointers to the getter, setter and change signal let one loop body drive both
    // switches.
    struct Case {
        QString text;
        bool (MainCtx::*get)() const;
        void (MainCtx::*set)(bool);
        void (MainCtx::*changed)(bool);
    };
    const Case cases[] = {
        {QStringLiteral("Enable hardware acceleration"), &MainCtx::hardwareAccelerationEnabled,
         &MainCtx::setHardwareAccelerationEnabled, &MainCtx::hardwareAccelerationEnabledChanged},
        {QStringLiteral("Enable hardware encoding"), &MainCtx::hardwareEncodingEnabled,
         &MainCtx::setHardwareEncodingEnabled, &MainCtx::hardwareEncodingEnabledChanged},
    };
    for (const Case& c : cases) {
        QCheckBox* box = switchBox(panel.get(), c.text);
        ASSERT_NE(box, nullptr) << c.text.toStdString();
        EXPECT_EQ(box->isChecked(), (ctx.*c.get)());
        // The spies start after the first check, so their counts cover only this pass's click and
        // set.
        QSignalSpy changes(&ctx, c.changed);
        QSignalSpy toggles(box, &QCheckBox::toggled);

        // A click toggles the box; the context must follow it and emit exactly one change.
        box->click();
        EXPECT_EQ((ctx.*c.get)(), box->isChecked());
        EXPECT_EQ(changes.count(), 1);

        // A change made elsewhere reaches the box and does not come back as a second change.
        (ctx.*c.set)(!box->isChecked());
        // After the set, both counts are 2: one change from the click and one from the set, and
        // one toggle for each.
        EXPECT_EQ(box->isChecked(), (ctx.*c.get)());
        EXPECT_EQ(changes.count(), 2);
        EXPECT_EQ(toggles.count(), 2);
    }
}

TEST_F(ToolboxFactoryTest, HotkeysListEighteenShortcuts)
{
    HotkeyToolbox box;
    auto* form = box.findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    // DontWrapRows keeps each key and its action on the same line at any width.
    EXPECT_EQ(form->rowWrapPolicy(), QFormLayout::DontWrapRows);
    EXPECT_EQ(form->horizontalSpacing(), 8);
    EXPECT_EQ(form->verticalSpacing(), 8);
    QList<std::pair<QString, QString>> rows;
    for (int row = 0; row < form->rowCount(); ++row) {
        // qobject_cast gives null for any widget that is not a LabelBody, which the assert below
        // reports with the row number.
        auto* key = qobject_cast<LabelBody*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* action = qobject_cast<LabelBody*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        ASSERT_TRUE(key && action) << row;
        rows.append({key->text(), action->text()});
    }
    ASSERT_EQ(rows.size(), 18);
    EXPECT_EQ(rows.first(), std::pair(QStringLiteral("Space Bar"), QStringLiteral("Pause / Play")));
    // Index 13 is the fourteenth of the eighteen rows.
    EXPECT_EQ(rows.at(13), std::pair(QStringLiteral("Shift+s"), QStringLiteral("Copy current frame")));
    EXPECT_EQ(rows.last(), std::pair(QStringLiteral("Ctrl+q"), QStringLiteral("Quit")));
}

TEST_F(ToolboxFactoryTest, AboutShowsVersionAndOpensTheNotices)
{
    QStringList launched;
    // The launcher records the path and reports success, so no real program starts; launched is
    // captured by reference and must outlive every call.
    AboutToolbox::setLauncher([&](const QString& path) {
        launched << path;
        return true;
    });
    {
        AboutToolbox box;
        QStringList texts;
        LabelBody* credits = nullptr;
        for (LabelBody* label : box.findChildren<LabelBody*>()) {
            texts << label->text();
            if (label->text().contains(QLatin1String("app://internal")))
                credits = label;
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("1.0.25.0-d635135")));
        ASSERT_NE(credits, nullptr);
        EXPECT_EQ(credits->textFormat(), Qt::RichText);
        EXPECT_FALSE(credits->openExternalLinks());
        for (const char* tool : {"ExifTool", "FFmpeg", "MediaInfo", "Third-party Licenses"})
            EXPECT_TRUE(credits->text().contains(QLatin1String(tool))) << tool;
        // Emitting linkActivated directly stands in for a click on the link.
        emit credits->linkActivated(QStringLiteral("app://internal"));
    }
    // Resetting the launcher before launched goes out of scope keeps later code from calling a
    // lambda that holds a dangling reference.
    AboutToolbox::setLauncher({});
    // Exactly one launch, with the notices file's path relative to the program folder.
    EXPECT_EQ(launched, QStringList{QStringLiteral("Assets/Holvik-thirdparty.txt")});
}

} // namespace
