/*
 * Checks that makeFilterEditor builds the right toolbox class for each image filter id and parents
 * it to the given panel. It also checks that the toolbox gets the expected footer buttons, and
 * that the result is null when the filter, its class or the renderer doesn't fit. A fixture
 * supplies a context shared with the filter factory, a renderer and a panel widget.
 */
#include "toolboxes/makefiltereditor.h"

#include "context/mainctx.h"
#include "editors/imagefiltereditor.h"
#include "context/holvikfilterfactory.h"
#include "testfilter.h"
#include "view/renderer.h"
#include "view/renderer_p.h"
#include "widgets/hzseparator.h"
#include "widgets/toolbox.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace makefiltereditortest {

// A renderer built on a fresh private part, which is enough to hand makeFilterEditor a non-null
// renderer.
class BareRenderer : public Renderer
{
public:
    BareRenderer()
        : Renderer(std::make_unique<RendererPrivate>())
    {
    }
};

// Counts Apply and Reset buttons anywhere below the toolbox; each comparison result adds 0 or 1.
int footerButtons(ToolBox* box)
{
    int n = 0;
    for (QPushButton* button : box->findChildren<QPushButton*>())
        n += button->text() == QStringLiteral("Apply") || button->text() == QStringLiteral("Reset");
    return n;
}

class MakeFilterEditor : public ::testing::Test
{
protected:
    // The factory is given the context before any create call.
    void SetUp() override { factory.setMainCtx(ctx.get()); }

    std::shared_ptr<MainCtx> ctx = std::make_shared<MainCtx>();
    HolvikFilterFactory factory;
    BareRenderer renderer;
    QWidget panel;
};

TEST_F(MakeFilterEditor, EveryIdGetsItsForm)
{
    using F = ImageFilter;
    struct Case {
        F::ImageFilterId id;
        const char* form;
        int footer;
    };
    const Case cases[] = {
        {F::MOTION_VECTOR, "MotionVectorEditor", 1}, {F::LEVEL, "LevelFilterEditor", 2},
        {F::EXPOSURE, "ExposureFilterEditor", 2},   {F::SHARPEN, "SharpenFilterEditor", 2},
        {F::FLIP, "FlipFilterEditor", 2},           {F::RESIZE, "ResizeFilterEditor", 2},
        {F::THRESHOLD, "ThresholdFilterEditor", 2}, {F::PERSPECTIVE, "PerspectiveRotationEditor", 2},
        {F::ROTATE, "RotateFilterEditor", 2},        {F::CROP, "CropFilterEditor", 2},
        {F::DEINTERLACE, "DeinterlaceFilterEditor", 2}, {F::COLOR_CONVERT, "ColorConvertEditor", 0},
        {F::ASPECT_RATIO, "AspectRatioFilterEditor", 2},  {F::TONE, "ToneFilterEditor", 2},
        {F::TRIM, "TrimFilterEditor", 2},           {F::EXPORT_FRAME, "ExportFrameToolbox", 0},
        {F::FRAME_INFO, "FrameInfoFilterEditor", 2}, {F::WHEEL_POINT, "WheelPointToolbox", 2},
    };
    // The table must hold one case per id, so a new id fails here until it is given a form.
    ASSERT_EQ(std::size(cases), size_t(F::IMAGE_FILTER_ID_MAX));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        std::unique_ptr<ImageFilter> filter = factory.create(c.id);
        ASSERT_TRUE(filter);
        // The toolbox is held by the unique_ptr as well as parented to the panel. It is destroyed
        // at the end of each iteration, before the fixture's panel.
        std::unique_ptr<ToolBox> form(makeFilterEditor(filter.get(), &renderer, ctx, &panel));
        ASSERT_TRUE(form);
        EXPECT_STREQ(form->metaObject()->className(), c.form);
        EXPECT_EQ(form->parentWidget(), &panel);
        // The motion vector form has only Apply; the colour conversion and export frame forms have
        // no footer buttons.
        EXPECT_EQ(footerButtons(form.get()), c.footer);
        // Export frame is the one form that is not an ImageFilterEditor.
        EXPECT_EQ(qobject_cast<ImageFilterEditor*>(form.get()) != nullptr, c.id != F::EXPORT_FRAME);
    }
}

TEST_F(MakeFilterEditor, OnlyTheWheelPointToolboxKeepsTheContext)
{
    // Comparing against the count taken before the call keeps the check independent of any copies
    // that already exist.
    const long before = ctx.use_count();
    std::unique_ptr<ImageFilter> exposure = factory.create(ImageFilter::EXPOSURE);
    std::unique_ptr<ToolBox> plain(makeFilterEditor(exposure.get(), &renderer, ctx, &panel));
    EXPECT_EQ(ctx.use_count(), before);
    std::unique_ptr<ImageFilter> wheel = factory.create(ImageFilter::WHEEL_POINT);
    std::unique_ptr<ToolBox> toolbox(makeFilterEditor(wheel.get(), &renderer, ctx, &panel));
    EXPECT_EQ(ctx.use_count(), before + 1);
    toolbox.reset();
    EXPECT_EQ(ctx.use_count(), before);
}

TEST_F(MakeFilterEditor, NullForAClassThatIsNotTheIdsOrAnUnknownId)
{
    // The loop runs up to IMAGE_FILTER_ID_MAX inclusive, so it also covers an id one past the
    // last. TestFilter reports each id but is not the filter class that id stands for, so every
    // case must give null.
    for (int id = 0; id <= int(ImageFilter::IMAGE_FILTER_ID_MAX); ++id) {
        SCOPED_TRACE(id);
        editorstest::TestFilter stranger{ImageFilter::ImageFilterId(id)};
        EXPECT_EQ(makeFilterEditor(&stranger, &renderer, ctx, &panel), nullptr);
    }
    std::unique_ptr<ImageFilter> wheel = factory.create(ImageFilter::WHEEL_POINT);
    EXPECT_EQ(makeFilterEditor(wheel.get(), nullptr, ctx, &panel), nullptr);
    EXPECT_EQ(makeFilterEditor(nullptr, &renderer, ctx, &panel), nullptr);
}

} // namespace makefiltereditortest
