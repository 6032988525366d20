/*
 * Builds the control bar's zoom drop-down from the zoom presets and wires it to the player in both
 * directions. Painting first draws the combo box frame and arrow without text, then draws the
 * current text centred in the edit field.
 */
#include "view/zoomselector.h"

#include "player/player.h"
#include "view/controlbarrules.h"

#include <QIcon>
#include <QStyleOptionComboBox>
#include <QStylePainter>

ZoomSelector::ZoomSelector(gsl::not_null<Player*> player, QWidget* parent)
    : FloatSelector(parent)
{
    setObjectName(QStringLiteral("zoomSelector"));
    for (const controlbar::FloatPreset& preset : controlbar::zoomPresets())
        addItem(QString::fromLatin1(preset.text), preset.value);
    // Selects "1.0 x"; the player's zoom starts there too, so it is not told.
    setActualValue(1.0f);
    connect(this, &FloatSelector::actualValueChanged, player.get(), &Player::setZoom);
    connect(player.get(), &Player::zoomChanged, this, &FloatSelector::setActualValue);
}

QSize ZoomSelector::sizeHint() const
{
    // Two pixels wider than the base combo box's size hint.
    return HKComboBox::sizeHint() + QSize(2, 0);
}

void ZoomSelector::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    // The text is taken out so the style does not draw its own aligned label. It is drawn again,
    // centred, once the frame is done.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    style()->drawItemText(&painter, field, Qt::AlignCenter, palette(), isEnabled(), text);
}
