/*
 * Tests SessionSaver, which writes a filter chain and a media path to a JSON session file and
 * reads them back into new filters, together with the MainCtx calls that use it. A test filter
 * with two parameters gives the round trips values to compare. The test factory makes that filter
 * for EXPOSURE and LEVEL and can be told to refuse one id. The fixture binds the factory to its
 * own context and registers it, and TearDown unregisters it. The tests cover round trips, the
 * tainted flag, the exact message for each malformed file (both directly and through openSession),
 * skipped conversions, refusal to write over the open media, failed writes that leave the old file
 * whole, and restoring the chain on the first picture.
 */
#include "base/release.h"
#include "playersettle.h"
#include "context/mainctx.h"
#include "context/sessionsaver.h"
#include "context/holvikfilterfactory.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/filterstack.h"
#include "hex/hexdocument.h"
#include "player/player.h"
#include "fixtures.h"
#include "logcapture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

// Readable failure output for texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A filter with two parameters, so that a round trip has values to carry; its upgrade hook
// records the file version it was given.
class SessionTestFilter : public ImageFilter
{
public:
    explicit SessionTestFilter(ImageFilterId id)
        : ImageFilter(u"session test", id)
    {
    }

    // The round trips compare these two parameters' values and enabled flags.
    FilterParameterFloatRange gain{u"Gain", 1.0f, 0.0f, 10.0f, 0.1f};
    FilterParameterIntRange offset{u"Offset", 0, -255, 255};
    // -2 means upgradeParams never ran. After instantiation it holds the file version that was
    // passed in.
    mutable int upgradedFrom = -2;

    QList<FilterParameter*> parameters() const override
    {
        // parameters() is const but must hand out mutable pointers, hence the casts.
        return {const_cast<FilterParameterFloatRange*>(&gain), const_cast<FilterParameterIntRange*>(&offset)};
    }
    PictureData process(const PictureData& in) override { return in; }
    QJsonObject paramsToJson() const override
    {
        // The keys "gain" and "offset" name the parameters inside the params object; the
        // hand-written sessions below use the same keys.
        return keyedParamsToJson({{"gain", const_cast<FilterParameterFloatRange*>(&gain)},
                                  {"offset", const_cast<FilterParameterIntRange*>(&offset)}});
    }
    bool paramsFromJson(const QJsonObject& params) override
    {
        return keyedParamsFromJson(params, {{"gain", &gain}, {"offset", &offset}});
    }
    // Accepts every file version and records the one it was given.
    bool upgradeParams(QJsonObject&, int fileVersion) override
    {
        upgradedFrom = fileVersion;
        return true;
    }
};

// The program's factory with the test filter for exposure and levels, and one kind it cannot
// make.
class SessionTestFactory : public HolvikFilterFactory
{
public:
    // EXPOSURE and LEVEL always give the test filter, so refusing either of them has no effect. An
    // id equal to refused gives nullptr, and every other id goes to the program's factory.
    std::unique_ptr<ImageFilter> create(ImageFilter::ImageFilterId id) const override
    {
        if (id == ImageFilter::EXPOSURE || id == ImageFilter::LEVEL)
            return std::make_unique<SessionTestFilter>(id);
        if (id == refused)
            return nullptr;
        return HolvikFilterFactory::create(id);
    }

    // The default is IMAGE_FILTER_ID_MAX; InstantiateFailuresAndSkippedConversions sets it to
    // ROTATE so that making that filter fails.
    ImageFilter::ImageFilterId refused = ImageFilter::IMAGE_FILTER_ID_MAX;
};

// The params of a new frame-info filter as a session file holds them: the filter reads all
// eight keys.
#define SESSION_FRAME_INFO_PARAMS                                                                                \
    R"({"showFrameNumber": {"name": "Frame Number", "enabled": true, "value": true},)"                           \
    R"("showFrameDuration": {"name": "Frame Duration", "enabled": true, "value": true},)"                         \
    R"("showPts": {"name": "PTS", "enabled": true, "value": true},)"                                             \
    R"("showFrameType": {"name": "Frame Type", "enabled": true, "value": true},)"                                \
    R"("showFilename": {"name": "File Name", "enabled": true, "value": true},)"                                  \
    R"("textColor": {"name": "Text Color", "enabled": true, "value": "#ffffffff"},)"                             \
    R"("textSize": {"name": "Text Size", "enabled": true, "value": 12},)"                                        \
    R"("textPosition": {"name": "Text Position", "enabled": true, "value": 0}})"

// The copy stops at the first NUL byte, so an empty literal gives empty bytes.
QByteArray sessionBytes(const char* json)
{
    return QByteArray(json);
}

// Returns true only if the file opened for writing and every byte was written.
bool sessionWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size();
}

// An unreadable file gives empty bytes, the same as an empty file.
QByteArray sessionRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SessionSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is bound to this fixture's context before it is registered, so filters made
        // during a test can reach that context.
        factory.setMainCtx(&ctx);
        FilterFactory::setInstance(&factory);
    }
    void TearDown() override { FilterFactory::setInstance(nullptr); }

    // Opens the indexed clip and waits until it is loaded, so that the unload of whatever was
    // open before cannot reset the stack afterwards.
    QString openClip()
    {
        const QString media = fixtures::path(fixtures::Media::IndexedH264);
        ctx.openVideo(media);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
        return media;
    }

    // Adds a filter of that kind, applied, and returns it.
    std::shared_ptr<ImageFilter> addApplied(ImageFilter::ImageFilterId id)
    {
        FilterStack* stack = ctx.filterStack();
        EXPECT_TRUE(stack->addFilter(id));
        // Assumes the new filter becomes the edit row. Marking it applied is part of what the
        // saved chain is compared against.
        std::shared_ptr<ImageFilter> filter = stack->filterAtRow(stack->editIndex());
        filter->setIsApplied(true);
        return filter;
    }

    MainCtx ctx;
    SessionTestFactory factory;
    QTemporaryDir dir;
};

TEST_F(SessionSaverTest, SaveLoadInstantiateGivesTheSameChain)
{
    const QString media = openClip();
    FilterStack* stack = ctx.filterStack();
    // Different input and user formats put an automatic conversion at row 0. With (28, 28), as in
    // other tests, the user filters start at row 0.
    stack->setUserFormats(0, 28);
    auto exposure = std::static_pointer_cast<SessionTestFilter>(addApplied(ImageFilter::EXPOSURE));
    exposure->gain.setValue(2.5f);
    exposure->offset.setValue(-17);
    // A disabled parameter must keep both its value and its flag through the round trip.
    exposure->offset.setEnabled(false);
    auto levels = std::static_pointer_cast<SessionTestFilter>(addApplied(ImageFilter::LEVEL));
    levels->gain.setValue(0.3f);
    addApplied(ImageFilter::FRAME_INFO);
    ASSERT_EQ(stack->rowCount(), 4); // with the conversion in front

    const QString path = dir.filePath("case.holvik");
    SessionSaver saver(&ctx);
    ASSERT_TRUE(saver.save(path).has_value());

    const QByteArray bytes = sessionRead(path);
    // The file holds exactly the bytes toJson produces.
    EXPECT_EQ(bytes, saver.toJson());
    // The document is indented four spaces per level, not compacted.
    EXPECT_TRUE(bytes.contains("\n    \"filters\": ["));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // QJsonObject sorts its keys, so exactly these three in this order means no other key was
    // written.
    EXPECT_EQ(root.keys(), QStringList({"filters", "media", "version"}));
    EXPECT_EQ(root.value("version").toInteger(), release::kCurrent);
    EXPECT_EQ(root.value("media").toString(), media);
    const QJsonArray saved = root.value("filters").toArray();
    // Three entries for four rows: the automatic conversion is not saved.
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved.at(0).toObject(), exposure->toJson());
    EXPECT_EQ(saved.at(1).toObject(), levels->toJson());
    EXPECT_EQ(saved.at(2).toObject().value("id").toInt(), int(ImageFilter::FRAME_INFO));

    SessionSaver loaded(&ctx);
    QSignalSpy urls(&loaded, &SessionSaver::videoURLChanged);
    // A successful load emits videoURLChanged once.
    ASSERT_TRUE(loaded.load(path).has_value());
    EXPECT_EQ(loaded.videoURL(), media);
    EXPECT_EQ(urls.count(), 1);
    EXPECT_EQ(loaded.version(), release::kCurrent);

    const auto filters = loaded.instantiateFilters();
    ASSERT_TRUE(filters.has_value()) << filters.error().toStdString();
    ASSERT_EQ(filters->size(), 3u);
    auto exposureCopy = std::dynamic_pointer_cast<SessionTestFilter>(filters->at(0));
    auto levelsCopy = std::dynamic_pointer_cast<SessionTestFilter>(filters->at(1));
    ASSERT_TRUE(exposureCopy && levelsCopy);
    EXPECT_NE(exposureCopy, exposure);
    EXPECT_EQ(exposureCopy->id(), ImageFilter::EXPOSURE);
    EXPECT_FLOAT_EQ(exposureCopy->gain.value(), 2.5f);
    EXPECT_EQ(exposureCopy->offset.value(), -17);
    EXPECT_FALSE(exposureCopy->offset.enabled());
    // Instantiation passed the file's version to upgradeParams.
    EXPECT_EQ(exposureCopy->upgradedFrom, release::kCurrent);
    EXPECT_FLOAT_EQ(levelsCopy->gain.value(), 0.3f);
    EXPECT_EQ(filters->at(2)->id(), ImageFilter::FRAME_INFO);

    // The session object is not used up: a second call makes new filters again.
    const auto again = loaded.instantiateFilters();
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(again->size(), 3u);
    EXPECT_NE(again->at(0), filters->at(0));
    EXPECT_EQ(again->at(0)->toJson(), exposure->toJson());

    // Restored into a fresh chain, they save to the same file.
    stack->reset();
    stack->setUserFormats(0, 28);
    EXPECT_TRUE(stack->setFilters(*filters));
    // toJson reads the context's chain at the moment it is called, so the rebuilt chain gives the
    // same bytes as the file.
    EXPECT_EQ(loaded.toJson(), bytes);
}

TEST_F(SessionSaverTest, TaintedFollowsChangesAndSaves)
{
    FilterStack* stack = ctx.filterStack();
    // Equal formats mean no conversion row, so the chain starts empty and the saver starts
    // untainted.
    stack->setUserFormats(28, 28);
    SessionSaver saver(&ctx);
    QSignalSpy tainted(&saver, &SessionSaver::taintedChanged);
    EXPECT_FALSE(saver.tainted());

    auto filter = std::static_pointer_cast<SessionTestFilter>(addApplied(ImageFilter::EXPOSURE));
    // Adding an applied filter taints the saver and emits once.
    EXPECT_TRUE(saver.tainted());
    EXPECT_EQ(tainted.count(), 1);

    ASSERT_TRUE(saver.save(dir.filePath("a.holvik")).has_value());
    // A successful save clears the flag: a second emission.
    EXPECT_FALSE(saver.tainted());
    EXPECT_EQ(tainted.count(), 2);

    // A parameter change taints again: a third emission.
    filter->gain.setValue(4.0f);
    EXPECT_TRUE(saver.tainted());
    EXPECT_EQ(tainted.count(), 3);

    // A failed save changes nothing.
    const Expected<void> failed = saver.save(dir.filePath("missing/a.holvik"));
    ASSERT_FALSE(failed.has_value());
    // The message names both the file and the folder that does not exist.
    EXPECT_EQ(failed.error(), QStringLiteral("failed to open file %1: the folder %2 does not exist")
                                  .arg(dir.filePath("missing/a.holvik"), dir.filePath("missing")));
    // The flag stays set and nothing is emitted.
    EXPECT_TRUE(saver.tainted());
    EXPECT_EQ(tainted.count(), 3);
}

// A saver needs no context: a chain of its own and the media path, read when it writes.
TEST_F(SessionSaverTest, SavesAChainOfItsOwnWithTheMediaPathOfTheMoment)
{
    FilterStack stack;
    stack.setUserFormats(28, 28);
    QString media = dir.filePath("first.mkv");
    // The lambda captures media by reference, so each save reads the path as it is at that moment.
    SessionSaver saver(&stack, [&media] { return media; });
    EXPECT_FALSE(saver.tainted());

    ASSERT_TRUE(stack.addFilter(ImageFilter::EXPOSURE));
    stack.filterAtRow(stack.editIndex())->setIsApplied(true);
    EXPECT_TRUE(saver.tainted());

    // The path changes after the saver became tainted, and the file records the second path.
    media = dir.filePath("second.mkv");
    const QString path = dir.filePath("own.holvik");
    ASSERT_TRUE(saver.save(path).has_value());
    EXPECT_FALSE(saver.tainted());
    const QJsonObject root = QJsonDocument::fromJson(sessionRead(path)).object();
    EXPECT_EQ(root.value("media").toString(), media);
    const QJsonArray saved = root.value("filters").toArray();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).toObject(), stack.filterAtRow(0)->toJson());

    // The media path of the moment is also the one a save refuses to go over.
    QFile file(media);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(saver.save(media).has_value());
    EXPECT_EQ(QFileInfo(media).size(), 0);
}

TEST_F(SessionSaverTest, AcceptedDocuments)
{
    struct Case {
        const char* json;
        int version;
        const char* media;
        size_t filters;
    };
    // An integer-valued float version is read as an int, extra keys are ignored, an empty media
    // string is accepted, and a file with a lower version still instantiates its frame-info entry.
    const std::vector<Case> cases = {
        {R"({"version": 16777241, "media": "/m/a.mp4", "filters": []})", 16777241, "/m/a.mp4", 0},
        {R"({"version": 16777239, "media": "/m/b.mp4", "filters": [{"name": "x", "id": 16, "params": )" SESSION_FRAME_INFO_PARAMS R"(}]})", 16777239,
         "/m/b.mp4", 1},
        {R"({"version": 1, "media": "", "filters": [], "extra": [1, 2]})", 1, "", 0},
        {R"({"version": 16777241.0, "media": "/m/c.mp4", "filters": []})", 16777241, "/m/c.mp4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        SessionSaver saver(&ctx);
        // parse reads bytes directly, without a file.
        const Expected<void> parsed = saver.parse(sessionBytes(c.json));
        ASSERT_TRUE(parsed.has_value()) << parsed.error().toStdString();
        EXPECT_EQ(saver.version(), c.version);
        EXPECT_EQ(saver.videoURL(), QString::fromUtf8(c.media));
        const auto filters = saver.instantiateFilters();
        ASSERT_TRUE(filters.has_value());
        EXPECT_EQ(filters->size(), c.filters);
    }
}

struct BadSession {
    const char* name;
    QByteArray bytes;
    QString message;
};

std::vector<BadSession> badSessions()
{
    // A valid document padded with kMaxFileSize spaces exceeds the limit by the document's own
    // length, so it is refused for its size even though it is valid JSON.
    const QByteArray huge = QByteArray(R"({"version": 16777241, "media": "/m/a.mp4", "filters": []})")
                            + QByteArray(SessionSaver::kMaxFileSize, ' ');
    // Text that does not parse gives Qt's JSON parser message. A wrong type or value for version,
    // media or filters gives that field's message. One bad entry fails the whole file, even after
    // a good one. %1 stands for the file's path.
    return {
        {"empty file", "", "illegal value"},
        {"cut short", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [)", "unterminated array"},
        {"not JSON", "holvik session", "illegal value"},
        {"trailing garbage", R"({"version": 16777241, "media": "a", "filters": []} x)", "garbage at the end of the document"},
        {"top level is an array", R"([16777241, "/m/a.mp4", []])", "file version missing"},
        {"version missing", R"({"media": "/m/a.mp4", "filters": []})", "file version missing"},
        {"version a string", R"({"version": "16777241", "media": "/m/a.mp4", "filters": []})", "file version missing"},
        {"version a fraction", R"({"version": 16777241.5, "media": "/m/a.mp4", "filters": []})", "file version missing"},
        {"version -1", R"({"version": -1, "media": "/m/a.mp4", "filters": []})", "file version missing"},
        {"version null", R"({"version": null, "media": "/m/a.mp4", "filters": []})", "file version missing"},
        {"version too new", R"({"version": 16777242, "media": "/m/a.mp4", "filters": []})",
         "file come from a newer version of holvik, please update your software"},
        {"version far too new", R"({"version": 99999999999, "media": "/m/a.mp4", "filters": []})",
         "file come from a newer version of holvik, please update your software"},
        {"media missing", R"({"version": 16777241, "filters": []})", "no media specified in document"},
        {"media a number", R"({"version": 16777241, "media": 5, "filters": []})", "no media specified in document"},
        {"media null", R"({"version": 16777241, "media": null, "filters": []})", "no media specified in document"},
        {"filters missing", R"({"version": 16777241, "media": "/m/a.mp4"})", "no filter parametters specified in document"},
        {"filters an object", R"({"version": 16777241, "media": "/m/a.mp4", "filters": {}})",
         "no filter parametters specified in document"},
        {"entry a number before a valid one",
         R"({"version": 16777241, "media": "/m/a.mp4", "filters": [5, {"name": "x", "id": 1, "params": {}}]})",
         "unexpected structure in session file"},
        {"entry a string", R"({"version": 16777241, "media": "/m/a.mp4", "filters": ["levels"]})",
         "unexpected structure in session file"},
        {"entry null", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [null]})", "unexpected structure in session file"},
        {"entry without id", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"name": "x", "params": {}}]})",
         "missing field id in session file"},
        {"id a string", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"id": "2"}]})",
         "missing field id in session file"},
        {"id true", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"id": true}]})", "missing field id in session file"},
        {"id 18", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"id": 18}]})", "invalid filter id 18"},
        {"id -3", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"id": -3}]})", "invalid filter id -3"},
        {"id a fraction", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"id": 2.5}]})", "invalid filter id 2.5"},
        {"id beyond every integer", R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"id": 1e12}]})",
         "invalid filter id 1000000000000"},
        {"bad id after a good entry",
         R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"name": "x", "id": 1, "params": {}}, {"id": 99}]})",
         "invalid filter id 99"},
        {"huge file", huge, "file %1 is too large for a session file"},
    };
}

// Every malformed file gives its exact message; the session keeps what it had read before.
TEST_F(SessionSaverTest, MalformedFilesAreRefusedWithTheirMessage)
{
    // A readable session whose media path and filter must survive every failed load.
    const QByteArray good = R"({"version": 16777241, "media": "/m/previous.mp4",
                                "filters": [{"name": "session test", "id": 2, "params": {
                                    "gain": {"name": "Gain", "enabled": true, "value": 3.5},
                                    "offset": {"name": "Offset", "enabled": true, "value": 9}}}]})";
    for (const BadSession& c : badSessions()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("bad.holvik"));
        // The same path is rewritten for every case.
        ASSERT_TRUE(sessionWrite(path, c.bytes));
        SessionSaver saver(&ctx);
        // Each saver first reads the good document, so a failed load can be checked against that
        // state.
        ASSERT_TRUE(saver.parse(good).has_value());
        QSignalSpy urls(&saver, &SessionSaver::videoURLChanged);

        const Expected<void> loaded = saver.load(path);
        ASSERT_FALSE(loaded.has_value());
        // Messages containing %1 get the path substituted.
        EXPECT_EQ(loaded.error(), c.message.contains("%1") ? c.message.arg(path) : c.message);
        // A failed load leaves the media path, emits nothing, and keeps the filter with gain 3.5.
        EXPECT_EQ(saver.videoURL(), "/m/previous.mp4");
        EXPECT_EQ(urls.count(), 0);
        const auto filters = saver.instantiateFilters();
        ASSERT_TRUE(filters.has_value());
        ASSERT_EQ(filters->size(), 1u);
        EXPECT_FLOAT_EQ(static_cast<SessionTestFilter*>(filters->at(0).get())->gain.value(), 3.5f);
    }

    SessionSaver saver(&ctx);
    // A missing file's message carries no reason after the path.
    const Expected<void> missing = saver.load(dir.filePath("none.holvik"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), QStringLiteral("failed to open file %1").arg(dir.filePath("none.holvik")));
    // For a folder, the message may come from either the open step or the read step, so both are
    // accepted.
    const Expected<void> folder = saver.load(dir.path());
    ASSERT_FALSE(folder.has_value());
    EXPECT_TRUE(folder.error().startsWith(QStringLiteral("failed to open file %1").arg(dir.path())) ||
                folder.error() == QStringLiteral("failed to read file %1").arg(dir.path()))
        << folder.error().toStdString();
}

// The same corpus through the context: the user sees the message under "Open Failed", and
// what was open stays open: the video, its chain and the previous session.
TEST_F(SessionSaverTest, MalformedFilesReachTheUserThroughTheContext)
{
    const QString media = openClip();
    FilterStack* stack = ctx.filterStack();
    // Waits for the first picture's conversion row, so that its arrival cannot disturb the chain
    // snapshot.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack->rowCount() == 1; }, 10000));
    auto exposure = std::static_pointer_cast<SessionTestFilter>(addApplied(ImageFilter::EXPOSURE));
    exposure->gain.setValue(6.0f);
    const QString kept = dir.filePath(QStringLiteral("kept.holvik"));
    // saveSession makes the saver the context's session object and sets sessionUrl.
    ctx.saveSession(kept);
    SessionSaver* previous = ctx.session();
    ASSERT_NE(previous, nullptr);
    ASSERT_EQ(ctx.sessionUrl(), kept);
    HexDocument* hex = ctx.hexDocument();
    ASSERT_NE(hex, nullptr);
    // The conversion row plus the exposure filter gives 2.
    const FilterStack::Filters chain = stack->snapshot();
    ASSERT_EQ(chain.size(), 2u);

    // Everything that must survive a failed open: the media path, the session path, the state, the
    // same session object and hex document, the chain, and the filter's value and applied flag.
    const auto expectNothingLost = [&] {
        EXPECT_EQ(ctx.url(), media);
        EXPECT_EQ(ctx.sessionUrl(), kept);
        EXPECT_EQ(ctx.sessionState(), MainCtx::LOADED);
        EXPECT_EQ(ctx.session(), previous);
        EXPECT_EQ(ctx.hexDocument(), hex);
        EXPECT_EQ(stack->snapshot(), chain);
        EXPECT_FLOAT_EQ(exposure->gain.value(), 6.0f);
        EXPECT_TRUE(exposure->isApplied());
    };

    for (const BadSession& c : badSessions()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("bad.holvik"));
        ASSERT_TRUE(sessionWrite(path, c.bytes));
        QSignalSpy errors(&ctx, &MainCtx::userError);
        QSignalSpy urls(&ctx, &MainCtx::urlChanged);
        ctx.openSession(path);
        ASSERT_EQ(errors.count(), 1);
        const QString message = c.message.contains("%1") ? c.message.arg(path) : c.message;
        // The context wraps the saver's message as "failed to read file <path>: <message>".
        EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("failed to read file %1: %2").arg(path, message));
        EXPECT_EQ(errors.at(0).at(1).toString(), "Open Failed");
        // No urlChanged means nothing was closed.
        EXPECT_EQ(urls.count(), 0);
        expectNothingLost();
        ASSERT_NE(ctx.session(), nullptr);
        // The object kept is the one saveSession made, and its videoURL stays empty, so nothing
        // from the bad file reached it.
        EXPECT_TRUE(ctx.session()->videoURL().isEmpty());
    }

    // A valid file whose media is gone: the media's own message, refused before anything is
    // closed, and the session file is not taken as the current one (saving over it would lose
    // its chain).
    const QString path = dir.filePath(QStringLiteral("gone.holvik"));
    // A readable session that names a media file which does not exist.
    ASSERT_TRUE(sessionWrite(path, R"({"version": 16777241, "media": "/nonexistent/clip.mp4", "filters": [{"id": 16, "name": "frame-info", "params": )" SESSION_FRAME_INFO_PARAMS R"(}]})"));
    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openSession(path);
    ASSERT_EQ(errors.count(), 1);
    // The media check runs before anything closes, and its message follows the same "Can't open
    // file <path>: <reason>" pattern as openVideo.
    EXPECT_EQ(errors.at(0).at(0).toString(),
              "Can't open file /nonexistent/clip.mp4: the file does not exist or cannot be read");
    EXPECT_EQ(errors.at(0).at(1).toString(), "Failed to open media");
    expectNothingLost();

    // Nothing was unloaded behind the scenes either: the player's own thread has handled every
    // command it had been sent.
    ASSERT_TRUE(playertest::settled(*ctx.player()));
    // The player still holds the clip.
    EXPECT_EQ(ctx.player()->loadingState(), Player::LOADED);
    expectNothingLost();
}

TEST_F(SessionSaverTest, InstantiateFailuresAndSkippedConversions)
{
    SessionSaver saver(&ctx);
    // The id 11 entry is an automatic conversion and is skipped with a warning; the id 1 entry
    // becomes the LEVEL filter, so one filter comes back.
    ASSERT_TRUE(saver.parse(R"({"version": 16777241, "media": "/m/a.mp4", "filters": [
        {"name": "Color convert", "id": 11, "params": {}},
        {"name": "session test", "id": 1, "params": {"gain": {"name": "Gain", "enabled": true, "value": 2},
                                                     "offset": {"name": "Offset", "enabled": true, "value": 1}}}]})")
                    .has_value());
    {
        // Records Qt log messages for the lifetime of this scope.
        LogCapture log;
        const auto filters = saver.instantiateFilters();
        ASSERT_TRUE(filters.has_value());
        ASSERT_EQ(filters->size(), 1u);
        EXPECT_EQ(filters->at(0)->id(), ImageFilter::LEVEL);
        EXPECT_TRUE(log.contains(QtWarningMsg, "session filter 11 is an automatic colour conversion, skipped"));
    }

    // The Levels entry has no params, so the whole instantiation fails and returns no filters,
    // naming that entry.
    ASSERT_TRUE(saver.parse(R"({"version": 16777241, "media": "/m/a.mp4", "filters": [
        {"name": "frame-info", "id": 16, "params": )" SESSION_FRAME_INFO_PARAMS R"(}, {"name": "Levels", "id": 1}]})")
                    .has_value());
    const auto refused = saver.instantiateFilters();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "unable to setup filter 'Levels'");

    // The factory now returns nothing for ROTATE (id 8), and the error names the filter.
    factory.refused = ImageFilter::ROTATE;
    ASSERT_TRUE(saver.parse(R"({"version": 16777241, "media": "/m/a.mp4", "filters": [{"id": 8, "params": {}}]})").has_value());
    const auto unmade = saver.instantiateFilters();
    ASSERT_FALSE(unmade.has_value());
    EXPECT_EQ(unmade.error(), "failed to instanciate filter 'Rotate'");
}

TEST_F(SessionSaverTest, SavedFileHoldsNoConversionsAndTheCurrentMedia)
{
    const QString media = openClip();
    // The first picture of the clip makes the chain convert its format for the user filters.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.filterStack()->rowCount() == 1; }, 10000));

    SessionSaver saver(&ctx);
    // The parsed document names another media file, but the saved file takes the context's current
    // path and leaves out the conversion row.
    ASSERT_TRUE(saver.parse(R"({"version": 16777241, "media": "/m/elsewhere.mp4", "filters": []})").has_value());
    const QString path = dir.filePath("conversions.holvik");
    ASSERT_TRUE(saver.save(path).has_value());
    const QJsonObject root = QJsonDocument::fromJson(sessionRead(path)).object();
    EXPECT_EQ(root.value("filters").toArray(), QJsonArray());
    EXPECT_EQ(root.value("media").toString(), media);
}

// The open media is evidence: a session is never written over it, by any name.
TEST_F(SessionSaverTest, SaveRefusesTheOpenMediaFile)
{
    const QString original = fixtures::path(fixtures::Media::IndexedH264);
    const QString media = dir.filePath("clip.mp4");
    ASSERT_TRUE(QFile::copy(original, media));
    // A symlink, a hard link and a path through "/./" are three more names for the copied media
    // file.
    ASSERT_TRUE(QFile::link(media, dir.filePath("link.holvik")));
    // POSIX link() creates the hard link, which shares the media file's content.
    ASSERT_EQ(::link(QFile::encodeName(media).constData(), QFile::encodeName(dir.filePath("hard.holvik")).constData()), 0);
    ctx.openVideo(media);
    ASSERT_EQ(ctx.url(), media);
    const QByteArray before = sessionRead(media);

    // Each name is refused both by a saver directly and by ctx.saveSession, and the error always
    // gives the media path, not the target.
    for (const QString& target : {media, dir.filePath("link.holvik"), dir.filePath("hard.holvik"),
                                  dir.path() + "/./clip.mp4"}) {
        SCOPED_TRACE(target.toStdString());
        SessionSaver saver(&ctx);
        const Expected<void> saved = saver.save(target);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error(), QStringLiteral("refusing to write the session over the open media file %1").arg(media));

        QSignalSpy errors(&ctx, &MainCtx::userError);
        ctx.saveSession(target);
        ASSERT_EQ(errors.count(), 1);
        // The context prefixes the saver's error.
        EXPECT_EQ(errors.at(0).at(0).toString(), "failed to save sesion: " + saved.error());
        EXPECT_EQ(errors.at(0).at(1).toString(), "save failed");
    }
    // The media content is unchanged, the symlink is still a symlink, and the hard link still
    // holds the original bytes.
    EXPECT_EQ(sessionRead(media), before);
    EXPECT_TRUE(QFileInfo(dir.filePath("link.holvik")).isSymLink());
    EXPECT_EQ(sessionRead(dir.filePath("hard.holvik")), before);
    EXPECT_TRUE(ctx.sessionUrl().isEmpty());
}

// Writing past a file-size limit fails half way: the previous session file stays whole and no
// temporary file is left behind.
TEST_F(SessionSaverTest, FailedWriteLeavesThePreviousFileWhole)
{
    const QString path = dir.filePath("kept.holvik");
    // The content that must still be there after the failed save.
    const QByteArray previous = R"({"version": 16777241, "media": "", "filters": []})";
    ASSERT_TRUE(sessionWrite(path, previous));
    ctx.filterStack()->setUserFormats(28, 28);
    // Adds FRAME_INFO, EXPOSURE, FRAME_INFO and EXPOSURE, so row 1 is an EXPOSURE test filter.
    for (int i = 0; i < 4; ++i)
        addApplied(i % 2 ? ImageFilter::EXPOSURE : ImageFilter::FRAME_INFO);
    SessionSaver saver(&ctx);
    // A document longer than 200 bytes makes sure the 100-byte limit is reached partway through
    // the write.
    ASSERT_GT(saver.toJson().size(), 200);
    // Changes a parameter so the saver is tainted going into the save; the failed save must leave
    // it tainted.
    static_cast<SessionTestFilter*>(ctx.filterStack()->filterAtRow(1).get())->gain.setValue(7.0f);
    ASSERT_TRUE(saver.tainted());

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, writing past the limit makes the write fail with an error instead of
    // ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the handler are restored right after the save and before any assertion, since
    // a failing ASSERT would return early and leave them in place.
    const Expected<void> saved = saver.save(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(saved.has_value());
    // The error carries the system's own text for the failed write.
    EXPECT_EQ(saved.error(), QStringLiteral("failed to write in file %1: File too large").arg(path));
    EXPECT_EQ(sessionRead(path), previous);
    // Hidden files are listed too, so no temporary file was left next to the session.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.holvik"}));
    EXPECT_TRUE(saver.tainted());
}

// A failed save keeps the session object that knows about unsaved changes.
TEST_F(SessionSaverTest, FailedSaveKeepsThePreviousSessionObject)
{
    ctx.filterStack()->setUserFormats(28, 28);
    // Saving an empty chain still creates a session object.
    ctx.saveSession(dir.filePath("first.holvik"));
    SessionSaver* first = ctx.session();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->tainted());
    addApplied(ImageFilter::EXPOSURE);
    EXPECT_TRUE(first->tainted());

    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.saveSession(dir.filePath("missing/second.holvik"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              QStringLiteral("failed to save sesion: failed to open file %1: the folder %2 does not exist")
                  .arg(dir.filePath("missing/second.holvik"), dir.filePath("missing")));
    // The failed save kept the earlier object, its tainted flag and its path.
    EXPECT_EQ(ctx.session(), first);
    EXPECT_TRUE(ctx.session()->tainted());
    EXPECT_EQ(ctx.sessionUrl(), dir.filePath("first.holvik"));

    // Without an earlier session object there is still none.
    MainCtx fresh;
    fresh.saveSession(dir.filePath("missing/third.holvik"));
    EXPECT_EQ(fresh.session(), nullptr);
}

// Opening a session closes what is open, opens its media, and keeps its filters for the
// restore once the first picture is there.
TEST_F(SessionSaverTest, OpenedSessionHandsItsFiltersOver)
{
    const QString media = openClip();
    auto exposure = std::static_pointer_cast<SessionTestFilter>(addApplied(ImageFilter::EXPOSURE));
    exposure->offset.setValue(42);
    const QString path = dir.filePath("restore.holvik");
    ctx.saveSession(path);
    ASSERT_EQ(ctx.sessionUrl(), path);

    QSignalSpy errors(&ctx, &MainCtx::userError);
    QSignalSpy sessionUrls(&ctx, &MainCtx::sessionUrlChanged);
    // Opening the session it just saved closes and reopens the same clip.
    ctx.openSession(path);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(ctx.url(), media);
    EXPECT_EQ(ctx.sessionUrl(), path);
    EXPECT_EQ(sessionUrls.count(), 2); // cleared by the close, then set
    ASSERT_NE(ctx.session(), nullptr);
    EXPECT_EQ(ctx.session()->videoURL(), media);
    // The session object that was opened can build its saved filters again, with the saved offset
    // of 42.
    const auto filters = ctx.session()->instantiateFilters();
    ASSERT_TRUE(filters.has_value());
    ASSERT_EQ(filters->size(), 1u);
    EXPECT_EQ(static_cast<SessionTestFilter*>(filters->at(0).get())->offset.value(), 42);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
}

// A saved chain comes back over the opened clip: once the first picture is there the stack
// holds the automatic conversion for the clip's format and the saved filters, applied, with
// their saved values.
TEST_F(SessionSaverTest, OpenedSessionRestoresItsChainOnTheFirstPicture)
{
    const QString media = openClip();
    FilterStack* stack = ctx.filterStack();
    // Waits for the conversion row before adding filters, so the three land after it and the chain
    // has four rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack->rowCount() == 1; }, 10000));
    auto exposure = std::static_pointer_cast<SessionTestFilter>(addApplied(ImageFilter::EXPOSURE));
    exposure->gain.setValue(2.5f);
    exposure->offset.setValue(-17);
    exposure->offset.setEnabled(false);
    auto levels = std::static_pointer_cast<SessionTestFilter>(addApplied(ImageFilter::LEVEL));
    levels->gain.setValue(0.3f);
    levels->offset.setValue(200);
    addApplied(ImageFilter::FRAME_INFO);
    ASSERT_EQ(stack->rowCount(), 4);
    const QString path = dir.filePath(QStringLiteral("chain.holvik"));
    ctx.saveSession(path);
    ASSERT_EQ(ctx.sessionUrl(), path);

    // Closed first, so that whatever comes back can only come from the file.
    ctx.close();
    // Waits both for the unload and for the chain to empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.player()->loadingState() == Player::UNLOADED && stack->rowCount() == 0; }, 10000));
    ASSERT_EQ(ctx.player()->currentPicture(), nullptr);

    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openSession(path);
    // The chain is restored only once the first picture is there, so the test waits for that
    // picture after the load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.player()->loadingState() == Player::LOADED; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.player()->currentPicture() != nullptr; }, 20000));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(ctx.url(), media);
    EXPECT_EQ(ctx.sessionUrl(), path);
    EXPECT_EQ(ctx.player()->currentPicture()->frameNumber, 0);

    // The conversion rebuilt for the clip's format plus the three saved filters.
    ASSERT_EQ(stack->rowCount(), 4);
    const auto conversion = stack->filterAtRow(0);
    EXPECT_EQ(conversion->id(), ImageFilter::COLOR_CONVERT);
    EXPECT_FALSE(conversion->isUserFilter());
    EXPECT_EQ(conversion->inputPixelFormat(), 0);   // the clip's planar YUV 4:2:0
    EXPECT_EQ(conversion->outputPixelFormat(), 28); // what the user filters work in
    const auto exposureBack = std::dynamic_pointer_cast<SessionTestFilter>(stack->filterAtRow(1));
    const auto levelsBack = std::dynamic_pointer_cast<SessionTestFilter>(stack->filterAtRow(2));
    const auto frameInfoBack = stack->filterAtRow(3);
    ASSERT_TRUE(exposureBack && levelsBack && frameInfoBack);
    EXPECT_NE(exposureBack, exposure);
    EXPECT_EQ(exposureBack->id(), ImageFilter::EXPOSURE);
    EXPECT_FLOAT_EQ(exposureBack->gain.value(), 2.5f);
    EXPECT_EQ(exposureBack->offset.value(), -17);
    EXPECT_FALSE(exposureBack->offset.enabled());
    EXPECT_EQ(exposureBack->upgradedFrom, release::kCurrent);
    EXPECT_EQ(levelsBack->id(), ImageFilter::LEVEL);
    EXPECT_FLOAT_EQ(levelsBack->gain.value(), 0.3f);
    EXPECT_EQ(levelsBack->offset.value(), 200);
    EXPECT_EQ(frameInfoBack->id(), ImageFilter::FRAME_INFO);
    // Rows 1 to 3 are user filters, and every one came back applied.
    for (int row = 1; row < stack->rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(stack->filterAtRow(row)->isApplied());
        EXPECT_TRUE(stack->filterAtRow(row)->isUserFilter());
    }
}

// A saved filter that refuses its settings when the chain is restored: the user hears which one
// under "Failed to restore session", and the clip still shows, with the format's conversion
// only.
TEST_F(SessionSaverTest, FilterRefusingItsSettingsReachesTheUserOnRestore)
{
    const QString media = fixtures::path(fixtures::Media::IndexedH264);
    const QString path = dir.filePath(QStringLiteral("refused.holvik"));
    // The frame-info entry has valid params; the id 1 entry has a string where its params object
    // belongs.
    const QJsonObject root{
        {"version", release::kCurrent},
        {"media", media},
        {"filters", QJsonArray{QJsonObject{{"name", "frame-info"}, {"id", 16}, {"params", QJsonDocument::fromJson(SESSION_FRAME_INFO_PARAMS).object()}},
                               QJsonObject{{"name", "session test"}, {"id", 1}, {"params", "not an object"}}}},
    };
    ASSERT_TRUE(sessionWrite(path, QJsonDocument(root).toJson()));

    QSignalSpy errors(&ctx, &MainCtx::userError);
    ctx.openSession(path);
    EXPECT_EQ(ctx.url(), media);
    EXPECT_EQ(ctx.sessionUrl(), path);
    // By the time the first picture is there, the restore has run and reported.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctx.player()->currentPicture() != nullptr; }, 20000));
    ASSERT_EQ(errors.count(), 1);
    // The message names the filter made for id 1, not the "session test" name stored in the file.
    EXPECT_EQ(errors.at(0).at(0).toString(), "unable to setup filter 'Levels'");
    EXPECT_EQ(errors.at(0).at(1).toString(), "Failed to restore session");
    // Only the conversion remains: the valid frame-info entry is not restored either.
    ASSERT_EQ(ctx.filterStack()->rowCount(), 1);
    EXPECT_EQ(ctx.filterStack()->filterAtRow(0)->id(), ImageFilter::COLOR_CONVERT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ctx.sessionState() == MainCtx::LOADED; }, 10000));
}

} // namespace
