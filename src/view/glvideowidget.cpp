/*
 * Draws the latest video frame, and an optional drawing layer over it, as a textured quad in an
 * OpenGL widget with zoom and pan. The setters only store images, mark them dirty and schedule a
 * repaint. paintGL makes sure the vertex buffer, textures and shader program exist, uploads dirty
 * images into textures of matching size, and draws the frame and then the overlay with the same
 * quad. GL objects are freed when the context goes away or the widget is destroyed, and made again
 * on the next initializeGL or paint.
 */
#include "view/glvideowidget.h"

#include "view/logging.h"
#include "view/surfaceimages.h"
#include "view/viewgeometry.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QtDebug>

namespace glvideowidget_detail {

// Four vertices, each two position floats and two texture-coordinate floats: 4 × 16 bytes. This
// matches the stride of 16 and the offset of 8 used in paintGL, and the assert keeps buffer size
// and attribute layout in step.
constexpr int kVertexBytes = int(sizeof(QuadVertices));
static_assert(kVertexBytes == 64);
// These are bound to the shader attributes before linking, so paintGL uses them without a lookup.
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kTexCoordLocation = 1;

// The shader sources are written against GLSL 1.20 / ES 1.00; the version line follows the
// context.
QByteArray shaderSource(const QString& resource, bool gles)
{
    QFile file(resource);
    // An unreadable resource yields an empty source, which ensurePipeline counts as a failed
    // shader.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = gles ? QByteArrayLiteral("#version 100\nprecision mediump float;\n")
                                   : QByteArrayLiteral("#version 120\n");
    return header + file.readAll();
}

} // namespace glvideowidget_detail

GLVideoWidget::GLVideoWidget(QWidget* parent)
    : QOpenGLWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

GLVideoWidget::~GLVideoWidget()
{
    // Without a context no GL object was ever created, so nothing needs freeing.
    if (context()) {
        // The base class destroys the context after this part is gone: no callback into it.
        disconnect(context(), nullptr, this, nullptr);
        makeCurrent();
        releaseResources();
        doneCurrent();
    }
}

void GLVideoWidget::setFrameImage(const QImage& image)
{
    const QImage next = videosurface_detail::asBgra32(image, QImage::Format_ARGB32);
    // Once set, the flag stays set until paintGL uploads, so a frame replaced twice between paints
    // still reaches the texture.
    m_frameDirty = m_frameDirty || videosurface_detail::imageChanged(m_frameImage, next);
    m_frameImage = next;
    update();
}

void GLVideoWidget::setOverlayImage(const QImage& image)
{
    const QImage next = videosurface_detail::asBgra32(image, QImage::Format_ARGB32_Premultiplied);
    // A null overlay is never dirty; the next paint frees its texture instead of uploading.
    m_overlayDirty = !next.isNull() && (m_overlayDirty || videosurface_detail::imageChanged(m_overlayImage, next));
    m_overlayImage = next;
    update();
}

void GLVideoWidget::clearOverlay()
{
    // Its texture is freed by ensureOverlayTexture on the next paint.
    m_overlayImage = QImage();
    m_overlayDirty = false;
    update();
}

void GLVideoWidget::clearImages()
{
    // On the next paint the frame texture shrinks to 1×1 and the surface is cleared to black.
    m_frameImage = QImage();
    m_overlayImage = QImage();
    m_frameDirty = false;
    m_overlayDirty = false;
    update();
}

void GLVideoWidget::setView(float zoom, const QPointF& pan)
{
    // Zoom and pan only take effect in the vertex positions computed at paint time.
    m_zoom = zoom;
    m_pan = pan;
    update();
}

void GLVideoWidget::initializeGL()
{
    initializeOpenGLFunctions();
    QOpenGLContext* ctx = context();
    // Row length for padded lines: desktop GL always, OpenGL ES from 3.0.
    m_rowLengthSupported = !ctx->isOpenGLES() || ctx->format().majorVersion() >= 3;
    // The objects of a previous context went with it (released in aboutToBeDestroyed).
    connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, &GLVideoWidget::contextAboutToBeDestroyed);

    // The vertex buffer is made once per context with room for one quad and no data; each paint
    // fills it with glBufferSubData.
    if (!m_vertexBuffer) {
        glGenBuffers(1, &m_vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, glvideowidget_detail::kVertexBytes, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // A 1×1 frame texture exists even before any frame arrives, so paintGL's checks can pass.
    ensureFrameTexture(m_frameImage.isNull() ? QSize(1, 1) : m_frameImage.size());
    ensureOverlayTexture();
    ensurePipeline();
}

void GLVideoWidget::contextAboutToBeDestroyed()
{
    makeCurrent();
    releaseResources();
    doneCurrent();
}

void GLVideoWidget::releaseResources()
{
    // The program is dropped while the context is current. Handles and sizes are then zeroed so
    // the ensure functions rebuild everything on the next paint.
    m_pipeline.reset();
    if (m_overlayTexture)
        glDeleteTextures(1, &m_overlayTexture);
    if (m_frameTexture)
        glDeleteTextures(1, &m_frameTexture);
    if (m_vertexBuffer)
        glDeleteBuffers(1, &m_vertexBuffer);
    m_overlayTexture = m_frameTexture = m_vertexBuffer = 0;
    m_frameTextureSize = m_overlayTextureSize = QSize();
}

unsigned GLVideoWidget::allocateTexture(QSize size)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // This allocates storage only, with no pixels. upload fills it later with glTexSubImage2D,
    // which needs the texture already at the image's size.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    ++m_allocations;
    return texture;
}

void GLVideoWidget::ensureFrameTexture(QSize size)
{
    // Invalid or empty sizes become 1×1, so a frame texture always exists.
    if (!size.isValid() || size.isEmpty())
        size = QSize(1, 1);
    if (m_frameTexture && m_frameTextureSize == size)
        return;
    if (m_frameTexture)
        glDeleteTextures(1, &m_frameTexture);
    m_frameTexture = allocateTexture(size);
    m_frameTextureSize = size;
    // A new texture starts with undefined contents, so a held frame must be uploaded again.
    m_frameDirty = !m_frameImage.isNull();
}

void GLVideoWidget::ensureOverlayTexture()
{
    // With no overlay, its texture is freed and paintGL skips the second draw.
    if (m_overlayImage.isNull()) {
        if (m_overlayTexture)
            glDeleteTextures(1, &m_overlayTexture);
        m_overlayTexture = 0;
        m_overlayTextureSize = QSize();
        return;
    }
    if (m_overlayTexture && m_overlayTextureSize == m_overlayImage.size())
        return;
    if (m_overlayTexture)
        glDeleteTextures(1, &m_overlayTexture);
    m_overlayTexture = allocateTexture(m_overlayImage.size());
    m_overlayTextureSize = m_overlayImage.size();
    // As with the frame, a new texture forces a fresh upload.
    m_overlayDirty = true;
}

void GLVideoWidget::ensurePipeline()
{
    // Built once per context; on failure m_pipeline stays empty and each paint tries again.
    if (m_pipeline)
        return;
    const bool gles = context()->isOpenGLES();
    const QByteArray vertex = glvideowidget_detail::shaderSource(QStringLiteral(":/shaders/playerrenderer.vert"), gles);
    const QByteArray fragment = glvideowidget_detail::shaderSource(QStringLiteral(":/shaders/playerrenderer.frag"), gles);
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const bool vertexOk = !vertex.isEmpty() && program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex);
    const bool fragmentOk = !fragment.isEmpty() && program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment);
    if (vertexOk && fragmentOk) {
        // Attribute locations only take effect at link time, hence before link().
        program->bindAttributeLocation("position", glvideowidget_detail::kPositionLocation);
        program->bindAttributeLocation("texCoord", glvideowidget_detail::kTexCoordLocation);
    }
    if (!vertexOk || !fragmentOk || !program->link()) {
        // The next paint tries again; say so once.
        if (!m_warnedShader)
            qCWarning(lcView) << "fail to build shader" << vertexOk << fragmentOk << program->log();
        m_warnedShader = true;
        return;
    }
    // Reset after success so a later failure warns again.
    m_warnedShader = false;
    // The sampler location is cached for setUniformValue in every paint.
    m_samplerLocation = program->uniformLocation("frameTexture");
    m_pipeline = std::move(program);
}

void GLVideoWidget::upload(unsigned texture, const QImage& image)
{
    // The image's own memory goes to the texture as it is: no conversion, no copy.
    const int width = image.width();
    const int height = image.height();
    // Rows are counted in 4-byte pixels: a 100-pixel-wide image with 416 bytes per line gives 104
    // and takes the row-length path. Equal widths upload in one call.
    const int rowPixels = int(image.bytesPerLine() / 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    // QImage lines are 4-byte aligned and pixels are 4 bytes, so this alignment fits any line.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (rowPixels == width) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
    } else if (m_rowLengthSupported) {
        glPixelStorei(0x0CF2 /* GL_UNPACK_ROW_LENGTH */, rowPixels);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        // The row length is reset so later uploads in this context read tightly packed rows.
        glPixelStorei(0x0CF2 /* GL_UNPACK_ROW_LENGTH */, 0);
    } else {
        // Without row length support (OpenGL ES 2), each line is uploaded on its own, starting
        // from that line's first byte.
        for (int y = 0; y < height; ++y)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, image.constScanLine(y));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    ++m_uploads;
}

void GLVideoWidget::clearToBlack()
{
    // Scissoring is turned off so the clear covers the whole surface, not a leftover clip
    // rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLVideoWidget::paintGL()
{
    // These run on every paint, so objects lost with a context, or textures of the wrong size, are
    // rebuilt before drawing.
    ensureFrameTexture(m_frameImage.isNull() ? QSize(1, 1) : m_frameImage.size());
    ensureOverlayTexture();
    ensurePipeline();

    // The viewport is in device pixels: an 800×600 widget at ratio 1.5 gets 1200×900.
    const qreal dpr = devicePixelRatioF();
    glViewport(0, 0, int(width() * dpr), int(height() * dpr));

    // A missing pipeline, buffer or frame texture leaves a black surface. The warning prints once
    // until a paint gets past this check.
    if (!m_pipeline || !m_vertexBuffer || !m_frameTexture) {
        clearToBlack();
        if (!m_warnedBailOut)
            qCWarning(lcView) << "bail out render" << m_pipeline.get() << m_vertexBuffer << m_frameTexture;
        m_warnedBailOut = true;
        return;
    }
    m_warnedBailOut = false;

    // Uploads come before the draw, so this paint shows the newest images.
    if (m_frameDirty && !m_frameImage.isNull()) {
        upload(m_frameTexture, m_frameImage);
        m_frameDirty = false;
    }
    if (m_overlayDirty && !m_overlayImage.isNull() && m_overlayTexture) {
        upload(m_overlayTexture, m_overlayImage);
        m_overlayDirty = false;
    }

    clearToBlack();
    // Without a frame only black is shown, and the overlay is not drawn either.
    if (m_frameImage.isNull()) {
        if (!m_warnedNoFrame)
            qCDebug(lcView) << "bail out render: no image frame";
        m_warnedNoFrame = true;
        return;
    }
    m_warnedNoFrame = false;

    // Geometry comes from the widget's logical size, the frame size, zoom and pan. The overlay
    // reuses these vertices, so it covers the frame's placement whatever its own size.
    const QuadVertices vertices = quadVertices(QSizeF(size()), m_frameImage.size(), m_zoom, m_pan);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, glvideowidget_detail::kVertexBytes, vertices.data());

    m_pipeline->bind();
    // Texture unit 0, matching the glActiveTexture call below.
    m_pipeline->setUniformValue(m_samplerLocation, 0);
    glEnableVertexAttribArray(glvideowidget_detail::kPositionLocation);
    glEnableVertexAttribArray(glvideowidget_detail::kTexCoordLocation);
    // Stride 16: each vertex holds two position floats, then two texture-coordinate floats
    // starting at byte 8.
    glVertexAttribPointer(glvideowidget_detail::kPositionLocation, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(glvideowidget_detail::kTexCoordLocation, 2, GL_FLOAT, GL_FALSE, 16,
                          reinterpret_cast<const void*>(quintptr(8)));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glActiveTexture(GL_TEXTURE0);

    // The frame is straight alpha (ARGB32) ...
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, m_frameTexture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // ... the overlay premultiplied: its colour is already scaled by its alpha.
    if (m_overlayTexture && !m_overlayImage.isNull()) {
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, m_overlayTexture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // Bindings, attributes and blending are undone, so the next paint starts from the same state.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisableVertexAttribArray(glvideowidget_detail::kPositionLocation);
    glDisableVertexAttribArray(glvideowidget_detail::kTexCoordLocation);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_BLEND);
    m_pipeline->release();
}
