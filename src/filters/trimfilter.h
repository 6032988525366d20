#pragma once

#include "filters/imagefilter.h"

class Player;

// Stand-in for the trim filter, which keeps the player's frame range in the chain: its id,
// stage, flags and formats, no parameters yet, and pictures pass through unchanged.
class TrimFilter : public ImageFilter
{
    Q_OBJECT

public:
    explicit TrimFilter(Player* player, QObject* parent = nullptr);
    ~TrimFilter() override;

    Player* player() const { return m_player; }

    QList<FilterParameter*> parameters() const override;
    PictureData process(const PictureData& in) override;
    FilterFlags flags() const override;
    FilterStage stage() const override;
    QList<int> supportedPixelFormats() const override;
    QJsonObject paramsToJson() const override;
    bool paramsFromJson(const QJsonObject& params) override;

private:
    Player* m_player;
};
