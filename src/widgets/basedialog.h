#pragma once

#include "widgets/csdhelper.h"

#include <QDialog>

class LabelHeader;
class QBoxLayout;
class QLayout;
class QToolButton;

// Frameless application-modal dialog with its own title bar (logo, title, close button) above
// a content area. It can be neither moved nor resized by the user; when shown it centres
// itself over its parent's window. Closing it (button or Escape) rejects it.
class BaseDialog : public QDialog, public CSDHelper
{
    Q_OBJECT
public:
    explicit BaseDialog(QWidget* parent = nullptr);
    ~BaseDialog() override;

    void setTitle(const QString& title);
    void setClosable(bool closable);
    bool closable() const { return m_closable; }

    // Installs the layout on the content area, below the title bar.
    void setLayout(QLayout* layout);
    QWidget* content() const { return m_content; }
    // The content's layout as a box layout; null when it has none or another kind.
    QBoxLayout* contentLayout() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    LabelHeader* m_title = nullptr;
    QToolButton* m_closeButton = nullptr;
    QWidget* m_content = nullptr;
    bool m_closable = true;
};
