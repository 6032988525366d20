// The control bar in the program's full look (font, style, style sheet) on a laptop-sized
// window: every control has its own place and every value can be read.
#include "../widgets/appearance.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "view/captionlabel.h"
#include "view/playercontrolbar.h"
#include "shownwidget.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The program's look for one test, and the test process's own look back afterwards.
struct ProgramLook {
    QString style = QApplication::style()->name();
    QFont font = QApplication::font();
    ProgramLook() { appearance::apply(); }
    ~ProgramLook()
    {
        appearance::restore();
        QApplication::setStyle(style);
        QApplication::setFont(font);
    }
};

QString describe(const QWidget* w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char('#') + w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text += QStringLiteral(" \"%1\"").arg(label->text());
    return text;
}

// The bar's controls: the widgets a user reads or works, each as a whole (a combo box, not
// its inner parts), visible and not inside another control.
QList<QWidget*> controls(QWidget* bar)
{
    QList<QWidget*> out;
    for (QWidget* w : bar->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(bar))
            continue;
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QToolButton*>(w)
                             || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w)
                             || QByteArray(w->metaObject()->className()) == "VtSeparator";
        if (!control)
            continue;
        bool nested = false;
        for (QWidget* p = w->parentWidget(); p && p != bar; p = p->parentWidget())
            nested = nested || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSlider*>(p) || qobject_cast<QToolButton*>(p);
        if (!nested)
            out << w;
    }
    return out;
}

QRect inBar(QWidget* bar, QWidget* w)
{
    return QRect(w->mapTo(bar, QPoint(0, 0)), w->size());
}

// Room for text inside a line edit (its frame and padding taken off).
int textRoom(QLineEdit* edit)
{
    const QMargins text = edit->textMargins();
    return edit->contentsRect().width() - text.left() - text.right() - 2 * 2; // the style's own horizontal margin
}

int textRoom(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
}

TEST(ControlbarLayout, FitsALaptopScreenWithEveryControlInItsOwnPlace)
{
    ProgramLook look;
    PacketIndex index;
    Player player(&index);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new PlayerControlbar(&player, &window);
    layout->addWidget(bar);
    ASSERT_TRUE(testsupport::showExposed(window));
    EXPECT_LE(bar->minimumSizeHint().width(), 1280);
    // Down to the bar's own minimum nothing overlaps and every value can be read; from a
    // laptop's 1280 pixels up every caption is whole too.
    for (const int width : {1366, 1280, bar->minimumSizeHint().width()}) {
        SCOPED_TRACE(width);
        window.resize(width, bar->sizeHint().height());
        QCoreApplication::processEvents();
        ASSERT_EQ(bar->width(), width);
        const QList<QWidget*> all = controls(bar);
        ASSERT_GE(all.size(), 15);
        for (int i = 0; i < all.size(); ++i) {
            const QRect a = inBar(bar, all[i]);
            EXPECT_TRUE(bar->rect().contains(a)) << describe(all[i]).toStdString();
            for (int j = i + 1; j < all.size(); ++j)
                EXPECT_FALSE(a.intersects(inBar(bar, all[j])))
                    << describe(all[i]).toStdString() << " overlaps " << describe(all[j]).toStdString();
        }

        for (CaptionLabel* caption : bar->findChildren<CaptionLabel*>()) {
            if (width >= 1280) {
                EXPECT_EQ(caption->shownText(), caption->text());
            } else if (!caption->shownText().isEmpty()) {
                EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->shownText()), caption->contentsRect().width());
            }
        }

        // Values: the fields, the selectors and the labels that show numbers.
        for (QLineEdit* edit : bar->findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(bar) || qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;
            for (const QString& value : {QStringLiteral("00:00:00.000"), QStringLiteral("999999")}) {
                if (edit->text().contains(QLatin1Char(':')) != value.contains(QLatin1Char(':')))
                    continue;
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(value), textRoom(edit)) << value.toStdString();
            }
        }
        for (QComboBox* combo : bar->findChildren<QComboBox*>()) {
            for (int item = 0; item < combo->count(); ++item)
                EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(item)), textRoom(combo))
                    << describe(combo).toStdString() << " " << combo->itemText(item).toStdString();
        }
        auto* total = bar->findChild<QLabel*>(QStringLiteral("totalTimeLabel"));
        ASSERT_NE(total, nullptr);
        total->setText(QStringLiteral("100:00:00"));
        QCoreApplication::processEvents();
        EXPECT_LE(total->fontMetrics().horizontalAdvance(total->text()), total->contentsRect().width());
        total->setText(QStringLiteral("00:00"));
    }
}

} // namespace
