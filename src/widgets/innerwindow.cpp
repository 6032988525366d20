/*
 * Builds the panel through the UI helper: a vertical layout without spacing holds a title bar row
 * (logo, title, stretch, close button) above a content box that takes all spare height. The title
 * label and the close button's visibility follow the properties through their change signals. The
 * setters therefore only store and emit, and they return early on an unchanged value, so no signal
 * fires then.
 */
#include "widgets/innerwindow.h"

#include "widgets/labelheader.h"
#include "widgets/styleclasses.h"
#include "widgets/ui.h"

#include <QIcon>
#include <QLabel>
#include <QToolButton>

InnerWindow::InnerWindow(QWidget* parent)
    : QFrame(parent)
{
    UI<InnerWindow> root{nullptr, nullptr, this};
    root.vlayout([this](UI<InnerWindow>& ui) {
        ui.layout->setSpacing(0);
        ui.hbox([this](UI<QWidget>& bar) {
            addClass(bar.widget, QStringLiteral("titleBar"));
            bar.layout->setContentsMargins(12, 0, 0, 0);
            bar.layout->setSpacing(8);
            bar.add<QLabel>([](UI<QLabel>& logo) {
                logo.widget->setPixmap(QIcon(QStringLiteral(":/icons/ic_holvik_play_colored_28_regular.svg")).pixmap(13, 13));
            });
            bar.add<LabelHeader>(
                [this](UI<LabelHeader>& title) {
                    addClass(title.widget, QStringLiteral("title"));
                    connect(this, &InnerWindow::titleChanged, title.widget, &QLabel::setText);
                },
                m_title);
            bar.layout->addStretch(1);
            bar.add<QToolButton>([this](UI<QToolButton>& close) {
                close.widget->setIcon(QIcon(QStringLiteral(":/icons/ic_holvik_close_8_regular.svg")));
                close.widget->setIconSize(QSize(8, 8));
                // The current value is applied here; later changes arrive through
                // hasCloseButtonChanged.
                close.widget->setVisible(m_hasCloseButton);
                connect(close.widget, &QToolButton::clicked, this, &InnerWindow::closeTrigerred);
                connect(this, &InnerWindow::hasCloseButtonChanged, close.widget, &QWidget::setVisible);
            });
        });
        ui.vbox([this](UI<QWidget>& content) {
            addClass(content.widget, QStringLiteral("content"));
            content.outer->setStretchFactor(content.widget, 1);
            // The cast relies on vbox having built a QVBoxLayout, which contentLayout() then hands
            // to callers to fill.
            m_contentLayout = static_cast<QVBoxLayout*>(content.layout);
        });
    });
}

void InnerWindow::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(m_title);
}

void InnerWindow::setHasCloseButton(bool hasCloseButton)
{
    if (m_hasCloseButton == hasCloseButton)
        return;
    m_hasCloseButton = hasCloseButton;
    emit hasCloseButtonChanged(m_hasCloseButton);
}
