#pragma once

#include "view/interactivetool.h"

#include <QColor>
#include <QPolygonF>

#include <cstdint>
#include <memory>

class QuadToolPrivate;

// Up to maxPoints points placed and dragged on the picture; with a full set and closePath a
// closed polygon (the four corners of a plane for the perspective editor). The points are
// held in visual coordinates, where the mouse works, and in picture pixels, which editors read
// and write; the side written last is carried over to the other at the start of the next
// paint, so the points stay on the same picture pixels through zoom, pan and resizes.
// GUI thread only.
class QuadTool : public InteractiveTool
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int maxPoints READ maxPoints WRITE setMaxPoints NOTIFY maxPointsChanged)
    Q_PROPERTY(bool closePath READ closePath WRITE setClosePath NOTIFY closePathChanged)
    Q_PROPERTY(QPolygonF visualQuad READ visualQuad NOTIFY visualQuadChanged)
    Q_PROPERTY(QPolygonF imageQuad READ imageQuad WRITE setImageQuad NOTIFY imageQuadChanged)

public:
    explicit QuadTool(QObject* parent = nullptr);
    ~QuadTool() override;

    QColor color() const;
    void setColor(const QColor& color);
    int maxPoints() const;
    void setMaxPoints(int maxPoints);
    bool closePath() const;
    void setClosePath(bool closePath);
    QPolygonF visualQuad() const;
    QPolygonF imageQuad() const;
    // Points equal within Qt's fuzzy comparison count as unchanged.
    void setImageQuad(const QPolygonF& quad);

    // The point being dragged, -1 when none.
    int64_t dragIndex() const;

    // Connected by the editors to Renderer::contentSizeChanged: the picture's size changed, so
    // the visual points are rebuilt from the image points (unless a point is being dragged).
    void onContentSizeChanged();

    void paint(QPainter* painter, const QTransform& visualToImage) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    void colorChanged(const QColor& color);
    void maxPointsChanged(int maxPoints);
    void closePathChanged(bool closePath);
    void visualQuadChanged(const QPolygonF& quad);
    void imageQuadChanged(const QPolygonF& quad);

protected:
    QuadTool(std::unique_ptr<QuadToolPrivate> d, QObject* parent);

    // Brings both sides of the geometry together (first step of paint). False when a listener
    // deleted the tool meanwhile.
    bool syncGeometry(const QTransform& visualToImage);

    std::unique_ptr<QuadToolPrivate> d_ptr;
};
