/*
 * Names, describes and merges player commands held in the PlayerEvent variant. Names and log
 * payloads come from visitors passed to std::visit. mergePlayerEvent decides, before a command is
 * appended, whether it folds into one already queued: frame steps add their counts, and a seek
 * replaces the first queued seek of its own kind.
 */
#include "player/playerevent.h"

#include "player/logging.h"
#include "player/playbackmath.h"

#include <QDebug>
#include <QMetaEnum>

#include <type_traits>

namespace {

template <typename Enum>
QString playerEventEnumName(Enum value)
{
    // valueToKey gives null for a value outside the enum, which then prints as its number: mode 1
    // prints AVERAGE, a cast 7 prints 7.
    const char* key = QMetaEnum::fromType<Enum>().valueToKey(static_cast<int>(value));
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(value));
}

// No fallback overload here: each alternative of PlayerEvent needs its own entry, or std::visit
// does not compile.
struct PlayerEventNamer {
    const char* operator()(const LoadEvent&) const { return "LoadEvent"; }
    const char* operator()(const UnloadEvent&) const { return "UnloadEvent"; }
    const char* operator()(const PlayEvent&) const { return "PlayEvent"; }
    const char* operator()(const StopEvent&) const { return "StopEvent"; }
    const char* operator()(const PauseEvent&) const { return "PauseEvent"; }
    const char* operator()(const TogglePauseEvent&) const { return "TogglePauseEvent"; }
    const char* operator()(const StepFramesEvent&) const { return "StepFramesEvent"; }
    const char* operator()(const SeekPtsEvent&) const { return "SeekPtsEvent"; }
    const char* operator()(const SeekFrameEvent&) const { return "SeekFrameEvent"; }
    const char* operator()(const SetMuteEvent&) const { return "SetMuteEvent"; }
    const char* operator()(const ToggleMuteEvent&) const { return "ToggleMuteEvent"; }
    const char* operator()(const SetVolumeEvent&) const { return "SetVolumeEvent"; }
    const char* operator()(const IncrementVolumeEvent&) const { return "IncrementVolumeEvent"; }
    const char* operator()(const SetSpeedEvent&) const { return "SetSpeedEvent"; }
    const char* operator()(const SetPlaybackModeEvent&) const { return "SetPlaybackModeEvent"; }
    const char* operator()(const IncrementSpeedEvent&) const { return "IncrementSpeedEvent"; }
    const char* operator()(const SetFirstFrameEvent&) const { return "SetFirstFrameEvent"; }
    const char* operator()(const SetLastFrameEvent&) const { return "SetLastFrameEvent"; }
    const char* operator()(const ResetFrameRangeEvent&) const { return "ResetFrameRangeEvent"; }
    const char* operator()(const PacketIndexStateEvent&) const { return "PacketIndexStateEvent"; }
};

// The payload as the debug log shows it, after the kind's name.
struct PlayerEventPayload {
    QString operator()(const LoadEvent& e) const
    {
        return QStringLiteral("%1 %2 %3").arg(e.url).arg(e.videoTrack).arg(e.audioTrack);
    }
    QString operator()(const StepFramesEvent& e) const { return QString::number(e.count); }
    QString operator()(const SeekPtsEvent& e) const { return QString::number(e.pts); }
    QString operator()(const SeekFrameEvent& e) const { return QString::number(e.frame); }
    QString operator()(const SetMuteEvent& e) const { return e.muted ? QStringLiteral("true") : QStringLiteral("false"); }
    QString operator()(const SetVolumeEvent& e) const { return QString::number(e.volume); }
    QString operator()(const IncrementVolumeEvent& e) const { return QString::number(e.steps); }
    QString operator()(const SetSpeedEvent& e) const { return QString::number(e.speed); }
    QString operator()(const SetPlaybackModeEvent& e) const { return playerEventEnumName(e.mode); }
    QString operator()(const IncrementSpeedEvent& e) const { return QString::number(e.steps); }
    QString operator()(const SetFirstFrameEvent& e) const { return QString::number(e.frame); }
    QString operator()(const SetLastFrameEvent& e) const { return QString::number(e.frame); }
    // Kinds with no payload fall to this template, since an exact non-template overload wins;
    // their empty text leaves the name alone.
    template <typename Event>
    QString operator()(const Event&) const
    {
        return {};
    }
};

template <typename Kind>
PlayerEvent* firstQueuedOfKind(QList<PlayerEvent>& queue)
{
    // Searches from the front, so the oldest matching entry is found; the pointer stays valid only
    // while the list is not changed.
    for (PlayerEvent& queued : queue) {
        if (std::holds_alternative<Kind>(queued))
            return &queued;
    }
    return nullptr;
}

} // namespace

const char* playerEventName(const PlayerEvent& event)
{
    return std::visit(PlayerEventNamer{}, event);
}

QString describePlayerEvent(const PlayerEvent& event)
{
    const QString payload = std::visit(PlayerEventPayload{}, event);
    const QString name = QString::fromLatin1(playerEventName(event));
    // Example: a step of three reads "StepFramesEvent 3"; a play command reads just "PlayEvent".
    return payload.isEmpty() ? name : name + QLatin1Char(' ') + payload;
}

bool mergePlayerEvent(QList<PlayerEvent>& queue, const PlayerEvent& event)
{
    if (const auto* step = std::get_if<StepFramesEvent>(&event)) {
        PlayerEvent* queued = firstQueuedOfKind<StepFramesEvent>(queue);
        if (!queued)
            return false;
        auto& target = std::get<StepFramesEvent>(*queued);
        // Example: a queued +1 and a new −1 leave one step of count 0 in place; it still stays
        // queued and nothing is appended.
        target.count = playbackmath::addStepCounts(target.count, step->count);
        qCDebug(lcPlayer) << "override frame step event";
        return true;
    }
    if (std::holds_alternative<SeekPtsEvent>(event) || std::holds_alternative<SeekFrameEvent>(event)) {
        PlayerEvent* queued = std::holds_alternative<SeekPtsEvent>(event) ? firstQueuedOfKind<SeekPtsEvent>(queue)
                                                                          : firstQueuedOfKind<SeekFrameEvent>(queue);
        if (!queued)
            return false;
        *queued = event; // keeps the place of the seek it replaces
        qCDebug(lcPlayer) << "override seek event";
        return true;
    }
    // Every other kind is appended by the caller, so repeated toggles or speed increments each
    // run.
    return false;
}
