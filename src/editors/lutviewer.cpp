/*
 * Draws the level filter's histogram, its lookup curve and three draggable handles, and turns
 * handle drags into writes to the black, white and gamma parameters. It keeps its own copies of
 * black, gamma and white, filled at construction and refreshed by each parameter's valueChanged,
 * so painting and hit-testing use the last values signalled. After construction the filter is read
 * only while painting and dragging, and those steps are skipped once it is null.
 */
#include "editors/lutviewer.h"

#include "editors/lutviewermath.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/levelfilter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace lutviewermath;

namespace lutviewer_detail {

const QColor kPlotGrey(130, 130, 130);

} // namespace lutviewer_detail

using namespace lutviewer_detail;

LUTViewer::LUTViewer(LevelFilter* filter, QWidget* parent)
    : QWidget(parent)
    , m_filter(filter)
    , m_black(filter->black()->value())
    , m_gamma(filter->gamma()->value())
    , m_white(filter->white()->value())
    , m_histogramColor(255, 0, 255)
    , m_blackIcon(QStringLiteral(":/icons/ic_holvik_level_black_handle.svg"))
    , m_midIcon(QStringLiteral(":/icons/ic_holvik_level_mid_handle.svg"))
    , m_whiteIcon(QStringLiteral(":/icons/ic_holvik_level_white_handle.svg"))
{
    setChannel(filter->mode()->value());
    connect(filter, &LevelFilter::histogramUpdated, this, qOverload<>(&QWidget::update));
    connect(filter->mode(), &FilterParameterEnum::valueChanged, this, [this](int mode) {
        setChannel(mode);
        update();
    });
    connect(filter->black(), &FilterParameterIntRange::valueChanged, this, [this](int v) {
        m_black = v;
        update();
    });
    connect(filter->white(), &FilterParameterIntRange::valueChanged, this, [this](int v) {
        m_white = v;
        update();
    });
    connect(filter->gamma(), &FilterParameterFloatRange::valueChanged, this, [this](float v) {
        m_gamma = v;
        update();
    });
}

LUTViewer::~LUTViewer() = default;

QColor LUTViewer::channelColor(int mode)
{
    // Half the plot grey, half the channel's colour; the accent colour stands for green.
    const auto mixed = [](QColor base) {
        // Each colour channel is averaged component-wise with the plot grey: red gives
        // ((130+255)/2, 130/2, 130/2) = (192, 65, 65).
        return QColor((kPlotGrey.red() + base.red()) / 2, (kPlotGrey.green() + base.green()) / 2,
                      (kPlotGrey.blue() + base.blue()) / 2);
    };
    switch (mode) {
    case LevelFilter::LUMINANCE: return QColor(217, 217, 217);
    case LevelFilter::RED: return mixed(QColor(255, 0, 0));
    case LevelFilter::GREEN: return mixed(QColor(206, 245, 58));
    case LevelFilter::BLUE: return mixed(QColor(0, 0, 255));
    default: return {};
    }
}

void LUTViewer::setChannel(int mode)
{
    const QColor color = channelColor(mode);
    // An unknown mode gives an invalid colour, which leaves the previous histogram colour (magenta
    // before any channel is set).
    if (color.isValid())
        m_histogramColor = color;
}

int LUTViewer::midLevel() const
{
    return lutviewermath::midLevel(m_black, m_white, m_gamma);
}

void LUTViewer::mousePressEvent(QMouseEvent* event)
{
    // Only a press in the handle strip below the plot can grab a handle.
    if (event->position().y() < height() - kStripHeight)
        return;
    const int level = xToLevel(event->position().x(), width());
    // Black is tried first, then mid, then white, so where handles lie within kGrabLevels of each
    // other the earlier one wins.
    if (std::abs(level - m_black) < kGrabLevels)
        m_dragged = Black;
    else if (std::abs(level - midLevel()) < kGrabLevels)
        m_dragged = Mid;
    else if (std::abs(level - m_white) < kGrabLevels)
        m_dragged = White;
}

void LUTViewer::mouseReleaseEvent(QMouseEvent*)
{
    m_dragged = None;
}

void LUTViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragged == None || !m_filter)
        return;
    const int level = xToLevel(event->position().x(), width());
    switch (m_dragged) {
    // Black stays at least one level below white and white one above black, so dragging one handle
    // past the other stops there.
    case Black: m_filter->black()->setValue(std::min(level, m_white - 1)); break;
    case White: m_filter->white()->setValue(std::max(level, m_black + 1)); break;
    case Mid:
        // No level lies strictly between black and white closer than 2 apart.
        if (const MidDrag drag = gammaForMid(level, m_black, m_white); drag.valid)
            m_filter->gamma()->setValue(drag.gamma);
        break;
    case None: break;
    }
    update();
}

void LUTViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int plotHeight = height() - kStripHeight;
    painter.save();
    // The plot area leaves kMargin on both sides and ends above the handle strip.
    painter.fillRect(QRect(kMargin, 0, w - 2 * kMargin, plotHeight), kPlotGrey);
    if (m_filter) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(m_histogramColor);
        painter.setBrush(QBrush(m_histogramColor, Qt::SolidPattern));
        QPolygonF histogram;
        histogram.reserve(258);
        // The polygon starts and ends on the baseline at levels 0 and 255, so these two corners
        // and the 256 bin tops close a filled shape of 258 points.
        histogram << QPointF(levelToX(0, w), plotHeight);
        for (int bin = 0; bin < 256; ++bin) {
            // Held to 0..1 (NaN to 0) so a bad count never becomes an unbounded pixel offset.
            float v = m_filter->histogramAt(bin);
            v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
            // A bin's height is its value times the plot height, truncated to whole pixels: with a
            // 300-pixel plot, 0.5 rises 150 pixels above the baseline.
            histogram << QPointF(levelToX(bin, w), plotHeight - int(std::trunc(double(v) * plotHeight)));
        }
        histogram << QPointF(levelToX(255, w), plotHeight);
        painter.drawPolygon(histogram, Qt::OddEvenFill);

        painter.setPen(Qt::white);
        painter.setBrush(Qt::NoBrush);
        QPolygonF curve;
        curve.reserve(256);
        for (int i = 0; i < 256; ++i)
            curve << QPointF(levelToX(i, w), plotHeight - m_filter->lutAt(i) / 255.0 * plotHeight);
        painter.drawPolyline(curve);
    }
    painter.restore();

    drawHandle(painter, m_blackIcon, m_black);
    drawHandle(painter, m_midIcon, midLevel());
    drawHandle(painter, m_whiteIcon, m_white);
}

void LUTViewer::drawHandle(QPainter& painter, const QIcon& icon, int level)
{
    const QSize size = icon.actualSize(QSize(16, 25), QIcon::Normal, QIcon::Off);
    // The x is clamped before the int conversion so an extreme level cannot overflow it; the icon
    // is centred on that x and sits on the widget's bottom edge.
    const double x = std::clamp(levelToX(level, width()), -1.0e6, 1.0e6);
    const QRect target(int(std::trunc(x)) - size.width() / 2, height() - size.height(), size.width(), size.height());
    // The icon's pixels at the screen's ratio, so the handle stays sharp on a dense screen.
    const QPixmap pixmap = icon.pixmap(size, devicePixelRatioF());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(target, pixmap);
    painter.restore();
}
