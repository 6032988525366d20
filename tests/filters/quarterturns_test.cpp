// Quarter and half turns of an odd-sized frame against ffmpeg's own transpose and flips, byte
// for byte: the rotate filter and the perspective filter move every pixel onto one pixel,
// for a BGRA source and for a 4:2:0 source that the chain's conversion makes BGRA first (as
// ffmpeg's bilinear scaler does, which the conversion is checked against too).
#include "filters/colorconvert.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/perspectiverotation.h"
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "fixtures.h"
#include "utils/picturedata.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kWidth = 641;
constexpr int kHeight = 361;

QString sizeText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The raw BGRA frame ffmpeg writes for `filters` (empty: none) applied to the raw source.
QByteArray ffmpegOutput(const QString& name, const QString& source, const char* sourceFormat, const QString& filters)
{
    QStringList args{"-f", "rawvideo", "-pix_fmt", sourceFormat, "-s", sizeText(kWidth, kHeight), "-i", source};
    if (!filters.isEmpty())
        args << "-vf" << filters;
    args << "-pix_fmt" << "bgra" << "-f" << "rawvideo";
    return readAll(fixtures::generate(name, args));
}

// One test-pattern picture of the odd size as a raw file of the given format.
QString rawSource(const char* format)
{
    return fixtures::generate(QStringLiteral("turn-source-%1.%2").arg(sizeText(kWidth, kHeight), QLatin1String(format)),
                              {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=1").arg(sizeText(kWidth, kHeight)),
                               "-frames:v", "1", "-pix_fmt", format, "-f", "rawvideo"});
}

PictureData pictureOfRaw(const QByteArray& bytes, AVPixelFormat format)
{
    PictureData picture(kWidth, kHeight, AVRational{1, 1}, format);
    const AVFrame* frame = picture.frame.get();
    uint8_t* planes[4] = {};
    int lines[4] = {};
    const int size = av_image_fill_arrays(planes, lines, reinterpret_cast<const uint8_t*>(bytes.constData()), format,
                                          kWidth, kHeight, 1);
    if (size != bytes.size())
        return {};
    av_image_copy(const_cast<uint8_t**>(frame->data), const_cast<int*>(frame->linesize),
                  const_cast<const uint8_t**>(planes), lines, format, kWidth, kHeight);
    return picture;
}

QByteArray bytesOf(const AVFrame* frame)
{
    const auto format = AVPixelFormat(frame->format);
    QByteArray bytes(av_image_get_buffer_size(format, frame->width, frame->height, 1), Qt::Uninitialized);
    av_image_copy_to_buffer(reinterpret_cast<uint8_t*>(bytes.data()), int(bytes.size()), frame->data, frame->linesize,
                            format, frame->width, frame->height, 1);
    return bytes;
}

// The count of pixels that differ, or -1 when the sizes differ.
int differingPixels(const QByteArray& got, const QByteArray& want)
{
    if (got.size() != want.size())
        return -1;
    int differing = 0;
    for (qsizetype i = 0; i < got.size(); i += 4)
        differing += std::memcmp(got.constData() + i, want.constData() + i, 4) != 0;
    return differing;
}

TEST(QuarterTurns, EqualFfmpegsTransposeAndFlipsByteForByte)
{
    struct Source {
        const char* format;
        AVPixelFormat pixelFormat;
        const char* conversion; // ffmpeg's filters for what the chain's conversion does
    };
    struct Turn {
        const char* filter;  // "rotate" or "perspective"
        float angle;
        const char* ffmpeg;  // what ffmpeg does for it
        int width;
        int height;
    };
    const Turn turns[] = {
        {"rotate", 90, "transpose=cclock", kHeight, kWidth},
        {"rotate", -90, "transpose=clock", kHeight, kWidth},
        {"rotate", 180, "hflip,vflip", kWidth, kHeight},
        {"perspective", 180, "hflip,vflip", kWidth, kHeight},
    };
    for (const Source& source : {Source{"bgra", AV_PIX_FMT_BGRA, ""},
                                Source{"yuv420p", AV_PIX_FMT_YUV420P, "scale=flags=bilinear,format=bgra"}}) {
        const QString raw = rawSource(source.format);
        ASSERT_FALSE(raw.isEmpty());
        const PictureData in = pictureOfRaw(readAll(raw), source.pixelFormat);
        ASSERT_TRUE(in.frame) << source.format;
        // The chain's own conversion, as the player and the exporter run it.
        PictureData bgra = in;
        if (source.pixelFormat != AV_PIX_FMT_BGRA) {
            ColorConvert convert;
            convert.setPixelFormat(source.pixelFormat);
            convert.setOutputPixelFormat(AV_PIX_FMT_BGRA);
            convert.setIsApplied(true);
            bgra = convert.process(in);
            ASSERT_TRUE(bgra.frame);
            ASSERT_EQ(differingPixels(bytesOf(bgra.frame.get()),
                                      ffmpegOutput(QStringLiteral("turn-%1-none.bgra").arg(QLatin1String(source.format)), raw,
                                                   source.format, QString::fromLatin1(source.conversion))),
                      0)
                << "the conversion alone";
        }
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string(source.format) + " " + turn.filter + " " + std::to_string(turn.angle));
            PictureData out;
            if (QByteArray(turn.filter) == "rotate") {
                RotateFilter filter;
                filter.angleParam()->setValue(turn.angle);
                out = filter.process(bgra);
            } else {
                PerspectiveRotation filter;
                filter.angleParam()->setValue(turn.angle);
                out = filter.process(bgra);
            }
            ASSERT_TRUE(out.frame);
            ASSERT_EQ(out.frame->width, turn.width);
            ASSERT_EQ(out.frame->height, turn.height);
            const QString name = QStringLiteral("turn-%1-%2.bgra")
                                     .arg(QLatin1String(source.format), QString::fromLatin1(turn.ffmpeg).replace(QLatin1Char(','), QLatin1Char('-')));
            QStringList filters{QString::fromLatin1(turn.ffmpeg)};
            if (*source.conversion)
                filters.prepend(QString::fromLatin1(source.conversion));
            const QByteArray want = ffmpegOutput(name, raw, source.format, filters.join(QLatin1Char(',')));
            ASSERT_FALSE(want.isEmpty());
            EXPECT_EQ(differingPixels(bytesOf(out.frame.get()), want), 0);
        }
    }
}

} // namespace
