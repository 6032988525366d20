/*
 * Tests ActionModel's file dialogs, where chosen paths go, saving a session, the signals its
 * commands emit, and its static dialog helpers. The fixture installs a FakeChooser through
 * setFileChooser, so every dialog is answered at once: the request is recorded, then a preset path
 * is handed over or the dialog is cancelled. Chosen paths to open point into a folder that never
 * exists, so each open fails, and reachedBy reads the first userError message to tell whether the
 * video open or the session open ran. Each test clears stored user settings before it builds a
 * fresh MainCtx.
 */
#include "context/actionmodel.h"
#include "context/mainctx.h"

#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Filters for the video-only dialog; it ends with the "(*.*)" any-file pattern that
// platformNameFilter rewrites to "(*)" for the real dialog.
constexpr auto kVideoFilters = "Video file (*.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv);;Any file (*.*)";
// The combined open dialog offers four filters: videos and sessions together, videos alone,
// sessions alone, then any file; the real dialog selects the first one.
constexpr auto kCombinedFilters =
    "Video or Holvik session (*.holvik *.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv);;"
    "Video file (*.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv);;Holvik session (*.holvik);;Any file (*.*)";
// The only filter of the session dialogs, with no any-file entry, so platformNameFilter returns it
// unchanged.
constexpr auto kSessionFilter = "Holvik session (*.holvik)";

// Answers every dialog at once: records the request and "chooses" the path given, or cancels
// when there is none.
struct FakeChooser {
    // The path to choose; when empty, the dialog counts as cancelled.
    std::optional<QString> answer;
    // Requests in call order, kept across calls until a test clears them, so a second dialog's
    // request is found at index 1.
    QList<FileDialogRequest> requests;

    // The lambda captures this, so changes the test makes to answer after setFileChooser still
    // reach the model.
    FileChooser chooser()
    {
        // On a cancel it returns false without calling onSelected; otherwise it calls onSelected
        // synchronously, so the model's follow-up work ends before trigger returns.
        return [this](const FileDialogRequest& request, const std::function<void(const QString&)>& onSelected) {
            requests << request;
            if (!answer)
                return false;
            onSelected(*answer);
            return true;
        };
    }
};

// Which context operation a chosen path reached, told apart by what each does with a path
// that does not exist.
enum class Reached { Nothing, OpenVideo, OpenSession };

// Only the first userError counts. Example: for missing("clip.mp4"), a message that begins "Can't
// open file " followed by that path means the video open ran.
Reached reachedBy(const QSignalSpy& errors, const QString& path)
{
    if (errors.isEmpty())
        return Reached::Nothing;
    const QString message = errors.at(0).at(0).toString();
    // The prefix holds the whole path, so an error about some other file does not match.
    if (message.startsWith(QStringLiteral("Can't open file ") + path))
        return Reached::OpenVideo;
    if (message.startsWith(QStringLiteral("failed to read file ") + path))
        return Reached::OpenSession;
    // Any other message fails the test and is printed, so the unexpected error is visible.
    ADD_FAILURE() << message.toStdString();
    return Reached::Nothing;
}

class ActionModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored user settings are cleared before the context is built, so nothing an earlier test
        // or run stored reaches the new MainCtx.
        QSettings(QSettings::UserScope, QStringLiteral("Ardentis"), QStringLiteral("Holvik")).clear();
        ctx = std::make_unique<MainCtx>();
        model = ctx->actionModel();
        // Installed before any action runs, so no test ever opens a real dialog.
        model->setFileChooser(fake.chooser());
    }

    // Paths inside a "missing" subfolder that is never created, so opening any of them fails and
    // is reported through userError.
    QString missing(const QString& name) const { return dir.filePath(QStringLiteral("missing/") + name); }

    QTemporaryDir dir;
    std::unique_ptr<MainCtx> ctx;
    ActionModel* model = nullptr;
    FakeChooser fake;
};

// The ids travel through menu roles, queued signals and the main window's page map by
// number and by registered name.
TEST(ActionModelIds, EveryIdIsRegisteredWithItsNumber)
{
    struct Case {
        QMetaEnum meta;
        // A name's position is the value it must have: a value added, removed or moved in an enum
        // fails this test.
        QStringList names; // in value order from 0
    };
    const std::vector<Case> cases = {
        {QMetaEnum::fromType<ActionModel::ActionId>(),
         {"OpenVideo", "OpenSession", "SaveSession", "OverwriteSession", "ExportFrame", "ExportVideo", "ConvertVideo",
          "Quit"}},
        {QMetaEnum::fromType<ActionModel::TabId>(),
         {"TabPlayer", "TabMetadata", "TabFrameAnalysis", "TabGOP", "TabHex", "TabWheelPointSpeed", "TabStreamSelect"}},
        {QMetaEnum::fromType<Toolboxes::ToolboxId>(),
         {"ExportFrame", "ExportVideo", "ConvertVideo", "Configuration", "Hotkeys", "About"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meta.name());
        // The key count is checked first, so a new enum value with no name listed here fails
        // instead of going unchecked.
        ASSERT_EQ(c.meta.keyCount(), c.names.size());
        for (int value = 0; value < c.names.size(); ++value)
            EXPECT_EQ(QString::fromLatin1(c.meta.valueToKey(value)), c.names.at(value));
    }
}

TEST_F(ActionModelTest, EachDialogAsksWithItsFiltersModesAndSuffix)
{
    struct Case {
        const char* name;
        std::function<bool()> run;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        QString suffix;
        QString filter;
    };
    // "save without a session file": OverwriteSession with no current session falls back to the
    // save-as dialog with the same settings.
    const std::vector<Case> cases = {
        {"open video", [&] { return model->trigger(ActionModel::OpenVideo); }, QFileDialog::AcceptOpen,
         QFileDialog::ExistingFile, "", kVideoFilters},
        {"open session", [&] { return model->trigger(ActionModel::OpenSession); }, QFileDialog::AcceptOpen,
         QFileDialog::ExistingFile, ".holvik", kSessionFilter},
        {"open either", [&] { return model->openVideoOrSessionDialog(); }, QFileDialog::AcceptOpen,
         QFileDialog::ExistingFile, "", kCombinedFilters},
        {"save as", [&] { return model->trigger(ActionModel::SaveSession); }, QFileDialog::AcceptSave,
         QFileDialog::AnyFile, ".holvik", kSessionFilter},
        {"save without a session file", [&] { return model->trigger(ActionModel::OverwriteSession); },
         QFileDialog::AcceptSave, QFileDialog::AnyFile, ".holvik", kSessionFilter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.requests.clear();
        // No answer, so every case is a cancelled dialog.
        fake.answer.reset();
        QSignalSpy errors(ctx.get(), &MainCtx::userError);
        QSignalSpy sessions(ctx.get(), &MainCtx::sessionUrlChanged);
        EXPECT_FALSE(c.run()); // cancelled: false, and nothing is called
        ASSERT_EQ(fake.requests.size(), 1);
        const FileDialogRequest& r = fake.requests.first();
        EXPECT_EQ(r.acceptMode, c.accept);
        EXPECT_EQ(r.fileMode, c.mode);
        EXPECT_EQ(r.defaultSuffix, c.suffix);
        EXPECT_EQ(r.nameFilter, c.filter);
        // Nothing is preselected, because no session has been saved yet.
        EXPECT_TRUE(r.selectedFile.isEmpty());
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(sessions.count(), 0);
        EXPECT_TRUE(ctx->url().isEmpty());
    }
}

TEST_F(ActionModelTest, ChosenPathGoesToTheRightContextOperation)
{
    struct Case {
        const char* name;
        bool combined;
        QString file;
        Reached expected;
    };
    // The video dialog sends even a path with the session suffix to the video open. The combined
    // dialog chooses by suffix and matches it case-sensitively, so an upper-case suffix counts as
    // a video.
    const std::vector<Case> cases = {
        {"video dialog, video", false, "clip.mp4", Reached::OpenVideo},
        {"video dialog never opens a session", false, "case.holvik", Reached::OpenVideo},
        {"combined, session", true, "case.holvik", Reached::OpenSession},
        {"combined, video", true, "clip.mkv", Reached::OpenVideo},
        {"combined, suffix in upper case is a video", true, "case.HOLVIK", Reached::OpenVideo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = missing(c.file);
        fake.answer = path;
        // A new spy for each case, so reachedBy sees only the first error this case caused.
        QSignalSpy errors(ctx.get(), &MainCtx::userError);
        // A failed open is the context's to report; a file was chosen, so the answer is true.
        EXPECT_TRUE(c.combined ? model->openVideoOrSessionDialog() : model->trigger(ActionModel::OpenVideo));
        EXPECT_EQ(reachedBy(errors, path), c.expected);
    }
    // The OpenSession action is checked on its own, since it has no combined form.
    fake.answer = missing("case.holvik");
    QSignalSpy errors(ctx.get(), &MainCtx::userError);
    EXPECT_TRUE(model->trigger(ActionModel::OpenSession));
    EXPECT_EQ(reachedBy(errors, missing("case.holvik")), Reached::OpenSession);
}

TEST_F(ActionModelTest, SaveAsAppendsSuffixAndPreselectsCurrentSession)
{
    // The answer has no suffix: the model appends the session suffix before it writes, so only the
    // suffixed file exists afterwards.
    fake.answer = dir.filePath("case");
    QSignalSpy sessions(ctx.get(), &MainCtx::sessionUrlChanged);
    EXPECT_TRUE(model->saveSessionAs());
    EXPECT_EQ(ctx->sessionUrl(), dir.filePath("case.holvik"));
    EXPECT_TRUE(QFile::exists(dir.filePath("case.holvik")));
    EXPECT_FALSE(QFile::exists(dir.filePath("case")));

    // The second save-as preselects the session saved first, then switches the session to the new
    // path.
    fake.answer = dir.filePath("other.holvik");
    EXPECT_TRUE(model->trigger(ActionModel::SaveSession));
    ASSERT_EQ(fake.requests.size(), 2);
    EXPECT_EQ(fake.requests.at(1).selectedFile, dir.filePath("case.holvik"));
    EXPECT_EQ(ctx->sessionUrl(), dir.filePath("other.holvik"));
    // One change for each successful save: first to case.holvik, then to other.holvik.
    EXPECT_EQ(sessions.count(), 2);
}

TEST_F(ActionModelTest, OverwriteWithCurrentSessionSavesWithoutDialogEvenWhenWritingFails)
{
    fake.answer = dir.filePath("case.holvik");
    ASSERT_TRUE(model->saveSessionAs());
    fake.requests.clear();
    // The file is removed first, so finding it again proves the overwrite wrote without opening a
    // dialog.
    ASSERT_TRUE(QFile::remove(dir.filePath("case.holvik")));
    EXPECT_TRUE(model->trigger(ActionModel::OverwriteSession));
    EXPECT_TRUE(fake.requests.isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath("case.holvik")));

    // A folder where the file belongs makes the write fail: still true, no dialog, and the
    // failure reaches the user through the context.
    ASSERT_TRUE(QFile::remove(dir.filePath("case.holvik")));
    // A folder with the session file's name, so the write cannot create the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("case.holvik"));
    QSignalSpy errors(ctx.get(), &MainCtx::userError);
    // Still true: no dialog was needed, and the failure is reported as exactly one userError.
    EXPECT_TRUE(model->overwriteSession());
    EXPECT_TRUE(fake.requests.isEmpty());
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(ActionModelTest, ToolboxAndQuitCommandsOnlyEmit)
{
    struct Case {
        ActionModel::ActionId id;
        std::optional<Toolboxes::ToolboxId> toolbox;
    };
    const std::vector<Case> cases = {
        {ActionModel::ExportFrame, Toolboxes::ExportFrame},
        {ActionModel::ExportVideo, Toolboxes::ExportVideo},
        {ActionModel::ConvertVideo, Toolboxes::ConvertVideo},
        {ActionModel::Quit, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        // Spies are made for each case, so each count covers one trigger only.
        QSignalSpy toolboxes(model, &ActionModel::showToolbox);
        QSignalSpy quits(model, &ActionModel::quit);
        EXPECT_TRUE(model->trigger(c.id));
        // These commands never ask for a file.
        EXPECT_TRUE(fake.requests.isEmpty());
        if (c.toolbox) {
            ASSERT_EQ(toolboxes.count(), 1);
            // The argument is read back as the enum type itself, which is what the connected slots
            // receive.
            EXPECT_EQ(toolboxes.at(0).at(0).value<Toolboxes::ToolboxId>(), *c.toolbox);
            EXPECT_EQ(quits.count(), 0);
        } else {
            EXPECT_EQ(toolboxes.count(), 0);
            EXPECT_EQ(quits.count(), 1);
        }
    }
}

TEST_F(ActionModelTest, ShowFilterCarriesTheFilterKindAcrossAQueuedConnection)
{
    std::optional<ImageFilter::ImageFilterId> shown;
    // A queued connection copies the argument into a posted event, so the enum type must be known
    // to the meta-type system for it to arrive.
    QObject::connect(model, &ActionModel::showFilter, model, [&](ImageFilter::ImageFilterId id) { shown = id; },
                     Qt::QueuedConnection);
    QSignalSpy spy(model, &ActionModel::showFilter);
    emit model->showFilter(ImageFilter::CROP);
    ASSERT_EQ(spy.count(), 1);
    // The spy records the argument as the enum's own meta type, not as a plain int.
    EXPECT_EQ(spy.at(0).at(0).metaType(), QMetaType::fromType<ImageFilter::ImageFilterId>());
    // The queued slot runs only when the event loop processes the posted event.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, ImageFilter::CROP);
}

TEST_F(ActionModelTest, CloseMediaClosesTheContext)
{
    QSignalSpy urls(ctx.get(), &MainCtx::urlChanged);
    model->closeMedia();
    EXPECT_EQ(urls.count(), 1);
    // Closing leaves the context with no session.
    EXPECT_EQ(ctx->sessionState(), MainCtx::EMPTY);
}

TEST(ActionModelDialog, RealDialogIsSetUpAsAskedAndAnyFileMatchesNamesWithoutDot)
{
    QTemporaryDir dir;
    FileDialogRequest request;
    request.acceptMode = QFileDialog::AcceptSave;
    request.fileMode = QFileDialog::AnyFile;
    request.selectedFile = dir.filePath("case.holvik");
    request.defaultSuffix = ".holvik";
    request.nameFilter = kCombinedFilters;
    QFileDialog dialog;
    // Applies each field of the request to a real QFileDialog without showing it.
    ActionModel::configureFileDialog(dialog, request);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    // The dialog stores the suffix without its leading dot: ".session-suffix" in the request
    // becomes the bare word.
    EXPECT_EQ(dialog.defaultSuffix(), "holvik");
    EXPECT_EQ(dialog.selectedFiles().value(0), dir.filePath("case.holvik"));
    const QStringList filters = dialog.nameFilters();
    ASSERT_EQ(filters.size(), 4);
    EXPECT_EQ(filters.at(0), "Video or Holvik session (*.holvik *.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv)");
    EXPECT_EQ(filters.at(2), "Holvik session (*.holvik)");
    // The any-file entry arrives as "(*)", not as the "(*.*)" written in kCombinedFilters.
    EXPECT_EQ(filters.at(3), "Any file (*)");
    // What the dialog matches with it: names without a dot as well.
    const QString anyFile = filters.at(3);
    // Takes the text between the parentheses and splits it on spaces: "Any file (*)" gives the
    // single pattern "*".
    const QStringList patterns = anyFile.mid(anyFile.indexOf('(') + 1).chopped(1).split(' ');
    // "README" has no dot, so a "*.*" pattern would not match it; "*" matches all three names.
    for (const char* name : {"README", "clip.mp4", "case.holvik"})
        EXPECT_TRUE(QDir::match(patterns, QLatin1String(name))) << name;
    EXPECT_EQ(dialog.selectedNameFilter(), filters.at(0));
}

TEST(ActionModelDialog, DefaultSuffixIsAddedOnlyToNamesWithoutOne)
{
    struct Case {
        QString in;
        QString out;
    };
    // The suffix is added when the name has none, and also to a name ending in a bare dot, where
    // the dot is not doubled ("/tmp/case." gives "/tmp/case.holvik"). Any existing suffix is kept,
    // a dot in a folder name does not count, and an empty path stays empty.
    const std::vector<Case> cases = {
        {"/tmp/case", "/tmp/case.holvik"},
        {"/tmp/case.holvik", "/tmp/case.holvik"},
        {"/tmp/case.json", "/tmp/case.json"},
        {"/tmp/case.", "/tmp/case.holvik"},
        {"/tmp/dotted.dir/case", "/tmp/dotted.dir/case.holvik"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ActionModel::withDefaultSuffix(c.in, ".holvik"), c.out) << c.in.toStdString();
    // An empty default suffix leaves the path as it is.
    EXPECT_EQ(ActionModel::withDefaultSuffix("/tmp/case", ""), "/tmp/case");
}

TEST(ActionModelDialog, PlatformFilterKeepsEverythingButTheAnyFilePattern)
{
    // Only the "(*.*)" pattern changes; the video patterns stay as written.
    EXPECT_EQ(ActionModel::platformNameFilter(kVideoFilters),
              "Video file (*.mkv *.avi *.ts *.mp4 *.m4v *.ogv *.webm *.wmv);;Any file (*)");
    EXPECT_EQ(ActionModel::platformNameFilter(kSessionFilter), kSessionFilter);
}

} // namespace
