#pragma once

// A player video view on the painter surface showing a picture whose pixels name their own
// coordinates, for driving the on-picture tools with mouse events as a user would.
#include "view/interactivetool.h"
#include "view/playerrenderer.h"
#include "view/viewgeometry.h"
#include "viewtestsupport.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace viewtest {

class ToolViewTest : public ::testing::Test
{
protected:
    // 64 x 48 in 320 x 300: five view pixels per picture pixel, bars of 30 above and below.
    static constexpr int PictureWidth = 64;
    static constexpr int PictureHeight = 48;

    void SetUp() override
    {
        auto link = std::make_unique<FakePlayerLink>();
        fake = link.get();
        view.resize(320, 300);
        view.setPlayerLink(std::move(link));
        view.show();
        fake->publish(codedPicture(PictureWidth, PictureHeight));
    }

    // Pixel (x, y) is red 4x, green 5y, blue 128: readable back through the view's filtering.
    static PictureDataPtr codedPicture(int width, int height)
    {
        return bgraPicture(width, height, [](int x, int y) { return QColor(x * 4 % 256, y * 5 % 256, 128); });
    }

    // What an editor does with its tool.
    template<typename Tool>
    void install(Tool* tool)
    {
        view.setInteractiveTool(tool);
        QObject::connect(&view, &Renderer::contentSizeChanged, tool, &Tool::onContentSizeChanged);
    }

    QSize pictureSize() const { return fake->picture ? QSize(fake->picture->frame->width, fake->picture->frame->height) : QSize(); }
    QRectF viewRect() const { return QRectF(QPointF(0, 0), QSizeF(view.size())); }
    // The transform the view hands the tool.
    QTransform visualToImage() const { return widgetToImageTransform(viewRect(), pictureSize()); }
    QTransform visualToWidget() const { return viewTransform(viewRect(), fake->zoomValue, fake->panValue); }
    // Where on the view a picture point is shown, and back.
    QPointF widgetAt(QPointF image) const { return visualToWidget().map(visualToImage().inverted().map(image)); }
    QPointF visualAt(QPointF image) const { return visualToImage().inverted().map(image); }
    QPointF imageAtWidget(QPointF widget) const
    {
        return visualToImage().map(visualToWidget().inverted().map(widget));
    }

    // The picture pixel the view shows at a view point, read from the grabbed view.
    QPoint pixelShownAt(QPointF widget)
    {
        const QColor c = view.videoWidget()->grab().toImage().pixelColor(widget.toPoint());
        return {int(std::lround(c.red() / 4.0)), int(std::lround(c.green() / 5.0))};
    }

    void mouse(QEvent::Type type, QPointF widget, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, widget, widget, view.mapToGlobal(widget), button, buttons, mods);
        QCoreApplication::sendEvent(view.cursorWidget(), &e);
    }
    void press(QPointF widget) { mouse(QEvent::MouseButtonPress, widget, Qt::LeftButton, Qt::LeftButton); }
    void drag(QPointF widget) { mouse(QEvent::MouseMove, widget, Qt::NoButton, Qt::LeftButton); }
    void hover(QPointF widget) { mouse(QEvent::MouseMove, widget, Qt::NoButton, Qt::NoButton); }
    void release(QPointF widget) { mouse(QEvent::MouseButtonRelease, widget, Qt::LeftButton, Qt::NoButton); }
    // Press, move and release, each followed by a paint, as on screen.
    void dragFromTo(QPointF from, QPointF to)
    {
        press(from);
        paint();
        drag((from + to) / 2);
        paint();
        drag(to);
        paint();
        release(to);
        paint();
    }
    // Forces the tool layer to paint now.
    void paint() { view.grab(); }

    void setView(float zoom, QPointF pan)
    {
        fake->setZoom(zoom);
        fake->setPan(pan);
    }

    PlayerRenderer view{nullptr};
    FakePlayerLink* fake = nullptr;
};

// Points equal to within rounding of the view's transforms.
inline ::testing::AssertionResult near(QPointF a, QPointF b, double tolerance = 1e-6)
{
    if (std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ") vs (" << b.x() << ", " << b.y() << ")";
}

} // namespace viewtest
