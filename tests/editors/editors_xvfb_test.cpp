// Needs a real X display: the main window is shown with a clip open, and the editors are
// driven as the user drives them and captured as artefacts.
#include "menuleaf.h"
#include "onscreensupport.h"
#include "../mainwindow/windowtestsupport.h"

#include "context/menumodel.h"
#include "editors/imagefiltereditor.h"
#include "filters/aspectratiofilter.h"
#include "filters/cropfilter.h"
#include "filters/croprectfilterparameter.h"
#include "context/trimfilter.h"
#include "filters/deinterlacefilter.h"
#include "filters/exposurefilter.h"
#include "filters/filterparameterbool.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterenumt.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/filterstack.h"
#include "filters/fliprotatefilter.h"
#include "filters/frameinfofilter.h"
#include "filters/resizefilter.h"
#include "filters/resizefiltersizeparam.h"
#include "filters/tonefilter.h"
#include "fixtures.h"
#include "mainwindow/framecopy.h"
#include "mainwindow/historyview.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/mainwindowprivate.h"
#include "mainwindow/menutreeview.h"
#include "player/player.h"
#include "view/playerlink.h"
#include "view/playerrenderer.h"
#include "view/viewgeometry.h"
#include "widgets/labelbody.h"
#include "widgets/toolbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace editorsxvfbtest {

// Clicks a row as the user does. Its parent is expanded so the row has a place on screen, the row
// is scrolled into view, and pending events are processed so that visualRect reflects the new
// layout.
void clickRow(QTreeView* view, const QModelIndex& index)
{
    if (index.parent().isValid())
        view->expand(index.parent());
    view->scrollTo(index);
    QApplication::processEvents();
    const QRect rect = view->visualRect(index);
    // An invalid rect means the row is not laid out, and the row's text is printed; callers wrap
    // this helper in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(rect.isValid()) << index.data().toString().toStdString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// The history's filter rows sit under its first top-level item. The row whose FilterIdRole holds
// the id is returned, or an invalid index, which makes clickRow fail.
QModelIndex historyRowOf(const HistoryView& history, ImageFilter::ImageFilterId id)
{
    const QAbstractItemModel* model = history.model();
    const QModelIndex root = model->index(0, 0);
    for (int row = 0; row < model->rowCount(root); ++row)
        if (model->index(row, 0, root).data(FilterStack::FilterIdRole).toInt() == int(id))
            return model->index(row, 0, root);
    return {};
}

bool inStack(FilterStack* stack, ImageFilter::ImageFilterId id)
{
    // True if any row of the flat stack carries the id in FilterIdRole.
    for (int row = 0; row < stack->rowCount(); ++row)
        if (stack->index(row).data(FilterStack::FilterIdRole).toInt() == int(id))
            return true;
    return false;
}

template <typename W>
W* widgetWithText(QWidget* root, const QString& text)
{
    // The first widget of type W under root with that text, or nullptr.
    for (W* w : root->findChildren<W*>())
        if (w->text() == text)
            return w;
    return nullptr;
}

// Adds captures, opening from the menu and waiting for picture changes to the on-screen editor
// window fixture, whose q, window, editor(), edited() and copied() these tests use.
class EditorsOnScreen : public editorstest::EditorWindowOnScreen
{
protected:
    // Frame 37 again, after a step that left it.
    void showBusyFrame() { ASSERT_TRUE(editorstest::showFrame(q.ctx->player(), 37)); }

    // Leaves a picture of the editor in the artefact folder.
    void capture(const QString& name)
    {
        QApplication::processEvents();
        // Saved as editor-<name>.png in the artefact folder; a failed save fails the test.
        EXPECT_TRUE(editor()->grab().save(fixtures::artefactPath(QStringLiteral("editor-") + name + QStringLiteral(".png"))));
    }

    // Leaves a picture of the whole window, the editor beside the picture, in the artefact folder.
    void captureWindow(const QString& name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(fixtures::artefactPath(QStringLiteral("editor-window-") + name + QStringLiteral(".png"))));
    }

    // Opens the editor of a filter from the menu and waits for the picture made through the
    // new chain.
    ToolBox* openFromMenu(ImageFilter::ImageFilterId id, const char* form)
    {
        MenuTreeView* menu = window->privatePart()->menuView;
        // The picture before the click, so the wait below can tell a new picture from it.
        const PictureDataPtr shownBefore = q.ctx->player()->currentPicture();
        clickRow(menu, menuLeafOf(*menu->model(), id));
        // Class names are compared as strings; the result is nullptr if no editor of that class is
        // shown within five seconds.
        if (!QTest::qWaitFor([&] { return editor() && QByteArray(editor()->metaObject()->className()) == form; }, 5000))
            return nullptr;
        // A failed wait is reported, but the editor is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->currentPicture() != shownBefore; }, 5000));
        return editor();
    }

    bool pictureChangesFrom(const QImage& before)
    {
        // Polls the copied frame for up to ten seconds until it differs from before.
        return QTest::qWaitFor([&] { return copied() != before; }, 10000);
    }
};

TEST_F(EditorsOnScreen, MenuFiltersOpenTheirEditorsWhichDriveTheFilters)
{
    MenuTreeView* menu = window->privatePart()->menuView;
    ASSERT_TRUE(menu);
    FilterStack* stack = q.ctx->filterStack();
    Player* player = q.ctx->player();

    // One row per menu filter: the editor class expected, the artefact name, whether Apply is
    // clicked, whether the picture must change, and the action on the editor.
    struct Step {
        ImageFilter::ImageFilterId id;
        const char* form;
        const char* artefact;
        bool apply;
        bool changesPicture;
        std::function<void(ToolBox*, ImageFilter*)> act;
    };
    const Step steps[] = {
        {ImageFilter::DEINTERLACE, "DeinterlaceFilterEditor", "deinterlace", true, false,
         [](ToolBox* box, ImageFilter* f) {
             widgetWithText<QRadioButton>(box, QStringLiteral("Bottom First"))->click();
             // Bottom First is stored as parity 2.
             EXPECT_EQ(qobject_cast<DeinterlaceFilter*>(f)->parityParam()->value(), 2);
         }},
        {ImageFilter::FLIP, "FlipFilterEditor", "flip", true, true,
         [](ToolBox* box, ImageFilter*) { widgetWithText<QCheckBox>(box, QStringLiteral("Horizontal"))->click(); }},
        // Left unapplied: the stack drops it when editing moves on, while its editor waits
        // to be deleted.
        {ImageFilter::FRAME_INFO, "FrameInfoFilterEditor", "frameinfo", false, false,
         [](ToolBox* box, ImageFilter* f) {
             widgetWithText<QCheckBox>(box, QStringLiteral("PTS"))->click();
             // PTS starts checked, so one click clears it.
             EXPECT_FALSE(qobject_cast<FrameInfoFilter*>(f)->showPtsParam()->value());
         }},
        {ImageFilter::SHARPEN, "SharpenFilterEditor", "sharpen", true, true,
         [](ToolBox* box, ImageFilter*) {
             QSlider* strength = box->findChild<QSlider*>();
             // The first slider of the editor, moved to its maximum.
             strength->setValue(strength->maximum());
         }},
        // At the top every byte, alpha included, becomes 0.
        {ImageFilter::THRESHOLD, "ThresholdFilterEditor", "threshold", true, true,
         [](ToolBox* box, ImageFilter*) { box->findChild<QSlider*>()->setValue(box->findChild<QSlider*>()->maximum()); }},
        {ImageFilter::TONE, "ToneFilterEditor", "tone", true, true,
         [](ToolBox* box, ImageFilter*) { box->findChild<QSlider*>()->setValue(box->findChild<QSlider*>()->maximum()); }},
        {ImageFilter::TRIM, "TrimFilterEditor", "trim", true, false,
         [player](ToolBox* box, ImageFilter*) {
             const QList<QLineEdit*> edits = box->findChildren<QLineEdit*>();
             ASSERT_EQ(edits.size(), 2);
             // selectAll first, so the typed digits replace the old value; the last frame, 60, is
             // typed before the first, 10, and Return commits each edit.
             edits[1]->selectAll();
             QTest::keyClicks(edits[1], QStringLiteral("60"));
             QTest::keyClick(edits[1], Qt::Key_Return);
             edits[0]->selectAll();
             QTest::keyClicks(edits[0], QStringLiteral("10"));
             QTest::keyClick(edits[0], Qt::Key_Return);
             // The player's playing range follows the typed frames.
             EXPECT_TRUE(QTest::qWaitFor([&] { return player->firstFrame() == 10 && player->lastFrame() == 60; }, 5000));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.form);
        const QModelIndex leaf = menuLeafOf(*menu->model(), step.id);
        ASSERT_TRUE(leaf.isValid());
        // The picture before this step's click, for the rebuilt-chain wait below.
        const PictureDataPtr shownBefore = player->currentPicture();
        ASSERT_NO_FATAL_FAILURE(clickRow(menu, leaf));
        // Waits until the shown editor belongs to this step's filter, not to the previous step's.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && edited() && edited()->id() == step.id; }, 5000));
        ToolBox* box = editor();
        EXPECT_STREQ(box->metaObject()->className(), step.form);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, 5000));
        ImageFilter* filter = edited();
        // The paused picture is made again through the new chain before a change is looked for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return player->currentPicture() != shownBefore; }, 5000));
        // The reference picture, taken after the chain was rebuilt.
        const QImage before = copied();
        step.act(box, filter);
        // Steps whose action leaves the picture as it was are not checked for a change.
        if (step.changesPicture) {
            EXPECT_TRUE(pictureChangesFrom(before));
        }
        if (step.apply) {
            QPushButton* apply = widgetWithText<QPushButton>(box, QStringLiteral("Apply"));
            ASSERT_TRUE(apply);
            apply->click();
            EXPECT_TRUE(filter->isApplied());
            // Once applied, the footer button reads Remove.
            EXPECT_EQ(apply->text(), QStringLiteral("Remove"));
        }
        capture(QString::fromLatin1(step.artefact));
    }
    // Each filter is in the stack exactly when its step applied it.
    for (const Step& step : steps)
        EXPECT_EQ(inStack(stack, step.id), step.apply) << step.form;

    // Reset on the tone editor still open: every widget shows the defaults again.
    ToolBox* tone = editor();
    // The steps end on the trim editor; the tone editor is then opened again from its history row.
    ASSERT_STREQ(tone->metaObject()->className(), "TrimFilterEditor");
    HistoryView* history = window->privatePart()->historyView;
    ASSERT_TRUE(history);
    ASSERT_NO_FATAL_FAILURE(clickRow(history, historyRowOf(*history, ImageFilter::TONE)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && QByteArray(editor()->metaObject()->className()) == "ToneFilterEditor"; }, 5000));
    tone = editor();
    auto* toneFilter = qobject_cast<ToneFilter*>(edited());
    ASSERT_TRUE(toneFilter);
    // The slider moved the brightness off its default.
    EXPECT_NE(toneFilter->brightnessParam()->value(), toneFilter->brightnessParam()->defaultValue());
    widgetWithText<QPushButton>(tone, QStringLiteral("Reset"))->click();
    // Reset also unapplies the filter, and the footer offers Apply again.
    EXPECT_FALSE(toneFilter->isApplied());
    EXPECT_TRUE(widgetWithText<QPushButton>(tone, QStringLiteral("Apply")));
    const QList<QLineEdit*> edits = tone->findChildren<QLineEdit*>();
    // Three edits, in the order brightness, contrast, gamma, each showing its default with two
    // decimals.
    ASSERT_EQ(edits.size(), 3);
    const FilterParameterFloatRange* params[] = {toneFilter->brightnessParam(), toneFilter->contrastParam(), toneFilter->gammaParam()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(params[i]->value(), params[i]->defaultValue());
        EXPECT_EQ(edits[i]->text(), QString::number(params[i]->defaultValue(), 'f', 2));
    }
}

TEST_F(EditorsOnScreen, ExposureFromASessionAndTheConversionFromTheHistory)
{
    FilterStack* stack = q.ctx->filterStack();
    // The exposure is added and applied, saved to a session, and the session is then opened in the
    // same context.
    ASSERT_TRUE(stack->addFilter(ImageFilter::EXPOSURE));
    stack->filterAtRow(stack->editIndex())->setIsApplied(true);
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("exposure.holvik"));
    q.ctx->saveSession(session);
    Player* player = q.ctx->player();
    // The spy is attached before the session opens, so the LOADING transition is recorded.
    QSignalSpy loading(player, &Player::loadingStateChanged);
    q.ctx->openSession(session);
    // Reopened: the clip loads again and the chain comes back with its first frame.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // LOADED only counts after a LOADING signal was seen, so the state left from before
            // the reopen does not end the wait.
            for (const QList<QVariant>& args : loading)
                if (args.at(0).value<Player::LoadingState>() == Player::LOADING)
                    return player->loadingState() == Player::LOADED;
            return false;
        },
        30000));
    // The restored chain holds the exposure and a conversion node.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inStack(stack, ImageFilter::EXPOSURE) && inStack(stack, ImageFilter::COLOR_CONVERT); }, 30000));
    ASSERT_TRUE(waitLoaded());
    // Back to frame 37 after the reload.
    ASSERT_NO_FATAL_FAILURE(showBusyFrame());

    HistoryView* history = window->privatePart()->historyView;
    ASSERT_TRUE(history);
    // Opened from the history, not from the menu.
    ASSERT_NO_FATAL_FAILURE(clickRow(history, historyRowOf(*history, ImageFilter::EXPOSURE)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && QByteArray(editor()->metaObject()->className()) == "ExposureFilterEditor"; }, 5000));
    auto* exposure = qobject_cast<ExposureFilter*>(edited());
    ASSERT_TRUE(exposure);
    EXPECT_TRUE(widgetWithText<QPushButton>(editor(), QStringLiteral("Remove"))); // applied in the session
    const QImage before = copied();
    QSlider* slider = editor()->findChild<QSlider*>();
    slider->setValue(slider->maximum());
    // The slider counts steps: its maximum times the parameter's step is the stored exposure.
    EXPECT_EQ(exposure->exposureParam()->value(), slider->maximum() * exposure->exposureParam()->step);
    EXPECT_TRUE(pictureChangesFrom(before));
    capture(QStringLiteral("exposure"));

    // The conversion node opens its own editor from its history row.
    ASSERT_NO_FATAL_FAILURE(clickRow(history, historyRowOf(*history, ImageFilter::COLOR_CONVERT)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && QByteArray(editor()->metaObject()->className()) == "ColorConvertEditor"; }, 5000));
    auto* sentence = editor()->findChild<LabelBody*>();
    ASSERT_TRUE(sentence);
    EXPECT_TRUE(sentence->text().startsWith(QStringLiteral("This node is automatically created, converting from ")));
    // The conversion node's editor has no Apply and no Reset.
    EXPECT_FALSE(widgetWithText<QPushButton>(editor(), QStringLiteral("Apply")));
    EXPECT_FALSE(widgetWithText<QPushButton>(editor(), QStringLiteral("Reset")));
    capture(QStringLiteral("colorconvert"));
    // Editing moved on from the applied exposure: it stays.
    EXPECT_TRUE(inStack(stack, ImageFilter::EXPOSURE));
}

// The crop drawn with the mouse on the picture, a resize typed and an aspect ratio resampled,
// each seen in the size of the shown frame.
TEST_F(EditorsOnScreen, CropDrawnOnThePictureThenResizeAndAspectRatio)
{
    auto* view = window->findChild<PlayerRenderer*>();
    ASSERT_TRUE(view && view->playerLink());
    const QImage whole = copied();
    // The clip's frame is 320x240.
    ASSERT_EQ(whole.size(), QSize(320, 240));

    ToolBox* crop = openFromMenu(ImageFilter::CROP, "CropFilterEditor");
    ASSERT_TRUE(crop);
    auto* cropFilter = qobject_cast<CropFilter*>(edited());
    ASSERT_TRUE(cropFilter);
    CropRectFilterParameter* rect = cropFilter->cropRectParam();
    EXPECT_TRUE(rect->edit());
    // The crop editor puts its tool on the view.
    EXPECT_TRUE(view->interactiveTool());
    EXPECT_EQ(copied().size(), whole.size()); // the whole picture while drawing

    // Maps an image point to a widget point: the inverse of the widget-to-image transform gives
    // the point in the unzoomed view, then the view transform applies the link's zoom and pan.
    const auto widgetAt = [&](QPointF image) {
        const QRectF viewRect(QPointF(0, 0), QSizeF(view->size()));
        const QPointF visual = widgetToImageTransform(viewRect, whole.size()).inverted().map(image);
        return viewTransform(viewRect, view->playerLink()->zoom(), view->playerLink()->pan()).map(visual);
    };
    const auto mouse = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Sent straight to the view's cursor widget, with the left button held between press and
        // release.
        QMouseEvent e(type, pos, pos, view->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view->cursorWidget(), &e);
    };
    mouse(QEvent::MouseButtonPress, widgetAt({40.3, 30.6}), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, widgetAt({120.2, 90.4}), Qt::NoButton, Qt::LeftButton);
    // Forces a paint between the two moves.
    view->grab();
    mouse(QEvent::MouseMove, widgetAt({201.7, 151.2}), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, widgetAt({201.7, 151.2}), Qt::LeftButton, Qt::NoButton);
    // The tool hands the picture rectangle over at its next paint.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view->grab();
            // A width over 100 shows the drag has arrived; from 40.3 to 201.7 it should be about
            // 161.
            return rect->value().width() > 100;
        },
        5000));
    const QRectF drawn = rect->value();
    // The rectangle follows the pressed and released points within one pixel.
    EXPECT_NEAR(drawn.left(), 40.3, 1.0);
    EXPECT_NEAR(drawn.bottom(), 151.2, 1.0);
    // The edits show the drawn size truncated.
    const QList<QLineEdit*> sizeEdits = crop->findChildren<QLineEdit*>();
    ASSERT_EQ(sizeEdits.size(), 2);
    // The width edit shows the drawn width truncated.
    EXPECT_EQ(sizeEdits[0]->text(), QString::number(int(drawn.width())));
    captureWindow(QStringLiteral("crop-drawn"));

    widgetWithText<QPushButton>(crop, QStringLiteral("Apply"))->click();
    // Applying takes the tool off the view.
    EXPECT_FALSE(view->interactiveTool());
    // The shown crop is the drawn rectangle widened to whole pixels and clipped to the picture;
    // drawn exactly from (40.3, 30.6) to (201.7, 151.2) it would be 162x122.
    const QSize cropped = drawn.toAlignedRect().intersected(QRect(QPoint(0, 0), whole.size())).size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied().size() == cropped; }, 10000)) << copied().width() << "x" << copied().height();
    capture(QStringLiteral("crop"));
    captureWindow(QStringLiteral("crop"));

    ToolBox* resize = openFromMenu(ImageFilter::RESIZE, "ResizeFilterEditor");
    ASSERT_TRUE(resize);
    auto* resizeFilter = qobject_cast<ResizeFilter*>(edited());
    ASSERT_TRUE(resizeFilter);
    ResizeFilterSizeParam* size = resizeFilter->sizeParam();
    // The first picture through the filter gives it its size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return size->width() == cropped.width() && size->height() == cropped.height(); }, 10000));
    // The first edit is the width.
    QLineEdit* width = resize->findChildren<QLineEdit*>().value(0);
    ASSERT_TRUE(width);
    EXPECT_TRUE(QTest::qWaitFor([&] { return width->text() == QString::number(cropped.width()); }, 5000));
    width->selectAll();
    // selectAll and del empty the edit before 300 is typed.
    width->del();
    QTest::keyClicks(width, QStringLiteral("300"));
    QTest::keyClick(width, Qt::Key_Return);
    // The locked height follows the width, truncated, and the 1e-9 keeps a quotient a hair below a
    // whole number from losing one; for a 162x122 crop, 300*122/162 = 225.9 gives 225.
    const int derived = int(300.0 * cropped.height() / cropped.width() + 1e-9);
    EXPECT_EQ(size->height(), derived);
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied().size() == QSize(300, derived); }, 10000))
        << copied().width() << "x" << copied().height();
    // Unlocked, the height alone: a size off 4:3, for the aspect ratio to change.
    resize->findChild<QCheckBox*>()->click();
    QLineEdit* height = resize->findChildren<QLineEdit*>().value(1);
    height->selectAll();
    height->del();
    QTest::keyClicks(height, QStringLiteral("100"));
    QTest::keyClick(height, Qt::Key_Return);
    // The width stays at 300 with the lock off.
    EXPECT_EQ(size->width(), 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied().size() == QSize(300, 100); }, 10000))
        << copied().width() << "x" << copied().height();
    widgetWithText<QPushButton>(resize, QStringLiteral("Apply"))->click();
    capture(QStringLiteral("resize"));
    captureWindow(QStringLiteral("resize"));

    ToolBox* aspect = openFromMenu(ImageFilter::ASPECT_RATIO, "AspectRatioFilterEditor");
    ASSERT_TRUE(aspect);
    auto* aspectFilter = qobject_cast<AspectRatioFilter*>(edited());
    ASSERT_TRUE(aspectFilter);
    // Resample shows the ratio combo.
    widgetWithText<QRadioButton>(aspect, QStringLiteral("Resample"))->click();
    QComboBox* ratio = nullptr;
    for (QComboBox* combo : aspect->findChildren<QComboBox*>())
        if (combo->itemText(0) == QStringLiteral("16:9"))
            ratio = combo;
    ASSERT_TRUE(ratio);
    const int fourThree = ratio->findText(QStringLiteral("4:3"));
    ratio->setCurrentIndex(fourThree);
    // setCurrentIndex does not emit activated, so the test emits it the way a user's pick would.
    emit ratio->activated(fourThree);
    EXPECT_EQ(aspectFilter->ratioParam()->typedValue(), AspectRatioFilter::RATIO_4_3);
    // The width is kept: the height follows the ratio.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QSize shown = copied().size();
            // 4:3 on a width of 300 gives 300*3/4 = 225, and one pixel either way is allowed.
            return shown.width() == 300 && std::abs(shown.height() - 225) <= 1;
        },
        10000))
        << copied().width() << "x" << copied().height();
    capture(QStringLiteral("aspectratio"));
    captureWindow(QStringLiteral("aspectratio"));
}

// Leaving or entering the crop's edit mode changes what the chain gives: the paused picture
// and Shift+S follow at once, with no step of the video.
TEST_F(EditorsOnScreen, AnAppliedCropShowsAtOnceAsItsEditorOpensAndCloses)
{
    Player* player = q.ctx->player();
    const QSize whole = copied().size();
    // The whole frame, before any crop.
    ASSERT_EQ(whole, QSize(320, 240));
    ToolBox* crop = openFromMenu(ImageFilter::CROP, "CropFilterEditor");
    ASSERT_TRUE(crop);
    auto* cropFilter = qobject_cast<CropFilter*>(edited());
    ASSERT_TRUE(cropFilter);
    CropRectFilterParameter* rect = cropFilter->cropRectParam();
    // Set directly: 160x120 from (40, 30), inside the 320x240 picture.
    rect->setValue(QRectF(40, 30, 160, 120));
    const QSize cropped(160, 120);
    widgetWithText<QPushButton>(crop, QStringLiteral("Apply"))->click();
    // Applying ends edit mode, so the chain crops.
    EXPECT_FALSE(rect->edit());
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied().size() == cropped; }, 10000)) << copied().width();

    const auto closePanel = [&] {
        // The panel's close button is a tool button that is a direct child of the editor.
        auto* close = editor()->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(close);
        close->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor(); }, 5000));
    };
    ASSERT_NO_FATAL_FAILURE(closePanel());
    // Closing leaves the applied crop in place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied().size() == cropped; }, 10000)) << copied().width();

    // Opened again from the history: the whole picture, for the rectangle to be placed on it.
    HistoryView* history = window->privatePart()->historyView;
    ASSERT_TRUE(history);
    ASSERT_NO_FATAL_FAILURE(clickRow(history, historyRowOf(*history, ImageFilter::CROP)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() && QByteArray(editor()->metaObject()->className()) == "CropFilterEditor"; }, 5000));
    // Opened from the history, the crop is in edit mode again.
    EXPECT_TRUE(rect->edit());
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied().size() == whole; }, 10000)) << copied().width();

    // Closed with the panel's arrow: cropped again, and that is what Shift+S copies.
    ASSERT_NO_FATAL_FAILURE(closePanel());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rect->edit(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied().size() == cropped; }, 10000)) << copied().width();
    // Still paused on frame 37: the picture changed without the video stepping.
    EXPECT_EQ(player->state(), Player::PAUSED);
    EXPECT_EQ(player->currentPicture()->frameNumber, 37);
    // Cleared so an earlier image cannot end the wait, and the window is made active so that the
    // shortcut reaches it.
    QGuiApplication::clipboard()->clear();
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ShiftModifier);
    // Shift+S copies the cropped picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->image().size() == cropped; }, 5000))
        << QGuiApplication::clipboard()->image().width();
}

// The restore makes the crop's editor (edit mode on) and then the flip's, and the first
// picture goes through the chain before the crop's editor is gone: the picture must follow.
TEST_F(EditorsOnScreen, ASessionHoldingCropThenFlipOpensCroppedAndFlipped)
{
    // A first frame with content on both sides, so that both filters show in it.
    const QString clip = fixtures::generate(QStringLiteral("crop-flip-source.mp4"),
                                            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "5",
                                             "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "1"});
    // The generated clip; an empty path means it could not be made.
    ASSERT_FALSE(clip.isEmpty());
    Player* player = q.ctx->player();
    q.ctx->openVideo(clip);
    // Loaded and on frame 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->loadingState() == Player::LOADED && player->frameNumber() == 0; }, 30000));
    ASSERT_TRUE(waitLoaded());

    FilterStack* stack = q.ctx->filterStack();
    ASSERT_TRUE(stack->addFilter(ImageFilter::CROP));
    // The filter just added is the one being edited.
    auto* crop = qobject_cast<CropFilter*>(edited());
    ASSERT_TRUE(crop);
    crop->cropRectParam()->setValue(QRectF(40, 30, 160, 120));
    crop->setIsApplied(true);
    ASSERT_TRUE(stack->addFilter(ImageFilter::FLIP));
    auto* flip = qobject_cast<FlipRotateFilter*>(edited());
    ASSERT_TRUE(flip);
    flip->flipHzParam()->setValue(true);
    flip->setIsApplied(true);
    const QSize cropped(160, 120);
    // Cropped, and out of edit mode once editing has moved on to the flip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied().size() == cropped && !crop->cropRectParam()->edit(); }, 10000));
    // A picture made once more from scratch, with every state settled: what the session must show.
    player->nextFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentPicture() && player->currentPicture()->frameNumber == 1; }, 10000));
    player->previousFrame();
    // Back on frame 0, made again through the settled chain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->currentPicture() && player->currentPicture()->frameNumber == 0; }, 10000));
    const QImage expected = copied();
    ASSERT_EQ(expected.size(), cropped);
    // The frame is not its own mirror image, so a missing flip would show.
    ASSERT_NE(expected, expected.mirrored(true, false));

    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("crop-flip.holvik"));
    q.ctx->saveSession(session);
    // The spy is attached before the open, so the LOADING transition is recorded.
    QSignalSpy loading(player, &Player::loadingStateChanged);
    q.ctx->openSession(session);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : loading)
                if (args.at(0).value<Player::LoadingState>() == Player::LOADING)
                    return player->loadingState() == Player::LOADED;
            return false;
        },
        30000));
    ASSERT_TRUE(waitLoaded());
    // The restored picture must equal, pixel for pixel, the one made with every state settled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copied() == expected; }, 10000))
        << copied().width() << "x" << copied().height();
    // Still on frame 0 after the restore.
    EXPECT_EQ(player->currentPicture()->frameNumber, 0);
}

} // namespace editorsxvfbtest
