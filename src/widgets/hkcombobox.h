#pragma once

#include <QComboBox>
#include <QPointer>

class QAbstractItemModel;

// The combo box of the interface: its size hint comes from the widest of its texts (cached
// until items, font or style change), its popup is at least as wide as its widest row, and its
// popup rows mark the current one with a check icon.
class HKComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit HKComboBox(QWidget* parent = nullptr);
    ~HKComboBox() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

    // Minimum width the popup gets (valid after a size computation).
    int popupWidth() const { return m_popupWidth; }

protected:
    bool event(QEvent* event) override;

private:
    void invalidateSizeHint();
    void trackModel();
    void updateSizeHint();
    int textWidth() const;
    int popupContentWidth() const;

    bool m_sizeHintDirty = true;
    QSize m_cachedSizeHint;
    int m_popupWidth = 0;
    QPointer<QAbstractItemModel> m_trackedModel;
};
