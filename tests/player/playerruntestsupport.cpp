/*
 * Records each new picture the player announces, and gives the tests file bytes with their digest
 * and waits that poll the player's state while events run.
 */
#include "playerruntestsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

namespace playerrun {

PictureLog::PictureLog(Player* player)
{
    connect(player, &Player::imageReady, this, [this, player] {
        PictureDataPtr picture = player->currentPicture();
        // Null pictures and a repeat of the last one recorded are skipped; a picture announced
        // again after another would be recorded twice.
        if (picture && (pictures.empty() || pictures.back() != picture))
            pictures.push_back(picture);
    });
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray digestOf(const QString& path)
{
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

bool loadedOrFailed(Player& player, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] { return player.loadingState() == Player::FAILED || (player.state() == Player::PAUSED && player.currentPicture()); },
        timeoutMs);
}

bool playsToTheEnd(Player& player, float speed, int boundMs)
{
    player.setSpeed(speed);
    player.play();
    // Without this first wait, a player still paused before playing began would satisfy the wait
    // below at once.
    if (!QTest::qWaitFor([&] { return player.state() == Player::PLAYING; }, 5000))
        return false;
    return QTest::qWaitFor([&] { return player.state() == Player::PAUSED; }, boundMs);
}

} // namespace playerrun
