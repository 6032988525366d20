/*
 * Shows a label over a progress bar and switches mode by the maximum. A nonzero maximum makes the
 * bar determinate, and setProgress moves it while the label shows the percentage. A zero maximum
 * makes it busy: a looping animation sweeps the bar from 0 to 100 every three seconds, the label
 * reads Processing, and setProgress drops its values. Each setter emits its signal only when the
 * bar's value or maximum really changed.
 */
#include "widgets/innerprogressdialog.h"

#include "widgets/labelbody.h"

#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

InnerProgressDialog::InnerProgressDialog(QWidget* parent)
    : BaseDialog(parent)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(24, 12, 24, 24);
    m_label = new LabelBody(content());
    layout->addWidget(m_label);
    layout->addSpacing(6);
    m_bar = new QProgressBar(content());
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    setLayout(layout);

    // The animation drives the bar's value property, and a loop count of -1 repeats it until
    // setProgressMax stops it.
    m_animation = new QPropertyAnimation(m_bar, "value", this);
    m_animation->setStartValue(0);
    m_animation->setEndValue(100);
    m_animation->setDuration(3000);
    m_animation->setLoopCount(-1);
}

InnerProgressDialog::~InnerProgressDialog() = default;

int InnerProgressDialog::progress() const
{
    return m_bar->value();
}

int InnerProgressDialog::progressMax() const
{
    return m_bar->maximum();
}

QString InnerProgressDialog::statusText() const
{
    return m_label->text();
}

bool InnerProgressDialog::isBusy() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running && m_bar->maximum() == 100;
}

qint64 InnerProgressDialog::percent(qint64 value, qint64 maximum)
{
    // Example: 1500000000 of 3000000000 gives 50, and a zero maximum answers 0 instead of
    // dividing.
    return maximum == 0 ? 0 : value * 100 / maximum;
}

QString InnerProgressDialog::progressText() const
{
    return tr("Progress - %1%").arg(percent(m_bar->value(), m_bar->maximum()));
}

void InnerProgressDialog::setProgressMax(int maximum)
{
    const int before = m_bar->maximum();
    if (maximum != 0) {
        if (m_animation->state() == QAbstractAnimation::Running)
            m_animation->stop();
        m_bar->setRange(0, maximum);
        m_label->setText(progressText());
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
        m_label->setText(tr("Processing"));
    }
    if (m_bar->maximum() != before)
        emit progressMaxChanged(m_bar->maximum());
}

void InnerProgressDialog::setProgress(int value)
{
    const bool busy = isBusy();
    const int before = m_bar->value();
    // While busy the animation owns the bar's value, so the given value is dropped.
    if (!busy)
        m_bar->setValue(value);
    if (busy || m_bar->maximum() == 0)
        m_label->setText(tr("Processing"));
    else
        m_label->setText(progressText());
    if (!busy && m_bar->value() != before)
        emit progressChanged(m_bar->value());
}
