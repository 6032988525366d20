/*
 * Records QPainter output for tests instead of rasterising it. A painter begun on a PaintRecorder
 * calls the nested Engine, whose draw callbacks append each line, rectangle, polygon, ellipse,
 * path and text item to the owner's public vectors. Brush and world transform are read from the
 * painter at the moment of each call, because state updates are ignored. Tests paint, inspect the
 * vectors, and call clear before painting again.
 */
#pragma once

// A paint device that records what is drawn on it, in the painter's own coordinates (the
// engine claims every feature, so the painter hands it untransformed geometry). Texts are
// compared as strings: the fonts on a test machine are substitutes, never compare pixels.
#include <QBrush>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <vector>

namespace viewtest {

class PaintRecorder : public QPaintDevice
{
public:
    struct Text {
        QString text;
        QPointF origin;
        QTransform transform; // the painter's world transform when drawn
    };
    struct Path {
        QPainterPath path;
        QTransform transform;
        QBrush brush;
    };

    explicit PaintRecorder(QSize size = {400, 300})
        : m_size(size)
        , m_engine(this)
    {
    }

    // The one engine object serves every painter on this device. It is mutable so that this const
    // override can hand out a non-const pointer.
    QPaintEngine* paintEngine() const override { return &m_engine; }

    std::vector<QLineF> lines;
    std::vector<QRectF> rects;
    // Kept parallel to rects: entry i is the brush that rects[i] was drawn with.
    std::vector<QBrush> rectBrushes; // the brush each rectangle was filled with
    struct Polygon {
        QPolygonF points;
        bool open; // a polyline
    };
    std::vector<Polygon> polygons;
    std::vector<QRectF> ellipses;
    std::vector<Path> paths;
    std::vector<Text> texts;

    void clear()
    {
        lines.clear();
        rects.clear();
        rectBrushes.clear();
        polygons.clear();
        ellipses.clear();
        paths.clear();
        texts.clear();
    }

protected:
    // Reports a fixed size at 96 dpi. Millimetres are pixels times 25.4 over 96, written as
    // 254/960 in integers, so a width of 400 reports 105 mm.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        // Any metric not listed above reports 0.
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(PaintRecorder* owner)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_owner(owner)
        {
        }
        // Returning true lets QPainter::begin succeed on this device.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // No state is tracked here; the draw calls ask painter() for the current brush and
        // transform instead.
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return QPaintEngine::User; }
        // Pixmaps are drawn into nothing and leave no record.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawLines(const QLineF* l, int n) override { m_owner->lines.insert(m_owner->lines.end(), l, l + n); }
        void drawLines(const QLine* l, int n) override
        {
            for (int i = 0; i < n; ++i)
                m_owner->lines.emplace_back(l[i]);
        }
        void drawRects(const QRectF* r, int n) override
        {
            for (int i = 0; i < n; ++i) {
                m_owner->rects.push_back(r[i]);
                // The brush is read at call time, so each rectangle keeps the brush in effect when
                // it was drawn.
                m_owner->rectBrushes.push_back(painter()->brush());
            }
        }
        void drawRects(const QRect* r, int n) override
        {
            for (int i = 0; i < n; ++i) {
                m_owner->rects.emplace_back(r[i]);
                m_owner->rectBrushes.push_back(painter()->brush());
            }
        }
        void drawPolygon(const QPointF* p, int n, PolygonDrawMode mode) override
        {
            // Only PolylineMode counts as open; every fill mode is stored as a closed polygon.
            m_owner->polygons.push_back({QPolygonF(QList<QPointF>(p, p + n)), mode == PolylineMode});
        }
        void drawEllipse(const QRectF& r) override { m_owner->ellipses.push_back(r); }
        void drawPath(const QPainterPath& path) override
        {
            m_owner->paths.push_back({path, painter()->worldTransform(), painter()->brush()});
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_owner->texts.push_back({item.text(), p, painter()->worldTransform()});
        }

    private:
        PaintRecorder* m_owner;
    };

    QSize m_size;
    mutable Engine m_engine;
};

} // namespace viewtest
