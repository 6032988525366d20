#pragma once

#include "widgets/labelbody.h"

// A control's caption that gives way first when its row is short of room: it asks for its
// whole text, but can be narrowed to nothing, and then shows its text shortened with an
// ellipsis, or not at all where even that would not fit. The controls it names keep their
// size and their values stay readable.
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
