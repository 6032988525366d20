#pragma once

#include <QFrame>

class QVBoxLayout;

// A framed panel (not a window) with a title bar (logo, title, close button) above a content
// area; the close button emits closeTrigerred.
class InnerWindow : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool hasCloseButton READ hasCloseButton WRITE setHasCloseButton NOTIFY hasCloseButtonChanged)
public:
    explicit InnerWindow(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool hasCloseButton() const { return m_hasCloseButton; }
    void setHasCloseButton(bool hasCloseButton);

    QVBoxLayout* contentLayout() const { return m_contentLayout; }

signals:
    void titleChanged(const QString& title);
    void hasCloseButtonChanged(bool hasCloseButton);
    void closeTrigerred();

private:
    QString m_title;
    bool m_hasCloseButton = true;
    QVBoxLayout* m_contentLayout = nullptr;
};
