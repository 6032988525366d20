/*
 * Stateless helpers for the export jobs: naming and recognizing exported image files, summarizing
 * frame lists, mapping timestamps onto an int progress range, and deriving encoder time bases,
 * timestamps, frame durations and bit rates. ptsScaleForSteps narrows ptsScale, both bound the
 * factor encoderTimeBase applies, and EncoderTimestamps multiplies stream offsets by that same
 * scale, so they land exactly on encoder ticks.
 */
#include "export/exportmath.h"

#include <QStringList>

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace exportmath {

QString frameRuns(const std::vector<int64_t>& ascending)
{
    QStringList runs;
    std::optional<int64_t> first;
    int64_t last = 0;
    // Emits the open run, if any; it runs before each new run and once after the loop, so empty
    // input yields an empty string.
    const auto close = [&] {
        if (!first)
            return;
        runs << (*first == last ? QString::number(*first) : QStringLiteral("%1\u2013%2").arg(*first).arg(last));
    };
    for (const int64_t frame : ascending) {
        if (frame < 0)
            continue;
        // Repeated numbers stay in the current run: 1, 2, 3, 3, 5 gives "1–3, 5".
        if (first && (frame == last || frame == last + 1)) {
            last = frame;
            continue;
        }
        close();
        first = frame;
        last = frame;
    }
    close();
    return runs.join(QStringLiteral(", "));
}


QString imageFileName(const QString& prefix, std::optional<int64_t> frameNumber, int64_t pts, const QString& extension)
{
    if (frameNumber)
        return QStringLiteral("%1%2.%3").arg(prefix).arg(*frameNumber).arg(extension);
    return QStringLiteral("%1-1_pts%2.%3").arg(prefix).arg(pts).arg(extension);
}

bool isImageFileNameInRange(const QString& fileName, const QString& prefix, const QString& extension, int64_t first,
                            int64_t last)
{
    const QString suffix = QLatin1Char('.') + extension;
    // The length check keeps the middle part non-empty, so prefix plus extension alone is
    // rejected.
    if (!fileName.startsWith(prefix) || !fileName.endsWith(suffix) || fileName.size() <= prefix.size() + suffix.size())
        return false;
    const QStringView middle = QStringView(fileName).mid(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    // Unnumbered names are accepted whenever the timestamp part parses, whatever first and last
    // are.
    if (middle.startsWith(u"-1_pts")) {
        bool ok = false;
        (void)middle.mid(6).toLongLong(&ok);
        return ok;
    }
    // Only the canonical decimal form is a name the export writes ("010" is not).
    bool ok = false;
    const qint64 number = middle.toLongLong(&ok);
    if (!ok || QString::number(number) != middle)
        return false;
    return number >= first && number <= last;
}

ProgressScale::ProgressScale(int64_t firstPts, int64_t lastPts)
    : m_first(firstPts)
{
    // The span in unsigned arithmetic: timestamps from damaged files may lie far apart.
    const uint64_t span = lastPts > firstPts ? uint64_t(lastPts) - uint64_t(firstPts) : 0;
    // Example: a span of 5,000,000,000 gives unit 3 and maximum 1,666,666,666; a reversed or empty
    // range gives maximum 0.
    constexpr uint64_t kMax = std::numeric_limits<int>::max();
    const uint64_t unit = span <= kMax ? 1 : span / kMax + 1;
    m_unit = int64_t(unit);
    m_span = int64_t(span / unit);
}

int ProgressScale::maximum() const
{
    return int(m_span);
}

int ProgressScale::valueAt(int64_t pts) const
{
    if (pts <= m_first)
        return 0;
    // pts is past m_first here, so the unsigned difference is exact even when the two lie far
    // apart.
    const uint64_t offset = uint64_t(pts) - uint64_t(m_first);
    return int(std::min<uint64_t>(offset / uint64_t(m_unit), uint64_t(m_span)));
}

int64_t durationMicroseconds(int64_t duration, AVRational timeBase)
{
    if (duration == AV_NOPTS_VALUE || timeBase.num == 0 || timeBase.den == 0)
        return 0;
    // Example: 3600 ticks at 1/90000 is 40000 microseconds.
    return av_rescale_q_rnd(duration, timeBase, AVRational{1, 1000000}, AV_ROUND_ZERO);
}

namespace {

bool isValid(AVRational r)
{
    // Zero or negative parts fail, so the 1/25 and 25/1 defaults replace them.
    return r.num >= 1 && r.den >= 1;
}

} // namespace

int64_t ptsScale(AVRational streamTimeBase)
{
    constexpr int64_t kLimit = (int64_t(1) << 30) - 1;
    const AVRational tb = validTimeBase(streamTimeBase);
    int64_t scale = 1000;
    // 1/90000 keeps 1000 (90,000,000 fits); 1/10000000 drops to 100.
    while (scale > 1 && int64_t(tb.den) * scale > kLimit)
        scale /= 10;
    return scale;
}

int64_t ptsScaleForSteps(AVRational streamTimeBase, int64_t largestStep)
{
    constexpr int64_t kLimit = (int64_t(1) << 28) - 1;
    int64_t scale = ptsScale(streamTimeBase);
    // In the file's ticks: the muxer counts in 1/denominator, a step is numerator of them.
    const int64_t num = validTimeBase(streamTimeBase).num;
    // Clamping before the multiplication keeps this product, and the doubled scaled step below,
    // clear of int64 overflow.
    const int64_t step = std::min(std::clamp<int64_t>(largestStep, 0, kLimit) * num, kLimit);
    // Example at 1/90000 with a two-second step of 180000: 2 times 180000 times 1000 passes the
    // limit, times 100 does not, so the scale is 100.
    while (scale > 1 && 2 * step * scale > kLimit)
        scale /= 10;
    return scale;
}

AVRational validTimeBase(AVRational streamTimeBase)
{
    return isValid(streamTimeBase) ? streamTimeBase : AVRational{1, 25};
}

AVRational encoderTimeBase(AVRational streamTimeBase)
{
    return encoderTimeBase(streamTimeBase, ptsScale(streamTimeBase));
}

AVRational encoderTimeBase(AVRational streamTimeBase, int64_t scale)
{
    const AVRational tb = validTimeBase(streamTimeBase);
    // A denominator over the limit even unscaled stays as it is; a scale never raises it past
    // what ptsScale allows.
    const int64_t factor = std::clamp<int64_t>(scale, 1, ptsScale(tb));
    // The clamp keeps den times factor within int: 1/90000 at scale 100 gives 1/9000000.
    return AVRational{tb.num, int(int64_t(tb.den) * factor)};
}

AVRational validFrameRate(AVRational averageFrameRate)
{
    return isValid(averageFrameRate) ? averageFrameRate : AVRational{25, 1};
}

int64_t frameDurationTicks(AVRational frameRate, AVRational encoderTimeBase)
{
    const AVRational rate = validFrameRate(frameRate);
    if (!isValid(encoderTimeBase))
        return 1;
    // A frame lasts den/num seconds: 25/1 into 1/90000000 is 3,600,000 ticks; an invalid encoder
    // base gives 1 above.
    return std::max<int64_t>(1, av_rescale_q(1, AVRational{rate.den, rate.num}, encoderTimeBase));
}

int64_t qualityBitRate(int quality, AVRational frameRate, int width, int height)
{
    const AVRational rate = validFrameRate(frameRate);
    // Width times height is taken in 64 bits; 1920x1080 at 25/1 with quality 1 gives 4,147,200.
    const double x = double(rate.num) / double(rate.den) * double(int64_t(width) * int64_t(height));
    const double factor = quality == 0 ? 0.04 : quality == 1 ? 0.08 : 0.15;
    return int64_t(x * factor);
}

EncoderTimestamps::EncoderTimestamps(int64_t firstPts, int64_t scale)
    : m_first(firstPts)
    , m_scale(std::max<int64_t>(1, scale))
{
}

int64_t EncoderTimestamps::next(int64_t pts)
{
    // Example, first 1000 and scale 100: 1040 gives 4000, a repeated 1040 gives 4001, a later 1030
    // gives 4002.
    int64_t p = (pts - m_first) * m_scale;
    if (m_any && m_last >= p)
        p = m_last + 1;
    m_last = p;
    m_any = true;
    return p;
}

int evenSize(int size)
{
    // Odd sizes grow by one: 5 becomes 6, 6 stays 6.
    return size + (size & 1);
}

} // namespace exportmath
