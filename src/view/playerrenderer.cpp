#include "view/playerrenderer.h"

#include "utils/picturedata.h"
#include "utils/opencvhelpers.h"
#include "view/interactivetool.h"
#include "view/logging.h"
#include "view/playerlink.h"
#include "view/renderer_p.h"
#include "view/videosurface.h"
#include "view/videosurfacefactory.h"
#include "view/viewgeometry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QtDebug>

#include <functional>
#include <stdexcept>
#include <utility>

namespace playerrenderer_detail {

// Transparent layer above the picture: paints the tool and hands its input to the view.
class OverlayWidget : public QWidget
{
public:
    OverlayWidget(QWidget* receiver, std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent)
        , m_receiver(receiver)
        , m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        m_paint(painter);
    }

    // The copies go to the view, which handles them; the originals are accepted here so they
    // do not reach the view a second time by propagation.
    void keyPressEvent(QKeyEvent* e) override
    {
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                       e->nativeModifiers(), e->text(), e->isAutoRepeat(), e->count(), e->device());
        forward(&copy, e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        setFocus(Qt::MouseFocusReason);
        forwardMouse(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { forwardMouse(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { forwardMouse(e); }
    void wheelEvent(QWheelEvent* e) override
    {
        QWheelEvent copy(e->position(), e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(),
                         e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
        forward(&copy, e);
    }

private:
    void forwardMouse(QMouseEvent* e)
    {
        QMouseEvent copy(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                         e->buttons(), e->modifiers(), e->pointingDevice());
        forward(&copy, e);
    }
    void forward(QEvent* copy, QEvent* original)
    {
        if (m_receiver)
            QCoreApplication::sendEvent(m_receiver, copy);
        original->accept();
    }

    QPointer<QWidget> m_receiver;
    std::function<void(QPainter&)> m_paint;
};

} // namespace playerrenderer_detail

class PlayerRendererPrivate : public RendererPrivate
{
public:
    std::shared_ptr<PictureData> picture;
    std::unique_ptr<PlayerLink> link; // the bound player, reached through its link
    VideoSurface* videoWidget = nullptr;
    playerrenderer_detail::OverlayWidget* overlayWidget = nullptr;
    bool overlayDirty = true;
    QImage frameImage;
    QImage overlayImage;
    bool panning = false;
    QPoint lastPanPos;
    QSize lastFrameSize; // invalid until a frame was shown

    float zoom() const { return link ? link->zoom() : 1.0f; }
    QPointF pan() const { return link ? link->pan() : QPointF(); }
};

PlayerRenderer::PlayerRenderer(QWidget* parent)
    : Renderer(std::make_unique<PlayerRendererPrivate>(), parent)
{
    auto* d = d_func();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    d->videoWidget = createVideoSurface(preferredVideoSurfaceKind(), this);
    d->overlayWidget = new playerrenderer_detail::OverlayWidget(
        this, [this](QPainter& painter) { paintTool(painter); }, this);
    d->videoWidget->widget()->setGeometry(rect());
    d->overlayWidget->setGeometry(rect());
    d->overlayWidget->raise();
    // A tool put in, taken away or deleted shows at once, not at the next mouse move.
    const auto repaintToolLayer = [this] {
        d_func()->overlayDirty = true;
        pushView();
    };
    connect(this, &Renderer::interactiveToolChanged, this, [this, repaintToolLayer](InteractiveTool* tool) {
        if (tool)
            connect(tool, &QObject::destroyed, this, repaintToolLayer);
        repaintToolLayer();
    });
}

PlayerRenderer::~PlayerRenderer()
{
    // The link goes first so that nothing reaches a half-destroyed view; nor does the end of
    // a tool that dies with it (one parented to the view goes after this part is gone).
    d_func()->link.reset();
    if (InteractiveTool* tool = d_func()->interactiveTool.data())
        disconnect(tool, nullptr, this, nullptr);
}

PlayerRendererPrivate* PlayerRenderer::d_func() const
{
    return static_cast<PlayerRendererPrivate*>(d_ptr.get());
}

Player* PlayerRenderer::player() const
{
    auto* d = d_func();
    return d->link ? d->link->player() : nullptr;
}

void PlayerRenderer::setPlayer(Player* player)
{
    if (player == this->player())
        return;
    setPlayerLink(PlayerLink::make(player));
}

PlayerLink* PlayerRenderer::playerLink() const
{
    return d_func()->link.get();
}

void PlayerRenderer::setPlayerLink(std::unique_ptr<PlayerLink> link)
{
    auto* d = d_func();
    // Dropping the old link drops every connection from the old player to this view.
    d->link = std::move(link);
    d->panning = false;
    if (PlayerLink* l = d->link.get()) {
        connect(l, &PlayerLink::imageReady, this, [this] { setFrame(d_func()->link->currentPicture()); });
        connect(l, &PlayerLink::loadingStateChanged, this, [this](Player::LoadingState s) { onLoadingStateChanged(s); });
        onLoadingStateChanged(l->loadingState());
        connect(l, &PlayerLink::zoomChanged, this, &PlayerRenderer::updateView);
        connect(l, &PlayerLink::panChanged, this, &PlayerRenderer::updateView);
    } else {
        setFrame({});
    }
    emit playerChanged();
}

void PlayerRenderer::onLoadingStateChanged(int state)
{
    auto* d = d_func();
    if (state == Player::LOADED && d->link)
        setFrame(d->link->currentPicture());
    else
        setFrame({});
}

void PlayerRenderer::setFrame(const std::shared_ptr<PictureData>& picture)
{
    auto* d = d_func();
    // The surface draws from the previous picture's pixels until updateView hands it the new
    // one; listeners of contentSizeChanged may repaint before that, so it lives until then.
    const std::shared_ptr<PictureData> previous = std::exchange(d->picture, picture);
    d->frameImage = QImage();
    d->overlayImage = QImage();
    if (picture) {
        try {
            d->frameImage = wrapQImage(picture->frame);
            if (picture->hasOverlay())
                d->overlayImage = picture->overlay;
        } catch (const std::exception& e) {
            // A picture the view cannot show is left out; the next one may be fine.
            qCWarning(lcView) << "video view: cannot show picture:" << e.what();
            d->picture.reset();
        }
    }
    const QSize size = d->frameImage.isNull() ? QSize() : d->frameImage.size();
    if (size != d->lastFrameSize) {
        d->lastFrameSize = size;
        // The tool maps its geometry through the picture's size: it is drawn anew.
        if (d->interactiveTool)
            d->overlayDirty = true;
        emit contentSizeChanged();
    }
    // A new picture of the same size leaves the tool layer as it is.
    pushView();
}

void PlayerRenderer::updateView()
{
    auto* d = d_func();
    // Answers the tool's own requests and zoom or pan changes made elsewhere: the tool is
    // drawn zoomed and panned, so its layer is stale as well.
    if (d->interactiveTool)
        d->overlayDirty = true;
    pushView();
}

void PlayerRenderer::pushView()
{
    auto* d = d_func();
    if (VideoSurface* surface = d->videoWidget) {
        if (d->frameImage.isNull()) {
            surface->clearImages();
        } else {
            surface->setFrameImage(d->frameImage);
            if (d->overlayImage.isNull())
                surface->clearOverlay();
            else
                surface->setOverlayImage(d->overlayImage);
        }
        surface->setView(d->zoom(), d->pan());
    }
    if (d->overlayDirty && d->overlayWidget) {
        d->overlayWidget->update();
        d->overlayDirty = false;
    }
    emit contentUpdated();
}

QWidget* PlayerRenderer::cursorWidget()
{
    auto* d = d_func();
    return d->overlayWidget ? static_cast<QWidget*>(d->overlayWidget) : this;
}

QWidget* PlayerRenderer::videoWidget() const
{
    auto* d = d_func();
    return d->videoWidget ? d->videoWidget->widget() : nullptr;
}

void PlayerRenderer::paintTool(QPainter& painter)
{
    auto* d = d_func();
    InteractiveTool* tool = d->interactiveTool.data();
    if (!tool)
        return;
    const QRectF w(QPointF(0, 0), QSizeF(size()));
    const QTransform visualToImage = widgetToImageTransform(w, d->frameImage.size());
    const QPointF c = w.center();
    painter.save();
    painter.translate(c);
    painter.scale(d->zoom(), d->zoom());
    painter.translate(-c);
    if (d->link)
        painter.translate(d->link->pan());
    tool->paint(&painter, visualToImage);
    painter.restore();
}

void PlayerRenderer::sendToTool(QMouseEvent* event)
{
    auto* d = d_func();
    InteractiveTool* tool = d->interactiveTool.data();
    if (!tool)
        return;
    const QRectF w(QPointF(0, 0), QSizeF(size()));
    const QPointF visual = viewTransform(w, d->zoom(), d->pan()).inverted().map(event->position());
    QMouseEvent mapped(event->type(), visual, visual, event->globalPosition(), event->button(), event->buttons(),
                       event->modifiers(), event->pointingDevice());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: tool->mousePressEvent(&mapped); break;
    case QEvent::MouseButtonRelease: tool->mouseReleaseEvent(&mapped); break;
    default: tool->mouseMoveEvent(&mapped); break;
    }
    d->overlayDirty = true;
    updateView();
}

void PlayerRenderer::mousePressEvent(QMouseEvent* event)
{
    auto* d = d_func();
    if (!d->link)
        return;
    const bool ctrlLeft = event->modifiers().testFlag(Qt::ControlModifier) && event->button() == Qt::LeftButton;
    if (ctrlLeft || event->button() == Qt::MiddleButton) {
        d->panning = true;
        d->lastPanPos = event->position().toPoint();
        cursorWidget()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    sendToTool(event);
}

void PlayerRenderer::mouseMoveEvent(QMouseEvent* event)
{
    auto* d = d_func();
    if (!d->link)
        return;
    if (d->panning) {
        // In widget pixels, not divided by the zoom: the picture moves by zoom x the mouse.
        const QPoint pos = event->position().toPoint();
        d->link->setPan(d->link->pan() + QPointF(pos - d->lastPanPos));
        d->lastPanPos = pos;
        if (d->interactiveTool)
            d->overlayDirty = true;
        updateView();
        return;
    }
    sendToTool(event);
}

void PlayerRenderer::mouseReleaseEvent(QMouseEvent* event)
{
    auto* d = d_func();
    if (!d->link)
        return;
    if (d->panning && (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)) {
        d->panning = false;
        cursorWidget()->unsetCursor();
        return;
    }
    sendToTool(event);
}

void PlayerRenderer::wheelEvent(QWheelEvent* event)
{
    auto* d = d_func();
    if (!d->link)
        return;
    d->link->setZoom(float(double(d->link->zoom()) + event->angleDelta().y() * 0.001));
    d->overlayDirty = true;
    updateView();
    event->accept();
}

void PlayerRenderer::keyPressEvent(QKeyEvent* event)
{
    auto* d = d_func();
    if (!d->link)
        return;
    switch (event->key()) {
    case Qt::Key_Space: d->link->pause(); break;
    case Qt::Key_F: d->link->resetZoom(); break;
    case Qt::Key_Right: d->link->nextFrame(); break;
    default: break; // swallowed
    }
}

void PlayerRenderer::resizeEvent(QResizeEvent* event)
{
    auto* d = d_func();
    if (d->videoWidget)
        d->videoWidget->widget()->setGeometry(rect());
    if (d->overlayWidget)
        d->overlayWidget->setGeometry(rect());
    if (InteractiveTool* tool = d->interactiveTool.data()) {
        d->overlayDirty = true;
        tool->resizeEvent(event);
    }
    QWidget::resizeEvent(event);
    updateView();
}
