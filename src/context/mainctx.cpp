#include "context/mainctx.h"

#include "analysis/gopanalysis.h"
#include "analysis/mediapacketmodel.h"
#include "context/actionmodel.h"
#include "base/release.h"
#include "context/logging.h"
#include "context/sessionsaver.h"
#include "filters/filterstack.h"
#include "filters/wheelpointspeedmodel.h"
#include "hex/filehashing.h"
#include "hex/hexdocument.h"
#include "player/packetindex.h"
#include "player/player.h"
#include "analysis/trackthumbnailextractor.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace {

constexpr auto kHardwareAccelerationKey = "Configuration/HardwareAccelerationEnabled";
constexpr auto kHardwareEncodingKey = "Configuration/HardwareEncodingEnabled";
constexpr auto kInstalledVersionKey = "Misc/InstalledVersion";

// A stored boolean that is neither a boolean nor a recognisable true/false text keeps the
// default, rather than QVariant's "any non-empty string is true".
bool readBool(const QSettings& settings, const char* key, bool fallback)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

} // namespace

// Field order matters: the components are destroyed in reverse order.
class MainCtxPrivate
{
public:
    explicit MainCtxPrivate(MainCtx* owner)
        : q(owner)
    {
    }


    void setSessionState(MainCtx::SessionState state)
    {
        if (sessionState == state)
            return;
        sessionState = state;
        emit q->sessionStateChanged(state);
    }

    void onTrackStatusChanged(TrackThumbnailExtractor::ParseStatus status);
    void restoreFiltersForFormat(int pixelFormat);
    // False when a non-empty path names no readable file; the user has been told.
    bool checkMediaReadable(const QString& path);
    // False when the file cannot be read (the user has been told).
    bool openMedia(const QString& path);

    MainCtx* q;
    QString url;
    QString sessionUrl;
    MainCtx::SessionState sessionState = MainCtx::EMPTY;
    std::unique_ptr<QSettings> settings;
    bool hardwareAccelerationEnabled = false;
    bool hardwareEncodingEnabled = true;
    bool isNewVersion = false;
    // The open file waits for its tracks to be handed to the player (the listing runs, or the
    // user chooses): until then what the player reports about loading concerns media closed
    // before, which its thread may announce late.
    bool loadPending = false;
    std::shared_ptr<WheelPointSpeedModel> wheelPointSpeedModel;
    std::unique_ptr<Player> player;
    QPointer<HexDocument> hexDocument;
    std::unique_ptr<MediaPacketModel> videoPacketModel;
    std::unique_ptr<MediaPacketModel> audioPacketModel;
    std::unique_ptr<GopAnalysis> gopAnalysis;
    std::unique_ptr<FilterStack> filterStack;
    std::unique_ptr<ActionModel> actionModel;
    std::unique_ptr<PacketIndex> packetIndex;
    std::unique_ptr<FileHashing> fileHashing;
    std::unique_ptr<SessionSaver> session;
    std::unique_ptr<TrackThumbnailExtractor> trackThumbnailExtractor;
};

void MainCtxPrivate::onTrackStatusChanged(TrackThumbnailExtractor::ParseStatus status)
{
    if (status != TrackThumbnailExtractor::Parsed)
        return;
    const int rows = trackThumbnailExtractor->rowCount();
    if (rows == 0) {
        // A file that could not be read as media says why, rather than that it has no video.
        const QString reason = trackThumbnailExtractor->failedReason();
        emit q->userError(reason.isEmpty() ? MainCtx::tr("No video track found") : reason, MainCtx::tr("Failed to open media"));
        // Nothing was opened: an empty track choice would be a dead end, and the models, the
        // digest and the hex view must not go on working on a file that is not open.
        q->close();
        return;
    }
    if (rows != 1) {
        emit actionModel->showTab(ActionModel::TabStreamSelect);
        return;
    }
    const QModelIndex row = trackThumbnailExtractor->index(0);
    const int video = row.data(TrackThumbnailExtractor::VideoStreamIndexRole).toInt();
    const int audio = row.data(TrackThumbnailExtractor::AudioStreamIndexRole).toInt();
    loadPending = false;
    player->load(video, audio);
}

// Runs on the GUI thread while the display thread waits for it (first frame of a new pixel
// format): the chain is rebuilt for the format, a session's filters restored, and the result
// handed to the player for that very frame.
void MainCtxPrivate::restoreFiltersForFormat(int pixelFormat)
{
    constexpr int kBgra = 28; // the format user filters and the view work in
    filterStack->reset();
    filterStack->setUserFormats(pixelFormat, kBgra);
    if (session) {
        const auto filters = session->instantiateFilters();
        if (!filters)
            emit q->userError(filters.error(), MainCtx::tr("Failed to restore session"));
        else if (!filterStack->setFilters(*filters))
            emit q->userError(MainCtx::tr("Failed to rest filter stack"), MainCtx::tr("Failed to restore session"));
    }
    player->setFilters(filterStack->snapshot());
}

bool MainCtxPrivate::checkMediaReadable(const QString& path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo info(path);
    QString reason;
    if (!info.exists())
        reason = MainCtx::tr("the file does not exist or cannot be read");
    else if (info.isDir())
        reason = MainCtx::tr("it is a folder, not a file");
    else if (!info.isFile())
        // A pipe, socket or device blocks or never ends for whoever reads it, and holds no
        // media file to examine frame by frame: no thread may open it.
        reason = MainCtx::tr("it is not a regular file (a pipe, socket or device)");
    else if (!info.isReadable())
        reason = MainCtx::tr("the file does not exist or cannot be read");
    if (reason.isEmpty())
        return true;
    emit q->userError(MainCtx::tr("Can't open file %1: %2").arg(path, reason), MainCtx::tr("Failed to open media"));
    return false;
}

// Steps 2 to 8 of opening a video, shared with opening a session's media.
bool MainCtxPrivate::openMedia(const QString& path)
{
    // A file that cannot be read gets a clear message and leaves nothing loaded.
    if (!checkMediaReadable(path)) {
        emit q->urlChanged(url);
        return false;
    }
    url = path;
    emit q->urlChanged(url);
    if (path.isEmpty())
        return true;
    setSessionState(MainCtx::LOADING);
    loadPending = true;
    player->setUrl(path);
    trackThumbnailExtractor->setUrl(path);
    trackThumbnailExtractor->parse();
    hexDocument = HexDocument::fromLargeFile(path, q);
    emit q->hexDocumentChanged(hexDocument.data());
    videoPacketModel->setUrl(path);
    audioPacketModel->setUrl(path);
    fileHashing->setUrl(path);
    return true;
}

MainCtx::MainCtx(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<MainCtxPrivate>(this))
{
    d->settings = std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Ardentis"), QStringLiteral("Holvik"));
    d->hardwareAccelerationEnabled = readBool(*d->settings, kHardwareAccelerationKey, false);
    d->hardwareEncodingEnabled = readBool(*d->settings, kHardwareEncodingKey, true);
    // A value that is not a number reads as 0, so it counts as older.
    const int installed = d->settings->value(QLatin1String(kInstalledVersionKey), release::kCurrent).toInt();
    d->isNewVersion = installed < release::kCurrent;

    d->packetIndex = std::make_unique<PacketIndex>();
    d->audioPacketModel = std::make_unique<MediaPacketModel>();
    d->player = std::make_unique<Player>(d->packetIndex.get());
    d->player->setHardwareAccelerationEnabled(d->hardwareAccelerationEnabled);
    connect(d->player.get(), &Player::userError, this, &MainCtx::userError);
    // Direct: the display thread waits until the chain for the new format is in place.
    connect(d->player.get(), &Player::newPixelFormat, this, [this](int format) { d->restoreFiltersForFormat(format); },
            Qt::DirectConnection);
    d->videoPacketModel = std::make_unique<MediaPacketModel>();

    d->videoPacketModel->setTrack(d->player->videoStreamIndex());
    connect(d->player.get(), &Player::videoStreamIndexChanged, d->videoPacketModel.get(), &MediaPacketModel::setTrack);
    d->audioPacketModel->setTrack(d->player->audioStreamIndex());
    connect(d->player.get(), &Player::audioStreamIndexChanged, d->audioPacketModel.get(), &MediaPacketModel::setTrack);

    d->gopAnalysis = std::make_unique<GopAnalysis>();
    d->gopAnalysis->setModel(d->videoPacketModel.get());
    d->filterStack = std::make_unique<FilterStack>();
    d->actionModel = std::make_unique<ActionModel>(this);
    d->fileHashing = std::make_unique<FileHashing>(this);
    d->trackThumbnailExtractor = std::make_unique<TrackThumbnailExtractor>();

    Player* player = d->player.get();
    FilterStack* stack = d->filterStack.get();
    connect(stack, &FilterStack::stackChanged, player, [player, stack] { player->setFilters(stack->snapshot()); });
    connect(player, &Player::loadingStateChanged, stack, [stack](Player::LoadingState state) {
        if (state == Player::UNLOADED)
            stack->reset();
    });
    connect(player, &Player::loadingStateChanged, this, [this](Player::LoadingState state) {
        if (d->loadPending)
            return;
        switch (state) {
        case Player::UNLOADED:
        case Player::FAILED:
            d->setSessionState(EMPTY);
            break;
        case Player::LOADING:
            d->setSessionState(LOADING);
            break;
        case Player::LOADED:
            d->setSessionState(LOADED);
            break;
        }
    });
    connect(d->trackThumbnailExtractor.get(), &TrackThumbnailExtractor::statusChanged, this,
            [this](TrackThumbnailExtractor::ParseStatus status) { d->onTrackStatusChanged(status); });
}

MainCtx::~MainCtx()
{
    d->settings->setValue(QLatin1String(kHardwareAccelerationKey), d->hardwareAccelerationEnabled);
    d->settings->setValue(QLatin1String(kHardwareEncodingKey), d->hardwareEncodingEnabled);
    d->settings->setValue(QLatin1String(kInstalledVersionKey), release::kCurrent);
    d->settings->sync();
    // Nothing can be done about it this late, but it must not pass for a success.
    if (d->settings->status() != QSettings::NoError)
        qCWarning(lcContext).noquote() << "failed to write settings to" << d->settings->fileName();
    // No player thread may touch the packet index, the filter stack or the models once they
    // are gone, so the player goes first, its signals cut so nothing reaches a half-destroyed
    // context.
    QObject::disconnect(d->player.get(), nullptr, nullptr, nullptr);
    d->player.reset();
    // Filters call back into the context as they go (the wheel-point filter withdraws its
    // model), so the chain goes while every component is still in place.
    d->filterStack.reset();
    d.reset();
}

QString MainCtx::url() const { return d->url; }
QString MainCtx::sessionUrl() const { return d->sessionUrl; }
MainCtx::SessionState MainCtx::sessionState() const { return d->sessionState; }
Player* MainCtx::player() const { return d->player.get(); }
MediaPacketModel* MainCtx::videoPacketModel() const { return d->videoPacketModel.get(); }
MediaPacketModel* MainCtx::audioPacketModel() const { return d->audioPacketModel.get(); }
GopAnalysis* MainCtx::gopAnalysis() const { return d->gopAnalysis.get(); }
HexDocument* MainCtx::hexDocument() const { return d->hexDocument.data(); }
FilterStack* MainCtx::filterStack() const { return d->filterStack.get(); }
ActionModel* MainCtx::actionModel() const { return d->actionModel.get(); }
PacketIndex* MainCtx::packetIndex() const { return d->packetIndex.get(); }
FileHashing* MainCtx::fileHashing() const { return d->fileHashing.get(); }
TrackThumbnailExtractor* MainCtx::trackThumbnailExtractor() const { return d->trackThumbnailExtractor.get(); }
std::shared_ptr<WheelPointSpeedModel> MainCtx::wheelPointSpeedModel() const { return d->wheelPointSpeedModel; }
SessionSaver* MainCtx::session() const { return d->session.get(); }
QSettings* MainCtx::settings() const { return d->settings.get(); }
bool MainCtx::hardwareAccelerationEnabled() const { return d->hardwareAccelerationEnabled; }
bool MainCtx::hardwareEncodingEnabled() const { return d->hardwareEncodingEnabled; }
bool MainCtx::isNewVersion() const { return d->isNewVersion; }

void MainCtx::setWheelPointSpeedModel(std::shared_ptr<WheelPointSpeedModel> model)
{
    if (d->wheelPointSpeedModel == model)
        return;
    d->wheelPointSpeedModel = std::move(model);
    emit wheelPointSpeedModelChanged(d->wheelPointSpeedModel);
}

void MainCtx::setHardwareAccelerationEnabled(bool enabled)
{
    if (d->hardwareAccelerationEnabled == enabled)
        return;
    d->hardwareAccelerationEnabled = enabled;
    d->player->setHardwareAccelerationEnabled(enabled);
    emit hardwareAccelerationEnabledChanged(enabled);
}

void MainCtx::setHardwareEncodingEnabled(bool enabled)
{
    if (d->hardwareEncodingEnabled == enabled)
        return;
    d->hardwareEncodingEnabled = enabled;
    emit hardwareEncodingEnabledChanged(enabled);
}

void MainCtx::openVideo(const QString& path)
{
    close();
    d->openMedia(path);
}

void MainCtx::close()
{
    d->session.reset();
    d->loadPending = false;
    d->packetIndex->cancel();
    d->url.clear();
    emit urlChanged(d->url);
    if (d->hexDocument) {
        d->hexDocument->deleteLater();
        d->hexDocument.clear();
        emit hexDocumentChanged(nullptr);
    }
    d->player->unload();
    d->videoPacketModel->setUrl(QString());
    d->audioPacketModel->setUrl(QString());
    d->fileHashing->setUrl(QString());
    d->trackThumbnailExtractor->reset();
    // Observers (such as a title naming the session) hear that no session file is current.
    if (!d->sessionUrl.isEmpty()) {
        d->sessionUrl.clear();
        emit sessionUrlChanged(d->sessionUrl);
    }
    d->setSessionState(EMPTY);
}

void MainCtx::openSession(const QString& path)
{
    // The file and its media are checked before anything is closed: a bad or stale session
    // file must not cost the analyst the video and chain that are open. Such a session is not
    // adopted either: saving it again would write an empty chain over it.
    auto session = std::make_unique<SessionSaver>(this);
    const Expected<void> loaded = session->load(path);
    if (!loaded) {
        emit userError(tr("failed to read file %1: %2").arg(path, loaded.error()), tr("Open Failed"));
        return;
    }
    const QString media = session->videoURL();
    if (!d->checkMediaReadable(media))
        return;

    close();
    d->session = std::move(session);
    if (!d->openMedia(media))
        return;
    d->sessionUrl = path;
    emit sessionUrlChanged(d->sessionUrl);
}

void MainCtx::saveSession(const QString& path)
{
    auto session = std::make_unique<SessionSaver>(this);
    const Expected<void> saved = session->save(path);
    if (!saved) {
        // The previous session object stays, with its record of unsaved changes, so the save
        // prompt still asks before the chain is lost.
        emit userError(tr("failed to save sesion: %2").arg(saved.error()), tr("save failed"));
        return;
    }
    d->session = std::move(session);
    d->sessionUrl = path;
    emit sessionUrlChanged(d->sessionUrl);
}

void MainCtx::selectTracks(int videoTrack, int audioTrack)
{
    d->loadPending = false;
    d->player->load(videoTrack, audioTrack);
}

#include "moc_mainctx.cpp"
