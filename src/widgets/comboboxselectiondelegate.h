#pragma once

#include <QIcon>
#include <QPointer>
#include <QStyledItemDelegate>

class QComboBox;

// Paints the popup rows of a combo box: text right-aligned, the current row marked with a check
// icon at the left, selected and hovered rows with the style's item panel under the row.
class ComboBoxSelectionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ComboBoxSelectionDelegate(QComboBox* combo, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the check icon goes in a row, for a font of the given height.
    static QRect checkRect(const QRect& row, int fontHeight);

    // How far a row's text is moved right to leave room for the check mark.
    static int textInset(int fontHeight);

    // The least a row is widened by, the text inset of fonts up to 14 px high.
    static constexpr int kExtraWidth = 22;

private:
    QPointer<QComboBox> m_combo;
    QIcon m_checkIcon;
};
