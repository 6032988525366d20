// Needs a real X display: the window is shown and captured from the screen.
#include "core/mainctx.h"
#include "mainwindow/mainwindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MainWindowOnScreen, ShowsAndCanBeCaptured)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs an X display";
    auto ctx = std::make_shared<MainCtx>();
    MainWindow window(ctx);
    window.resize(800, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
    QTest::qWait(200);
    const QPixmap shot = window.screen()->grabWindow(0);
    ASSERT_FALSE(shot.isNull());
    const QString file = QDir::currentPath() + QStringLiteral("/mainwindow-screenshot.png");
    ASSERT_TRUE(shot.save(file));
    // The screen shows, at the window's centre, what the window itself paints there.
    const QImage image = shot.toImage();
    const QPoint centre = window.mapToGlobal(window.rect().center());
    const QColor painted = window.grab().toImage().pixelColor(window.rect().center());
    EXPECT_EQ(image.pixelColor(centre).name().toStdString(), painted.name().toStdString());
    window.close();
}

} // namespace
