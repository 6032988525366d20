/*
 * Turns sample text widths into fixed line-edit widths, passed through the style's line-edit size
 * so that frame and padding count. fitLineEditWidth measures a run of '8' digits as long as the
 * text or minChars, and fits again on each textChanged. fitLineEditToTexts measures the widest
 * given text now, then again on polish, font or style change through a TextsFit filter the edit
 * owns.
 */
#include "widgets/lineeditwidth.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <utility>

namespace lineeditwidth_detail {

// The fixed width that gives a text of w pixels room in the edit, never below minWidth.
int widthFor(QLineEdit* edit, int w, int minWidth)
{
    const QFontMetrics metrics(edit->font());
    const QMargins margins = edit->textMargins();
    const QSize contents(margins.left() + w + margins.right() + 4, metrics.height());
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    // Sized in the focused state, so the width is the one the edit has while being typed in.
    option.state |= QStyle::State_HasFocus;
    const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit);
    return std::max(minWidth, size.width());
}

void fit(QLineEdit* edit, int minChars, int minWidth)
{
    edit->ensurePolished();
    // Example: minChars 3 with the text "12345" measures "88888", and an empty text measures
    // "888".
    const int n = std::max<int>(minChars, int(edit->text().size()));
    const QFontMetrics metrics(edit->font());
    edit->setFixedWidth(widthFor(edit, metrics.horizontalAdvance(QString(n, QLatin1Char('8'))), minWidth));
}

class TextsFit : public QObject
{
public:
    TextsFit(QLineEdit* edit, QStringList texts, int minWidth)
        : QObject(edit)
        , m_texts(std::move(texts))
        , m_minWidth(minWidth)
    {
        // Parented to the edit, the filter is deleted with it and follows it for its whole life.
        edit->installEventFilter(this);
    }

    void fit(QLineEdit* edit) const
    {
        const QFontMetrics metrics(edit->font());
        int widest = 0;
        for (const QString& text : m_texts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        const int width = widthFor(edit, widest, m_minWidth);
        // Skips setting the width again when the edit already has exactly that fixed width.
        if (edit->minimumWidth() != width || edit->maximumWidth() != width)
            edit->setFixedWidth(width);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::FontChange || type == QEvent::StyleChange)
            fit(static_cast<QLineEdit*>(watched));
        // Never consumes the event, so the edit still handles it.
        return false;
    }

private:
    QStringList m_texts;
    int m_minWidth;
};

} // namespace lineeditwidth_detail

void fitLineEditWidth(gsl::not_null<QLineEdit*> edit, int minChars, int minWidth)
{
    QLineEdit* raw = edit.get();
    QObject::connect(raw, &QLineEdit::textChanged, raw,
                     [raw, minChars, minWidth] { lineeditwidth_detail::fit(raw, minChars, minWidth); });
    lineeditwidth_detail::fit(raw, minChars, minWidth);
}

void fitLineEditToTexts(gsl::not_null<QLineEdit*> edit, const QStringList& texts, int minWidth)
{
    QLineEdit* raw = edit.get();
    auto* fit = new lineeditwidth_detail::TextsFit(raw, texts, minWidth);
    fit->fit(raw);
}
