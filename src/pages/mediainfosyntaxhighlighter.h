#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Colours the section-title lines of a metadata report: a line holding only "General",
// "Video", "Audio" or "Menu" (any white space around it, case-sensitive) over its whole length.
class MediaInfoSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit MediaInfoSyntaxHighlighter(QTextDocument* parent);
    ~MediaInfoSyntaxHighlighter() override;

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_format;
    QRegularExpression m_pattern;
};
