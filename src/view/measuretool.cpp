/*
 * Labels a two-point QuadTool segment with its length. The base paints the points and line first.
 * The label is then centred on the visual midpoint, rotated along the segment, with the length
 * taken from the picture points.
 */
#include "view/measuretool.h"

#include "view/quadtool_p.h"
#include "view/toolgeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QString>

#include <cmath>

class MeasureToolPrivate : public QuadToolPrivate
{
public:
    // The metrics are built from this font, so labelFont must stay declared before labelMetrics.
    QFont labelFont{QStringLiteral("Arial"), 8};
    QFontMetrics labelMetrics{labelFont};
};

MeasureTool::MeasureTool(QObject* parent)
    : QuadTool(std::make_unique<MeasureToolPrivate>(), parent)
{
    setMaxPoints(2);
    setClosePath(false);
}

MeasureTool::~MeasureTool() = default;

void MeasureTool::paint(QPainter* painter, const QTransform& visualToImage)
{
    // Checked after the base paint returns, so nothing below runs on a tool deleted meanwhile.
    QPointer<MeasureTool> alive(this);
    QuadTool::paint(painter, visualToImage);
    if (!alive)
        return;
    auto* d = static_cast<MeasureToolPrivate*>(d_ptr.get());
    // The label needs exactly two picture points and at least two visual positions.
    if (d->imageQuad.size() != 2 || d->visualQuad.size() < 2)
        return;
    const QPointF p0 = d->imageQuad[0];
    const QPointF p1 = d->imageQuad[1];
    const double dx = p0.x() - p1.x();
    const double dy = p0.y() - p1.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Degrees, from p1 towards p0. Example: p0=(0,0), p1=(10,0) gives dx=-10, angle 180; the
    // rotation below adds 180, giving 360, which reads upright.
    const double angle = std::atan2(dy, dx) * 180.0 / 3.141592653589793;
    const QPointF anchor = (d->visualQuad[0] + d->visualQuad[1]) / 2.0;
    // Points written from outside may not be numbers: no label can be placed then.
    if (!std::isfinite(length) || !std::isfinite(angle) || !isFinitePoint(anchor))
        return;

    painter->save();
    painter->translate(anchor);
    // Turned half a circle when needed, so the label never reads upside down.
    painter->rotate(dx < 0 ? angle + 180.0 : angle);
    painter->setPen(QPen(d->color, 1));
    // Example: points (0,0) and (3,4) give length 5 and the text "5 px".
    const QString text = QStringLiteral("%1 px").arg(length);
    const QRect bounds = d->labelMetrics.boundingRect(text);
    painter->setFont(d->labelFont);
    // Centres the text on the anchor and lifts its baseline two descents above the segment, so the
    // line stays visible.
    painter->drawText(QPoint(-(bounds.width() / 2), -2 * d->labelMetrics.descent()), text);
    painter->restore();
}
