/*
 * Declares the single application context that exposes the player, the packet and GOP models, the
 * filter stack, hashing, thumbnails, settings and session handling as meta-object properties for
 * bindings. Most object properties are CONSTANT, so callers may keep those pointers. The URL,
 * session state, hex document, wheel model and the two hardware flags announce changes through
 * their signals. The state itself sits behind a private implementation pointer, so this header
 * needs only forward declarations.
 */
#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Forward declarations are enough because the interface only passes these types by pointer or
// shared pointer, so including this header pulls in no engine headers.
class ActionModel;
class FileHashing;
class FilterStack;
class GopAnalysis;
class HexDocument;
class MediaPacketModel;
class PacketIndex;
class Player;
class QSettings;
class SessionSaver;
class TrackThumbnailExtractor;
class WheelPointSpeedModel;
class MainCtxPrivate;

// The one global context: owns the settings and every shared model and engine, wires them,
// opens and closes media and sessions, and carries the user messages. GUI thread only.
class MainCtx : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString sessionUrl READ sessionUrl NOTIFY sessionUrlChanged)
    Q_PROPERTY(SessionState sessionState READ sessionState NOTIFY sessionStateChanged)
    Q_PROPERTY(Player* player READ player CONSTANT)
    Q_PROPERTY(MediaPacketModel* videoPacketModel READ videoPacketModel CONSTANT)
    Q_PROPERTY(MediaPacketModel* audioPacketModel READ audioPacketModel CONSTANT)
    Q_PROPERTY(GopAnalysis* gopAnalysis READ gopAnalysis CONSTANT)
    Q_PROPERTY(HexDocument* hexDocument READ hexDocument NOTIFY hexDocumentChanged)
    Q_PROPERTY(FilterStack* filterStack READ filterStack CONSTANT)
    Q_PROPERTY(ActionModel* actionModel READ actionModel CONSTANT)
    Q_PROPERTY(PacketIndex* packetIndex READ packetIndex CONSTANT)
    Q_PROPERTY(FileHashing* fileHashing READ fileHashing CONSTANT)
    Q_PROPERTY(TrackThumbnailExtractor* trackThumbnailExtractor READ trackThumbnailExtractor CONSTANT)
    Q_PROPERTY(std::shared_ptr<WheelPointSpeedModel> wheelPointSpeedModel READ wheelPointSpeedModel WRITE
                   setWheelPointSpeedModel NOTIFY wheelPointSpeedModelChanged)
    Q_PROPERTY(SessionSaver* session READ session)
    Q_PROPERTY(QSettings* settings READ settings CONSTANT)
    Q_PROPERTY(bool hardwareAccelerationEnabled READ hardwareAccelerationEnabled WRITE
                   setHardwareAccelerationEnabled NOTIFY hardwareAccelerationEnabledChanged)
    Q_PROPERTY(bool hardwareEncodingEnabled READ hardwareEncodingEnabled WRITE setHardwareEncodingEnabled NOTIFY
                   hardwareEncodingEnabledChanged)
    Q_PROPERTY(bool isNewVersion READ isNewVersion CONSTANT)

public:
    // A plain enumeration: known to the meta-type system, its names are not registered.
    enum SessionState { EMPTY = 0, LOADING = 1, LOADED = 2 };

    explicit MainCtx(QObject* parent = nullptr);
    // Defined out of line, because destroying the unique_ptr member needs MainCtxPrivate to be a
    // complete type.
    ~MainCtx() override;

    QString url() const;
    QString sessionUrl() const;
    SessionState sessionState() const;
    Player* player() const;
    MediaPacketModel* videoPacketModel() const;
    MediaPacketModel* audioPacketModel() const;
    GopAnalysis* gopAnalysis() const;
    // This is the only pointer getter whose property has a NOTIFY signal, so a holder should drop
    // its pointer when hexDocumentChanged fires.
    HexDocument* hexDocument() const;
    FilterStack* filterStack() const;
    ActionModel* actionModel() const;
    PacketIndex* packetIndex() const;
    FileHashing* fileHashing() const;
    TrackThumbnailExtractor* trackThumbnailExtractor() const;
    // Returned by value, so a caller's copy keeps the model alive even after
    // setWheelPointSpeedModel replaces it.
    std::shared_ptr<WheelPointSpeedModel> wheelPointSpeedModel() const;
    // Its property has neither NOTIFY nor CONSTANT, so bindings read it once and are never told of
    // a change.
    SessionSaver* session() const;
    QSettings* settings() const;
    bool hardwareAccelerationEnabled() const;
    bool hardwareEncodingEnabled() const;
    bool isNewVersion() const;

    // Shares ownership of the model with the caller; this is the WRITE accessor of the
    // wheelPointSpeedModel property.
    void setWheelPointSpeedModel(std::shared_ptr<WheelPointSpeedModel> model);
    void setHardwareAccelerationEnabled(bool enabled);
    void setHardwareEncodingEnabled(bool enabled);

    // Media and session operations; their outcomes reach the user through the property signals and
    // the three message signals below.
    void openVideo(const QString& path);
    void close();
    void openSession(const QString& path);
    void saveSession(const QString& path);
    void selectTracks(int videoTrack, int audioTrack);

signals:
    void urlChanged(const QString& url);
    void sessionUrlChanged(const QString& sessionUrl);
    // The type is written qualified so the meta-object system matches it with the sessionState
    // property's type.
    void sessionStateChanged(MainCtx::SessionState state);
    void hexDocumentChanged(HexDocument* document);
    void wheelPointSpeedModelChanged(std::shared_ptr<WheelPointSpeedModel> model);
    void hardwareAccelerationEnabledChanged(bool enabled);
    void hardwareEncodingEnabledChanged(bool enabled);

    // The message comes first and the title second in all three user signals.
    void userError(const QString& message, const QString& title);
    void userWarning(const QString& message, const QString& title);
    void userInfo(const QString& message, const QString& title);

private:
    // The friend declaration lets the implementation class reach the private d member and the rest
    // of the public object's internals.
    friend class MainCtxPrivate;
    // Sole owner of the implementation; released with the context.
    std::unique_ptr<MainCtxPrivate> d;
};

