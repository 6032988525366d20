#pragma once

#include "widgets/labelbody.h"

// A control's caption, never narrower than its whole text: a bar that holds captions is as
// wide as they need, so no caption is cut at any width the window can take. Should a parent
// still squeeze it (a layout that ignores minimum sizes), it shows its text shortened with an
// ellipsis, or not at all where even that would not fit, rather than clipped.
class CaptionLabel : public LabelBody
{
    Q_OBJECT
public:
    explicit CaptionLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

    // The text as drawn at the current width: whole, elided, or empty.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
