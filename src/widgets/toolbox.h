#pragma once

#include <QGroupBox>

class HzSeparator;
class LabelHeader;
class QFormLayout;
class QLayout;
class QPushButton;
class QScrollArea;

// Base of every side-panel toolbox and filter editor: a title row with a close button, a
// separator, a scrolling form of rows (a header label above its field) and an optional footer
// form below the scrolling part.
class ToolBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ToolBox(QWidget* parent = nullptr);
    ~ToolBox() override;

    void setTitle(const QString& title);
    QString title() const;

    void addRow(const QString& label, QWidget* field);
    void addRow(const QString& label, QLayout* field);
    void addHeader(const QString& text);
    void addSeparator();
    QPushButton* addButton(const QString& text);
    void markBeta();

signals:
    void closeToolbox();

protected:
    QFormLayout* contentForm() const { return m_contentForm; }
    QFormLayout* footerForm() const { return m_footerForm; }
    HzSeparator* footerSeparator() const { return m_footerSeparator; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

private:
    LabelHeader* rowLabel(const QString& text);

    LabelHeader* m_title = nullptr;
    LabelHeader* m_altTitle = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QFormLayout* m_contentForm = nullptr;
    HzSeparator* m_footerSeparator = nullptr;
    QFormLayout* m_footerForm = nullptr;
    bool m_firstRow = true;
};
