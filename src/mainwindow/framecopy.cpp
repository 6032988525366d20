/*
 * Converts a writable clone of the picture's frame to a QImage, then paints the overlay over it
 * with Overlay composition. tryFrameWithOverlay turns any std::exception from this into a failure
 * that carries the message.
 */
#include "mainwindow/framecopy.h"

#include "utils/avframeptr.h"
#include "utils/picturedata.h"
#include "utils/opencvhelpers.h"

#include <QPainter>

#include <exception>

QImage frameWithOverlay(const PictureData& picture)
{
    QImage image;
    {
        const AVFramePtr clone = picture.frame.writableClone();
        // A null clone gives a null image, not a failure.
        if (!clone)
            return {};
        // The image keeps its own reference to the clone's pixels; the holder may go.
        image = toQImage(clone);
    }
    if (picture.hasOverlay()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Overlay);
        painter.drawImage(0, 0, picture.overlay);
    }
    return image;
}

Expected<QImage> tryFrameWithOverlay(const PictureData& picture)
{
    try {
        return frameWithOverlay(picture);
    } catch (const std::exception& e) {
        return failure(QString::fromUtf8(e.what()));
    }
}
