#include "hex/hexwidget.h"

#include "hex/hexcursor.h"
#include "hex/hexdelegate.h"
#include "hex/hexmetadata.h"
#include "hex/hextools.h"
#include "hex/memorybuffer.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr unsigned kMaxAddressWidth = 16; // every 64-bit address fits

QString fitText(const QString& text, qint64 width)
{
    if (width <= 0)
        return {};
    if (text.size() > width)
        return text.left(width - 1) + QChar(0x2026);
    return text.leftJustified(width, QLatin1Char(' '));
}

bool isLight(const QColor& c)
{
    const double r = c.red(), g = c.green(), b = c.blue();
    return std::sqrt(0.299 * r * r + 0.587 * g * g + 0.114 * b * b) > 127.5;
}

unsigned hexDigits(quint64 value)
{
    unsigned digits = 1;
    while (value >>= 4)
        ++digits;
    return digits;
}

// The largest power of two at or below `value` (at least 1).
unsigned floorPowerOfTwo(unsigned value)
{
    unsigned p = 1;
    while (p <= value / 2)
        p *= 2;
    return p;
}

void appendCell(HexPageLine& line, const QString& text, const QTextCharFormat& format = {})
{
    line.cells.append({text, format});
}

} // namespace

QString HexPageLine::text() const
{
    QString s;
    for (const HexPageCell& cell : cells)
        s += cell.text;
    return s;
}

HexWidget::HexWidget(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_fontMetrics(font())
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (fixed.styleHint() != QFont::TypeWriter) {
        fixed.setFamily(QStringLiteral("Monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
    }
    setFont(fixed);
    m_fontMetrics = QFontMetricsF(font());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncingScrollBar)
            return;
        // The scroll bar's end always reaches the last page, whatever the mapping's rounding.
        const qint64 line = value >= verticalScrollBar()->maximum() ? maxFirstLine() : qint64(value) * m_linesPerScrollStep;
        m_firstLine = std::clamp<qint64>(line, 0, maxFirstLine());
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    m_metadata = new HexMetadata(&m_options, this);
    connect(m_metadata, &HexMetadata::changed, viewport(), qOverload<>(&QWidget::update));
    m_cursor = new HexCursor(&m_options, this);
    connect(m_cursor, &HexCursor::positionChanged, this, [this] {
        m_nibblePending = false;
        ensureVisible();
        emit positionChanged();
    });
    connect(m_cursor, &HexCursor::modeChanged, this, [this] {
        m_nibblePending = false;
        viewport()->update();
        emit modeChanged();
    });
    setDocument(nullptr);
    updateScrollBars();
}

HexWidget::~HexWidget()
{
    if (m_document)
        m_document->disconnect(this);
}

HexCursor* HexWidget::hexCursor() const { return m_document ? m_cursor : nullptr; }

void HexWidget::setDocument(HexDocument* document)
{
    // Each "no document" gets a fresh empty one; the one it replaces goes, so a view that is
    // cleared again and again keeps one placeholder, not one per call.
    QPointer<HexDocument> previousPlaceholder;
    if (!document) {
        previousPlaceholder = m_placeholder;
        document = HexDocument::fromMemory<MemoryBuffer>({}, this);
        m_placeholder = document;
    }
    if (!document->parent())
        document->setParent(this);
    m_nibblePending = false;
    m_metadata->removeAll();
    if (m_document)
        m_document->disconnect(this);
    m_document = document;
    m_firstLine = 0;
    m_cursor->move(0);
    connect(m_document, &HexDocument::reset, this, [this] {
        m_nibblePending = false;
        m_cursor->move(0);
        relayout(true);
    });
    connect(m_document, &HexDocument::dataChanged, this, &HexWidget::dataChanged);
    connect(m_document, &HexDocument::modifiedChanged, this, &HexWidget::modifiedChanged);
    connect(m_document, &HexDocument::changed, this, [this] { relayout(true); });
    // A document deleted by its owner leaves the view with an empty one rather than a dangling one.
    connect(m_document, &QObject::destroyed, this, [this](QObject* gone) {
        if (gone == m_document) {
            m_document = nullptr;
            setDocument(nullptr);
        }
    });
    relayout(true);
    if (previousPlaceholder && previousPlaceholder != m_document && previousPlaceholder->parent() == this)
        delete previousPlaceholder.data();
}

void HexWidget::setData(const QByteArray& data)
{
    if (m_document)
        m_document->setData(data);
}

void HexWidget::setData(HexBuffer* buffer)
{
    if (m_document)
        m_document->setData(buffer);
}

void HexWidget::setOptions(const HexOptions& options)
{
    const unsigned oldLength = m_options.lineLength;
    m_options = options;
    if (m_options.lineLength == 0) // no line of zero bytes: keep the old length
        m_options.lineLength = oldLength;
    if (m_options.lineLength != oldLength)
        m_metadata->redistribute();
    relayout(false);
}

void HexWidget::setBaseAddress(quint64 address)
{
    if (address == m_options.baseAddress)
        return;
    m_options.baseAddress = address;
    relayout(false);
}

void HexWidget::setDelegate(HexDelegate* delegate)
{
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    relayout(false);
}

void HexWidget::setByteColor(uchar b, HexColor color)
{
    m_options.byteColors[b] = color;
    relayout(false);
}

void HexWidget::setByteForeground(uchar b, QColor color)
{
    m_options.byteColors[b].foreground = color;
    relayout(false);
}

void HexWidget::setByteBackground(uchar b, QColor color)
{
    m_options.byteColors[b].background = color;
    relayout(false);
}

void HexWidget::setCursorMode(int mode) { m_cursor->setMode(mode); }

void HexWidget::addRange(qint64 begin, qint64 end, const QColor& fg, const QColor& bg, const QString& comment)
{
    m_metadata->addRange(begin, end, fg, bg, comment);
}
void HexWidget::addSpan(qint64 offset, qint64 length, const QColor& fg, const QColor& bg, const QString& comment)
{
    m_metadata->addSpan(offset, length, fg, bg, comment);
}
void HexWidget::addForeground(qint64 begin, qint64 end, const QColor& fg) { m_metadata->addForeground(begin, end, fg); }
void HexWidget::addBackground(qint64 begin, qint64 end, const QColor& bg) { m_metadata->addBackground(begin, end, bg); }
void HexWidget::addComment(qint64 begin, qint64 end, const QString& comment) { m_metadata->addComment(begin, end, comment); }
void HexWidget::addForegroundSpan(qint64 offset, qint64 length, const QColor& fg)
{
    m_metadata->addForegroundSpan(offset, length, fg);
}
void HexWidget::addBackgroundSpan(qint64 offset, qint64 length, const QColor& bg)
{
    m_metadata->addBackgroundSpan(offset, length, bg);
}
void HexWidget::addCommentSpan(qint64 offset, qint64 length, const QString& comment)
{
    m_metadata->addCommentSpan(offset, length, comment);
}
void HexWidget::removeBackground(qint64 line) { m_metadata->removeBackground(line); }
void HexWidget::removeForeground(qint64 line) { m_metadata->removeForeground(line); }
void HexWidget::removeComments(qint64 line) { m_metadata->removeComments(line); }
void HexWidget::unhighlight(qint64 line) { m_metadata->unhighlight(line); }
void HexWidget::removeLineMetadata(qint64 line) { m_metadata->removeLine(line); }
void HexWidget::removeAllMetadata() { m_metadata->removeAll(); }

// --- geometry -------------------------------------------------------------------------------

qreal HexWidget::cellWidth() const { return m_fontMetrics.horizontalAdvance(QLatin1Char(' ')); }

qreal HexWidget::lineHeight() const { return m_fontMetrics.height(); }

qint64 HexWidget::lineCount() const
{
    if (!m_document)
        return 0;
    const qint64 length = m_document->length();
    const qint64 l = m_options.lineLength;
    return length <= 0 ? 0 : (length + l - 1) / l;
}

qint64 HexWidget::lastLine() const { return std::max<qint64>(lineCount() - 1, 0); }

QByteArray HexWidget::lineData(qint64 line) const
{
    if (!m_document || line < 0)
        return {};
    return m_document->read(line * m_options.lineLength, static_cast<int>(m_options.lineLength));
}

qint64 HexWidget::lastColumn(qint64 line) const { return lineData(line).size() - 1; }

qint64 HexWidget::visibleLines(bool absolute) const
{
    const qreal h = lineHeight();
    qint64 v = h > 0 ? static_cast<qint64>(std::ceil(viewport()->height() / h)) : 0;
    if (!m_options.hasFlag(HexOptions::NoHeader))
        --v;
    v = std::max<qint64>(v, 0);
    return absolute ? v : std::min(v, lineCount());
}

qint64 HexWidget::wholeVisibleLines() const
{
    const qreal h = lineHeight();
    if (h <= 0)
        return 1;
    qreal room = viewport()->height();
    if (!m_options.hasFlag(HexOptions::NoHeader))
        room -= h;
    return std::max<qint64>(static_cast<qint64>(std::floor(room / h)), 1);
}

unsigned HexWidget::computedAddressWidth() const
{
    const quint64 end = m_options.baseAddress + quint64(m_document ? m_document->length() : 0);
    return end <= 0xFFFFFFFFull ? 8 : hexDigits(end);
}

unsigned HexWidget::addressWidth() const
{
    if (m_options.addressWidth == 0 && m_document)
        return computedAddressWidth();
    return std::min(m_options.addressWidth, kMaxAddressWidth);
}

qint64 HexWidget::offsetAt(qint64 line, qint64 column) const
{
    if (!m_document)
        return 0;
    return std::min(line * m_options.lineLength + column, m_document->length());
}

qreal HexWidget::hexColumnX() const { return cellWidth() * (addressWidth() + 2); }

qreal HexWidget::hexColumnWidth() const
{
    const unsigned group = std::max(m_options.groupLength, 1u);
    const unsigned groups = (m_options.lineLength + group - 1) / group;
    return cellWidth() * (2 * group + 1) * groups;
}

qreal HexWidget::asciiColumnX() const { return hexColumnX() + hexColumnWidth() + cellWidth(); }

qreal HexWidget::endColumnX() const { return asciiColumnX() + cellWidth() * (m_options.lineLength + 1) + cellWidth(); }

QRectF HexWidget::headerRect() const
{
    if (m_options.hasFlag(HexOptions::NoHeader))
        return {};
    return {0, 0, endColumnX(), lineHeight()};
}

QRectF HexWidget::hexRect() const
{
    const qreal h = m_options.hasFlag(HexOptions::NoHeader) ? 0 : lineHeight();
    return {hexColumnX(), h, asciiColumnX() - hexColumnX(), height() - h};
}

QRectF HexWidget::asciiRect() const
{
    const qreal h = m_options.hasFlag(HexOptions::NoHeader) ? 0 : lineHeight();
    return {asciiColumnX(), h, endColumnX() - asciiColumnX(), height() - h};
}

qint64 HexWidget::maxFirstLine() const
{
    const qint64 n = lineCount();
    const qint64 v = visibleLines(true);
    return n >= v ? n - v + 1 : 0;
}

// --- layout and scrolling -------------------------------------------------------------------

void HexWidget::relayout(bool rebuildColumns)
{
    updateScrollBars();
    if (rebuildColumns)
        rebuildHexColumns();
    viewport()->update();
}

void HexWidget::normalizeOptions()
{
    if (m_options.lineLength == 0)
        m_options.lineLength = 16;
    if (m_options.groupLength > m_options.lineLength)
        m_options.groupLength = m_options.lineLength;
    m_options.addressWidth = std::min(std::max(m_options.addressWidth, computedAddressWidth()), kMaxAddressWidth);
    m_options.groupLength = floorPowerOfTwo(std::max(m_options.groupLength, 1u));
    if (!m_options.headerColor.isValid())
        m_options.headerColor = palette().color(QPalette::Active, QPalette::Highlight);
}

void HexWidget::updateScrollBars()
{
    if (!m_document)
        return;
    normalizeOptions();
    const qint64 maxFirst = maxFirstLine();
    m_linesPerScrollStep = std::max<qint64>(1, (maxFirst + INT_MAX - 1) / INT_MAX);
    QScrollBar* vbar = verticalScrollBar();
    m_syncingScrollBar = true;
    vbar->setRange(0, static_cast<int>((maxFirst + m_linesPerScrollStep - 1) / m_linesPerScrollStep));
    vbar->setPageStep(static_cast<int>(std::max<qint64>(visibleLines(true) - 1, 0) / m_linesPerScrollStep));
    vbar->setSingleStep(std::max(1, m_options.scrollSteps));
    m_syncingScrollBar = false;
    m_firstLine = std::clamp<qint64>(m_firstLine, 0, maxFirst);
    syncScrollBar();

    const int s = vbar->isVisible() ? vbar->width() : 0;
    if (m_originalMaximumWidth < 0)
        m_originalMaximumWidth = maximumWidth();
    setMaximumWidth(m_autoWidth ? static_cast<int>(std::ceil(endColumnX() + s + 3)) : m_originalMaximumWidth);
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setRange(0, std::max(0, static_cast<int>(std::ceil(endColumnX() - width() + s + 3))));
    hbar->setPageStep(width());
}

void HexWidget::rebuildHexColumns()
{
    if (!m_document)
        return;
    m_hexColumns.clear();
    const qreal cw = cellWidth();
    const unsigned group = std::max(m_options.groupLength, 1u);
    qreal x = hexColumnX();
    for (unsigned j = 0; j < m_options.lineLength; ++j) {
        m_hexColumns.append(QRectF(std::trunc(x), 0, std::trunc(2 * cw), 0));
        x += 2 * cw;
        if ((j + 1) % group == 0)
            x += cw;
    }
}

void HexWidget::setFirstLine(qint64 line)
{
    m_firstLine = std::clamp<qint64>(line, 0, maxFirstLine());
    syncScrollBar();
    viewport()->update();
}

void HexWidget::syncScrollBar()
{
    QScrollBar* vbar = verticalScrollBar();
    const int value = m_firstLine >= maxFirstLine() && m_firstLine > 0
                          ? vbar->maximum()
                          : static_cast<int>(m_firstLine / m_linesPerScrollStep);
    m_syncingScrollBar = true;
    vbar->setValue(value);
    m_syncingScrollBar = false;
}

void HexWidget::ensureVisible()
{
    if (!m_document)
        return;
    const qint64 line = m_cursor->line();
    // A partly shown bottom row does not count: the caret's line is shown whole.
    const qint64 v = wholeVisibleLines();
    if (line >= m_firstLine + v)
        setFirstLine(line - v + 1);
    else if (line < m_firstLine)
        setFirstLine(line);
    else
        viewport()->update();
}

// --- painting -------------------------------------------------------------------------------

QList<HexPageLine> HexWidget::buildPage() const
{
    QList<HexPageLine> page;
    if (!m_document)
        return page;
    drawHeader(page);
    drawLines(page);
    return page;
}

QStringList HexWidget::pageText() const
{
    QStringList lines;
    for (const HexPageLine& line : buildPage())
        lines << line.text();
    return lines;
}

void HexWidget::drawHeader(QList<HexPageLine>& page) const
{
    if (m_options.hasFlag(HexOptions::NoHeader))
        return;
    HexPageLine line;
    QTextCharFormat headerFormat;
    headerFormat.setForeground(m_options.headerColor);
    const QPalette& pal = palette();
    const auto labelFormat = [&](const QString& text, int part) {
        QTextCharFormat f = headerFormat;
        if (m_delegate)
            m_delegate->formatHeaderLabel(text, part, f, this);
        return f;
    };
    const auto highlighted = [&](QTextCharFormat f) {
        f.setBackground(pal.color(QPalette::Active, QPalette::Highlight));
        f.setForeground(pal.color(QPalette::Active, QPalette::HighlightedText));
        return f;
    };
    const qint64 caretColumn = m_cursor->column();
    const unsigned length = m_options.lineLength;
    const unsigned group = std::max(m_options.groupLength, 1u);

    QString addressLabel = m_delegate ? m_delegate->addressHeaderLabel(this) : QString();
    if (addressLabel.isEmpty() && !m_options.addressLabel.isEmpty())
        addressLabel = m_options.addressLabel;
    const QString address = fitText(addressLabel, addressWidth());
    appendCell(line, QStringLiteral(" ") + address + QStringLiteral(" "), labelFormat(address, 1));

    QString hexLabel = m_delegate ? m_delegate->hexHeaderLabel(this) : QString();
    if (hexLabel.isEmpty())
        hexLabel = m_options.hexLabel;
    if (hexLabel.isNull()) {
        appendCell(line, QStringLiteral(" "));
        for (unsigned s = 0; s < length; s += group) {
            const QString text = QString::number(s, 16).toUpper().rightJustified(2 * group, QLatin1Char('0'));
            QTextCharFormat f = labelFormat(text, 2);
            if (m_options.hasFlag(HexOptions::HighlightColumn) && qint64(s) == caretColumn)
                f = highlighted(f);
            appendCell(line, text, f);
            appendCell(line, QStringLiteral(" "));
        }
    } else {
        const QString text = fitText(hexLabel, static_cast<qint64>(std::lround(hexColumnWidth() / cellWidth())) - 1);
        appendCell(line, QStringLiteral(" ") + text + QStringLiteral(" "), labelFormat(text, 2));
    }

    QString asciiLabel = m_delegate ? m_delegate->asciiHeaderLabel(this) : QString();
    if (asciiLabel.isEmpty())
        asciiLabel = m_options.asciiLabel;
    if (asciiLabel.isNull()) {
        appendCell(line, QStringLiteral(" "));
        for (unsigned i = 0; i < length; ++i) {
            const QString text = QString::number(i, 16).toUpper();
            QTextCharFormat f = labelFormat(text, 3);
            if (m_options.hasFlag(HexOptions::HighlightColumn) && qint64(i) == caretColumn)
                f = highlighted(f);
            appendCell(line, text, f);
        }
        appendCell(line, QStringLiteral(" "));
    } else {
        const qint64 cells = std::lround((endColumnX() - asciiColumnX() - cellWidth()) / cellWidth()) - 1;
        const QString text = fitText(asciiLabel, cells);
        appendCell(line, QStringLiteral(" ") + text + QStringLiteral(" "), labelFormat(text, 3));
    }

    if (m_options.hasFlag(HexOptions::StyledHeader))
        line.block.setBackground(pal.color(QPalette::Window));
    if (m_delegate)
        m_delegate->formatHeaderBlock(line.block, this);
    page.append(line);
}

void HexWidget::drawLines(QList<HexPageLine>& page) const
{
    const QPalette& pal = palette();
    const unsigned length = m_options.lineLength;
    const unsigned group = std::max(m_options.groupLength, 1u);
    const qint64 count = lineCount();
    const qint64 visible = visibleLines(false);
    const unsigned aw = addressWidth();
    for (qint64 drawn = 0, lineNo = m_firstLine; drawn < std::max<qint64>(visible, 1); ++drawn, ++lineNo) {
        if (lineNo >= count && !(count == 0 && lineNo == 0))
            break;
        HexPageLine line;
        const quint64 address = m_options.baseAddress + quint64(lineNo) * length;
        QTextCharFormat addressFormat;
        addressFormat.setForeground(m_options.headerColor);
        if (m_options.hasFlag(HexOptions::StyledAddress))
            addressFormat.setBackground(pal.color(QPalette::Window));
        if (m_delegate)
            m_delegate->formatAddress(address, addressFormat, this);
        if (m_options.hasFlag(HexOptions::HighlightAddress) && lineNo == m_cursor->line()) {
            addressFormat.setBackground(pal.color(QPalette::Active, QPalette::Highlight));
            addressFormat.setForeground(pal.color(QPalette::Active, QPalette::HighlightedText));
        }
        const QString digits = QString::number(address, 16).toUpper().rightJustified(aw, QLatin1Char('0'));
        appendCell(line, QStringLiteral(" ") + digits + QStringLiteral(" "), addressFormat);
        appendCell(line, QStringLiteral(" "));

        const QByteArray data = lineData(lineNo);
        const QByteArray hex = HexTools::toHexDigits(data).toUpper();
        for (unsigned j = 0; j < length; ++j) {
            const bool inData = qint64(j) < data.size();
            const bool accepted = !inData || m_document->accept(offsetAt(lineNo, j));
            const uchar b = inData && accepted ? uchar(data.at(j)) : 0;
            QString text;
            if (!inData)
                text = QStringLiteral("  ");
            else if (!accepted)
                text = QString(2, m_options.invalidChar);
            else
                text = QString::fromLatin1(hex.constData() + 2 * j, 2);
            const QTextCharFormat space = drawCell(line, b, text, Hex, lineNo, j, inData);
            if ((j + 1) % group == 0 || j + 1 == length)
                appendCell(line, QStringLiteral(" "), space);
        }
        appendCell(line, QStringLiteral(" "));
        for (unsigned j = 0; j < length; ++j) {
            const bool inData = qint64(j) < data.size();
            const bool accepted = !inData || m_document->accept(offsetAt(lineNo, j));
            const uchar b = inData && accepted ? uchar(data.at(j)) : 0;
            QString text;
            if (!inData)
                text = QStringLiteral(" ");
            else if (!accepted)
                text = QString(m_options.invalidChar);
            else
                text = b >= 0x20 && b <= 0x7e ? QString(QLatin1Char(char(b))) : QString(m_options.unprintableChar);
            drawCell(line, b, text, Ascii, lineNo, j, inData);
        }
        const QColor background = lineNo % 2 ? m_options.oddLineBackground : m_options.evenLineBackground;
        if (background.isValid())
            line.block.setBackground(background);
        page.append(line);
    }
}

QTextCharFormat HexWidget::drawCell(HexPageLine& line, uchar b, const QString& text, Area area, qint64 lineNo,
                                    qint64 column, bool inData) const
{
    const QPalette& pal = palette();
    QTextCharFormat cellFormat;
    QTextCharFormat spaceFormat;
    const qint64 offset = m_cursor->positionToOffset({lineNo, column});
    const bool lastColumnOfLine = column == qint64(m_options.lineLength) - 1;
    if (inData) {
        const bool handled = m_delegate && m_delegate->formatCell(offset, b, cellFormat, this);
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
            for (const HexMetadataItem& item : *items) {
                if (offset < item.begin || offset >= item.end)
                    continue;
                if (!handled) {
                    if (item.foreground.isValid())
                        cellFormat.setForeground(item.foreground);
                    if (item.background.isValid()) {
                        cellFormat.setBackground(item.background);
                        if (!item.foreground.isValid())
                            cellFormat.setForeground(isLight(item.background)
                                                         ? pal.color(QPalette::Active, QPalette::WindowText)
                                                         : pal.color(QPalette::Active, QPalette::HighlightedText));
                    }
                }
                if (!item.comment.isEmpty()) {
                    cellFormat.setFontUnderline(true);
                    cellFormat.setUnderlineColor(m_options.commentColor.isValid() ? m_options.commentColor
                                                                                   : pal.color(QPalette::WindowText));
                }
                if (offset == item.begin) {
                    if (item.comment.isEmpty())
                        spaceFormat.setFontUnderline(false);
                    if (!item.foreground.isValid())
                        spaceFormat.setForeground(QColor(Qt::color1));
                    if (!item.background.isValid())
                        spaceFormat.setBackground(Qt::transparent);
                }
                if (offset < item.end - 1 && !lastColumnOfLine)
                    spaceFormat = cellFormat;
            }
        }
        if (handled && !lastColumnOfLine)
            spaceFormat = cellFormat;
    }
    if (m_cursor->isSelected(lineNo, column)) {
        cellFormat.setBackground(pal.color(QPalette::Active, QPalette::Highlight));
        cellFormat.setForeground(pal.color(QPalette::Active, QPalette::HighlightedText));
        if (offset < m_cursor->selectionEndOffset() && !lastColumnOfLine)
            spaceFormat = cellFormat;
    }
    if (m_cursor->position() == HexPosition{lineNo, column}) {
        const QPalette::ColorGroup group = area == m_currentArea && hasFocus() ? QPalette::Active : QPalette::Disabled;
        const QColor text = pal.color(group, QPalette::WindowText);
        const QColor base = pal.color(group, QPalette::Base);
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

void HexWidget::paint(QPainter* painter)
{
    const QList<HexPageLine> page = buildPage();
    const qreal cw = cellWidth();
    const qreal lh = lineHeight();
    const qreal ascent = m_fontMetrics.ascent();
    const qreal underline = ascent + m_fontMetrics.underlinePos();
    const QColor defaultText = palette().color(QPalette::Text);
    painter->save();
    painter->translate(-horizontalScrollBar()->value(), 0);
    painter->setFont(font());
    qreal y = 0;
    for (const HexPageLine& line : page) {
        if (line.block.background().style() != Qt::NoBrush)
            painter->fillRect(QRectF(0, y, std::max<qreal>(endColumnX(), viewport()->width()), lh), line.block.background());
        qreal x = 0;
        // Runs of cells in one format are drawn as one string: one text call per run, not per cell.
        for (qsizetype i = 0; i < line.cells.size();) {
            const QTextCharFormat& format = line.cells[i].format;
            QString run = line.cells[i].text;
            qsizetype j = i + 1;
            while (j < line.cells.size() && line.cells[j].format == format)
                run += line.cells[j++].text;
            const qreal w = run.size() * cw;
            if (format.background().style() != Qt::NoBrush)
                painter->fillRect(QRectF(x, y, w, lh), format.background());
            const QColor fg = format.foreground().style() != Qt::NoBrush ? format.foreground().color() : defaultText;
            painter->setPen(fg);
            painter->drawText(QPointF(x, y + ascent), run);
            if (format.fontUnderline()) {
                painter->setPen(format.underlineColor().isValid() ? format.underlineColor() : fg);
                painter->drawLine(QPointF(x, y + underline), QPointF(x + w, y + underline));
            }
            x += w;
            i = j;
        }
        y += lh;
    }
    drawSeparators(painter);
    painter->restore();
}

void HexWidget::drawSeparators(QPainter* painter) const
{
    const bool header = m_options.hasFlag(HexOptions::HeaderSeparator);
    const bool columns = m_options.hasFlag(HexOptions::ColumnSeparators);
    if (!header && !columns)
        return;
    const QPen previous = painter->pen();
    painter->setPen(m_options.separatorColor.isValid() ? m_options.separatorColor : palette().color(QPalette::Dark));
    const auto draw = [&](QLineF line) {
        if (!m_delegate || !m_delegate->drawSeparator(painter, line, this))
            painter->drawLine(line);
    };
    if (header) {
        const qreal y = m_fontMetrics.lineSpacing();
        draw(QLineF(0, y, endColumnX(), y));
    }
    if (columns) {
        draw(QLineF(hexColumnX(), 0, hexColumnX(), height()));
        draw(QLineF(asciiColumnX(), 0, asciiColumnX(), height()));
    }
    painter->setPen(previous);
}

void HexWidget::paintEvent(QPaintEvent*)
{
    if (!m_document)
        return;
    QPainter painter(viewport());
    if (m_delegate)
        m_delegate->paint(&painter, this);
    else
        paint(&painter);
}

// --- positions ------------------------------------------------------------------------------

QPoint HexWidget::contentPoint(QPoint p) const { return {p.x() + horizontalScrollBar()->value(), p.y()}; }

HexWidget::Area HexWidget::areaAt(QPoint p) const
{
    const QPoint c = contentPoint(p);
    if (!m_options.hasFlag(HexOptions::NoHeader) && std::floor(c.y() / lineHeight()) == 0)
        return Header;
    if (c.x() < hexColumnX())
        return Address;
    if (c.x() < asciiColumnX())
        return Hex;
    if (c.x() < endColumnX())
        return Ascii;
    return Outside;
}

HexPosition HexWidget::positionAt(QPoint p) const
{
    const Area area = areaAt(p);
    if (area == Header)
        return {-1, -1};
    const QPoint c = contentPoint(p);
    qint64 column = -1;
    switch (area) {
    case Address:
        column = 0;
        break;
    case Hex:
        for (qsizetype i = 0; i < m_hexColumns.size(); ++i) {
            if (m_hexColumns[i].left() <= c.x())
                column = i;
        }
        break;
    case Ascii:
        column = std::max<qint64>(static_cast<qint64>(std::floor((c.x() - asciiColumnX()) / cellWidth())) - 1, 0);
        break;
    default:
        break;
    }
    qint64 line = static_cast<qint64>(c.y() / lineHeight()) + m_firstLine;
    line = std::min(line, lineCount());
    if (!m_options.hasFlag(HexOptions::NoHeader))
        line = std::max<qint64>(line - 1, 0);
    if (column >= 0)
        column = std::min<qint64>(column, lineData(line).size());
    return {line, column};
}

HexPosition HexWidget::position() const { return m_cursor->position(); }

qint64 HexWidget::offset() const { return m_cursor->offset(); }

quint64 HexWidget::address() const { return m_cursor->address(); }

HexPosition HexWidget::positionFromOffset(qint64 offset) const
{
    if (!m_document || offset < 0 || offset >= m_document->length())
        return {-1, -1};
    return HexTools::positionOf(&m_options, offset);
}

HexPosition HexWidget::positionFromAddress(quint64 address) const
{
    return positionFromOffset(static_cast<qint64>(address - m_options.baseAddress));
}

HexPosition HexWidget::selectionStart() const { return m_cursor->selectionStart(); }
HexPosition HexWidget::selectionEnd() const { return m_cursor->selectionEnd(); }
qint64 HexWidget::selectionStartOffset() const { return m_cursor->selectionStartOffset(); }
qint64 HexWidget::selectionEndOffset() const { return m_cursor->selectionEndOffset(); }

// --- selection, editing and the clipboard ---------------------------------------------------

QByteArray HexWidget::selectedBytes() const
{
    if (!m_document || !m_cursor->hasSelection())
        return {};
    // The document reads at most INT_MAX bytes at a time: longer selections in parts.
    const qint64 start = m_cursor->selectionStartOffset();
    const qint64 length = m_cursor->selectionLength();
    if (length <= INT_MAX)
        return m_document->read(start, static_cast<int>(length));
    QByteArray bytes;
    bytes.reserve(length);
    for (qint64 done = 0; done < length;) {
        const QByteArray part = m_document->read(start + done, static_cast<int>(std::min<qint64>(length - done, INT_MAX)));
        if (part.isEmpty())
            break;
        bytes += part;
        done += part.size();
    }
    return bytes;
}

bool HexWidget::isModified() const { return m_document && m_document->isModified(); }
bool HexWidget::canUndo() const { return m_document && m_document->canUndo(); }
bool HexWidget::canRedo() const { return m_document && m_document->canRedo(); }

void HexWidget::undo()
{
    if (m_document)
        m_document->undo();
}

void HexWidget::redo()
{
    if (m_document)
        m_document->redo();
}

void HexWidget::clearModified()
{
    if (m_document)
        m_document->clearModified();
}

void HexWidget::switchMode() { m_cursor->switchMode(); }

void HexWidget::selectAll()
{
    if (!m_document)
        return;
    m_cursor->move(0);
    // Ends on the last byte: the highlight, the copy and a removal then agree.
    if (m_document->length() > 1)
        m_cursor->select(m_document->length() - 1);
}

void HexWidget::removeSelection()
{
    if (!m_document || !m_cursor->hasSelection())
        return;
    const qint64 start = m_cursor->selectionStartOffset();
    // The document removes at most INT_MAX bytes at a time: a longer selection goes in parts.
    if (!m_readOnly) {
        for (qint64 left = m_cursor->selectionLength(); left > 0;) {
            const int part = static_cast<int>(std::min<qint64>(left, INT_MAX));
            m_document->remove(start, part);
            left -= part;
        }
    }
    m_cursor->clearSelection();
}

std::optional<QByteArray> HexWidget::copyBytes()
{
    if (!m_document)
        return std::nullopt;
    if (!m_cursor->hasSelection())
        return m_document->read(m_cursor->offset(), 1);
    const qint64 length = m_cursor->selectionLength();
    if (length > kMaxCopyBytes) {
        const QLocale locale;
        emit copyRefused(tr("%1 are selected; Copy takes at most %2. Use Export to save the bytes to a file.")
                             .arg(locale.formattedDataSize(length), locale.formattedDataSize(kMaxCopyBytes)));
        return std::nullopt;
    }
    return selectedBytes();
}

void HexWidget::putOnClipboard(const QByteArray& bytes, bool hex) const
{
    auto* mime = new QMimeData;
    if (hex) {
        mime->setText(QString::fromLatin1(HexTools::toHexDigits(bytes, ' ').toUpper()));
    } else {
        // The raw bytes travel unchanged; the text form gives one character per byte.
        mime->setData(QStringLiteral("application/octet-stream"), bytes);
        mime->setText(QString::fromLatin1(bytes));
    }
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool HexWidget::copy(bool hex)
{
    const std::optional<QByteArray> bytes = copyBytes();
    if (!bytes)
        return false;
    putOnClipboard(*bytes, hex);
    return true;
}

void HexWidget::cut(bool hex)
{
    if (!m_document)
        return;
    // Nothing is removed that did not reach the clipboard.
    if (!copy(hex) || m_readOnly)
        return;
    if (m_cursor->hasSelection())
        removeSelection();
    else
        m_document->remove(m_cursor->offset(), 1);
}

void HexWidget::paste(bool hex)
{
    if (m_readOnly || !m_document)
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return;
    QByteArray bytes;
    if (!hex && mime->hasFormat(QStringLiteral("application/octet-stream")))
        bytes = mime->data(QStringLiteral("application/octet-stream"));
    else
        bytes = mime->text().toUtf8();
    if (hex)
        bytes = QByteArray::fromHex(bytes);
    // Decoded before anything is removed: text that gives no bytes changes nothing.
    if (bytes.isEmpty())
        return;
    removeSelection();
    if (m_cursor->mode() == HexCursor::Insert)
        m_document->insert(m_cursor->offset(), bytes);
    else
        m_document->replace(m_cursor->offset(), bytes);
}

QString HexWidget::formatCopy(const QByteArray& bytes, CopyMode mode) const
{
    const qsizetype l = m_options.lineLength;
    const auto digits = [](uchar b) { return QString::number(b, 16).toUpper(); };
    QString out;
    switch (mode) {
    case Visual: {
        const qsizetype group = std::max(m_options.groupLength, 1u);
        for (qsizetype i = 0; i < bytes.size(); i += group) {
            if (i > 0) {
                out += QStringLiteral(", ");
                if (m_options.copyAsLineBreaks && i % l == 0)
                    out += QLatin1Char('\n');
            }
            out += QStringLiteral("0x");
            for (qsizetype k = i; k < std::min(i + group, bytes.size()); ++k)
                out += QString::number(uchar(bytes[k]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        }
        return out;
    }
    case HexArraySquare:
    case HexArrayCurly: {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i > 0) {
                out += QStringLiteral(", ");
                if (m_options.copyAsLineBreaks && i % l == 0)
                    out += QLatin1Char('\n');
            }
            out += QStringLiteral("0x") + digits(uchar(bytes[i]));
        }
        return (mode == HexArraySquare ? QStringLiteral("[%1]") : QStringLiteral("{%1}")).arg(out);
    }
    case HexArrayChar:
        for (char c : bytes)
            out += QStringLiteral("\\x") + digits(uchar(c));
        return QStringLiteral("\"%1\"").arg(out);
    }
    return out;
}

bool HexWidget::copyAs(CopyMode mode)
{
    const std::optional<QByteArray> bytes = copyBytes();
    if (!bytes)
        return false;
    QGuiApplication::clipboard()->setText(formatCopy(*bytes, mode));
    return true;
}

qint64 HexWidget::find(const QVariant& value, qint64 startOffset, HexSearchMode mode, unsigned options,
                       HexSearchDirection direction)
{
    return selectMatch(HexTools::search(this, value, startOffset, mode, options, direction));
}

qint64 HexWidget::replace(const QVariant& oldValue, const QVariant& newValue, qint64 startOffset, HexSearchMode mode,
                          unsigned options, HexSearchDirection direction)
{
    return selectMatch(HexTools::searchAndReplace(this, oldValue, newValue, startOffset, mode, options, direction));
}

qint64 HexWidget::selectMatch(const HexMatch& match)
{
    if (match.offset >= 0) {
        m_cursor->move(match.offset);
        m_cursor->selectSize(match.length);
    }
    return match.offset;
}

// --- setters --------------------------------------------------------------------------------

void HexWidget::setAddressWidth(uint w)
{
    if (w == m_options.addressWidth)
        return;
    m_options.addressWidth = std::min(w, kMaxAddressWidth);
    updateScrollBars();
}

void HexWidget::setAutoWidth(bool r)
{
    if (r == m_autoWidth)
        return;
    m_autoWidth = r;
    updateScrollBars();
}

void HexWidget::setLineLength(uint l)
{
    if (l == 0 || l == m_options.lineLength) // a line of no bytes has no positions
        return;
    m_options.lineLength = l;
    m_metadata->redistribute();
    relayout(true);
}

void HexWidget::setGroupLength(uint l)
{
    if (l == m_options.groupLength)
        return;
    m_options.groupLength = l;
    relayout(true);
}

void HexWidget::setScrollSteps(int scrollsteps) { m_options.scrollSteps = scrollsteps; }

void HexWidget::setReadOnly(bool r) { m_readOnly = r; }

// --- events ---------------------------------------------------------------------------------

bool HexWidget::event(QEvent* e)
{
    if (e->type() == QEvent::FontChange) {
        m_fontMetrics = QFontMetricsF(font());
        relayout(true);
        return true;
    }
    if (e->type() == QEvent::ToolTip && m_document) {
        auto* help = static_cast<QHelpEvent*>(e);
        const HexPosition p = positionAt(viewport()->mapFrom(this, help->pos()));
        const QString comment = p.isValid() ? m_metadata->commentAt(p.line, p.column) : QString();
        if (!comment.isEmpty())
            QToolTip::showText(help->globalPos(), comment, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

void HexWidget::mousePressEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mousePressEvent(e);
    if (!m_document || e->button() != Qt::LeftButton)
        return;
    e->accept();
    const QPoint p = e->position().toPoint();
    const HexPosition pos = positionAt(p);
    if (!pos.isValid())
        return;
    const Area area = areaAt(p);
    if (area == Address) {
        m_cursor->move(pos.line, 0);
    } else if (area == Hex || area == Ascii) {
        m_currentArea = area;
        m_cursor->move(pos);
    }
    viewport()->update();
}

void HexWidget::mouseMoveEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mouseMoveEvent(e);
    if (!m_document)
        return;
    e->accept();
    const QPoint p = e->position().toPoint();
    const Area area = areaAt(p);
    viewport()->setCursor(area == Header || area == Address ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (e->buttons() != Qt::LeftButton)
        return;
    const HexPosition pos = positionAt(p);
    if (!pos.isValid())
        return;
    if (area == Hex || area == Ascii)
        m_currentArea = area;
    m_cursor->select(pos);
}

void HexWidget::wheelEvent(QWheelEvent* e)
{
    e->ignore();
    if (!m_document || !verticalScrollBar()->isVisible())
        return;
    const int d = e->angleDelta().y();
    if (d == 0)
        return;
    const qint64 lines = static_cast<qint64>(std::ceil(std::abs(d) * qint64(m_options.scrollSteps) / 120.0));
    setFirstLine(m_firstLine + (d > 0 ? -lines : lines));
}

void HexWidget::keyPressEvent(QKeyEvent* e)
{
    if (m_document && (keyPressMove(e) || keyPressAction(e) || keyPressTextInput(e))) {
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void HexWidget::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    if (m_document)
        viewport()->update();
}

void HexWidget::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    if (m_document)
        viewport()->update();
}

void HexWidget::resizeEvent(QResizeEvent* e)
{
    updateScrollBars();
    QAbstractScrollArea::resizeEvent(e);
}

void HexWidget::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    relayout(true);
}

void HexWidget::moveTo(HexPosition p, bool select)
{
    if (select)
        m_cursor->select(p);
    else
        m_cursor->move(p);
}

void HexWidget::moveNext(bool select)
{
    const qint64 l = m_options.lineLength;
    HexPosition target = m_cursor->column() >= l - 1 ? HexPosition{m_cursor->line() + 1, 0}
                                                     : HexPosition{m_cursor->line(), m_cursor->column() + 1};
    target.line = std::min(target.line, lineCount());
    const qint64 limit = lastColumn(target.line) + (m_cursor->mode() == HexCursor::Insert ? 1 : 0);
    // No cell to go to: in overwrite mode the caret stays on the last byte.
    if (limit < 0)
        return;
    target.column = std::min(target.column, limit);
    moveTo(target, select);
}

void HexWidget::movePrevious(bool select)
{
    const HexPosition p = m_cursor->position();
    if (p.line == 0 && p.column == 0)
        return;
    HexPosition target;
    if (p.column == 0) {
        target.line = std::min(p.line - 1, lineCount());
        target.column = lineData(target.line).size() - 1;
    } else {
        target.line = std::min(p.line, lineCount());
        target.column = std::min(p.column - 1, lastColumn(target.line));
    }
    moveTo(target, select);
}

bool HexWidget::keyPressMove(QKeyEvent* e)
{
    const auto is = [e](QKeySequence::StandardKey key) { return e->matches(key); };
    const qint64 line = m_cursor->line();
    const qint64 column = m_cursor->column();
    const qint64 last = lastLine();
    const qint64 page = visibleLines(false);
    if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::SelectNextChar)) {
        moveNext(is(QKeySequence::SelectNextChar));
    } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
        movePrevious(is(QKeySequence::SelectPreviousChar));
    } else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine)) {
        if (line < last)
            moveTo({line + 1, column}, is(QKeySequence::SelectNextLine));
    } else if (is(QKeySequence::MoveToPreviousLine) || is(QKeySequence::SelectPreviousLine)) {
        if (line > 0)
            moveTo({line - 1, column}, is(QKeySequence::SelectPreviousLine));
    } else if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage)) {
        if (line < last)
            moveTo({std::min(line + page, last), column}, is(QKeySequence::SelectNextPage));
    } else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage)) {
        if (line > 0)
            moveTo({std::max<qint64>(line - page, 0), column}, is(QKeySequence::SelectPreviousPage));
    } else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument)) {
        if (line > 0)
            moveTo({0, 0}, is(QKeySequence::SelectStartOfDocument));
    } else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument)) {
        if (line < last)
            moveTo({last, lastColumn(last)}, is(QKeySequence::SelectEndOfDocument));
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
        moveTo({line, 0}, is(QKeySequence::SelectStartOfLine));
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
        moveTo({line, lastColumn(line)}, is(QKeySequence::SelectEndOfLine));
    } else {
        return false;
    }
    return true;
}

bool HexWidget::keyPressAction(QKeyEvent* e)
{
    const bool hex = m_currentArea == Hex;
    if (e->modifiers() != Qt::NoModifier && e->modifiers() != Qt::KeypadModifier) {
        if (e->matches(QKeySequence::SelectAll)) {
            selectAll();
        } else if (e->matches(QKeySequence::Copy)) {
            copy(hex);
        } else if (m_readOnly) {
            return false;
        } else if (e->matches(QKeySequence::Undo)) {
            undo();
        } else if (e->matches(QKeySequence::Redo)) {
            redo();
        } else if (e->matches(QKeySequence::Cut)) {
            cut(hex);
        } else if (e->matches(QKeySequence::Paste)) {
            paste(hex);
        } else {
            return false;
        }
        return true;
    }
    if (m_readOnly)
        return false;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        const bool backspace = e->key() == Qt::Key_Backspace;
        if (m_cursor->hasSelection()) {
            const qint64 start = m_cursor->selectionStartOffset();
            removeSelection();
            m_cursor->move(start);
        } else if (backspace) {
            if (m_cursor->offset() > 0) {
                m_document->remove(m_cursor->offset() - 1, 1);
                movePrevious(false);
            }
        } else {
            m_document->remove(m_cursor->offset(), 1);
        }
        m_nibblePending = false;
        return true;
    }
    case Qt::Key_Insert:
        m_nibblePending = false;
        m_cursor->switchMode();
        return true;
    default:
        return false;
    }
}

bool HexWidget::keyPressTextInput(QKeyEvent* e)
{
    if (m_readOnly || e->text().isEmpty() || (e->modifiers() & Qt::ControlModifier))
        return false;
    const bool insert = m_cursor->mode() == HexCursor::Insert;
    if (!insert && m_cursor->offset() >= m_document->length())
        return false;
    const char c = e->text().at(0).toLatin1();
    if (m_currentArea == Hex) {
        if (!HexTools::isHexDigit(c))
            return false;
        const int v = QByteArray(1, c).toInt(nullptr, 16);
        removeSelection();
        const qint64 offset = m_cursor->offset();
        const uchar current = offset < m_document->length() ? m_document->at(offset) : 0;
        const bool pending = m_nibblePending;
        if (pending)
            m_document->replace(offset, uchar((current * 16 + v) % 256));
        else if (insert)
            m_document->insert(offset, uchar(v));
        else
            m_document->replace(offset, uchar(v));
        m_nibblePending = !pending;
        if (pending)
            moveNext(false);
        return true;
    }
    if (uchar(c) < 0x20 || uchar(c) > 0x7e)
        return false;
    removeSelection();
    if (insert)
        m_document->insert(m_cursor->offset(), uchar(c));
    else
        m_document->replace(m_cursor->offset(), uchar(c));
    moveNext(false);
    return true;
}
