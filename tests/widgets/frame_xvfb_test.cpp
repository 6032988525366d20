// Needs a real X display without window manager: the window system cannot move or resize a
// window there, so the frame does it by hand; the gallery is rendered on screen and saved.
#include "appearance.h"
#include "framedwindow.h"
#include "fixtures.h"

#include "widgets/basedialog.h"
#include "widgets/hkcombobox.h"
#include "widgets/hzseparator.h"
#include "widgets/innerprogressdialog.h"
#include "widgets/innerwindow.h"
#include "widgets/labelbody.h"
#include "widgets/labelcaption.h"
#include "widgets/labelheader.h"
#include "widgets/leftlabelradiobutton.h"
#include "widgets/pintoparent.h"
#include "widgets/sectiontreeview.h"
#include "widgets/spinner.h"
#include "widgets/styleclasses.h"
#include "widgets/toolbox.h"
#include "widgets/ui.h"
#include "widgets/vtseparator.h"
#include "shownwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// True only on the X11 platform plugin. The on-screen tests skip on any other platform because
// they need real window placement.
bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST(FrameOnScreen, ManualMoveAndResizeWithoutWindowManager)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    FramedWindow window;
    window.setGeometry(100, 100, 800, 450);
    ASSERT_TRUE(testsupport::showExposed(window));
    QWindow* handle = window.windowHandle();

    // Grabs the title label's centre, drags by (120, 80), and releases where the same global
    // pointer falls inside the moved window.
    const QPoint grab = window.titleLabel->mapTo(&window, window.titleLabel->rect().center());
    const QPoint start = window.pos();
    const QPoint pointer = window.mapToGlobal(grab + QPoint(120, 80));
    QTest::mousePress(handle, Qt::LeftButton, {}, grab);
    QTest::mouseMove(handle, grab + QPoint(120, 80));
    // The short waits let the X server apply the move before the release, and before positions are
    // read.
    QTest::qWait(50);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, window.mapFromGlobal(pointer));
    QTest::qWait(50);
    EXPECT_EQ(window.pos(), start + QPoint(120, 80));
    // The X server agrees: the window's origin is where the widget says.
    EXPECT_EQ(handle->mapToGlobal(QPoint(0, 0)), start + QPoint(120, 80));

    const QRect before = window.geometry();
    // Two pixels in from the bottom-right corner lies inside both border bands. Shrinking by (200,
    // 100) from 800 x 450 leaves 600 x 350 with the origin fixed.
    const QPoint corner(window.width() - 2, window.height() - 2);
    const QPoint cornerPointer = window.mapToGlobal(corner + QPoint(-200, -100));
    QTest::mousePress(handle, Qt::LeftButton, {}, corner);
    QTest::mouseMove(handle, corner + QPoint(-200, -100));
    QTest::qWait(50);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, window.mapFromGlobal(cornerPointer));
    QTest::qWait(50);
    EXPECT_EQ(window.geometry(), QRect(before.topLeft(), before.size() - QSize(200, 100)));
    window.close();
}

// A gallery of the kit under the style sheet, saved as widgets-gallery.png in the working
// folder for a look by eye.
class Gallery : public FramedWindow
{
public:
    // Builds a three-column page inside the frame: a fixed-width tree column, a stretching column
    // of sample controls, and a fixed-width tool box, all in a horizontal row that takes the place
    // of the stock body widget.
    Gallery()
    {
        titleLabel->setText(QStringLiteral("Holvik widget kit"));
        titleLabel->setContentsMargins(16, 0, 16, 0);
        auto* row = new QWidget(this);
        // replaceWidget takes body out of the layout but does not destroy it, so it is deleted
        // here. body is then set to null so the frame keeps no dangling pointer.
        layout()->replaceWidget(body, row);
        delete body;
        body = nullptr;
        // The cast requires the frame's layout to be a box layout. Stretch 1 lets the row take the
        // remaining space.
        static_cast<QBoxLayout*>(layout())->setStretchFactor(row, 1);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        UI<QWidget> ui{nullptr, rowLayout, row};

        // The left column as the main window has it: a menu tree over a history.
        ui.vbox([this](UI<QWidget>& left) {
            // The column is fixed at 260 wide, and the menu and history trees below share its
            // height through equal stretch factors.
            left.widget->setFixedWidth(260);
            left.layout->setSpacing(0);
            left.add<SectionTreeView>([this](UI<SectionTreeView>& menu) {
                menu.widget->setObjectName(QStringLiteral("menu"));
                menu.widget->setHoverMode(3);
                // sections fills menuModel with three top-level sections. Expanding row 1 opens
                // Adjust, and the selection then marks its second child, Levels.
                menu.widget->setModel(sections(&menuModel, {{"Analyze", {"Frame Info", "Motion Vectors"}},
                                                            {"Adjust", {"Exposure", "Levels", "Tone"}},
                                                            {"Render", {"Threshold"}}}));
                menu.widget->expand(menuModel.index(1, 0));
                menu.widget->selectionModel()->select(menuModel.index(1, 0, menuModel.index(1, 0)),
                                                      QItemSelectionModel::Select);
                menu.outer->setStretchFactor(menu.widget, 1);
            });
            left.add<SectionTreeView>([this](UI<SectionTreeView>& history) {
                history.widget->setObjectName(QStringLiteral("history"));
                history.widget->setModel(sections(&historyModel, {{"History", {"Crop", "Exposure", "Color Convert", "Load Video"}}}));
                history.widget->expandAll();
                // Selects the second entry under History, Exposure.
                history.widget->selectionModel()->select(historyModel.index(1, 0, historyModel.index(0, 0)),
                                                         QItemSelectionModel::Select);
                history.outer->setStretchFactor(history.widget, 1);
            });
        });

        ui.vbox([this](UI<QWidget>& col) {
            // This column stretches while its neighbours have fixed widths, so the spare width of
            // the gallery goes to it.
            col.outer->setStretchFactor(col.widget, 1);
            col.layout->setContentsMargins(24, 24, 24, 24);
            col.layout->setSpacing(12);
            col.add<LabelHeader>({}, QStringLiteral("Source"));
            col.add<LabelBody>({}, QStringLiteral("Frame-exact examination of evidence video."));
            col.add<LabelCaption>({}, QStringLiteral("1920 x 1080 - 25 fps - H.264"));
            // addClass gives widgets style-sheet class names such as alt, brand, danger, lock and
            // outline, so styled variants appear side by side with plain ones.
            col.add<QLabel>([](UI<QLabel>& l) { addClass(l.widget, QStringLiteral("alt")); }, QStringLiteral("Secondary text"));
            col.add<HzSeparator>({});
            col.hbox([](UI<QWidget>& buttons) {
                buttons.layout->setSpacing(8);
                buttons.add<QPushButton>({}, QStringLiteral("Export"));
                buttons.add<QPushButton>([](UI<QPushButton>& b) { addClass(b.widget, QStringLiteral("brand")); },
                                         QStringLiteral("Apply"));
                buttons.add<QPushButton>([](UI<QPushButton>& b) { addClass(b.widget, QStringLiteral("danger")); },
                                         QStringLiteral("Remove"));
                buttons.add<QPushButton>([](UI<QPushButton>& b) { b.widget->setEnabled(false); },
                                         QStringLiteral("Disabled"));
                buttons.layout->addStretch(1);
                buttons.add<LabelCaption>({}, QStringLiteral("Indexing"));
                // The object name lets the test find the spinner and count its accent pixels.
                buttons.add<Spinner>([](UI<Spinner>& s) { s.widget->setObjectName(QStringLiteral("gallerySpinner")); });
            });
            col.hbox([this](UI<QWidget>& fields) {
                fields.layout->setSpacing(8);
                fields.add<QLineEdit>({}, QStringLiteral("00:01:23.480"));
                fields.add<QLineEdit>([](UI<QLineEdit>& e) { addClass(e.widget, QStringLiteral("danger")); },
                                      QStringLiteral("12:7x"));
                fields.add<VtSeparator>([](UI<VtSeparator>& s) { s.widget->setFixedSize(1, 14); });
                fields.add<HKComboBox>([this](UI<HKComboBox>& c) {
                    c.widget->addItems({QStringLiteral("0.25x"), QStringLiteral("0.5x"), QStringLiteral("1x"), QStringLiteral("2x")});
                    c.widget->setCurrentIndex(2);
                    // The combo box is kept in speed so the test can open its popup; current index
                    // 2 is 1x.
                    speed = c.widget;
                });
                fields.add<QSpinBox>([](UI<QSpinBox>& s) {
                    s.widget->setObjectName(QStringLiteral("gallerySpinBox"));
                    // The upper bound 255 is the widest value the test later checks the edit field
                    // can hold.
                    s.widget->setRange(0, 255);
                    s.widget->setValue(128);
                });
            });
            col.hbox([](UI<QWidget>& checks) {
                checks.layout->setSpacing(16);
                checks.add<QCheckBox>([](UI<QCheckBox>& c) { c.widget->setChecked(true); }, QStringLiteral("Enabled"));
                checks.add<QCheckBox>({}, QStringLiteral("Grayscale"));
                checks.add<QCheckBox>([](UI<QCheckBox>& c) { addClass(c.widget, QStringLiteral("lock")); c.widget->setChecked(true); },
                                      QString());
                checks.add<LeftLabelRadioButton>([](UI<LeftLabelRadioButton>& r) { r.widget->setChecked(true); },
                                                 QStringLiteral("km/h"));
                checks.add<LeftLabelRadioButton>({}, QStringLiteral("mph"));
                checks.layout->addStretch(1);
            });
            col.add<QSlider>([](UI<QSlider>& s) {
                s.widget->setOrientation(Qt::Horizontal);
                s.widget->setRange(0, 100);
                s.widget->setValue(40);
            });
            col.add<QTableView>([](UI<QTableView>& t) {
                // The model is parented to the view, so it lives as long as the table. Column 2
                // holds 4096 + 512 * r, giving 4096, 4608, 5120 and 5632.
                auto* model = new QStandardItemModel(4, 3, t.widget);
                model->setHorizontalHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Type"), QStringLiteral("Size")});
                const char* types[] = {"I", "B", "B", "P"};
                for (int r = 0; r < 4; ++r) {
                    model->setItem(r, 0, new QStandardItem(QString::number(r)));
                    model->setItem(r, 1, new QStandardItem(QString::fromLatin1(types[r])));
                    model->setItem(r, 2, new QStandardItem(QString::number(4096 + 512 * r)));
                }
                t.widget->setObjectName(QStringLiteral("galleryTable"));
                t.widget->setModel(model);
                // Row 1 is selected so the shot can compare its text and grid against the
                // unselected row 0.
                t.widget->selectRow(1);
                t.outer->setStretchFactor(t.widget, 1);
            });
            col.add<InnerWindow>([](UI<InnerWindow>& w) {
                w.widget->setTitle(QStringLiteral("Cryptographic Hash"));
                // Sample text drawn inside an InnerWindow; no assertion reads it.
                auto* text = new LabelCaption(QStringLiteral("SHA-256  9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
                text->setContentsMargins(12, 8, 12, 8);
                w.widget->contentLayout()->addWidget(text);
            });
        });
        // The third column is a 340-wide tool box with a header, four labelled rows and a button.
        ui.add<ToolBox>([](UI<ToolBox>& box) {
            box.widget->setTitle(QStringLiteral("Export Frame"));
            box.widget->setFixedWidth(340);
            box.widget->addHeader(QStringLiteral("Range"));
            box.widget->addRow(QStringLiteral("First frame"), new QLineEdit(QStringLiteral("0")));
            box.widget->addRow(QStringLiteral("Last frame"), new QLineEdit(QStringLiteral("99")));
            auto* format = new HKComboBox;
            format->addItems({QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("TIFF"), QStringLiteral("JPG")});
            box.widget->addRow(QStringLiteral("Format"), format);
            box.widget->addRow(QStringLiteral("Options"), new QCheckBox(QStringLiteral("Include overlay")));
            box.widget->addButton(QStringLiteral("Export"));
        });
    }

    // The combo box whose popup the shot shows open.
    HKComboBox* speed = nullptr;

private:
    using Sections = std::vector<std::pair<const char*, std::vector<const char*>>>;
    // Appends one top-level item per section, with that section's entries as child rows. It
    // returns the same model so the call can feed setModel directly.
    static QStandardItemModel* sections(QStandardItemModel* model, const Sections& content)
    {
        for (const auto& [name, items] : content) {
            auto* section = new QStandardItem(QString::fromLatin1(name));
            for (const char* item : items)
                section->appendRow(new QStandardItem(QString::fromLatin1(item)));
            model->appendRow(section);
        }
        return model;
    }

    // Owned by the gallery, so the views are given models that outlive the constructor that fills
    // them.
    QStandardItemModel menuModel;
    QStandardItemModel historyModel;
};

TEST(FrameOnScreen, GalleryRendersWithTheStyleSheet)
{
    if (!onX())
        GTEST_SKIP() << "needs an X display";
    // The inner scope destroys the gallery and its dialogs before appearance::restore runs.
    ASSERT_FALSE(appearance::apply().isEmpty());
    {
        Gallery gallery;
        // The geometry matches the screen area grabbed later. With no window manager adding a
        // frame, image pixels then line up with gallery coordinates.
        gallery.setGeometry(40, 40, 1460, 800);
        ASSERT_TRUE(testsupport::showExposed(gallery));
        // Pinned as the program pins its progress overlays: a window of its own, centred on
        // the parent on screen.
        InnerProgressDialog progress(&gallery);
        progress.setTitle(QStringLiteral("Exporting"));
        // 1,300,000,000 of 2,000,000,000 shows 65%, a value whose x 100 product is far beyond 32
        // bits.
        progress.setProgressMax(2'000'000'000);
        progress.setProgress(1'300'000'000);
        progress.adjustSize();
        // The two centre flags place the overlay's centre on the gallery's centre; the placement
        // is checked once all windows are shown.
        pinToParent(&progress, PinHCenter, PinVCenter);
        ASSERT_TRUE(testsupport::showExposed(progress));

        // A question in a plain dialog, with the outlined buttons of its lesser answers. Without
        // a parent it stays where it is put: over the empty foot of the toolbox.
        BaseDialog question;
        question.setTitle(QStringLiteral("Save Session"));
        auto* content = new QVBoxLayout;
        content->setContentsMargins(24, 16, 24, 24);
        content->setSpacing(16);
        content->addWidget(new LabelBody(QStringLiteral("Save the changes to this session?")));
        auto* answers = new QHBoxLayout;
        answers->setSpacing(8);
        answers->addStretch(1);
        for (const char* text : {"Don't Save", "Cancel", "Save"}) {
            auto* button = new QPushButton(QString::fromLatin1(text));
            if (QLatin1String(text) != QLatin1String("Save"))
                addClass(button, QStringLiteral("outline"));
            answers->addWidget(button);
        }
        content->addLayout(answers);
        question.setLayout(content);
        question.adjustSize();
        // Placed 20 in from the gallery's bottom-right corner, converted to global coordinates
        // since the dialog has no parent.
        question.move(gallery.mapToGlobal(QPoint(gallery.width() - question.width() - 20, gallery.height() - question.height() - 20)));
        ASSERT_TRUE(testsupport::showExposed(question));
        QTest::qWait(300);
        // The X server agrees with the widget on where the dialog is.
        const QPoint centre = progress.windowHandle()->mapToGlobal(QPoint(progress.width() / 2, progress.height() / 2));
        const QPoint parentCentre = gallery.windowHandle()->mapToGlobal(QPoint(gallery.width() / 2, gallery.height() / 2));
        // Up to 2 pixels of total difference are allowed, because both centres come from halving
        // sizes that may be odd.
        EXPECT_LE((centre - parentCentre).manhattanLength(), 2) << centre.x() << "," << centre.y();

        // The speed selector's popup, open over the page, marks its current row.
        ASSERT_NE(gallery.speed, nullptr);
        // The popup is a separate window, so the test waits for its exposure before grabbing.
        gallery.speed->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery.speed->view()->window(), 5000));
        QTest::qWait(200);

        // Grabs the whole-screen window (id 0) over the gallery's rectangle, so the popup and both
        // dialogs, which are separate windows, appear in the shot with the gallery.
        const QPixmap shot = gallery.screen()->grabWindow(0, 40, 40, 1460, 800);
        // The popup is closed straight after the grab, before any assertion can end the test.
        gallery.speed->hidePopup();
        ASSERT_FALSE(shot.isNull());
        const QString file = fixtures::artefactPath(QStringLiteral("widgets-gallery.png"));
        ASSERT_TRUE(shot.save(file));
        // The dark theme is on screen: the body background is #2C2C2C.
        const QImage image = shot.toImage();
        EXPECT_EQ(image.pixelColor(600, 60).name(), QStringLiteral("#2c2c2c"));
        // Maps a point in any gallery descendant to gallery coordinates, which equal image
        // coordinates for this grab.
        const auto onShot = [&gallery](QWidget* w, QPoint p) { return w->mapTo(&gallery, p); };

        // The spinner draws its picture: some of its square is the accent colour.
        auto* spinner = gallery.findChild<Spinner*>(QStringLiteral("gallerySpinner"));
        ASSERT_NE(spinner, nullptr);
        // Counts pixels of the accent colour #cef53a over the spinner's whole rectangle; more than
        // 10 shows that it painted.
        int accent = 0;
        for (int y = 0; y < spinner->height(); ++y)
            for (int x = 0; x < spinner->width(); ++x)
                accent += image.pixelColor(onShot(spinner, QPoint(x, y))).name() == QLatin1String("#cef53a") ? 1 : 0;
        EXPECT_GT(accent, 10);

        // The spin box's edit field holds the whole value between its buttons.
        auto* spin = gallery.findChild<QSpinBox*>(QStringLiteral("gallerySpinBox"));
        ASSERT_NE(spin, nullptr);
        const QLineEdit* edit = spin->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The edit must be at least as wide as the text 255, the spin box's largest value.
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(QStringLiteral("255")))
            << edit->width();

        // Leaves of the section trees stand on a flat background: no branch lines beside them.
        auto* history = gallery.findChild<SectionTreeView*>(QStringLiteral("history"));
        ASSERT_NE(history, nullptr);
        // Row 0 under the History section is the first leaf. Every viewport pixel to the left of
        // its rectangle must be the background colour.
        const QModelIndex leaf = history->model()->index(0, 0, history->model()->index(0, 0));
        const QRect leafRect = history->visualRect(leaf);
        int marked = 0;
        for (int y = leafRect.top(); y <= leafRect.bottom(); ++y)
            for (int x = 0; x < leafRect.left(); ++x)
                marked += image.pixelColor(onShot(history->viewport(), QPoint(x, y))).name() != QLatin1String("#2c2c2c") ? 1 : 0;
        EXPECT_EQ(marked, 0);

        // The dialog's lesser answers are outlined on the dialog's own dark; its main answer is filled.
        for (QPushButton* button : question.findChildren<QPushButton*>()) {
            // The question dialog is its own window, so a point in it is moved into gallery
            // coordinates by the difference of the two window positions. (4, 4) sits just inside
            // the button's edge, on its fill or background.
            const QPoint inside = button->mapTo(&question, QPoint(4, 4)) + question.pos() - gallery.pos();
            EXPECT_EQ(image.pixelColor(inside).name(),
                      button->text() == QLatin1String("Save") ? QStringLiteral("#d9d9d9") : QStringLiteral("#202020"))
                << button->text().toStdString();
        }

        // No light grid line crosses the selected row: between its cells the grid is #2C2C2C.
        auto* table = gallery.findChild<QTableView*>(QStringLiteral("galleryTable"));
        ASSERT_NE(table, nullptr);
        const QRect cell = table->visualRect(table->model()->index(1, 0));
        // One pixel right of the row-1 cell in column 0 is where a vertical grid line would be
        // drawn.
        const QPoint gridLine = onShot(table->viewport(), QPoint(cell.right() + 1, cell.center().y()));
        EXPECT_EQ(image.pixelColor(gridLine).name(), QStringLiteral("#2c2c2c"));

        // Selecting a row leaves its texts where they were: "4096" and the selected "4608"
        // start at the same column of their cells.
        const auto textLeft = [&](int row) {
            const QRect r = table->visualRect(table->model()->index(row, 2));
            const QColor background = image.pixelColor(onShot(table->viewport(), QPoint(r.left() + 1, r.top() + 1)));
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (image.pixelColor(onShot(table->viewport(), QPoint(x, y))) != background)
                        return x - r.left();
            return -1;
        };
        // Row 0 must show text at a positive offset, and the selected row 1 must start at the same
        // offset.
        EXPECT_GT(textLeft(0), 0);
        EXPECT_EQ(textLeft(1), textLeft(0));
    }
    // Restores the appearance after all gallery windows have been destroyed.
    appearance::restore();
}

} // namespace
