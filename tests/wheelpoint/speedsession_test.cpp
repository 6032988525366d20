// The Speed page in the main window over real media: the filter from the menu brings the
// page's tab and takes it away again, and a session's key points come back into the page and
// go out as the exact CSV an analyst files.
#include "windowtestsupport.h"

#include "context/mainctx.h"
#include "context/holvikfilterfactory.h"
#include "filters/filterstack.h"
#include "filters/wheelpointspeedmodel.h"
#include "fixtures.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/menufilterroute.h"
#include "mainwindow/navigationbar.h"
#include "player/player.h"
#include "wheelpoint/wheelpointspeedview.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets a temporary folder, a QuietContext, a filter factory installed as the global
// instance, and a full MainWindow whose speed page and navigation bar are found by type.
class SpeedSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The factory is installed and given the context before the window is built; TearDown
        // undoes both last, after the window and context are gone.
        FilterFactory::setInstance(&factory);
        factory.setMainCtx(q.ctx.get());
        window = std::make_unique<MainWindow>(q.ctx);
        page = window->findChild<WheelPointSpeedView*>();
        bar = window->findChild<NavigationBar*>();
        ASSERT_TRUE(page && bar);
        // An empty path means the fixture clip is not available, and the test stops here.
        media = fixtures::path(fixtures::Media::IndexedH264Short);
        ASSERT_FALSE(media.isEmpty());
    }
    void TearDown() override
    {
        // The window goes first. Any message boxes still open as top-level widgets are then
        // deleted, so none outlives the test. The context is closed and awaited until unloaded
        // before the factory is detached.
        window.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
        q.ctx->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::UNLOADED; }, 10000));
        factory.setMainCtx(nullptr);
        FilterFactory::setInstance(nullptr);
    }

    // A session file over the fixture holding one filter entry.
    QString writeSession(const QString& name, const QByteArray& filter)
    {
        // Writes a session file by hand, so each test controls every byte of the filter entry. It
        // returns an empty string if the file cannot be opened; callers assert on that.
        const QString session = dir.filePath(name);
        QFile file(session);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // Serialising a one-element array and cutting off its brackets gives the media path as a
        // quoted, escaped JSON string, e.g. ["/tmp/a.mp4"] becomes "/tmp/a.mp4".
        QByteArray mediaJson = QJsonDocument(QJsonArray{media}).toJson(QJsonDocument::Compact);
        mediaJson = mediaJson.mid(1, mediaJson.size() - 2);
        file.write(R"({"version": 16777241, "media": )" + mediaJson + R"(, "filters": [)" + filter + "]}");
        return session;
    }

    bool hasSpeedTab() const
    {
        // The speed tab is found by its id, not its title, at any position in the bar.
        for (int i = 0; i < bar->tabBar()->count(); ++i)
            if (bar->tabIdAt(i) == ActionModel::TabWheelPointSpeed)
                return true;
        return false;
    }

    // Members are destroyed in reverse order: the window, already reset in TearDown, then the
    // factory, the context and the folder last.
    QTemporaryDir dir;
    QuietContext q;
    HolvikFilterFactory factory;
    std::unique_ptr<MainWindow> window;
    // Both pointers are non-owning; they point into the window and stay valid only while it lives.
    WheelPointSpeedView* page = nullptr;
    NavigationBar* bar = nullptr;
    QString media;
};

TEST_F(SpeedSessionTest, TheFilterFromTheMenuBringsTheSpeedTabAndItsRemovalTakesItAway)
{
    q.ctx->openVideo(media);
    // The first decoded picture shows the clip is open; waits up to 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->currentPicture() != nullptr; }, 20000));
    EXPECT_FALSE(hasSpeedTab());
    FilterStack* filters = q.ctx->filterStack();
    ASSERT_TRUE(addFilterFromMenu(filters, ImageFilter::WHEEL_POINT));
    // The tab is expected at once after the menu adds the filter, without waiting.
    EXPECT_TRUE(hasSpeedTab());
    ASSERT_NE(page->model(), nullptr);
    EXPECT_EQ(page->model(), q.ctx->wheelPointSpeedModel());

    std::shared_ptr<ImageFilter> wheel;
    // The added filter is found by id in a snapshot of the stack, so the test holds its own
    // reference to it.
    for (const std::shared_ptr<ImageFilter>& f : filters->snapshot())
        if (f->id() == ImageFilter::WHEEL_POINT)
            wheel = f;
    ASSERT_TRUE(wheel);
    // Applied in its editor, so that leaving the player page keeps it.
    wheel->setIsApplied(true);

    auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("tabWidget"));
    // Emitting showTab on the action model is how the tab is opened; the stacked widget then shows
    // the speed page.
    emit q.ctx->actionModel()->showTab(ActionModel::TabWheelPointSpeed);
    EXPECT_EQ(stack->currentWidget(), page);

    // The test's own reference is dropped too. The tab's removal is awaited for up to 5 s, and
    // afterwards the page holds no model.
    ASSERT_TRUE(filters->removeFilter(wheel.get()));
    wheel.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hasSpeedTab(); }, 5000));
    EXPECT_EQ(page->model(), nullptr);
}

QByteArray sha256(const QByteArray& bytes)
{
    // Hex SHA-256, compared against a fixed digest so any change to the exported bytes fails.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

TEST_F(SpeedSessionTest, ASessionsKeyPointsExportAsTheExactTable)
{
    // Three key points at frames 10, 16 and 25, at 400, 640 and 1000 ms, with wheel base 2 and
    // metric units.
    const QByteArray filter = R"({"name": "wheelpoint", "id": 17, "params": {
        "markerSize": {"name": "Marker Size", "enabled": true, "value": 3},
        "model": {"name": "Model", "enabled": true, "metrics": true, "wheelbase": 2, "values": [
          {"Fx": 250, "Fy": 300, "Rx": 100, "Ry": 100, "frame": 10, "time": 400},
          {"Fx": 400, "Fy": 500, "Rx": 340, "Ry": 420, "frame": 16, "time": 640},
          {"Fx": 490, "Fy": 620, "Rx": 430, "Ry": 540, "frame": 25, "time": 1000}]}}})";
    const QString session = writeSession(QStringLiteral("speed.holvik"), filter);
    ASSERT_FALSE(session.isEmpty());
    // Spies on userError so the test can show the restore raised none.
    QSignalSpy errors(q.ctx.get(), &MainCtx::userError);
    q.ctx->openSession(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model() != nullptr; }, 20000));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(hasSpeedTab());
    ASSERT_EQ(page->model()->keyPointCount(), 3);

    QString chosen;
    QStringList filters;
    QStringList preselected;
    // Stands in for the dialog's exec: it records the name filters and the preselected file,
    // selects the chosen path through fileSelected, and reports Accepted, so no dialog is shown.
    page->setDialogRunner([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        preselected = dialog.selectedFiles();
        emit dialog.fileSelected(chosen);
        return int(QDialog::Accepted);
    });
    auto* exportButton = page->findChild<QPushButton*>(QStringLiteral("exportButton"));
    // Sets the target before each click and reads the written file back, or empty bytes if none
    // was written.
    const auto exportTo = [&](const QString& name) {
        chosen = dir.filePath(name);
        exportButton->click();
        QFile file(chosen);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    const QByteArray metric = exportTo(QStringLiteral("metric.csv"));
    EXPECT_EQ(filters, QStringList{"CSV files (*.csv)"});
    ASSERT_EQ(preselected.size(), 1);
    EXPECT_TRUE(preselected[0].endsWith(QStringLiteral("/cross-ratio-speed.csv")));
    // Six CRLF-ended lines: the header and five rows, three for the key points and two for the
    // intervals between them. An LF count equal to the CRLF count means no line ends in a bare LF.
    // The header has 12 fields.
    EXPECT_EQ(metric.size(), 338);
    // The digest pins every byte; on failure the table itself is printed.
    EXPECT_EQ(sha256(metric), QByteArray("8929d57f74709237c150626ca597173dafee64d8f4585e599f08f1be061f3b35")) << metric.toStdString();
    EXPECT_EQ(metric.count("\r\n"), 6);
    EXPECT_EQ(metric.count('\n'), 6);
    EXPECT_EQ(metric.left(metric.indexOf('\r')).count(',') + 1, 12);

    // The Imperial button is found by its text; switching units must reach the model.
    QRadioButton* imperial = nullptr;
    for (QRadioButton* button : page->findChildren<QRadioButton*>())
        if (button->text() == QStringLiteral("Imperial"))
            imperial = button;
    ASSERT_TRUE(imperial);
    imperial->click();
    ASSERT_FALSE(page->model()->useMetrics());
    const QByteArray feet = exportTo(QStringLiteral("imperial.csv"));
    // Same length as the metric table but a different digest.
    EXPECT_EQ(feet.size(), 338);
    EXPECT_EQ(sha256(feet), QByteArray("05dc08f61acbf37904567d8a9027807b532c870d29e0609ee0f41e878e9b944f")) << feet.toStdString();

    // The open media is never an output: the window tells the user.
    QSignalSpy warnings(q.ctx.get(), &MainCtx::userWarning);
    // The media file's bytes are read before the attempt, to show afterwards that they are
    // unchanged.
    const QByteArray before = [&] {
        QFile file(media);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    chosen = media;
    exportButton->click();
    // Picking the open media as the target gives exactly one warning and writes nothing into it.
    ASSERT_EQ(warnings.count(), 1);
    QFile file(media);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// Key points saved before the wheel base was typed come back; a damaged entry ends the
// restore with the session's message and takes nothing down.
TEST_F(SpeedSessionTest, UnsetWheelBasesRestoreAndDamagedEntriesFailCleanly)
{
    // The head leaves the model object open; each case adds its wheel base and values, and "}}}"
    // closes the model, the params and the filter entry.
    const QByteArray head = R"({"name": "wheelpoint", "id": 17, "params": {
        "markerSize": {"name": "Marker Size", "enabled": true, "value": 3},
        "model": {"name": "Model", "enabled": true, "metrics": false, )";
    const QByteArray point = R"({"Fx": 250, "Fy": 300, "Rx": 100, "Ry": 100, "frame": 10, "time": 400})";
    struct Case {
        const char* what;
        QByteArray model;
        bool restores;
    };
    // A null or absent wheel base restores; a wheel base given as text, a bare number in place of
    // a point, or a coordinate given as text each fail the restore.
    const std::vector<Case> cases = {
        {"null wheel base", R"("wheelbase": null, "values": [)" + point + "]", true},
        {"no wheel base", R"("values": [)" + point + "]", true},
        {"a text wheel base", R"("wheelbase": "2", "values": [)" + point + "]", false},
        {"a number for a point", R"("wheelbase": 2, "values": [5])", false},
        {"a text coordinate", R"("wheelbase": 2, "values": [{"Fx": "250", "Fy": 300, "Rx": 100, "Ry": 100, "frame": 10, "time": 400}])", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own file name, so no case reads an earlier case's file.
        const QString session = writeSession(QStringLiteral("case%1.holvik").arg(n++), head + c.model + "}}}");
        QSignalSpy errors(q.ctx.get(), &MainCtx::userError);
        q.ctx->openSession(session);
        // Waits for either outcome: a model on the page or an error.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->model() != nullptr || errors.count() > 0; }, 20000));
        if (c.restores) {
            EXPECT_EQ(errors.count(), 0);
            EXPECT_EQ(page->model()->keyPointCount(), 1);
            // The unset wheel base comes back as NaN and leaves the entry empty.
            EXPECT_TRUE(std::isnan(page->model()->wheelBase()));
            auto* entry = page->findChild<QLineEdit*>(QStringLiteral("referenceEdit"));
            EXPECT_TRUE(entry->text().isEmpty());
        } else {
            ASSERT_EQ(errors.count(), 1);
            // The error names the filter by its menu title.
            EXPECT_EQ(errors[0][0].toString(), QStringLiteral("unable to setup filter 'Speed (DXR)'"));
            EXPECT_EQ(page->model(), nullptr);
        }
        // The session is closed between cases, and the model must be gone, so each case starts
        // from an empty page.
        q.ctx->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return q.ctx->player()->loadingState() == Player::UNLOADED && page->model() == nullptr; }, 10000));
    }
}

} // namespace
