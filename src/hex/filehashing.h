#pragma once

#include "base/asyncmodel.h"

// Stand-in for the whole-file digest job: it keeps the file and returns to its initial
// state when the file changes. It only ever reads the file.
class FileHashing : public AsyncModel
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
public:
    explicit FileHashing(QObject* parent = nullptr);
    ~FileHashing() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);

signals:
    void urlChanged(const QString& url);

private:
    QString m_url;
};
