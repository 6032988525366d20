#pragma once

#include "view/videosurface.h"

#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointF>
#include <QSize>

#include <memory>

class QOpenGLShaderProgram;

// Draws the picture and its overlay image with OpenGL: one textured quad for the frame and,
// when there is an overlay image, the same quad again blended on top (the overlay is
// premultiplied). Textures are uploaded straight from the images' memory, honouring their
// bytes per line, and only when an image changed; they are re-allocated only when an image's
// size changes. Zoom, pan and resizing only rewrite the 64-byte vertex buffer.
// GUI thread only (Qt calls initializeGL and paintGL there).
class GLVideoWidget : public QOpenGLWidget, public VideoSurface, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit GLVideoWidget(QWidget* parent = nullptr);
    ~GLVideoWidget() override;

    QWidget* widget() override { return this; }
    void setFrameImage(const QImage& image) override;
    void setOverlayImage(const QImage& image) override;
    void clearOverlay() override;
    void clearImages() override;
    void setView(float zoom, const QPointF& pan) override;

    // Counters of texture uploads and allocations since construction, for tests and
    // benchmarks.
    int textureUploads() const { return m_uploads; }
    int textureAllocations() const { return m_allocations; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void contextAboutToBeDestroyed();
    void releaseResources();
    void ensureFrameTexture(QSize size);
    void ensureOverlayTexture();
    void ensurePipeline();
    unsigned allocateTexture(QSize size);
    void upload(unsigned texture, const QImage& image);
    void clearToBlack();

    QImage m_frameImage;
    QImage m_overlayImage;
    float m_zoom = 1.0f;
    QPointF m_pan;
    QSize m_frameTextureSize;
    QSize m_overlayTextureSize;
    bool m_frameDirty = false;
    bool m_overlayDirty = false;

    unsigned m_vertexBuffer = 0;
    unsigned m_frameTexture = 0;
    unsigned m_overlayTexture = 0;
    std::unique_ptr<QOpenGLShaderProgram> m_pipeline;
    int m_samplerLocation = -1;
    bool m_rowLengthSupported = true;

    // Warnings are logged once per failure, not on every repaint.
    bool m_warnedShader = false;
    bool m_warnedBailOut = false;
    bool m_warnedNoFrame = false;

    int m_uploads = 0;
    int m_allocations = 0;
};
