#pragma once

#include "player/player.h"
#include "utils/picturedata.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

// What the tests that load and play whole files through the player share: the pictures it
// announces, the waits for a load and for the end of playing, and the bytes of the file
// played (which is never written).
namespace playerrun {

// Every picture the player announces, once each (an announcement repeats the picture on
// screen when newer publications were already taken).
class PictureLog : public QObject
{
public:
    explicit PictureLog(Player* player);

    std::vector<PictureDataPtr> pictures;
};

// The whole file; empty when it cannot be read.
QByteArray readAll(const QString& path);
// The SHA-256 of the whole file.
QByteArray digestOf(const QString& path);

// Whether the load ended within the wait: failed, or paused on a picture.
bool loadedOrFailed(Player& player, int timeoutMs = 20000);

// Plays at the speed to the end; false when it did not start, or did not pause again within
// the bound.
bool playsToTheEnd(Player& player, float speed, int boundMs);

} // namespace playerrun
