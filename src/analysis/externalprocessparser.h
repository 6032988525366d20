#pragma once

#include "base/asyncmodel.h"

#include <QObject>
#include <QString>

#include <memory>

class ExternalProcessParserPrivate;

// The plain-text report of an outside tool about one media file. The report is only held and
// shown, never parsed. States: UNINITIALIZED (new, url changed, cancelled), PROCESSING (the
// tool runs), DONE (the tool ended, whatever its exit code; its output is the text) and FAILED
// (the tool could not be started; failedReason says why). GUI thread only.
class ExternalProcessParser : public AsyncModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    ~ExternalProcessParser() override;

    QString url() const;
    // A new url empties the text, stops a tool still running for the old one and returns the
    // reader to UNINITIALIZED; the same url again does nothing.
    void setUrl(const QString& url);

    // Everything the tool runs printed since the text was last emptied.
    QString text() const;

    // Runs the tool on the url; does nothing while the url is empty.
    virtual void parse() = 0;

signals:
    void urlChanged(const QString& url);
    void textChanged(const QString& text);

protected:
    ExternalProcessParser(std::unique_ptr<ExternalProcessParserPrivate> d, QObject* parent);

    ExternalProcessParserPrivate* d_func() const { return d_ptr.get(); }

private:
    void onUrlChanged();

    std::unique_ptr<ExternalProcessParserPrivate> d_ptr;
};
