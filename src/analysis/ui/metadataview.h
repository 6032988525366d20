#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// Stand-in for the metadata page until the outside-tool readers and their views exist: it
// keeps the path it was given and names it.
class MetadataView : public QWidget
{
    Q_OBJECT
public:
    explicit MetadataView(QWidget* parent = nullptr);
    ~MetadataView() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);

private:
    QString m_url;
    QLabel* m_label = nullptr;
};
