#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class AsyncModelFileSaver;
class MetadataViewPrivate;

// The "Metadata" page: the report of one outside tool (MediaInfo, ffprobe or ExifTool) about
// the open file, and its export as a text file. The chosen tool runs on every change of the
// url, shown or not, so its report is ready when the page is opened. GUI thread only.
class MetadataView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
public:
    explicit MetadataView(QWidget* parent = nullptr);
    ~MetadataView() override;

    QString url() const;
    void setUrl(const QString& url);

    // The page's save dialog, for a dialog runner in tests.
    AsyncModelFileSaver* saver() const;

signals:
    void urlChanged(const QString& url);
    // An export that was refused or could not be written, for the user.
    void userWarning(const QString& message, const QString& title);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<MetadataViewPrivate> d;
};
