#pragma once

#include "base/expected.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <gsl/pointers>

#include <functional>
#include <memory>
#include <vector>

class FilterStack;
class ImageFilter;
class MainCtx;
class SessionSaverPrivate;

// A session file (".holvik"): the media path and the filter chain with every parameter, as
// {"version", "media", "filters"}. Reads and validates such a file, turns its filters back
// into filter objects, writes the current state of the context, and tracks whether the
// chain changed since this object was made or last saved.
//
// Threads: GUI thread only; the display thread reaches instantiateFilters through a blocking
// call into the GUI thread.
class SessionSaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString videoURL READ videoURL NOTIFY videoURLChanged)
    Q_PROPERTY(bool tainted READ tainted NOTIFY taintedChanged)

public:
    // Larger files are refused before they are read: a session holds a few filters.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    // The media path is asked for when the file is written, so it is the path at that moment.
    using MediaPath = std::function<QString()>;

    // What a session is made of: the chain it saves and watches, and the open media's path.
    SessionSaver(gsl::not_null<FilterStack*> stack, MediaPath mediaPath, QObject* parent = nullptr);
    // The global context's chain and media path.
    explicit SessionSaver(gsl::not_null<MainCtx*> ctx, QObject* parent = nullptr);
    ~SessionSaver() override;

    Expected<void> load(const QString& path);
    // Validates a document; only a valid one replaces the stored media and filters.
    Expected<void> parse(const QByteArray& data);
    // New filters from the stored objects, in file order; the session is not changed.
    Expected<std::vector<std::shared_ptr<ImageFilter>>> instantiateFilters() const;
    // Replaces the file as a whole: a failure leaves any previous file as it was.
    Expected<void> save(const QString& path);
    // The file's bytes for the context's current media and chain.
    QByteArray toJson() const;

    QString videoURL() const;
    bool tainted() const;
    // The "version" of the last file read, -1 before any.
    int version() const;

signals:
    void videoURLChanged(const QString& videoURL);
    void taintedChanged(bool tainted);

private:
    std::unique_ptr<SessionSaverPrivate> d;
};
