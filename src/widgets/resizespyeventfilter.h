#pragma once

#include <QObject>
#include <QSize>

// Reports resize, show and hide of the widget it is installed on. Never consumes an event.
class ResizeSpyEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit ResizeSpyEventFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void resized(QSize size);
    void visible(QSize size);
    void hidden(QSize size);
};
