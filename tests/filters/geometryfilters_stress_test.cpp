// The geometry filters run on the display thread while the editors change their parameters,
// the guide and the fit on the GUI thread: every result must stay as it was made while later
// pictures are processed, and ThreadSanitizer (scripts/tsan.sh) must see no race.
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/perspectiverotation.h"
#include "filters/perspectiverotationquadparameter.h"
#include "filters/resizefilter.h"
#include "filters/resizefiltersizeparam.h"
#include "filters/rotatefilter.h"
#include "filters/rotatefilterangleparameter.h"
#include "geometrytestsupport.h"
#include "testthread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

namespace {

// Each test edits until the worker has made at least this many pictures, unless the deadline in
// geometryStress ends first; the tests then expect at least this count.
constexpr int kStressPictures = 200;

// Filled only by the worker thread and read by the caller after the worker was joined.
struct GeometryStressResult {
    // Every result the filter returned, malformed ones included.
    int pictures = 0;
    int changed = 0; // held results whose pixels changed after they were made
    // Results with no frame, a non-positive size, a null plane 0, or an overlay whose size differs
    // from the frame; these are never held or digested.
    int malformed = 0;
};

// Processes `inputs` in turn on a helper thread, holding the last few results and checking
// that none of them changes, while `edit(i)` runs on this thread for i = 0, 1, ...
GeometryStressResult geometryStress(ImageFilter& filter, const std::vector<PictureData>& inputs, int edits,
                                    const std::function<void(int)>& edit)
{
    GeometryStressResult result;
    // Set by the editing thread; the worker reads it before each picture.
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::atomic<int> processed{0};
    TestThread worker([&] {
        // A result kept alive with the digests taken right after it was made; a later digest that
        // differs means a buffer already handed out was written.
        struct Held {
            PictureData picture;
            uint64_t frame;
            uint64_t overlay;
        };
        std::deque<Held> held;
        // The overlay is compared only when the result has one; its stored digest is 0 otherwise.
        const auto check = [&](const Held& h) {
            if (geometrytest::frameDigest(h.picture.frame.get()) != h.frame
                || (h.picture.hasOverlay() && geometrytest::imageDigest(h.picture.overlay) != h.overlay))
                ++result.changed;
        };
        for (size_t i = 0; !stop.load(); ++i) {
            // Each input is processed seven times in a row before the next, so with three inputs i
            // = 0..6 use input 0, 7..13 input 1, 14..20 input 2, and 21 starts over.
            PictureData out = filter.process(inputs[(i / 7) % inputs.size()]);
            // Set only after the first picture, so editing never starts before processing has.
            started.store(true);
            ++result.pictures;
            processed.fetch_add(1);
            if (!out.frame || out.frame->width <= 0 || out.frame->height <= 0 || out.frame->data[0] == nullptr
                || (out.hasOverlay() && out.overlay.size() != QSize(out.frame->width, out.frame->height))) {
                ++result.malformed;
                continue;
            }
            const uint64_t frame = geometrytest::frameDigest(out.frame.get());
            const uint64_t overlay = out.hasOverlay() ? geometrytest::imageDigest(out.overlay) : 0;
            held.push_back({std::move(out), frame, overlay});
            // The three newest results stay held; the oldest is checked only after three later
            // pictures were made from possibly changed parameters, then dropped.
            if (held.size() > 3) {
                check(held.front());
                held.pop_front();
            }
        }
        // Results still held at stop are checked here, so every well-formed result is checked
        // once.
        for (const Held& h : held)
            check(h);
    });
    // Spins until the worker has finished its first picture.
    while (!started.load())
        QThread::yieldCurrentThread();
    // At least `edits` edits, and on until the worker made kStressPictures pictures.
    QDeadlineTimer deadline(20000);
    // Runs at least `edits` times even when the worker is already past kStressPictures; after that
    // it stops at kStressPictures or at the deadline, whichever comes first.
    for (int i = 0; i < edits || (processed.load() < kStressPictures && !deadline.hasExpired()); ++i) {
        edit(i);
        // Moves of the guide made on the processing thread arrive here queued.
        QCoreApplication::processEvents();
    }
    // The worker finishes its current picture, then checks its held results before the join
    // returns.
    stop.store(true);
    EXPECT_TRUE(worker.join(60000));
    // Delivers events the worker queued after the last edit, before the caller goes on using the
    // filter.
    QCoreApplication::processEvents();
    return result;
}

std::vector<PictureData> geometryStressInputs()
{
    std::vector<PictureData> inputs;
    for (int i = 0; i < 2; ++i) {
        // Inputs of 160 and 120 pixels wide, so the input size switches between runs of seven;
        // inputs 0 and 2 are both 160 by 90 and so share one frame through patternPicture.
        PictureData p = geometrytest::patternPicture(i == 0 ? 160 : 120, 90, i);
        p.ensureOverlay();
        // The two overlays get different fills, so their digests differ.
        p.overlay.fill(i == 0 ? 0xff204080u : 0x80102040u);
        inputs.push_back(std::move(p));
    }
    inputs.push_back(geometrytest::patternPicture(160, 90, 3)); // no overlay
    return inputs;
}

TEST(GeometryFiltersStress, PerspectiveWhileAnglesShiftsGuideAndFitsChange)
{
    PerspectiveRotation filter;
    const std::vector<PictureData> inputs = geometryStressInputs();
    // Angle runs over -18..18, vertical shift over -0.25..0.25 in steps of 0.05, horizontal shift
    // over 0..-0.24; for i = 13 that is angle -5, vertical -0.15, horizontal -0.24.
    const GeometryStressResult r = geometryStress(filter, inputs, 400, [&](int i) {
        filter.angleParam()->setValue(float(i % 37) - 18);
        filter.shiftVParam()->setValue(float(i % 11) * 0.05f - 0.25f);
        filter.shiftHParam()->setValue(float(i % 7) * -0.04f);
        // Every fifth edit moves the guide quad; its first and last corners shift with i.
        if (i % 5 == 0)
            filter.perspectiveEditParam()->setValue(
                QPolygonF{QPointF(20 + i % 9, 15), QPointF(140, 12), QPointF(135, 80), QPointF(25, 78 - i % 5)});
        // Edits 50, 150, 250 and 350, and later ones if the loop runs on, fit all three values
        // from the guide while the worker keeps processing.
        if (i % 100 == 50)
            filter.solvePerspective(PerspectiveRotation::FIT_ANGLE | PerspectiveRotation::FIT_SHIFT_V
                                    | PerspectiveRotation::FIT_SHIFT_H);
        // Edit 0 and every 97th edit reset all parameters, so resets also meet fits and guide
        // moves.
        if (i % 97 == 0)
            for (FilterParameter* p : filter.parameters())
                p->reset();
    });
    EXPECT_GE(r.pictures, kStressPictures);
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(r.malformed, 0);
    // After fits and resets, the guide's corners must still be finite numbers.
    for (QPointF p : filter.perspectiveEditParam()->value())
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(GeometryFiltersStress, ResizeWhileTheSizeAndInterpolationChange)
{
    ResizeFilter filter;
    const std::vector<PictureData> inputs = geometryStressInputs();
    const GeometryStressResult r = geometryStress(filter, inputs, 600, [&](int i) {
        ResizeFilterSizeParam* size = filter.sizeParam();
        // Six edits in turn: width 40..89, height 30..69, width 0, a full reset, aspect ratio 0.5,
        // then the interpolation; for example, i = 11 sets algorithm 1.
        switch (i % 6) {
        case 0: size->setWidth(40 + i % 50); break;
        case 1: size->setHeight(30 + i % 40); break;
        case 2: size->setWidth(0); break;
        case 3: size->reset(); break;
        case 4: size->setAr(0.5); break;
        default: filter.algoParam()->setValue(i % 5); break;
        }
        (void)filter.paramsToJson();
    });
    EXPECT_GE(r.pictures, kStressPictures);
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(r.malformed, 0);
}

TEST(GeometryFiltersStress, RotateWhileTheAngleChanges)
{
    RotateFilter filter;
    const std::vector<PictureData> inputs = geometryStressInputs();
    const GeometryStressResult r = geometryStress(filter, inputs, 600, [&](int i) {
        // Every third edit returns to 0; the others give even angles from -90 to 90, for example 2
        // for i = 46.
        filter.angleParam()->setValue(i % 3 == 0 ? 0.0f : float(i % 91) * 2 - 90);
        (void)filter.paramsToJson();
    });
    EXPECT_GE(r.pictures, kStressPictures);
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(r.malformed, 0);
}

} // namespace
