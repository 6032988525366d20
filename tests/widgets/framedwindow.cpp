/*
 * Builds a test window from a 44 px top row above a text area that takes all the remaining height.
 * The row holds a label, two tabs, an 80 px line edit, stretch and three 62 by 44 buttons. The row
 * and the three buttons are then handed to the CSDHelper base, and the button clicks go to the
 * helper's minimize, maximize and restore calls or close the window. Every event is offered to
 * handleEvent before QWidget sees it, and each close is counted.
 */
#include "framedwindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

FramedWindow::FramedWindow()
    : CSDHelper(this)
{
    setObjectName(QStringLiteral("framedWindow"));
    auto* layout = new QVBoxLayout(this);
    // Zero margins and spacing keep the top row flush with the window edges and the text area
    // directly under it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("topBar"));
    titleBar->setFixedHeight(44);
    auto* row = new QHBoxLayout(titleBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    titleLabel = new QLabel(QStringLiteral("Holvik"), titleBar);
    row->addWidget(titleLabel);
    tabs = new QTabBar(titleBar);
    tabs->addTab(QStringLiteral("Player"));
    tabs->addTab(QStringLiteral("Hex"));
    row->addWidget(tabs);
    search = new QLineEdit(titleBar);
    search->setFixedWidth(80);
    row->addWidget(search);
    row->addStretch(1);
    reduceButton = new QPushButton(titleBar);
    reduceButton->setObjectName(QStringLiteral("windowReduceButton"));
    maximizeButton = new QPushButton(titleBar);
    maximizeButton->setObjectName(QStringLiteral("windowMaximizeButton"));
    // Clicks toggle its checked state, but the click handler still decides by isMaximized, not by
    // that state.
    maximizeButton->setCheckable(true);
    closeButton = new QPushButton(titleBar);
    closeButton->setObjectName(QStringLiteral("windowCloseButton"));
    for (QPushButton* b : {reduceButton, maximizeButton, closeButton}) {
        b->setFixedSize(62, 44);
        row->addWidget(b);
    }
    layout->addWidget(titleBar);
    body = new QTextEdit(this);
    layout->addWidget(body, 1);

    setTitleBar(titleBar);
    setMinimizeButton(reduceButton);
    setMaximizeButton(maximizeButton);
    setCloseButton(closeButton);
    connect(reduceButton, &QPushButton::clicked, this, [this] { CSDHelper::showMinimized(); });
    connect(maximizeButton, &QPushButton::clicked, this, [this] {
        // Toggles on the window's actual state, so a maximize done some other way is still undone
        // by one click.
        if (isMaximized())
            CSDHelper::showNormal();
        else
            CSDHelper::showMaximized();
    });
    connect(closeButton, &QPushButton::clicked, this, [this] { window()->close(); });
}

bool FramedWindow::event(QEvent* event)
{
    // Events the helper handles return true here and never reach QWidget::event.
    if (handleEvent(event))
        return true;
    return QWidget::event(event);
}

void FramedWindow::closeEvent(QCloseEvent* event)
{
    ++closeEvents;
    // Accepting lets the close go through; closeEvents rises once for each close event received.
    event->accept();
}
