#pragma once

#include "context/holvikfilterfactory.h"
#include "filterfactory/filterfactoryenvironment.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "player/player.h"
#include "shownwidget.h"
#include "windowtestsupport.h"

#include <QGuiApplication>
#include <QSize>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The main window on screen in the program's style sheet, its filters made through the
// registered factory, with the indexed clip loaded and paused on a picture. Executables that use
// it link holvik_testsupport_filterfactory.
class MainWindowOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(testsupport::applyProgramStyleSheet());
        testsupport::registeredFilterFactory().setMainCtx(q.ctx.get());
        window = std::make_unique<MainWindow>(q.ctx);
        ASSERT_TRUE(testsupport::showExposed(*window, QSize(1600, 1000)));
        const QString clip = fixtures::path(fixtures::Media::IndexedH264);
        ASSERT_FALSE(clip.isEmpty());
        q.ctx->openVideo(clip);
        ASSERT_TRUE(waitLoaded());
    }

    void TearDown() override
    {
        window.reset();
        testsupport::registeredFilterFactory().setMainCtx(nullptr);
    }

    // Whether the player came to show a loaded, paused picture within the wait.
    bool waitLoaded()
    {
        Player* player = q.ctx->player();
        return QTest::qWaitFor(
            [&] { return player->loadingState() == Player::LOADED && player->state() == Player::PAUSED && player->currentPicture(); },
            30000);
    }

    QuietContext q;
    std::unique_ptr<MainWindow> window;
};
