/*
 * Reads and writes session files as JSON objects with "version", "media" and "filters" keys. load
 * checks the version and media path before keeping the path. save builds the object from the
 * context's current url and clears the tainted flag once the file is written.
 */
#include "core/sessionsaver.h"

#include "core/base/release.h"
#include "core/mainctx.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

SessionSaver::SessionSaver(gsl::not_null<MainCtx*> ctx, QObject* parent)
    : QObject(parent)
    , m_ctx(ctx.get())
{
}

SessionSaver::~SessionSaver() = default;

Expected<void> SessionSaver::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return failure(error.errorString());
    // A root that is not an object gives an empty object here, so an array or scalar file fails as
    // "missing version".
    const QJsonObject root = doc.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble())
        return failure(tr("missing version"));
    // Files from a newer release are refused; equal or older versions pass.
    if (version.toInteger() > release::kCurrent)
        return failure(tr("file version is newer"));
    const QJsonValue media = root.value(QStringLiteral("media"));
    if (!media.isString())
        return failure(tr("missing media"));
    // Stored only after every check passed, so a failed load keeps the previous path.
    m_videoUrl = media.toString();
    return {};
}

Expected<void> SessionSaver::save(const QString& path)
{
    QJsonObject root;
    root.insert(QStringLiteral("version"), release::kCurrent);
    root.insert(QStringLiteral("media"), m_ctx->url());
    root.insert(QStringLiteral("filters"), QJsonArray());
    // QSaveFile writes to a temporary file and commit replaces the target in one step, so any
    // failure leaves the old file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(file.errorString());
    file.write(QJsonDocument(root).toJson());
    if (!file.commit())
        return failure(file.errorString());
    // Cleared only after a successful commit.
    m_tainted = false;
    return {};
}
