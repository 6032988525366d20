#include "wheelpoint/keypointspinbox.h"

#include "filters/wheelpointspeedmodel.h"
#include "wheelpoint/keypointlineedit.h"
#include "wheelpoint/keypointstepmath.h"
#include "wheelpoint/wheelpointtoolbox_p.h"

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
    if (changed)
        emit valueChanged(m_index);
    update();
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
