/*
 * Keeps the url and text in the private part. urlChanged is connected directly to onUrlChanged, so
 * when setUrl stores a different url, the old process stops, the text empties and reset() runs
 * before setUrl returns. Stopping comes first, so no old output lands after the clear.
 */
#include "analysis/externalprocessparser.h"

#include "analysis/logging.h"

#include "analysis/externalprocessparser_p.h"

#include <QLoggingCategory>

ExternalProcessParserPrivate::~ExternalProcessParserPrivate() = default;

ExternalProcessParser::ExternalProcessParser(std::unique_ptr<ExternalProcessParserPrivate> d, QObject* parent)
    : AsyncModel(parent)
    , d_ptr(std::move(d))
{
    connect(this, &ExternalProcessParser::urlChanged, this, &ExternalProcessParser::onUrlChanged, Qt::DirectConnection);
}

ExternalProcessParser::~ExternalProcessParser() = default;

QString ExternalProcessParser::url() const { return d_ptr->url; }

void ExternalProcessParser::setUrl(const QString& url)
{
    if (url == d_ptr->url)
        return;
    d_ptr->url = url;
    emit urlChanged(url);
}

QString ExternalProcessParser::text() const { return d_ptr->text; }

void ExternalProcessParser::onUrlChanged()
{
    qCDebug(lcMetadata) << "clear text";
    d_ptr->stopProcess();
    d_ptr->text.clear();
    emit textChanged(d_ptr->text);
    reset();
}
