#include "wheelpoint/keypointspinbox.h"

#include "filters/wheelpointspeedmodel.h"
#include "wheelpoint/keypointlineedit.h"
#include "wheelpoint/keypointstepmath.h"
#include "wheelpoint/wheelpointtoolbox_p.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>

#include <algorithm>

KeyPointSpinBox::KeyPointSpinBox(WheelPointToolboxPrivate* toolbox, QWidget* parent)
    : QAbstractSpinBox(parent)
    , m_toolbox(toolbox)
{
    setLineEdit(new KeyPointLineEdit(this));
    setIndex(-1);
}

KeyPointSpinBox::~KeyPointSpinBox() = default;

KeyPointLineEdit* KeyPointSpinBox::keyPointLineEdit() const
{
    return static_cast<KeyPointLineEdit*>(lineEdit());
}

int KeyPointSpinBox::keyCount() const
{
    return m_toolbox && m_toolbox->model ? (m_toolbox->model->rowCount() + 1) / 2 : 0;
}

void KeyPointSpinBox::setIndex(int i)
{
    const bool changed = i != m_index;
    m_index = i;
    // Written also when the index stays: a key point added or removed elsewhere changes the
    // count after "of".
    if (i == -1)
        keyPointLineEdit()->setTexts(QString(), tr("Assign"));
    else
        keyPointLineEdit()->setTexts(QString::number(i + 1), tr(" of %1").arg(keyCount()));
    fitTexts();
    if (changed)
        emit valueChanged(m_index);
    update();
}

int KeyPointSpinBox::widthForTexts() const
{
    const QFontMetrics metrics(font());
    const int text = std::max(metrics.horizontalAdvance(tr("Assign")), metrics.horizontalAdvance(lineEdit()->text()));
    // The room the style leaves for text at a trial width: the spin box's edit field, then the
    // line edit's own frame and padding, and the 2 px the line edit keeps on each side.
    constexpr int trial = 200;
    QStyleOptionSpinBox spin;
    initStyleOption(&spin);
    spin.rect = QRect(0, 0, trial, std::max(height(), sizeHint().height()));
    const QRect field = style()->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxEditField, this);
    QStyleOptionFrame frame;
    frame.initFrom(lineEdit());
    frame.rect = QRect(QPoint(0, 0), field.size());
    frame.lineWidth = 0;
    const QRect contents = lineEdit()->style()->subElementRect(QStyle::SE_LineEditContents, &frame, lineEdit());
    const int room = contents.width() - 2 * 2;
    return trial - room + text;
}

void KeyPointSpinBox::fitTexts()
{
    const int needed = widthForTexts();
    // The style sheet's min-width replaces the minimum of a fixed width, which a layout then
    // shrinks: a fixed width (the toolbox's) is kept, and widened where the texts need it.
    const bool fixed = maximumWidth() < QWIDGETSIZE_MAX;
    const int target = fixed ? std::max(needed, maximumWidth()) : needed;
    if (fixed && (minimumWidth() != target || maximumWidth() != target))
        setFixedWidth(target);
    else if (!fixed && minimumWidth() < target)
        setMinimumWidth(target);
}

bool KeyPointSpinBox::event(QEvent* event)
{
    const bool handled = QAbstractSpinBox::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == QEvent::FontChange || type == QEvent::StyleChange)
        fitTexts();
    return handled;
}

void KeyPointSpinBox::setKeyCount(int count)
{
    m_validator.setTop(count);
}

QValidator::State KeyPointSpinBox::validate(QString& input, int& pos) const
{
    return m_validator.validate(input, pos);
}

void KeyPointSpinBox::fixup(QString& input) const
{
    m_validator.fixup(input);
}

void KeyPointSpinBox::stepBy(int steps)
{
    if (!m_toolbox || !m_toolbox->model)
        return;
    const auto at = m_toolbox->model->indexAtOrBefore(m_toolbox->currentFrame());
    setIndex(keypointstepmath::target(keyCount(), at, steps));
}

QAbstractSpinBox::StepEnabled KeyPointSpinBox::stepEnabled() const
{
    if (!m_toolbox || !m_toolbox->model)
        return StepNone;
    const int directions = keypointstepmath::enabledDirections(
        keyCount(), m_toolbox->model->indexAtOrBefore(m_toolbox->currentFrame()));
    StepEnabled enabled = StepNone;
    if (directions & keypointstepmath::Up)
        enabled |= StepUpEnabled;
    if (directions & keypointstepmath::Down)
        enabled |= StepDownEnabled;
    return enabled;
}
