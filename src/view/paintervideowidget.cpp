/*
 * Keeps the last frame and overlay as 32-bit images and schedules a repaint on every change.
 * paintEvent fills the widget black, fits the frame into it with fitImageRect, applies the zoom
 * and pan transform, and draws the overlay into the same rectangle on top. Without a frame only
 * black is shown.
 */
#include "view/paintervideowidget.h"

#include "view/logging.h"
#include "view/surfaceimages.h"
#include "view/viewgeometry.h"

#include <QPainter>
#include <QtDebug>

PainterVideoWidget::PainterVideoWidget(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent covers every pixel with black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

PainterVideoWidget::~PainterVideoWidget() = default;

void PainterVideoWidget::setFrameImage(const QImage& image)
{
    // The frame is kept as straight alpha; the overlay below is asked for premultiplied.
    m_frameImage = videosurface_detail::asBgra32(image, QImage::Format_ARGB32);
    update();
}

void PainterVideoWidget::setOverlayImage(const QImage& image)
{
    m_overlayImage = videosurface_detail::asBgra32(image, QImage::Format_ARGB32_Premultiplied);
    update();
}

void PainterVideoWidget::clearOverlay()
{
    m_overlayImage = QImage();
    update();
}

void PainterVideoWidget::clearImages()
{
    m_frameImage = QImage();
    m_overlayImage = QImage();
    update();
}

void PainterVideoWidget::setView(float zoom, const QPointF& pan)
{
    m_zoom = zoom;
    m_pan = pan;
    update();
}

void PainterVideoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frameImage.isNull()) {
        // Logged once per run of paints without a frame; the flag is reset on the next paint that
        // has one.
        if (!m_warnedNoFrame)
            qCDebug(lcView) << "bail out render: no image frame";
        m_warnedNoFrame = true;
        return;
    }
    m_warnedNoFrame = false;
    const QRectF w(QPointF(0, 0), QSizeF(size()));
    // Frame and overlay share this rectangle, so the overlay must cover the same area as the
    // frame.
    const QRectF target = fitImageRect(w, m_frameImage.size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The transform applies to both images drawn after it; the black fill above stays
    // untransformed.
    painter.setTransform(viewTransform(w, m_zoom, m_pan));
    painter.drawImage(target, m_frameImage);
    if (!m_overlayImage.isNull())
        painter.drawImage(target, m_overlayImage);
}
