/*
 * Builds the dialog's window: a margin-free outer layout holds a frame, and the frame stacks a
 * title bar (logo, header, close button) over a stretching content area that takes whatever layout
 * setLayout is given. Frame handling comes from the CSDHelper base, which the event override
 * consults before QDialog does. When shown, the dialog sizes itself and then centres itself over
 * its parent's top-level window.
 */
#include "widgets/basedialog.h"

#include "widgets/labelheader.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

BaseDialog::BaseDialog(QWidget* parent)
    : QDialog(parent)
    , CSDHelper(this)
{
    // With no margins or spacing, the frame fills the whole translucent window; the object names
    // let style sheets address each part.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("dialogFrame"));
    outer->addWidget(frame);

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    auto* titleBar = new QWidget(frame);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(12, 0, 0, 0);
    titleLayout->setSpacing(8);
    auto* logo = new QLabel(titleBar);
    logo->setPixmap(QIcon(QStringLiteral(":/icons/ic_holvik_play_colored_28_regular.svg")).pixmap(16, 16));
    titleLayout->addWidget(logo);
    m_title = new LabelHeader(titleBar);
    m_title->setObjectName(QStringLiteral("title"));
    titleLayout->addWidget(m_title);
    titleLayout->addStretch(1);
    m_closeButton = new QToolButton(titleBar);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/icons/ic_holvik_close_8_regular.svg")));
    m_closeButton->setIconSize(QSize(8, 8));
    // The close button goes through reject(), so exec() returns Rejected exactly as it does for
    // Escape.
    connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
    titleLayout->addWidget(m_closeButton);
    frameLayout->addWidget(titleBar);

    m_content = new QWidget(frame);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    // Stretch factor 1 gives the content area all the height left below the title bar.
    frameLayout->addWidget(m_content, 1);

    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    // No title bar is registered with setTitleBar, so the helper's hit test yields HitClient
    // everywhere; with resizing off as well, no press on the dialog starts a move or a resize.
    setResizable(false);
}

BaseDialog::~BaseDialog() = default;

void BaseDialog::setTitle(const QString& title)
{
    setWindowTitle(title);
    m_title->setText(title);
}

void BaseDialog::setClosable(bool closable)
{
    m_closable = closable;
    // Only hides the button and records the flag; nothing else here reads m_closable.
    m_closeButton->setVisible(closable);
}

void BaseDialog::setLayout(QLayout* layout)
{
    // This hides the non-virtual QWidget::setLayout: a call through a BaseDialog pointer fills the
    // content area, but a call through a QWidget pointer sets the dialog's own layout.
    m_content->setLayout(layout);
}

QBoxLayout* BaseDialog::contentLayout() const
{
    return qobject_cast<QBoxLayout*>(m_content->layout());
}

bool BaseDialog::event(QEvent* event)
{
    // handleEvent always answers false, so every event still reaches QDialog::event after the
    // helper has seen it.
    if (handleEvent(event))
        return true;
    return QDialog::event(event);
}

void BaseDialog::showEvent(QShowEvent* event)
{
    // Without a parent, no position is set and the window system places the dialog.
    if (QWidget* parent = parentWidget()) {
        // adjustSize runs first so that width() and height() below are the final size; e.g. a
        // parent window 800x600 at (100,100) gives centre (500,400), so a 300x200 dialog moves to
        // (350,300).
        adjustSize();
        const QWidget* top = parent->window();
        const QPoint origin = top->mapToGlobal(QPoint(0, 0));
        const QPoint centre = origin + QPoint(top->width() / 2, top->height() / 2);
        move(centre - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}
