#pragma once

#include "player/player.h"

#include <QStatusBar>

#include <gsl/pointers>

#include <memory>

class LabelCaption;
class StatusBarPrivate;

// The main window's status bar: the version at the right edge and, in the middle, one
// caption for the player's loading state or, once the media is loaded, the file's name,
// size, creation date, average frame rate and picture size. Reads everything from the
// player and follows its change signals. GUI thread only.
class StatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit StatusBar(gsl::not_null<Player*> player, QWidget* parent = nullptr);
    ~StatusBar() override;

    void updateLoadingState(Player::LoadingState state);
    void showMediaInfo();

    LabelCaption* versionCaption() const;
    // The widgets shown for the current loading state, in the order added.
    QList<QWidget*> stateWidgets() const;

    // The captions' texts, formed from the player's values.
    static QString versionText();
    static QString fileSizeText(uint64_t bytes);
    static QString creationDateText(const QDateTime& created);
    static QString frameRateText(AVRational rate);
    // The rate (den not 0) with at most two decimals and no trailing zeros: "29.97", "25".
    static QString frameRateNumber(AVRational rate);
    static QString videoSizeText(const QSize& size);
    // Where the version caption goes in a bar of `barSize`: right edge, centred vertically.
    static QPoint versionPosition(const QSize& barSize, const QSize& captionSize);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<StatusBarPrivate> d;
};
