/*
 * Shared helpers for the export tests. They generate H.264 fixture clips with ffmpeg, wait for
 * async jobs, read the frame number drawn into an image, compare and hash files, and set up
 * fixtures: a long clip, a clip with damaged payload, a copied evidence file, and a filter that
 * always throws. Waits use QTest::qWaitFor with long timeouts. Most helpers report problems as
 * gtest failures and return an empty or false result, so callers can assert on it.
 */
#include "exporttestsupport.h"

#include "context/holvikfilterfactory.h"
#include "context/mainctx.h"
#include "filters/filterstack.h"
#include "filters/imagefilter.h"
#include "fixtures.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "widgets/asyncmodelfilesaver.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

// Keyframes every 12 frames with scene cuts disabled, two B-frames and yuv420p. The clips
// therefore have frame reordering and a regular keyframe spacing.
const QStringList kH264 = {"-c:v", "libx264", "-preset", "veryfast", "-g", "12", "-keyint_min", "12",
                           "-sc_threshold", "0", "-bf", "2", "-pix_fmt", "yuv420p"};

} // namespace

namespace exporttest {

QString indexedClip()
{
    // The clip has 130 frames, so valid frame numbers run from 0 to 129.
    return fixtures::generate(QStringLiteral("export-indexed-130.mp4"), fixtures::indexedVideoSource(130) + kH264);
}

QString indexedClip250()
{
    return fixtures::generate(QStringLiteral("export-indexed-250.mp4"), fixtures::indexedVideoSource(250) + kH264);
}

QString longClip()
{
    // The test source runs 12 s at 25 fps and 1280x720.
    return fixtures::generate(QStringLiteral("export-long-720p.mp4"),
                              QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=12"} + kH264);
}

bool buildIndex(PacketIndex* index, const QString& media, int track)
{
    index->parse(media, track);
    // The wait ends on DONE or FAILED, with a 120 s limit. Only DONE counts as success.
    const bool ended = QTest::qWaitFor(
        [&] { return index->state() == AsyncModel::DONE || index->state() == AsyncModel::FAILED; }, 120000);
    return ended && index->state() == AsyncModel::DONE;
}

bool waitForEnd(const AsyncModel& job, int timeoutMs)
{
    return QTest::qWaitFor([&] { return job.state() == AsyncModel::DONE || job.state() == AsyncModel::FAILED; },
                           timeoutMs);
}

// Reads 16 bits from the middle row, least significant first. Each bit is a 20-pixel-wide cell
// sampled at its centre, x = bit * 20 + 10, and a gray level of 128 or more sets the bit. A null
// image or one narrower than 320 pixels gives -1.
int frameIndexOf(const QImage& image)
{
    constexpr int kBitWidth = 20;
    constexpr int kBits = 16;
    if (image.isNull() || image.width() < kBits * kBitWidth)
        return -1;
    const int row = image.height() / 2;
    int value = 0;
    for (int bit = 0; bit < kBits; ++bit)
        if (qGray(image.pixel(bit * kBitWidth + kBitWidth / 2, row)) >= 128)
            value |= 1 << bit;
    return value;
}

QList<int> shownFrames(const QString& video, const QString& folder)
{
    QList<int> shown;
    // ffmpeg writes one PNG per decoded frame with a four-digit counter. The name sort in filesIn
    // therefore returns the frames in output order.
    if (!runFfmpeg({"-i", video, QDir(folder).filePath(QStringLiteral("%04d.png"))}))
        return shown;
    for (const QString& name : filesIn(folder))
        shown << frameIndexOf(QImage(QDir(folder).filePath(name)));
    return shown;
}

// PSNR over the R, G and B channels of both images converted to RGB32. A size mismatch or a null
// image gives 0, and identical images give infinity.
double psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    if (mse == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / mse);
}

QStringList filesIn(const QString& directory)
{
    // Hidden and system files are listed too, sorted by name, so nothing an export wrote is
    // missed.
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray sha256(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // -y lets ffmpeg overwrite its output and -nostdin stops it from waiting on input. The merged
    // channel makes the failure message show everything ffmpeg printed.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAll().toStdString();
        return false;
    }
    return true;
}

// Indexes the long clip without opening it in the player and keeps its frame count. More than 100
// frames are required.
void LongClipTest::SetUp()
{
    clip = longClip();
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(buildIndex(ctx.packetIndex(), clip));
    frames = int(ctx.packetIndex()->framesCount());
    ASSERT_GT(frames, 100);
}

namespace {

class FailingFilter : public ImageFilter
{
public:
    FailingFilter()
        : ImageFilter(u"failing", TONE)
    {
    }
    QList<FilterParameter*> parameters() const override { return {}; }
    // Every call throws, so any export that passes a frame through this filter fails.
    PictureData process(const PictureData&) override { throw std::runtime_error("Unsupported AVPixelFormat"); }
    QJsonObject paramsToJson() const override { return {}; }
    bool paramsFromJson(const QJsonObject&) override { return true; }
};

// Gives the failing filter for TONE and delegates every other id, and all names, to the real
// factory.
class FailingToneFactory : public FilterFactory
{
public:
    QString name(ImageFilter::ImageFilterId id) const override { return m_real.name(id); }
    std::unique_ptr<ImageFilter> create(ImageFilter::ImageFilterId id) const override
    {
        if (id == ImageFilter::TONE)
            return std::make_unique<FailingFilter>();
        return m_real.create(id);
    }

private:
    HolvikFilterFactory m_real;
};

// Finds the first "mdat" bytes and reads the 32-bit big-endian box size in front of them. It then
// overwrites 24 runs of 32 random bytes inside the box payload. The end bound stays 33 bytes short
// of the box end or of the file end, so a run starting at the bound still ends inside. Damage
// therefore never touches the box header or the bytes after the box. The seed makes each copy
// reproducible.
QString damagedCopy(const QString& clip, unsigned seed, const QString& folder)
{
    QFile source(clip);
    if (!source.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << clip.toStdString();
        return {};
    }
    QByteArray bytes = source.readAll();
    const qsizetype mdat = bytes.indexOf("mdat");
    if (mdat <= 4) {
        ADD_FAILURE() << "no mdat box in " << clip.toStdString();
        return {};
    }
    const qsizetype mdatSize = qsizetype(qFromBigEndian<quint32>(bytes.constData() + mdat - 4));
    const qsizetype begin = mdat + 4;
    const qsizetype end = std::min<qsizetype>(mdat - 4 + mdatSize, bytes.size()) - 33;
    if (end <= begin + 1000) {
        ADD_FAILURE() << "the mdat box of " << clip.toStdString() << " is too small";
        return {};
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<qsizetype> where(begin, end);
    for (int spot = 0; spot < 24; ++spot) {
        const qsizetype at = where(random);
        for (int i = 0; i < 32; ++i)
            bytes[at + i] = char(random());
    }
    const QString damaged = QDir(folder).filePath(QStringLiteral("damaged.mp4"));
    QFile file(damaged);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << damaged.toStdString();
        return {};
    }
    return damaged;
}

} // namespace

// Installs a global factory that makes TONE fail and adds an applied failing filter to the stack.
// It returns the previous factory for the caller to restore. If the stack refuses the filter, the
// previous factory is restored at once and nullptr is returned.
FilterFactory* addFailingFilter(FilterStack* stack)
{
    FilterFactory* previous = FilterFactory::instance();
    static FailingToneFactory factory; // outlives every task that may still hold it
    FilterFactory::setInstance(&factory);
    auto failing = std::make_shared<FailingFilter>();
    if (!stack->addFilter(failing)) {
        FilterFactory::setInstance(previous);
        return nullptr;
    }
    failing->setIsApplied(true);
    return previous;
}

// The index is built only when the damaged copy was written, and its result is not checked here.
DamagedClip::DamagedClip(const QString& clip, unsigned seed)
    : path(damagedCopy(clip, seed, dir.path()))
{
    if (!path.isEmpty())
        buildIndex(ctx.packetIndex(), path);
}

// The digest and modification time are set only if the copy succeeded, so tests can later compare
// them against the file.
Evidence::Evidence(const QString& fixture)
    : path(folder.filePath(QStringLiteral("evidence.mp4")))
{
    if (!QFile::copy(fixture, path))
        return;
    digest = sha256(path);
    modified = QFileInfo(path).lastModified();
}

// Uses the same readiness test as the toolbox fixture: loaded, a current picture, and a finished
// packet index.
bool openAndWait(MainCtx& ctx, const QString& media)
{
    ctx.openVideo(media);
    Player* player = ctx.player();
    return QTest::qWaitFor(
        [&] {
            return player->loadingState() == Player::LOADED && player->currentPicture()
                   && ctx.packetIndex()->state() == AsyncModel::DONE;
        },
        60000);
}

// Every dialog run selects path and accepts, so each export goes straight to that path.
void answerDialog(AsyncModelFileSaver* saver, const QString& path)
{
    saver->setDialogRunner([path](QFileDialog& dialog) {
        emit dialog.fileSelected(path);
        return int(QDialog::Accepted);
    });
}

// Records each userError emitted during action and returns their argument lists. Message boxes
// still open as top-level widgets are deleted so they cannot block later tests.
QList<QList<QVariant>> userErrorsOf(MainCtx& ctx, const std::function<void()>& action)
{
    QSignalSpy errors(&ctx, &MainCtx::userError);
    action();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w))
            delete w;
    return errors;
}

} // namespace exporttest
