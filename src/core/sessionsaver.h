#pragma once

#include "core/base/expected.h"

#include <QObject>
#include <QString>

#include <gsl/pointers>

class MainCtx;

// Stand-in for the session file: reads and writes {"version", "media", "filters"} so that
// the context's session paths can be built; the filter chain arrives with the filter stack.
class SessionSaver : public QObject
{
    Q_OBJECT
public:
    explicit SessionSaver(gsl::not_null<MainCtx*> ctx, QObject* parent = nullptr);
    ~SessionSaver() override;

    Expected<void> load(const QString& path);
    Expected<void> save(const QString& path);

    QString videoURL() const { return m_videoUrl; }
    bool tainted() const { return m_tainted; }

private:
    MainCtx* m_ctx;
    QString m_videoUrl;
    bool m_tainted = false;
};
