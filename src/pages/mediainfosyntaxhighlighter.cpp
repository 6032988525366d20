/*
 * Colours every line that holds only General, Video, Audio or Menu, with surrounding whitespace
 * allowed, using the same header colour as the hex view; all other lines are left unformatted.
 */
#include "pages/mediainfosyntaxhighlighter.h"

#include <QBrush>
#include <QColor>

MediaInfoSyntaxHighlighter::MediaInfoSyntaxHighlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent)
    , m_pattern(QStringLiteral("^\\s*(General|Video|Audio|Menu)\\s*$"))
{
    m_format.setForeground(QBrush(QColor(0xCE, 0xF5, 0x3A)));
}

MediaInfoSyntaxHighlighter::~MediaInfoSyntaxHighlighter() = default;

void MediaInfoSyntaxHighlighter::highlightBlock(const QString& text)
{
    if (m_pattern.match(text).hasMatch())
        setFormat(0, int(text.length()), m_format);
}
