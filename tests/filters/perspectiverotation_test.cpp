/*
 * Exercises the rotation-and-perspective filter through its public surface: parameter layout,
 * warping of frames and overlays, the guide polygon, fitting and JSON. Pictures come from the
 * geometrytest pattern helpers and are compared either by digest or pixel by pixel against
 * patternPixel. The fixture processes one 1920 × 1080 picture first, because the homography
 * depends on the picture size and the guide and fit need it. The guide lives in two spaces:
 * filter.guide() stays in input pixels, while the edit parameter's value is that guide mapped
 * forward through perspectivegeometry::buildHomography for the current angle and shifts.
 */
#include "filters/filterparameterfloatrange.h"
#include "filters/perspectivegeometry.h"
#include "filters/perspectiverotation.h"
#include "filters/perspectiverotationquadparameter.h"
#include "geometrytestsupport.h"
#include "logcapture.h"
#include "testthread.h"

#include <QCoreApplication>

#include <QMetaType>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using geometrytest::frameDigest;
using geometrytest::imageDigest;
using geometrytest::patternPicture;
using geometrytest::patternPixel;
using geometrytest::pixelAt;

// A centred w × h rectangle turned by `degrees` clockwise on the screen: top-left, top-right,
// bottom-right, bottom-left.
QPolygonF perspectiveTurnedRectangle(double w, double h, double degrees, QPointF centre = {960, 540})
{
    // Degrees to radians, e.g. 10 degrees gives about 0.1745.
    const double a = degrees * 3.141592653589793 / 180.0;
    QPolygonF corners;
    // Signs of a unit square's corners with y growing downward, so (-1, -1) is top-left and the
    // order matches the guide order the filter expects.
    for (QPointF c : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
        const double x = c.x() * w / 2;
        const double y = c.y() * h / 2;
        // The usual rotation matrix; because screen y points down, a positive angle turns
        // clockwise. Example: 800 × 500 at 0 degrees puts top-left at (960 - 400, 540 - 250) =
        // (560, 290).
        corners << centre + QPointF(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
    }
    return corners;
}

void expectSamePolygon(const QPolygonF& actual, const QPolygonF& expected, double tolerance)
{
    // An ASSERT inside a void helper returns only from the helper, but it still keeps the loop
    // from indexing past the shorter polygon.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), tolerance) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), tolerance) << "point " << i;
    }
}

// A filter that has seen one 1920 × 1080 picture, so its transform knows the size.
struct PerspectiveFixture : ::testing::Test {
    // Runs before each fixture test body, so buildHomography-based expectations in those tests use
    // 1920 × 1080.
    PerspectiveFixture() { filter.process(patternPicture(1920, 1080)); }
    PerspectiveRotation filter;
};

TEST(PerspectiveRotation, DescribesItself)
{
    PerspectiveRotation filter;
    EXPECT_EQ(filter.name(), QStringLiteral("Rotation and Perspective"));
    EXPECT_EQ(filter.id(), ImageFilter::PERSPECTIVE);
    EXPECT_EQ(filter.stage(), ImageFilter::FILTERING);
    // BGRA is the only pixel format the filter accepts.
    EXPECT_EQ(filter.supportedPixelFormats(), QList<int>{AV_PIX_FMT_BGRA});
    const QList<FilterParameter*> params = filter.parameters();
    // The parameter order is pinned here; JSON reading follows it, as the partial-read case
    // further down shows.
    ASSERT_EQ(params.size(), 4);
    EXPECT_EQ(params[0], filter.angleParam());
    EXPECT_EQ(params[1], filter.shiftVParam());
    EXPECT_EQ(params[2], filter.shiftHParam());
    EXPECT_EQ(params[3], filter.perspectiveEditParam());
    EXPECT_EQ(params[0]->objectName(), QStringLiteral("angle"));
    // The edit parameter's object name is "autoPerspective" although its JSON key is
    // "perspectiveEdit".
    EXPECT_EQ(params[3]->objectName(), QStringLiteral("autoPerspective"));
    EXPECT_EQ(params[1]->name(), QStringLiteral("Shift Vertical"));
    EXPECT_EQ(filter.angleParam()->min, -180.0f);
    EXPECT_EQ(filter.shiftHParam()->step, 0.001f);
    // Pins the registered metatype name of the fit flags type.
    EXPECT_STREQ(QMetaType::fromType<PerspectiveRotation::FitTypes>().name(), "QFlags<PerspectiveRotation::FitType>");
}

TEST(PerspectiveRotation, ZeroParametersGiveTheInputPixelForPixel)
{
    PerspectiveRotation filter;
    const PictureData in = patternPicture(320, 200);
    const PictureData out = filter.process(in);
    ASSERT_TRUE(out.frame);
    EXPECT_EQ(out.frame->width, 320);
    EXPECT_EQ(out.frame->height, 200);
    // With all parameters at zero, the output frame is byte-identical to the input.
    EXPECT_EQ(frameDigest(out.frame.get()), frameDigest(in.frame.get()));
    EXPECT_EQ(out.frameNumber, in.frameNumber);
    EXPECT_EQ(out.pts, in.pts);
    EXPECT_EQ(out.duration, in.duration);
    // The source picture's buffer is carried through unchanged.
    EXPECT_EQ(out.source->data[0], in.source->data[0]);
    // No overlay is created when the input had none.
    EXPECT_FALSE(out.hasOverlay());
}

TEST(PerspectiveRotation, QuarterTurnKeepsTheSizeAndTurnsCounterClockwiseAboutTheCentre)
{
    PerspectiveRotation filter;
    // A positive angle turns the picture counter-clockwise, the opposite sense from
    // perspectiveTurnedRectangle.
    filter.angleParam()->setValue(90);
    PictureData in = patternPicture(1920, 1080);
    in.ensureOverlay();
    in.overlay.fill(0x80402010u);
    const PictureData out = filter.process(in);
    ASSERT_TRUE(out.frame);
    EXPECT_EQ(out.frame->width, 1920);
    EXPECT_EQ(out.frame->height, 1080);
    // About the centre of the pixel grid (959.5, 539.5): output (x, y) shows input (1499 - y, x - 420).
    for (int y = 0; y < 1080; y += 37) {
        // The turned picture is 1080 wide, centred on 960, so it covers output columns 420..1499.
        // Example: output (420, 0) shows input (1499, 0).
        for (int x = 420; x < 1500; x += 41)
            ASSERT_EQ(pixelAt(out.frame.get(), x, y), patternPixel(1499 - y, x - 420)) << x << "," << y;
    }
    // Points outside the turned picture are 0, including columns 419 and 1500 just beside it.
    for (QPoint corner : {QPoint(0, 0), QPoint(1919, 0), QPoint(0, 1079), QPoint(1919, 1079), QPoint(419, 540),
                          QPoint(1500, 540)})
        EXPECT_EQ(pixelAt(out.frame.get(), corner.x(), corner.y()), 0u) << corner.x() << "," << corner.y();
    // The overlay turns alike.
    ASSERT_TRUE(out.hasOverlay());
    EXPECT_EQ(out.overlay.size(), QSize(1920, 1080));
    // The uniform overlay keeps its colour inside the turned area and is 0 outside it.
    EXPECT_EQ(out.overlay.pixel(960, 540), 0x80402010u);
    EXPECT_EQ(out.overlay.pixel(10, 10), 0u);
}

TEST(PerspectiveRotation, HeldResultIsNeverWrittenAgain)
{
    PerspectiveRotation filter;
    filter.angleParam()->setValue(5);
    filter.shiftVParam()->setValue(0.2f);
    PictureData in = patternPicture(640, 360);
    in.ensureOverlay();
    in.overlay.fill(0xff00ff00u);
    // Keeps the first result alive while the filter runs again with other settings.
    const PictureData first = filter.process(in);
    const uint64_t frame = frameDigest(first.frame.get());
    const uint64_t overlay = imageDigest(first.overlay);
    filter.angleParam()->setValue(-20);
    in.overlay.fill(0xffff0000u);
    const PictureData second = filter.process(in);
    EXPECT_NE(frameDigest(second.frame.get()), frame);
    // The second run wrote a new buffer, leaving the first result's frame and overlay untouched.
    EXPECT_EQ(frameDigest(first.frame.get()), frame);
    EXPECT_EQ(imageDigest(first.overlay), overlay);
    // The two results hold distinct frame buffers.
    EXPECT_NE(first.frame->data[0], second.frame->data[0]);
}

TEST(PerspectiveRotation, UnusableTransformLeavesThePictureWithOneWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float angle;
        float shiftV;
        float shiftH;
    };
    // Each case makes a transform the filter rejects: non-finite angles, a vertical shift of 1000,
    // and an infinite horizontal shift.
    for (const Case& c : {Case{"NaN angle", nan, 0, 0}, Case{"infinite angle", inf, 0, 0},
                          Case{"shiftV 1000", 0, 1000, 0}, Case{"shiftH -inf", 0, 0, -inf}}) {
        SCOPED_TRACE(c.what);
        PerspectiveRotation filter;
        // Gives the filter its size before the guide is set.
        filter.process(patternPicture(320, 200));
        const QPolygonF guide{QPointF(10, 10), QPointF(300, 12), QPointF(290, 190), QPointF(12, 180)};
        filter.perspectiveEditParam()->setValue(guide);
        // Capture starts after the guide is set, so only the failure's messages are counted.
        LogCapture log;
        filter.angleParam()->setValue(c.angle);
        filter.shiftVParam()->setValue(c.shiftV);
        filter.shiftHParam()->setValue(c.shiftH);
        const PictureData in = patternPicture(320, 200);
        // Three frames, but the warning is expected only once per failure, not once per frame.
        for (int i = 0; i < 3; ++i) {
            const PictureData out = filter.process(in);
            ASSERT_TRUE(out.frame);
            // A rejected transform passes the picture through unchanged.
            EXPECT_EQ(frameDigest(out.frame.get()), frameDigest(in.frame.get()));
        }
        int warnings = 0;
        for (const auto& [type, text] : log.messages())
            warnings += type == QtWarningMsg;
        EXPECT_EQ(warnings, 1);
        // The guide is neither mapped through it nor lost.
        expectSamePolygon(filter.guide(), guide, 1e-9);
        for (QPointF p : filter.perspectiveEditParam()->value())
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        // A polygon drawn meanwhile is not mapped back through it either.
        filter.perspectiveEditParam()->setValue(QPolygonF{QPointF(1, 1), QPointF(2, 1), QPointF(2, 2), QPointF(1, 2)});
        expectSamePolygon(filter.guide(), guide, 1e-9);
        // Usable again: warped again, and a later failure warns again.
        filter.angleParam()->setValue(0);
        filter.shiftVParam()->setValue(0);
        filter.shiftHParam()->setValue(0);
        // A good frame clears the failure state, so the next failure warns again.
        filter.process(in);
        // Drops earlier messages so the check sees only the new failure's warning.
        log.clear();
        filter.angleParam()->setValue(nan);
        filter.process(in);
        EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("perspective left out")));
    }
}

TEST_F(PerspectiveFixture, GuideMovesWithThePictureAndMapsBackToItself)
{
    const QPolygonF drawn{QPointF(400, 300), QPointF(1500, 280), QPointF(1450, 800), QPointF(420, 820)};
    // With zero parameters the shown polygon and the stored guide coincide.
    filter.perspectiveEditParam()->setValue(drawn);
    expectSamePolygon(filter.guide(), drawn, 1e-9);

    QSignalSpy moved(filter.perspectiveEditParam(), &PerspectiveRotationQuadParameter::valueChanged);
    filter.angleParam()->setValue(30);
    filter.shiftVParam()->setValue(0.4f);
    // Each parameter change remaps the shown polygon once, so there are two changes and two
    // signals.
    EXPECT_EQ(moved.count(), 2);
    // Builds the same homography independently to predict where the guide is shown.
    const cv::Matx33d h = perspectivegeometry::buildHomography(1920, 1080, 30, 0.4f, 0);
    expectSamePolygon(filter.perspectiveEditParam()->value(), perspectivegeometry::mapPolygon(h, drawn), 1e-6);
    // The stored guide stays in input pixels, unaffected by the new angle and shift.
    expectSamePolygon(filter.guide(), drawn, 1e-6);

    // Drawn anew on the corrected picture: kept in input pixels.
    const QPolygonF redrawn{QPointF(500, 300), QPointF(1400, 300), QPointF(1400, 700), QPointF(500, 700)};
    filter.perspectiveEditParam()->setValue(redrawn);
    // A polygon drawn on the corrected picture is mapped back through the inverse homography
    // before it is stored.
    expectSamePolygon(filter.guide(), perspectivegeometry::mapPolygon(*perspectivegeometry::inverse(h), redrawn), 1e-6);
    filter.angleParam()->setValue(0);
    filter.shiftVParam()->setValue(0);
    // At zero parameters the shown polygon equals the stored guide again.
    expectSamePolygon(filter.perspectiveEditParam()->value(), filter.guide(), 1e-6);

    // Reset empties polygon and guide; the guide is never saved.
    for (FilterParameter* p : filter.parameters())
        p->reset();
    // Resetting every parameter clears the guide as well.
    EXPECT_TRUE(filter.guide().isEmpty());
    const QJsonObject json = filter.paramsToJson();
    // The edit parameter's JSON holds only its name and enabled flag, never the polygon.
    EXPECT_EQ(json.value(QStringLiteral("perspectiveEdit")).toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("Edit visual guide")},
                           {QStringLiteral("enabled"), true}}));
}

TEST_F(PerspectiveFixture, GuideStaysOnItsContentWhenTheProcessingThreadMovesIt)
{
    const QPolygonF drawn{QPointF(400, 300), QPointF(1500, 280), QPointF(1450, 800), QPointF(420, 820)};
    filter.perspectiveEditParam()->setValue(drawn);
    filter.angleParam()->setValue(7);
    // A picture of a new size on another thread moves the shown guide from there; its
    // notice reaches the filter queued, after the angle changed again here.
    TestThread worker([&] { filter.process(patternPicture(1280, 720)); });
    ASSERT_TRUE(worker.join(20000));
    filter.angleParam()->setValue(-12);
    // Delivers the worker's queued notice only now, after the angle became -12.
    QCoreApplication::processEvents();
    expectSamePolygon(filter.guide(), drawn, 1e-6);
    // The shown polygon must reflect the new size and the latest angle of -12, not the 7 that was
    // current when the worker ran.
    const cv::Matx33d h = perspectivegeometry::buildHomography(1280, 720, -12, 0, 0);
    expectSamePolygon(filter.perspectiveEditParam()->value(), perspectivegeometry::mapPolygon(h, drawn), 1e-6);
}

TEST_F(PerspectiveFixture, FitOfAnAxisAlignedRectangleStaysAtZero)
{
    // An unturned 800 × 500 rectangle centred at (960, 540).
    filter.perspectiveEditParam()->setValue(perspectiveTurnedRectangle(800, 500, 0));
    filter.solvePerspective(PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_V
                            | PerspectiveRotation::FIT_SHIFT_H);
    EXPECT_NEAR(filter.angleParam()->value(), 0, 1e-3);
    EXPECT_NEAR(filter.shiftVParam()->value(), 0, 1e-4);
    EXPECT_NEAR(filter.shiftHParam()->value(), 0, 1e-4);
}

TEST_F(PerspectiveFixture, FitStraightensATurnedRectangleAndTheShownGuide)
{
    filter.perspectiveEditParam()->setValue(perspectiveTurnedRectangle(800, 500, 10));
    // The editor's request, as it arrives.
    emit filter.perspectiveEditParam()->solve();
    // The rectangle is turned 10 degrees clockwise on screen, so a counter-clockwise angle of +10
    // straightens it.
    EXPECT_NEAR(filter.angleParam()->value(), 10, 0.01);
    EXPECT_NEAR(filter.shiftVParam()->value(), 0, 1e-3);
    EXPECT_NEAR(filter.shiftHParam()->value(), 0, 1e-3);
    // The guide drawn in the editor now has horizontal and vertical edges.
    const QPolygonF shown = filter.perspectiveEditParam()->value();
    ASSERT_EQ(shown.size(), 4);
    // The top and bottom edges are horizontal and the sides vertical, each to within 0.2 pixels.
    EXPECT_NEAR(shown[0].y(), shown[1].y(), 0.2);
    EXPECT_NEAR(shown[1].x(), shown[2].x(), 0.2);
    EXPECT_NEAR(shown[2].y(), shown[3].y(), 0.2);
    EXPECT_NEAR(shown[3].x(), shown[0].x(), 0.2);
}

TEST_F(PerspectiveFixture, FitWidensTheTopOfATrapezoidNarrowAtTheTop)
{
    // The top is 400 wide and the bottom 800, symmetric about x = 960, so only a vertical shift is
    // needed.
    filter.perspectiveEditParam()->setValue(
        QPolygonF{QPointF(760, 300), QPointF(1160, 300), QPointF(1360, 800), QPointF(560, 800)});
    filter.solvePerspective(PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_V
                            | PerspectiveRotation::FIT_SHIFT_H);
    // A positive vertical shift widens the top; the symmetry keeps the angle and horizontal shift
    // near zero.
    EXPECT_GT(filter.shiftVParam()->value(), 0.1f);
    EXPECT_NEAR(filter.angleParam()->value(), 0, 0.01);
    EXPECT_NEAR(filter.shiftHParam()->value(), 0, 1e-3);
}

TEST_F(PerspectiveFixture, FitFreesOnlyTheFlaggedParameters)
{
    filter.perspectiveEditParam()->setValue(perspectiveTurnedRectangle(800, 500, 10));
    filter.shiftVParam()->setValue(0.05f);
    filter.solvePerspective(PerspectiveRotation::FIT_ANGLE);
    // Exact equality: parameters left out of the flags are never touched.
    EXPECT_EQ(filter.shiftVParam()->value(), 0.05f);
    EXPECT_EQ(filter.shiftHParam()->value(), 0.0f);
    EXPECT_GT(filter.angleParam()->value(), 5.0f);
    filter.angleParam()->setValue(0);
    // Freeing the horizontal shift as well still leaves the unflagged vertical shift at 0.05.
    filter.solvePerspective(PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_H);
    EXPECT_EQ(filter.shiftVParam()->value(), 0.05f);
    EXPECT_GT(filter.angleParam()->value(), 5.0f);
}

TEST_F(PerspectiveFixture, FitWithoutFourPointsOrFlagsChangesNothing)
{
    filter.angleParam()->setValue(3);
    const QPolygonF four = perspectiveTurnedRectangle(800, 500, 10);
    struct Case {
        const char* what;
        QPolygonF guide;
        PerspectiveRotation::FitTypes fit;
    };
    const PerspectiveRotation::FitTypes all = PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_V
                                              | PerspectiveRotation::FIT_SHIFT_H;
    // Fewer or more than four points, or no flags, are all rejected before anything changes.
    for (const Case& c : {Case{"three points", four.mid(0, 3), all}, Case{"five points", QPolygonF(four) << QPointF(5, 5), all},
                          Case{"no flags", four, {}}}) {
        SCOPED_TRACE(c.what);
        filter.perspectiveEditParam()->setValue(c.guide);
        LogCapture log;
        QSignalSpy angle(filter.angleParam(), &FilterParameterFloatRange::valueChanged);
        QSignalSpy polygon(filter.perspectiveEditParam(), &PerspectiveRotationQuadParameter::valueChanged);
        filter.solvePerspective(c.fit);
        // The angle keeps its earlier 3, no parameter emits, and nothing is logged.
        EXPECT_EQ(filter.angleParam()->value(), 3.0f);
        EXPECT_EQ(angle.count(), 0);
        EXPECT_EQ(polygon.count(), 0);
        EXPECT_TRUE(log.messages().isEmpty());
    }
}

TEST_F(PerspectiveFixture, FitOfADegenerateGuideChangesNothing)
{
    filter.angleParam()->setValue(2);
    // A click without a drag: no edge to straighten.
    filter.perspectiveEditParam()->setValue(QPolygonF{QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)});
    filter.solvePerspective(PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_V
                            | PerspectiveRotation::FIT_SHIFT_H);
    EXPECT_EQ(filter.angleParam()->value(), 2.0f);
    EXPECT_EQ(filter.shiftVParam()->value(), 0.0f);
    EXPECT_EQ(filter.shiftHParam()->value(), 0.0f);
    // Any remapping of the shown polygon must stay finite.
    for (QPointF p : filter.perspectiveEditParam()->value())
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(PerspectiveRotation, NewSizeReallocatesAndRecomputes)
{
    PerspectiveRotation filter;
    filter.angleParam()->setValue(90);
    const PictureData small = filter.process(patternPicture(200, 100));
    const PictureData large = filter.process(patternPicture(400, 300));
    EXPECT_EQ(small.frame->width, 200);
    EXPECT_EQ(large.frame->width, 400);
    EXPECT_EQ(large.frame->height, 300);
    // About the new centre (199.5, 149.5): output (x, y) shows input (349 - y, x - 50).
    EXPECT_EQ(pixelAt(large.frame.get(), 200, 150), patternPixel(199, 150));
    // About the centre (199.5, 149.5), output (x, y) shows input (349 - y, x - 50): (100, 20)
    // gives (329, 50) and (200, 150) gives (199, 150).
    EXPECT_EQ(pixelAt(large.frame.get(), 100, 20), patternPixel(329, 50));
}

TEST(PerspectiveRotation, JsonRoundTripAndAFailingKeyKeepsWhatWasRead)
{
    PerspectiveRotation filter;
    filter.angleParam()->setValue(12.5f);
    filter.shiftHParam()->setValue(-0.25f);
    // The enabled flag is saved and restored along with the value.
    filter.shiftVParam()->setEnabled(false);
    const QJsonObject json = filter.paramsToJson();
    // QJsonObject keeps its keys sorted, which gives this order.
    EXPECT_EQ(json.keys(), (QStringList{"angle", "perspectiveEdit", "shiftH", "shiftV"}));
    EXPECT_EQ(json.value(QStringLiteral("angle")).toObject().value(QStringLiteral("value")).toDouble(), 12.5);

    PerspectiveRotation restored;
    ASSERT_TRUE(restored.paramsFromJson(json));
    EXPECT_EQ(restored.angleParam()->value(), 12.5f);
    EXPECT_EQ(restored.shiftHParam()->value(), -0.25f);
    EXPECT_FALSE(restored.shiftVParam()->enabled());
    // The guide is not part of the saved state.
    EXPECT_TRUE(restored.guide().isEmpty());

    PerspectiveRotation partial;
    QJsonObject broken = json;
    // Replaces the shiftV object with a plain number so that reading it fails.
    broken.insert(QStringLiteral("shiftV"), 3);
    LogCapture log;
    EXPECT_FALSE(partial.paramsFromJson(broken));
    EXPECT_TRUE(log.containsSubstring(QtWarningMsg, QStringLiteral("is not an object")));
    EXPECT_EQ(partial.angleParam()->value(), 12.5f);
    // Reading follows parameter order (angle, shiftV, shiftH, ...), so angle is applied, shiftV
    // fails, and shiftH is never read and stays 0.
    EXPECT_EQ(partial.shiftHParam()->value(), 0.0f);
}

TEST(PerspectiveRotationQuadParameter, StoresOnlyRealChanges)
{
    PerspectiveRotationQuadParameter p(u"Edit visual guide");
    QSignalSpy value(&p, &PerspectiveRotationQuadParameter::valueChanged);
    QSignalSpy updated(&p, &FilterParameter::updated);
    QSignalSpy edit(&p, &PerspectiveRotationQuadParameter::editChanged);
    const QPolygonF a{QPointF(1, 2), QPointF(3, 4)};
    p.setValue(a);
    // A difference of 1e-13 counts as equal, so neither signal fires again.
    p.setValue(QPolygonF{QPointF(1, 2), QPointF(3 + 1e-13, 4)}); // fuzzily equal
    EXPECT_EQ(value.count(), 1);
    EXPECT_EQ(updated.count(), 1);
    // A polygon of a different size is a real change.
    p.setValue(QPolygonF{QPointF(1, 2)});
    EXPECT_EQ(value.count(), 2);
    p.setEdit(true);
    p.setEdit(true);
    EXPECT_EQ(edit.count(), 1);
    // Reset empties the polygon but leaves the edit flag as it was.
    p.reset();
    EXPECT_TRUE(p.value().isEmpty());
    EXPECT_TRUE(p.edit());
    // An empty JSON object is accepted.
    EXPECT_TRUE(p.valueFromJson({}));
}

} // namespace
