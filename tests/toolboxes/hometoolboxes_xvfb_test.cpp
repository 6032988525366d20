// Needs a real X display: the home toolboxes are shown side by side in the program's look and
// saved as home-toolboxes.png in the artefact folder for a look by eye.
#include "../widgets/appearance.h"
#include "fixtures.h"

#include "toolboxes/actiontoolbox.h"
#include "context/mainctx.h"
#include "widgets/labelbody.h"
#include "widgets/toolbox.h"
#include "shownwidget.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(HomeToolboxesOnScreen, ShowTheirWholeContentInTheProgramsLook)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    ASSERT_FALSE(appearance::apply().isEmpty());
    {
        MainCtx ctx;
        ActionToolbox factory(&ctx);
        QWidget panel;
        auto* row = new QHBoxLayout(&panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        QList<ToolBox*> boxes;
        for (const auto id : {ActionToolbox::Configuration, ActionToolbox::Hotkeys, ActionToolbox::About}) {
            ToolBox* box = factory.create(id);
            box->setTitle(factory.title(id));
            box->setFixedWidth(400);
            row->addWidget(box);
            boxes << box;
        }
        panel.setGeometry(40, 40, 1200, 900);
        ASSERT_TRUE(testsupport::showExposed(panel));
        QTest::qWait(200);

        const QPixmap shot = panel.screen()->grabWindow(0, 40, 40, 1200, 900);
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(fixtures::artefactPath(QStringLiteral("home-toolboxes.png"))));
        const QImage image = shot.toImage();

        // Every text of every toolbox lies inside the panel: the hotkeys list all its rows and
        // the notice of rights wraps within its column.
        for (ToolBox* box : boxes) {
            for (LabelBody* label : box->findChildren<LabelBody*>()) {
                ASSERT_TRUE(label->isVisible()) << label->text().toStdString();
                const QRect area(label->mapTo(&panel, QPoint(0, 0)), label->size());
                EXPECT_TRUE(QRect(QPoint(0, 0), panel.size()).contains(area)) << label->text().toStdString();
                EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
            }
        }
        // The licences link stands out from the dark panel in the accent colour.
        LabelBody* credits = nullptr;
        for (LabelBody* label : boxes.last()->findChildren<LabelBody*>())
            if (label->text().contains(QLatin1String("app://internal")))
                credits = label;
        ASSERT_NE(credits, nullptr);
        const QRect creditsArea(credits->mapTo(&panel, QPoint(0, 0)), credits->size());
        int link = 0;
        for (int y = creditsArea.top(); y <= creditsArea.bottom(); ++y)
            for (int x = creditsArea.left(); x <= creditsArea.right(); ++x)
                link += image.pixelColor(x, y).name() == QLatin1String("#cef53a") ? 1 : 0;
        EXPECT_GT(link, 50);

        // The titles are drawn in the accent colour.
        int accent = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < image.width(); ++x)
                accent += image.pixelColor(x, y).name() == QLatin1String("#cef53a") ? 1 : 0;
        EXPECT_GT(accent, 100);
    }
    appearance::restore();
}

} // namespace
