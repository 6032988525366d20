#pragma once

#include <QChar>
#include <QColor>
#include <QHash>
#include <QString>

// A caret position in a hex view: display line and byte column. {-1, -1} stands for none.
struct HexPosition
{
    qint64 line = 0;
    qint64 column = 0;

    bool isValid() const { return line >= 0 && column >= 0; }
    friend bool operator==(const HexPosition&, const HexPosition&) = default;
};

// Colours of one byte value; an invalid colour leaves that part of the format as it is.
struct HexColor
{
    QColor foreground;
    QColor background;
};

// The options block of a hex view. The view owns it; its cursor and metadata read it through a
// pointer, always at the moment of a call, so a changed line length applies at once.
struct HexOptions
{
    enum Flags {
        HeaderSeparator = 0x02,
        ColumnSeparators = 0x04,
        StyledHeader = 0x08,
        StyledAddress = 0x10,
        NoHeader = 0x20,
        HighlightAddress = 0x40,
        HighlightColumn = 0x80,
    };

    QChar unprintableChar = QLatin1Char('.');
    QChar invalidChar = QLatin1Char('?');
    QString addressLabel = QStringLiteral(""); // empty, not null
    QString hexLabel;                          // null: column numbers
    QString asciiLabel;                        // null: column numbers
    quint64 baseAddress = 0;
    int flags = 1;
    unsigned lineLength = 16;
    unsigned addressWidth = 0;
    unsigned groupLength = 1;
    int scrollSteps = 1;
    QHash<uchar, HexColor> byteColors;
    QColor oddLineBackground;
    QColor evenLineBackground;
    QColor headerColor;
    QColor commentColor;
    QColor separatorColor;
    bool copyAsLineBreaks = true;

    bool hasFlag(int flag) const { return (flags & flag) != 0; }
};
