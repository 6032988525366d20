#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class LevelFilter;

// The levels filter's histogram of the analysed channel, its lookup curve over it, and the
// black, mid and white handles in the strip below, dragged with any mouse button. A drag
// writes the filter's parameter; the viewer's copies follow only through the parameters'
// change signals, so the fields and the handles always agree. A drag keeps black below white
// and the gamma inside 0.1..10. GUI thread only; the histogram signal arrives queued from the
// processing thread.
class LUTViewer : public QWidget
{
    Q_OBJECT

public:
    enum Handle { None = 0, Black = 1, Mid = 2, White = 3 };

    LUTViewer(LevelFilter* filter, QWidget* parent = nullptr);
    ~LUTViewer() override;

    Handle draggedHandle() const { return m_dragged; }
    QColor histogramColor() const { return m_histogramColor; }
    // The handles' levels as drawn.
    int blackLevel() const { return m_black; }
    int midLevel() const;
    int whiteLevel() const { return m_white; }

    // The histogram colour of a channel; invalid for a value that is no channel.
    static QColor channelColor(int mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setChannel(int mode);
    void drawHandle(QPainter& painter, const QIcon& icon, int level);

    // The stack drops an unapplied filter while the editor may still be shown.
    QPointer<LevelFilter> m_filter;
    int m_black = 0;
    float m_gamma = 1.0f;
    int m_white = 255;
    Handle m_dragged = None;
    QColor m_histogramColor;
    QIcon m_blackIcon;
    QIcon m_midIcon;
    QIcon m_whiteIcon;
};
