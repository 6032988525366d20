#pragma once

#include "filters/imagefilter.h"

#include <memory>

class FilterParameterIntRange;
class Player;
class TrimFilterPrivate;

// Keeps the player's playable frame range in the chain, so that session files restore it.
// Its two values take their bounds from the player's indexed range and every change is sent
// to the player; the range can never be inverted. Destroying a filter that was in a stack
// gives the player back its whole range. Pictures pass unchanged.
//
// Threads: created, edited and told about the player on the GUI thread. The destructor may
// run on any thread (the display thread can drop a chain's last reference): it calls nothing
// there, but posts the range reset to the GUI thread, where it happens only if the player
// still lives and no other trim filter has been put in a stack for it since.
class TrimFilter : public ImageFilter
{
    Q_OBJECT

public:
    // A null player is allowed (tests of the stack): the values then go nowhere.
    explicit TrimFilter(Player* player, QObject* parent = nullptr);
    ~TrimFilter() override;

    Player* player() const;
    FilterParameterIntRange* firstParam() const;
    FilterParameterIntRange* lastParam() const;

    bool onAddedToStack() override;
    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;

private:
    KeyedParameters jsonParameters() const override;
    friend class TrimFilterPrivate;
    std::unique_ptr<TrimFilterPrivate> d;
};
