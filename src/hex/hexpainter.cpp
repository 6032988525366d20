/*
 * Turns the state of a hex view into a page of formatted text cells and paints it. buildPage runs
 * drawHeader and then drawLines, and every byte cell goes through drawCell. drawCell layers
 * delegate or byte colours, metadata ranges, the selection and the caret onto the cell's format.
 * It also returns the format of the space after the cell, so a coloured range runs on across group
 * gaps. paint rebuilds the page, merges neighbouring cells of equal format into runs, fills
 * backgrounds, draws text and underlines, and then the separators.
 */
#include "hex/hexpainter.h"

#include "hex/hexcursor.h"
#include "hex/hexdelegate.h"
#include "hex/hexdocument.h"
#include "hex/hexmetadata.h"
#include "hex/hextools.h"
#include "hex/hexwidget.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Gives exactly width characters: longer text is cut and ends in an ellipsis, shorter text is
// padded with spaces. With width 4, "Address" gives "Add…" and "Ad" gives "Ad  ". A width of zero
// or less gives an empty string.
QString fitText(const QString& text, qint64 width)
{
    if (width <= 0)
        return {};
    if (text.size() > width)
        return text.left(width - 1) + QChar(0x2026);
    return text.leftJustified(width, QLatin1Char(' '));
}

// Compares perceived brightness with half of 255, using luminance-weighted squares of the
// channels. Pure white gives 255 and counts as light; pure blue gives about 86 and counts as dark.
bool isLight(const QColor& c)
{
    const double r = c.red(), g = c.green(), b = c.blue();
    return std::sqrt(0.299 * r * r + 0.587 * g * g + 0.114 * b * b) > 127.5;
}

// A default, empty format makes the cell take the palette's text colour when painted, and lets it
// merge into runs with other default cells.
void appendCell(HexPageLine& line, const QString& text, const QTextCharFormat& format = {})
{
    line.cells.append({text, format});
}

} // namespace

// Options, palette and font metrics are copied here, so later changes to the view's options are
// not seen by this painter.
HexPainter::HexPainter(const HexWidget& view)
    : m_view(view)
    , m_options(view.options())
    , m_document(view.hexDocument())
    , m_cursor(view.hexCursor())
    , m_metadata(view.hexMetadata())
    , m_delegate(view.delegate())
    , m_palette(view.palette())
    , m_fontMetrics(view.font())
{
}

QList<HexPageLine> HexPainter::buildPage() const
{
    QList<HexPageLine> page;
    // Without a document there is no cursor to read, so no lines are laid out; paint then draws
    // only the separators.
    if (!m_document)
        return page;
    // The header goes first, so when shown it is the page's first line and is painted at y 0.
    drawHeader(page);
    drawLines(page);
    return page;
}

void HexPainter::drawHeader(QList<HexPageLine>& page) const
{
    if (m_options.hasFlag(HexOptions::NoHeader))
        return;
    HexPageLine line;
    QTextCharFormat headerFormat;
    headerFormat.setForeground(m_options.headerColor);
    // Each label starts from the header colour and the delegate may adjust it; part is 1 for the
    // address, 2 for the hex area and 3 for the ascii area.
    const auto labelFormat = [&](const QString& text, int part) {
        QTextCharFormat f = headerFormat;
        if (m_delegate)
            m_delegate->formatHeaderLabel(text, part, f, &m_view);
        return f;
    };
    const auto highlighted = [&](QTextCharFormat f) {
        f.setBackground(m_palette.color(QPalette::Active, QPalette::Highlight));
        f.setForeground(m_palette.color(QPalette::Active, QPalette::HighlightedText));
        return f;
    };
    const qint64 caretColumn = m_cursor->column();
    const unsigned length = m_options.lineLength;
    // A group length of 0 is read as 1, so the column loop always advances.
    const unsigned group = std::max(m_options.groupLength, 1u);

    // A non-empty delegate label wins, then a non-empty option label; otherwise the label stays
    // empty and fitText turns it into blanks the width of the address.
    QString addressLabel = m_delegate ? m_delegate->addressHeaderLabel(&m_view) : QString();
    if (addressLabel.isEmpty() && !m_options.addressLabel.isEmpty())
        addressLabel = m_options.addressLabel;
    const QString address = fitText(addressLabel, m_view.addressWidth());
    appendCell(line, QStringLiteral(" ") + address + QStringLiteral(" "), labelFormat(address, 1));

    QString hexLabel = m_delegate ? m_delegate->hexHeaderLabel(&m_view) : QString();
    // A null label selects numbered columns. An empty but non-null label gives a blank header over
    // the hex area.
    if (hexLabel.isEmpty())
        hexLabel = m_options.hexLabel;
    if (hexLabel.isNull()) {
        appendCell(line, QStringLiteral(" "));
        // Labels go one per group, in hex, zero-padded to two digits per byte of the group. With
        // group 2 and line length 16 they are 0000, 0002 … 000E. Only a label whose start column
        // equals the caret column can be highlighted.
        for (unsigned s = 0; s < length; s += group) {
            const QString text = QString::number(s, 16).toUpper().rightJustified(2 * group, QLatin1Char('0'));
            QTextCharFormat f = labelFormat(text, 2);
            if (m_options.hasFlag(HexOptions::HighlightColumn) && qint64(s) == caretColumn)
                f = highlighted(f);
            appendCell(line, text, f);
            appendCell(line, QStringLiteral(" "));
        }
    } else {
        const qint64 cells = std::lround(m_view.hexColumnWidth() / m_view.cellWidth()) - 1;
        const QString text = fitText(hexLabel, cells);
        appendCell(line, QStringLiteral(" ") + text + QStringLiteral(" "), labelFormat(text, 2));
    }

    QString asciiLabel = m_delegate ? m_delegate->asciiHeaderLabel(&m_view) : QString();
    if (asciiLabel.isEmpty())
        asciiLabel = m_options.asciiLabel;
    if (asciiLabel.isNull()) {
        appendCell(line, QStringLiteral(" "));
        // Labels go one per column, in hex: with line length 16 they run 0 to F, and column 16
        // would show 10.
        for (unsigned i = 0; i < length; ++i) {
            const QString text = QString::number(i, 16).toUpper();
            QTextCharFormat f = labelFormat(text, 3);
            if (m_options.hasFlag(HexOptions::HighlightColumn) && qint64(i) == caretColumn)
                f = highlighted(f);
            appendCell(line, text, f);
        }
        appendCell(line, QStringLiteral(" "));
    } else {
        const qreal cw = m_view.cellWidth();
        const qint64 cells = std::lround((m_view.endColumnX() - m_view.asciiColumnX() - cw) / cw) - 1;
        const QString text = fitText(asciiLabel, cells);
        appendCell(line, QStringLiteral(" ") + text + QStringLiteral(" "), labelFormat(text, 3));
    }

    if (m_options.hasFlag(HexOptions::StyledHeader))
        line.block.setBackground(m_palette.color(QPalette::Window));
    if (m_delegate)
        m_delegate->formatHeaderBlock(line.block, &m_view);
    page.append(line);
}

void HexPainter::drawLines(QList<HexPageLine>& page) const
{
    const unsigned length = m_options.lineLength;
    const unsigned group = std::max(m_options.groupLength, 1u);
    const qint64 count = m_view.lineCount();
    const qint64 visible = m_view.visibleLines(false);
    const unsigned aw = m_view.addressWidth();
    for (qint64 drawn = 0, lineNo = m_view.firstLine(); drawn < std::max<qint64>(visible, 1); ++drawn, ++lineNo) {
        if (lineNo >= count && !(count == 0 && lineNo == 0))
            break;
        HexPageLine line;
        const quint64 address = m_options.baseAddress + quint64(lineNo) * length;
        QTextCharFormat addressFormat;
        addressFormat.setForeground(m_options.headerColor);
        if (m_options.hasFlag(HexOptions::StyledAddress))
            addressFormat.setBackground(m_palette.color(QPalette::Window));
        if (m_delegate)
            m_delegate->formatAddress(address, addressFormat, &m_view);
        // The caret-line highlight comes after the delegate, so it overrides the delegate's
        // address colours.
        if (m_options.hasFlag(HexOptions::HighlightAddress) && lineNo == m_cursor->line()) {
            addressFormat.setBackground(m_palette.color(QPalette::Active, QPalette::Highlight));
            addressFormat.setForeground(m_palette.color(QPalette::Active, QPalette::HighlightedText));
        }
        const QString digits = QString::number(address, 16).toUpper().rightJustified(aw, QLatin1Char('0'));
        appendCell(line, QStringLiteral(" ") + digits + QStringLiteral(" "), addressFormat);
        appendCell(line, QStringLiteral(" "));

        const QByteArray data = m_view.lineData(lineNo);
        const QByteArray hex = HexTools::toHexDigits(data).toUpper();
        for (unsigned j = 0; j < length; ++j) {
            // Columns past a short last line are blank. A byte the document does not accept shows
            // as invalid characters and is coloured as byte 0.
            const bool inData = qint64(j) < data.size();
            const bool accepted = !inData || m_document->accept(m_view.offsetAt(lineNo, j));
            const uchar b = inData && accepted ? uchar(data.at(j)) : 0;
            QString text;
            if (!inData)
                text = QStringLiteral("  ");
            else if (!accepted)
                text = QString(2, m_options.invalidChar);
            else
                text = QString::fromLatin1(hex.constData() + 2 * j, 2);
            const QTextCharFormat space = drawCell(line, b, text, HexWidget::Hex, lineNo, j, inData);
            // A space ends each group and the line, in the format drawCell returned, so a range or
            // selection carries on through it. With line length 10 and group 4, spaces follow
            // columns 3, 7 and 9.
            if ((j + 1) % group == 0 || j + 1 == length)
                appendCell(line, QStringLiteral(" "), space);
        }
        appendCell(line, QStringLiteral(" "));
        for (unsigned j = 0; j < length; ++j) {
            const bool inData = qint64(j) < data.size();
            const bool accepted = !inData || m_document->accept(m_view.offsetAt(lineNo, j));
            const uchar b = inData && accepted ? uchar(data.at(j)) : 0;
            QString text;
            if (!inData)
                text = QStringLiteral(" ");
            else if (!accepted)
                text = QString(m_options.invalidChar);
            else
                text = b >= 0x20 && b <= 0x7e ? QString(QLatin1Char(char(b))) : QString(m_options.unprintableChar);
            // The ascii area has no spaces between cells, so the returned space format is not used
            // here.
            drawCell(line, b, text, HexWidget::Ascii, lineNo, j, inData);
        }
        const QColor background = lineNo % 2 ? m_options.oddLineBackground : m_options.evenLineBackground;
        if (background.isValid())
            line.block.setBackground(background);
        page.append(line);
    }
}

QTextCharFormat HexPainter::drawCell(HexPageLine& line, uchar b, const QString& text, HexWidget::Area area,
                                     qint64 lineNo, qint64 column, bool inData) const
{
    QTextCharFormat cellFormat;
    QTextCharFormat spaceFormat;
    const qint64 offset = m_cursor->positionToOffset({lineNo, column});
    // The space after a line's last column never takes a range or selection format, so
    // highlighting does not run into the gap before the next area.
    const bool lastColumnOfLine = column == qint64(m_options.lineLength) - 1;
    if (inData) {
        // A delegate that returns true owns the cell's colours: byte colours and metadata colours
        // are skipped. Comment underlines, the selection and the caret still apply.
        const bool handled = m_delegate && m_delegate->formatCell(offset, b, cellFormat, &m_view);
        if (!handled) {
            const auto it = m_options.byteColors.constFind(b);
            if (it != m_options.byteColors.constEnd()) {
                if (it->background.isValid())
                    cellFormat.setBackground(it->background);
                if (it->foreground.isValid())
                    cellFormat.setForeground(it->foreground);
            }
        }
        if (const HexMetadata::ItemList* items = m_metadata->lineItems(lineNo)) {
            // Items are applied in list order, so a later covering item overrides an earlier one's
            // colours.
            for (const HexMetadataItem& item : *items) {
                if (offset < item.begin || offset >= item.end)
                    continue;
                if (!handled) {
                    if (item.foreground.isValid())
                        cellFormat.setForeground(item.foreground);
                    if (item.background.isValid()) {
                        cellFormat.setBackground(item.background);
                        // Text that reads on the range's colour.
                        if (!item.foreground.isValid()) {
                            const QPalette::ColorRole role =
                                isLight(item.background) ? QPalette::WindowText : QPalette::HighlightedText;
                            cellFormat.setForeground(m_palette.color(QPalette::Active, role));
                        }
                    }
                }
                if (!item.comment.isEmpty()) {
                    cellFormat.setFontUnderline(true);
                    cellFormat.setUnderlineColor(m_options.commentColor.isValid()
                                                     ? m_options.commentColor
                                                     : m_palette.color(QPalette::WindowText));
                }
                // When the cell opens a range, the space after it gets explicit values for what
                // the range leaves unset: no underline, color1 text and a transparent background.
                // The step below replaces them when the range goes on past this cell.
                if (offset == item.begin) {
                    if (item.comment.isEmpty())
                        spaceFormat.setFontUnderline(false);
                    if (!item.foreground.isValid())
                        spaceFormat.setForeground(QColor(Qt::color1));
                    if (!item.background.isValid())
                        spaceFormat.setBackground(Qt::transparent);
                }
                // For a range 100 to 104 (end exclusive), the spaces after 100, 101 and 102 take
                // the cell format and the space after 103 does not, so the highlight stops at the
                // range's last byte.
                if (offset < item.end - 1 && !lastColumnOfLine)
                    spaceFormat = cellFormat;
            }
        }
        if (handled && !lastColumnOfLine)
            spaceFormat = cellFormat;
    }
    // The selection overrides all colours set so far; the caret, applied next, overrides it.
    if (m_cursor->isSelected(lineNo, column)) {
        cellFormat.setBackground(m_palette.color(QPalette::Active, QPalette::Highlight));
        cellFormat.setForeground(m_palette.color(QPalette::Active, QPalette::HighlightedText));
        if (offset < m_cursor->selectionEndOffset() && !lastColumnOfLine)
            spaceFormat = cellFormat;
    }
    if (m_cursor->position() == HexPosition{lineNo, column}) {
        // Strong in the column keyboard input goes to, dim in the other.
        const QPalette::ColorGroup group =
            area == m_view.currentArea() && m_view.hasFocus() ? QPalette::Active : QPalette::Disabled;
        const QColor text = m_palette.color(group, QPalette::WindowText);
        const QColor base = m_palette.color(group, QPalette::Base);
        // Overwrite mode inverts the colours into a block; insert mode only underlines.
        if (m_cursor->mode() == HexCursor::Overwrite) {
            cellFormat.setBackground(text);
            cellFormat.setForeground(base);
        } else {
            cellFormat.setFontUnderline(true);
            cellFormat.setUnderlineColor(text);
        }
    }
    appendCell(line, text, cellFormat);
    return spaceFormat;
}

void HexPainter::paint(QPainter* painter) const
{
    const QList<HexPageLine> page = buildPage();
    const qreal cw = m_view.cellWidth();
    const qreal lh = m_view.lineHeight();
    const qreal ascent = m_fontMetrics.ascent();
    const qreal underline = ascent + m_fontMetrics.underlinePos();
    const QColor defaultText = m_palette.color(QPalette::Text);
    painter->save();
    // With the scroll offset applied once, all later drawing, separators included, uses unscrolled
    // x coordinates; restore undoes it.
    painter->translate(-m_view.horizontalScrollBar()->value(), 0);
    painter->setFont(m_view.font());
    // Line backgrounds span the wider of the content and the viewport, so they reach the right
    // edge when the content is narrow.
    const qreal lineWidth = std::max<qreal>(m_view.endColumnX(), m_view.viewport()->width());
    qreal y = 0;
    for (const HexPageLine& line : page) {
        if (line.block.background().style() != Qt::NoBrush)
            painter->fillRect(QRectF(0, y, lineWidth, lh), line.block.background());
        qreal x = 0;
        // Runs of cells in one format are drawn as one string: one text call per run, not per cell.
        for (qsizetype i = 0; i < line.cells.size();) {
            const QTextCharFormat& format = line.cells[i].format;
            QString run = line.cells[i].text;
            qsizetype j = i + 1;
            while (j < line.cells.size() && line.cells[j].format == format)
                run += line.cells[j++].text;
            // The run width assumes every character takes one cell width.
            const qreal w = run.size() * cw;
            if (format.background().style() != Qt::NoBrush)
                painter->fillRect(QRectF(x, y, w, lh), format.background());
            const QColor fg = format.foreground().style() != Qt::NoBrush ? format.foreground().color() : defaultText;
            painter->setPen(fg);
            painter->drawText(QPointF(x, y + ascent), run);
            // The underline is drawn by hand at ascent plus underline position, in the underline
            // colour or else the text colour.
            if (format.fontUnderline()) {
                painter->setPen(format.underlineColor().isValid() ? format.underlineColor() : fg);
                painter->drawLine(QPointF(x, y + underline), QPointF(x + w, y + underline));
            }
            x += w;
            i = j;
        }
        y += lh;
    }
    // Separators are drawn after the text, so they lie over cell backgrounds.
    drawSeparators(painter);
    painter->restore();
}

void HexPainter::drawSeparators(QPainter* painter) const
{
    const bool header = m_options.hasFlag(HexOptions::HeaderSeparator);
    const bool columns = m_options.hasFlag(HexOptions::ColumnSeparators);
    if (!header && !columns)
        return;
    const QPen previous = painter->pen();
    painter->setPen(m_options.separatorColor.isValid() ? m_options.separatorColor : m_palette.color(QPalette::Dark));
    const auto draw = [&](QLineF line) {
        // A delegate that returns true has drawn the line itself.
        if (!m_delegate || !m_delegate->drawSeparator(painter, line, &m_view))
            painter->drawLine(line);
    };
    if (header) {
        // The header rule lies one font line spacing down, under the first page line.
        const qreal y = m_fontMetrics.lineSpacing();
        draw(QLineF(0, y, m_view.endColumnX(), y));
    }
    if (columns) {
        draw(QLineF(m_view.hexColumnX(), 0, m_view.hexColumnX(), m_view.height()));
        draw(QLineF(m_view.asciiColumnX(), 0, m_view.asciiColumnX(), m_view.height()));
    }
    painter->setPen(previous);
}
