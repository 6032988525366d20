/*
 * Builds the common frame of side-panel tools. A title row holds a title, an optional suffix title
 * and a close button that emits closeToolbox. Below it come a separator and a scroll area that is
 * as tall as its form content, then a hidden footer separator and a footer form. Rows are added to
 * the content form only, in call order, with spacing coming from the label margins.
 */
#include "widgets/toolbox.h"

#include "widgets/hzseparator.h"
#include "widgets/labelheader.h"
#include "widgets/resizespyeventfilter.h"
#include "widgets/styleclasses.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace toolbox_detail {

// The toolbox's scroll area: as tall as its content (so the side panel is), and without a
// vertical scroll bar during the first layout after each show, so a panel that fits never
// flashes one.
class ToolScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        // Asking for the content's full size lets the side panel grow with its rows instead of
        // scrolling early.
        if (QWidget* content = widget())
            return content->sizeHint();
        return QScrollArea::sizeHint();
    }

    // A zero minimum lets the layout shrink the area below its content, at which point scrolling
    // takes over.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void showEvent(QShowEvent* event) override
    {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QScrollArea::showEvent(event);
        // The zero-delay timer fires only after the event loop has run the first layout. The
        // visibility check skips restoring the scroll bar if the area was hidden in between.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        });
    }
};

void setupForm(QFormLayout* form)
{
    form->setContentsMargins(24, 22, 24, 24);
    form->setHorizontalSpacing(0);
    // WrapAllRows puts every label above its field rather than beside it.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFormAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
}

} // namespace toolbox_detail

ToolBox::ToolBox(QWidget* parent)
    : QGroupBox(parent)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(24, 24, 24, 24);
    m_title = new LabelHeader(this);
    addClass(m_title, QStringLiteral("toolboxTitle"));
    titleRow->addWidget(m_title);
    m_altTitle = new LabelHeader(this);
    addClass(m_altTitle, QStringLiteral("toolboxTitleAlt"));
    titleRow->addWidget(m_altTitle);
    titleRow->addStretch(1);
    auto* close = new QToolButton(this);
    close->setIcon(QIcon(QStringLiteral(":/icons/ic_holvik_caret_right_8_regular.svg")));
    addClass(close, QStringLiteral("toolboxCloseBtn"));
    // The close button only emits the signal; hiding or deleting the toolbox is left to whoever is
    // connected.
    connect(close, &QToolButton::clicked, this, &ToolBox::closeToolbox);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    layout->addWidget(new HzSeparator(this));

    m_scrollArea = new toolbox_detail::ToolScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    addClass(m_scrollArea, QStringLiteral("toolboxContent"));
    m_scrollArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* content = new QWidget;
    // A Maximum vertical policy keeps the content from stretching past its hint when the scroll
    // area is taller.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_contentForm = new QFormLayout(content);
    toolbox_detail::setupForm(m_contentForm);
    // The vertical spacing is zero because the gaps between rows come from the label margins set
    // in rowLabel.
    m_contentForm->setVerticalSpacing(0);
    auto* spy = new ResizeSpyEventFilter(content);
    content->installEventFilter(spy);
    // The scroll area's size hint is the content's, so the layout must be told when the content
    // resizes. Without this, the panel would keep its old height.
    connect(spy, &ResizeSpyEventFilter::resized, m_scrollArea, [this] { m_scrollArea->updateGeometry(); });
    m_scrollArea->setWidget(content);
    layout->addWidget(m_scrollArea);

    m_footerSeparator = new HzSeparator(this);
    // The footer separator starts hidden; subclasses reach it through footerSeparator().
    m_footerSeparator->hide();
    layout->addWidget(m_footerSeparator);

    m_footerForm = new QFormLayout;
    toolbox_detail::setupForm(m_footerForm);
    layout->addLayout(m_footerForm);
    // The trailing stretch keeps the title, content and footer packed at the top when the toolbox
    // is taller than they need.
    layout->addStretch(1);

    setLayout(layout);
}

ToolBox::~ToolBox() = default;

void ToolBox::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString ToolBox::title() const
{
    return m_title->text();
}

LabelHeader* ToolBox::rowLabel(const QString& text)
{
    auto* label = new LabelHeader(text);
    label->setIndent(0);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first labelled row gets no top margin, and every later one 22 px above it; all get 8 px
    // below, above their field.
    label->setContentsMargins(0, m_firstRow ? 0 : 22, 0, 8);
    m_firstRow = false;
    return label;
}

void ToolBox::addRow(const QString& label, QWidget* field)
{
    m_contentForm->addRow(rowLabel(label), field);
}

void ToolBox::addRow(const QString& label, QLayout* field)
{
    m_contentForm->addRow(rowLabel(label), field);
}

void ToolBox::addHeader(const QString& text)
{
    auto* label = new LabelHeader(text);
    label->setIndent(0);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setContentsMargins(0, 0, 0, 0);
    // A header spans the whole form row with no margin and does not consume the first-row flag, so
    // the next labelled row still gets no top gap.
    m_contentForm->addRow(label);
}

void ToolBox::addSeparator()
{
    // The separator is created without a parent; adding it to the form's row gives it one.
    m_contentForm->addRow(new HzSeparator);
}

QPushButton* ToolBox::addButton(const QString& text)
{
    auto* row = new QHBoxLayout;
    auto* button = new QPushButton(text, this);
    row->addWidget(button);
    row->addStretch(1);
    m_contentForm->addRow(row);
    return button;
}

void ToolBox::markBeta()
{
    // The suffix sits in the second title label, so setTitle leaves it in place.
    m_altTitle->setText(tr(" - Beta"));
}
