#pragma once

#include "widgets/basedialog.h"

class LabelBody;
class QProgressBar;
class QPropertyAnimation;

// Progress overlay of long jobs. With a maximum of 0 it is busy: the bar sweeps endlessly and
// the label reads "Processing"; with a maximum it shows the percentage reached.
class InnerProgressDialog : public BaseDialog
{
    Q_OBJECT
    Q_PROPERTY(int progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int progressMax READ progressMax WRITE setProgressMax NOTIFY progressMaxChanged)
public:
    explicit InnerProgressDialog(QWidget* parent = nullptr);
    ~InnerProgressDialog() override;

    int progress() const;
    int progressMax() const;
    QString statusText() const;
    bool isBusy() const;

    // Whole percent of value in 0..maximum, in 64-bit arithmetic: byte counts reach billions.
    static qint64 percent(qint64 value, qint64 maximum);

public slots:
    void setProgress(int value);
    void setProgressMax(int maximum);

signals:
    void progressChanged(int progress);
    void progressMaxChanged(int progressMax);

private:
    QString progressText() const;

    LabelBody* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPropertyAnimation* m_animation = nullptr;
};
