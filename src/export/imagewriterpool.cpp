#include "export/imagewriterpool.h"

#include "export/exportlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <exception>

ImageWriterPool::ImageWriterPool(int threads, int capacity)
    : m_slots(std::max(capacity, std::max(threads, 1)))
{
    m_pool.setMaxThreadCount(std::max(threads, 1));
    m_pool.setObjectName(QStringLiteral("image writers"));
}

ImageWriterPool::~ImageWriterPool()
{
    discardPending();
    finish();
}

int ImageWriterPool::defaultThreadCount()
{
    return std::clamp(QThread::idealThreadCount(), 2, 8);
}

bool ImageWriterPool::submit(QImage image, const QString& path, const char* format, int quality)
{
    if (m_failed.load() || m_discard.load())
        return false;
    m_slots.acquire();
    if (m_failed.load() || m_discard.load()) {
        m_slots.release();
        return false;
    }
    // The semaphore bounds what waits in the pool's queue.
    m_pool.start([this, image = std::move(image), path, format, quality] {
        if (!m_discard.load() && !m_failed.load()) {
            try {
                if (std::optional<QString> error = writeImage(image, path, format, quality))
                    recordError(*error);
            } catch (const std::exception& error) {
                recordError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what())));
            } catch (...) {
                recordError(QStringLiteral("%1: write failed").arg(QDir::toNativeSeparators(path)));
            }
        }
        m_slots.release();
    });
    return true;
}

void ImageWriterPool::discardPending()
{
    m_discard.store(true);
}

void ImageWriterPool::finish()
{
    m_pool.waitForDone();
}

std::optional<QString> ImageWriterPool::firstError() const
{
    QMutexLocker locker(&m_mutex);
    return m_error;
}

void ImageWriterPool::recordError(const QString& message)
{
    qCWarning(lcExport).noquote() << "image write failed:" << message;
    QMutexLocker locker(&m_mutex);
    if (!m_error)
        m_error = message;
    m_failed.store(true);
}

std::optional<QString> ImageWriterPool::writeImage(const QImage& image, const QString& path, const char* format,
                                                   int quality)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QCoreApplication::translate("ImageWriterPool", "cannot write %1: %2").arg(shown, file.errorString());
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return QCoreApplication::translate("ImageWriterPool", "cannot write %1: %2").arg(shown, writer.errorString());
    }
    if (!file.commit())
        return QCoreApplication::translate("ImageWriterPool", "cannot write %1: %2").arg(shown, file.errorString());
    return std::nullopt;
}
