/*
 * Reads, checks and writes session files that record the open media path and the filter chain as
 * JSON. load() reads a size-capped file and hands it to parse(). parse() checks the version and
 * every filter id, then stores the media URL and the raw filter list. instantiateFilters() later
 * turns that stored list into filter objects. save() writes toJson() atomically. Any stack or
 * parameter change marks the session tainted, and only a successful save clears that mark.
 */
#include "context/sessionsaver.h"

#include "base/writefailure.h"

#include "base/samefile.h"

#include "base/release.h"
#include "context/logging.h"
#include "context/mainctx.h"
#include "filters/filterdeleter.h"
#include "filters/filterfactory.h"
#include "filters/filterparameter.h"
#include "filters/filterstack.h"
#include "filters/imagefilter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>

#include <cmath>
#include <limits>
#include <utility>


namespace sessionsaverdetail {

// Key names shared by parse(), instantiateFilters() and toJson(), so reading and writing agree.
const QString kVersionKey = QStringLiteral("version");
const QString kMediaKey = QStringLiteral("media");
const QString kFiltersKey = QStringLiteral("filters");
const QString kIdKey = QStringLiteral("id");

} // namespace sessionsaverdetail

class SessionSaverPrivate
{
public:
    SessionSaverPrivate(SessionSaver* owner, FilterStack* filterStack, SessionSaver::MediaPath path)
        : q(owner)
        , stack(filterStack)
        , mediaPath(std::move(path))
    {
    }

    // Emits only on a real change, so repeated stack edits send taintedChanged once.
    void setTainted(bool value)
    {
        if (tainted == value)
            return;
        tainted = value;
        emit q->taintedChanged(value);
    }

    QString videoURL;
    QJsonArray filters;
    // -1 means no valid version has been parsed yet.
    int version = -1;
    bool tainted = false;
    SessionSaver* q;
    FilterStack* stack;
    // Called at save time, so the path reflects whatever media is open at that moment.
    SessionSaver::MediaPath mediaPath;
};

SessionSaver::SessionSaver(gsl::not_null<FilterStack*> stack, MediaPath mediaPath, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<SessionSaverPrivate>(this, stack.get(), std::move(mediaPath)))
{
    // The saver is the connection context, so these lambdas stop firing once it is destroyed.
    connect(stack.get(), &FilterStack::stackChanged, this, [this] { d->setTainted(true); });
    connect(stack.get(), &FilterStack::paramChanged, this, [this] { d->setTainted(true); });
}

SessionSaver::SessionSaver(gsl::not_null<MainCtx*> ctx, QObject* parent)
    : SessionSaver(ctx->filterStack(), [ctx = ctx.get()] { return ctx->url(); }, parent)
{
}

SessionSaver::~SessionSaver() = default;

QString SessionSaver::videoURL() const { return d->videoURL; }
bool SessionSaver::tainted() const { return d->tainted; }
int SessionSaver::version() const { return d->version; }

Expected<void> SessionSaver::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(tr("failed to open file %1").arg(path));
    // Read one byte past the limit rather than trusting the size: a pipe or a device has none.
    const QByteArray data = file.read(kMaxFileSize + 1);
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    // The file is closed before the error check, so it is released on every path.
    if (readFailed)
        return failure(tr("failed to read file %1").arg(path));
    // Exactly kMaxFileSize bytes passes; any byte beyond it fails.
    if (data.size() > kMaxFileSize)
        return failure(tr("file %1 is too large for a session file").arg(path));
    return parse(data);
}

Expected<void> SessionSaver::parse(const QByteArray& data)
{
    using namespace sessionsaverdetail;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return failure(error.errorString());
    const QJsonObject root = document.object();

    // A whole number that fits; anything else reads as missing.
    const qint64 version = root.value(kVersionKey).toInteger(-1);
    // A version below the int range becomes -1 and one above it is clamped to the int maximum; the
    // newer-version test below uses the unclamped 64-bit value.
    d->version = version < std::numeric_limits<int>::min() ? -1 : int(std::min<qint64>(version, std::numeric_limits<int>::max()));
    // A file that literally holds -1 is also reported as missing.
    if (d->version == -1)
        return failure(tr("file version missing"));
    if (version > release::kCurrent)
        return failure(tr("file come from a newer version of holvik, please update your software"));

    const QJsonValue media = root.value(kMediaKey);
    if (!media.isString())
        return failure(tr("no media specified in document"));
    const QJsonValue filters = root.value(kFiltersKey);
    if (!filters.isArray())
        return failure(tr("no filter parametters specified in document"));

    const QJsonArray entries = filters.toArray();
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject())
            return failure(tr("unexpected structure in session file"));
        const QJsonValue id = entry.toObject().value(kIdKey);
        if (!id.isDouble())
            return failure(tr("missing field id in session file"));
        // A fraction or a number beyond the ids names no filter (rather than reading as 0).
        const double number = id.toDouble();
        // Example: 2.5 fails the floor test and -1 fails the range test. Comparisons with NaN are
        // false, so NaN is also rejected.
        if (!(number >= 0 && number <= int(ImageFilter::WHEEL_POINT)) || number != std::floor(number))
            return failure(tr("invalid filter id %1").arg(QString::number(number, 'g', 16)));
    }

    // The media and filter list are only replaced after every entry has passed.
    d->videoURL = media.toString();
    d->filters = entries;
    emit videoURLChanged(d->videoURL);
    return {};
}

Expected<std::vector<std::shared_ptr<ImageFilter>>> SessionSaver::instantiateFilters() const
{
    FilterFactory* factory = FilterFactory::instance();
    std::vector<std::shared_ptr<ImageFilter>> out;
    for (const QJsonValue& entry : d->filters) {
        const QJsonObject object = entry.toObject();
        // parse() already checked the id, so the fallback of 0 only applies to a list that did not
        // come through parse().
        const auto id = ImageFilter::ImageFilterId(FilterParameter::readJsonInt(object, sessionsaverdetail::kIdKey).value_or(0));
        const QString name = factory ? factory->name(id) : QString::number(int(id));
        // The stack puts its colour conversions in by itself, and one entered as a filter
        // could never be removed again.
        if (id == ImageFilter::COLOR_CONVERT) {
            qCWarning(lcContext) << "session filter" << int(id) << "is an automatic colour conversion, skipped";
            continue;
        }
        std::unique_ptr<ImageFilter> filter = factory ? factory->create(id) : nullptr;
        // The first failure aborts the whole list, and filters already built are released with
        // out.
        if (!filter)
            return failure(tr("failed to instanciate filter '%1'").arg(name));
        // The stored file version is passed so a filter can read parameters written by older
        // releases.
        if (!filter->fromJson(object, d->version))
            return failure(tr("unable to setup filter '%1'").arg(name));
        out.push_back(FilterDeleter::share(std::move(filter)));
    }
    return out;
}

Expected<void> SessionSaver::save(const QString& path)
{
    // The media under examination is evidence: a session never goes over it.
    const QString media = d->mediaPath();
    // The media path is read now, so the check covers the file open at this moment.
    if (isSameFile(path, media))
        return failure(tr("refusing to write the session over the open media file %1").arg(media));

    const QByteArray bytes = toJson();
    // Written beside the target and renamed over it at the end, so a failure leaves any
    // previous session file whole.
    if (const QString problem = writefailure::targetProblem(path); !problem.isEmpty())
        return failure(tr("failed to open file %1: %2").arg(path, problem));
    QSaveFile file(path);
    // Unbuffered, so a short write shows in the count: a write that fails while the buffer
    // is flushed at commit() goes unnoticed and commit() would rename the truncated file.
    errno = 0;
    // errno is cleared before each step, so deviceReason only sees errors from that step.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(tr("failed to open file %1: %2").arg(path, writefailure::deviceReason(file, errno)));
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        const QString reason = writefailure::deviceReason(file, errno);
        // Discards the temporary file, leaving any existing target untouched.
        file.cancelWriting();
        return failure(tr("failed to write in file %1: %2").arg(path, reason));
    }
    // Reached only when the data is committed, so a failed save keeps the tainted mark.
    d->setTainted(false);
    return {};
}

QByteArray SessionSaver::toJson() const
{
    QJsonArray filters;
    const FilterStack* stack = d->stack;
    for (int row = 0; row < stack->rowCount(); ++row) {
        const auto* filter = stack->index(row).data(FilterStack::FilterRole).value<ImageFilter*>();
        // Colour conversions are skipped here as well as in instantiateFilters(), so saving and
        // reloading never adds them to the stack.
        if (!filter || filter->id() == ImageFilter::COLOR_CONVERT)
            continue;
        filters.append(filter->toJson());
    }
    QJsonObject root;
    // The current release is written, so a file saved by this build passes parse()'s newer-version
    // check.
    root.insert(sessionsaverdetail::kVersionKey, release::kCurrent);
    root.insert(sessionsaverdetail::kMediaKey, d->mediaPath());
    root.insert(sessionsaverdetail::kFiltersKey, filters);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
