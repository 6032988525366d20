/*
 * Tests the zero-copy views between FFmpeg frames, OpenCV matrices and QImages. toCvMat wraps one
 * plane of a frame, keeps padded line steps and, for formats outside its table, throws a
 * cv::Exception from the writable overload and std::runtime_error from the const one. toQImage
 * shares pixels and takes a frame reference so the image outlives its holder, while wrapQImage
 * shares them without one. imageToCvMat detaches a shared QImage before a writable view but not
 * for a const one, and a few small Qt-to-OpenCV conversions are checked.
 */
#include "utils/opencvhelpers.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// A frame with buffers whose lines are padded by `align` (FFmpeg pads to the alignment).
AVFramePtr frameOf(int width, int height, AVPixelFormat format, int align = 0)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    AVFramePtr frame;
    AVFrame* f = frame.allocate();
    f->width = width;
    f->height = height;
    f->format = format;
    EXPECT_EQ(av_frame_get_buffer(f, align), 0);
    return frame;
}

// dataPlane is the frame->data index the view must start at; for packed and gray formats any
// requested plane maps to 0.
struct ViewCase {
    AVPixelFormat format;
    int plane;
    int type;
    int cols;
    int rows;
    int dataPlane;
};

TEST(FrameViews, EveryFormatAndPlaneByTheTable)
{
    // Odd sizes check chroma rounding: the table expects halves rounded down, 1921 giving 960 and
    // 1081 giving 540.
    const int W = 1921;
    const int H = 1081;
    const std::vector<ViewCase> cases = {
        {AV_PIX_FMT_YUV420P, 0, CV_8UC1, W, H, 0},        {AV_PIX_FMT_YUV420P, 1, CV_8UC1, 960, 540, 1},
        {AV_PIX_FMT_YUV420P, 2, CV_8UC1, 960, 540, 2},    {AV_PIX_FMT_YUVJ420P, 2, CV_8UC1, 960, 540, 2},
        {AV_PIX_FMT_YUV422P, 1, CV_8UC1, 960, H, 1},      {AV_PIX_FMT_YUVJ422P, 2, CV_8UC1, 960, H, 2},
        {AV_PIX_FMT_YUV444P, 1, CV_8UC1, W, H, 1},        {AV_PIX_FMT_YUVJ444P, 2, CV_8UC1, W, H, 2},
        {AV_PIX_FMT_NV12, 0, CV_8UC1, W, H, 0},           {AV_PIX_FMT_NV12, 1, CV_8UC2, 960, 540, 1},
        {AV_PIX_FMT_NV21, 1, CV_8UC2, 960, 540, 1},       {AV_PIX_FMT_BGR24, 0, CV_8UC3, W, H, 0},
        {AV_PIX_FMT_BGR24, 2, CV_8UC3, W, H, 0},          {AV_PIX_FMT_GRAY8, 2, CV_8UC1, W, H, 0},
        {AV_PIX_FMT_BGRA, 2, CV_8UC4, W, H, 0},           {AV_PIX_FMT_RGBA, 0, CV_8UC4, W, H, 0},
        {AV_PIX_FMT_ARGB, 1, CV_8UC4, W, H, 0},           {AV_PIX_FMT_ABGR, 0, CV_8UC4, W, H, 0},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " plane " + std::to_string(c.plane));
        AVFramePtr frame = frameOf(W, H, c.format, 64);
        const cv::Mat view = toCvMat(frame, c.plane);
        EXPECT_EQ(view.type(), c.type);
        EXPECT_EQ(view.cols, c.cols);
        EXPECT_EQ(view.rows, c.rows);
        EXPECT_EQ(view.data, frame->data[c.dataPlane]); // no copy
        // The row step must be the frame's linesize, padding included, not cols times the pixel
        // size.
        EXPECT_EQ(view.step[0], size_t(frame->linesize[c.dataPlane]));
        // Binding a const reference selects toCvMat's read-only overload, which must point at the
        // same pixels.
        const AVFramePtr& constFrame = frame;
        const cv::Mat readOnly = toCvMat(constFrame, c.plane);
        EXPECT_EQ(readOnly.data, view.data);
        EXPECT_EQ(readOnly.size(), view.size());
        EXPECT_EQ(readOnly.type(), view.type());
    }
}

TEST(FrameViews, PaddedLinesKeepTheirStepAndWritesReachTheFrame)
{
    AVFramePtr frame = frameOf(10, 4, AV_PIX_FMT_GRAY8, 64);
    // With 64-byte alignment a 10-byte gray row is padded, so linesize exceeds the width.
    ASSERT_GT(frame->linesize[0], 10);
    cv::Mat view = toCvMat(frame, 0);
    // setTo covers only the 10 visible bytes of each row and leaves the padding alone.
    view.setTo(cv::Scalar(0));
    view.at<uint8_t>(2, 9) = 77;
    // Row 2, column 9 of the view lies at 2 * linesize + 9 in the frame's buffer.
    EXPECT_EQ(frame->data[0][2 * frame->linesize[0] + 9], 77);
    // The view is not continuous because its step is larger than its 10 columns.
    EXPECT_FALSE(view.isContinuous());
}

TEST(FrameViews, UnsupportedFormatsRaiseTheSpecifiedErrors)
{
    // A 10-bit planar, a packed RGB and a 10-bit semi-planar format, none of them in toCvMat's
    // table.
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_RGB24, AV_PIX_FMT_P010LE}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        AVFramePtr frame = frameOf(16, 16, format);
        try {
            toCvMat(frame, 0);
            // Reached only if toCvMat returned instead of throwing.
            ADD_FAILURE() << "no error from the writable view";
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code, cv::Error::StsNotImplemented);
            EXPECT_EQ(e.err, "Unsupported AVPixelFormat");
            EXPECT_EQ(e.func, "toCvMat");
        }
        const AVFramePtr& constFrame = frame;
        // Fails when the call throws nothing or throws a cv::Exception; only a std::runtime_error
        // with the expected message passes.
        const auto expectRuntimeError = [](const auto& call, const char* what) {
            try {
                call();
                ADD_FAILURE() << "no error from " << what;
            } catch (const cv::Exception&) {
                ADD_FAILURE() << "image-library error from " << what;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unsupported AVPixelFormat") << what;
            }
        };
        expectRuntimeError([&] { toCvMat(constFrame, 0); }, "read-only view");
        expectRuntimeError([&] { toQImage(frame); }, "toQImage");
        expectRuntimeError([&] { wrapQImage(frame); }, "wrapQImage");
        // toQImage took no reference before refusing: the buffer has one owner.
        EXPECT_TRUE(av_frame_is_writable(frame.get()));
    }
}

TEST(ImageWrappers, ToQImageOutlivesTheFrameHolder)
{
    QImage image;
    const uint8_t* pixels = nullptr;
    {
        AVFramePtr frame = frameOf(6, 3, AV_PIX_FMT_BGRA, 64);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                // BGRA stores each pixel as the bytes B, G, R, A in that order.
                uint8_t* p = frame->data[0] + y * frame->linesize[0] + 4 * x;
                p[0] = 10; // B
                p[1] = 20; // G
                p[2] = 30; // R
                p[3] = 255;
            }
        pixels = frame->data[0];
        image = toQImage(frame);
        EXPECT_EQ(image.constBits(), pixels); // shared, not copied
        EXPECT_EQ(image.bytesPerLine(), frame->linesize[0]);
        EXPECT_FALSE(av_frame_is_writable(frame.get())); // the image holds a reference
    }
    // These checks run after the frame holder's scope has ended, so the pixels are still readable
    // only through the reference the image took; reading (5, 2) gives R=30, G=20, B=10.
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(6, 3));
    EXPECT_EQ(image.pixel(5, 2), qRgba(30, 20, 10, 255));
}

TEST(ImageWrappers, WrapQImageHoldsNothing)
{
    AVFramePtr frame = frameOf(4, 2, AV_PIX_FMT_GRAY8, 32);
    // Row 1, column 3 lies at linesize + 3 in the buffer.
    frame->data[0][frame->linesize[0] + 3] = 99;
    const QImage image = wrapQImage(frame);
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(image.constBits(), frame->data[0]);
    EXPECT_EQ(image.bytesPerLine(), frame->linesize[0]);
    EXPECT_EQ(qGray(image.pixel(3, 1)), 99);
    EXPECT_TRUE(av_frame_is_writable(frame.get())); // no reference taken
}

TEST(ImageWrappers, ImageFormatsByFrameFormat)
{
    struct FormatCase {
        AVPixelFormat format;
        QImage::Format image;
    };
    const std::vector<FormatCase> cases = {
        {AV_PIX_FMT_GRAY8, QImage::Format_Grayscale8}, {AV_PIX_FMT_BGRA, QImage::Format_ARGB32},
        {AV_PIX_FMT_RGBA, QImage::Format_RGBA8888},    {AV_PIX_FMT_BGR24, QImage::Format_BGR888},
        {AV_PIX_FMT_ARGB, QImage::Format_Invalid},     {AV_PIX_FMT_ABGR, QImage::Format_Invalid},
        {AV_PIX_FMT_YUV420P, QImage::Format_Invalid},
    };
    // ARGB, ABGR and YUV420P have no matching QImage format and give Format_Invalid, even though
    // toCvMat can view the first two.
    for (const FormatCase& c : cases)
        EXPECT_EQ(opencvhelpers::imageFormatFor(c.format), c.image) << av_get_pix_fmt_name(c.format);
    // The colours show as stored.
    AVFramePtr frame = frameOf(2, 1, AV_PIX_FMT_BGR24);
    frame->data[0][0] = 1; // B
    frame->data[0][1] = 2; // G
    frame->data[0][2] = 3; // R
    // BGR24 maps to BGR888, so the stored bytes 1, 2, 3 read back as R=3, G=2, B=1.
    EXPECT_EQ(wrapQImage(frame).pixel(0, 0), qRgb(3, 2, 1));
}

TEST(ImageViews, OverlayViewsShareAndDetach)
{
    QImage overlay(7, 5, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    const QImage copy = overlay; // implicitly shared
    cv::Mat view = imageToCvMat(overlay);
    EXPECT_EQ(view.type(), CV_8UC4);
    EXPECT_EQ(view.cols, 7);
    EXPECT_EQ(view.rows, 5);
    EXPECT_EQ(view.step[0], size_t(overlay.bytesPerLine()));
    // Writing through a view of a shared image must not change the other copies, so the non-const
    // overload detaches first and its data differs from copy's.
    EXPECT_NE(view.data, copy.constBits()); // detached first
    view.at<cv::Vec4b>(1, 1) = cv::Vec4b(1, 2, 3, 4);
    // The write at (1, 1) reaches overlay only; copy stays fully transparent.
    EXPECT_EQ(copy.pixel(1, 1), 0u);
    EXPECT_NE(overlay.pixel(1, 1), 0u);

    const QImage& constImage = copy;
    const QImage second = copy;
    const cv::Mat readOnly = imageToCvMat(constImage);
    // The const overload does not detach: copy and second keep sharing one buffer and the view
    // points at it.
    EXPECT_EQ(readOnly.data, second.constBits()); // no detach
}

TEST(ImageViews, SmallConversions)
{
    const cv::Rect r = toCvRect(QRect(1, 2, 30, 40));
    EXPECT_EQ(r, cv::Rect(1, 2, 30, 40));
    EXPECT_EQ(toCvSize(QSize(5, 6)), cv::Size(5, 6));
    // A floating-point QPointF becomes a cv::Point2f holding the same values as floats.
    EXPECT_EQ(toCvPoint(QPointF(0.1, 2.5)), cv::Point2f(0.1f, 2.5f));
}

} // namespace
