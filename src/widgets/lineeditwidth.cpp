#include "widgets/lineeditwidth.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace lineeditwidth_detail {

void fit(QLineEdit* edit, int minChars, int minWidth)
{
    edit->ensurePolished();
    const int n = std::max<int>(minChars, int(edit->text().size()));
    const QFontMetrics metrics(edit->font());
    const int w = metrics.horizontalAdvance(QString(n, QLatin1Char('8')));
    const QMargins margins = edit->textMargins();
    const QSize contents(margins.left() + w + margins.right() + 4, metrics.height());
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.state |= QStyle::State_HasFocus;
    const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit);
    edit->setFixedWidth(std::max(minWidth, size.width()));
}

} // namespace lineeditwidth_detail

void fitLineEditWidth(gsl::not_null<QLineEdit*> edit, int minChars, int minWidth)
{
    QLineEdit* raw = edit.get();
    QObject::connect(raw, &QLineEdit::textChanged, raw,
                     [raw, minChars, minWidth] { lineeditwidth_detail::fit(raw, minChars, minWidth); });
    lineeditwidth_detail::fit(raw, minChars, minWidth);
}
