#pragma once

#include "view/renderer.h"

#include <memory>

class PlayerLink;
class Player;
class PlayerRendererPrivate;
struct PictureData;

// The video view of the player page: the player's current picture and its overlay image,
// letterboxed, zoomed and panned by the player's zoom and pan, drawn by a video surface
// (OpenGL where available, else QPainter), with the installed tool painted on a transparent
// widget above. Ctrl + left drag or a middle drag pans, the wheel zooms, Space pauses, F
// resets the zoom and Right steps one frame; other mouse input goes to the tool.
// GUI thread only.
class PlayerRenderer : public Renderer
{
    Q_OBJECT
    Q_PROPERTY(Player* player READ player WRITE setPlayer NOTIFY playerChanged)

public:
    explicit PlayerRenderer(QWidget* parent = nullptr);
    ~PlayerRenderer() override;

    Player* player() const;
    void setPlayer(Player* player);

    // Binds the view to a link of the caller's (what setPlayer does with the link it makes
    // for a Player); null unbinds. Tests use it to drive the view without a playback engine.
    void setPlayerLink(std::unique_ptr<PlayerLink> link);
    PlayerLink* playerLink() const;

    QWidget* cursorWidget() override;
    // The drawing surface under the tool layer (for tests and screenshots).
    QWidget* videoWidget() const;

public slots:
    void updateView() override;

signals:
    void playerChanged(Player* player);
    void playerChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlayerRendererPrivate* d_func() const;
    void setFrame(const std::shared_ptr<PictureData>& picture);
    // Hands the picture, zoom and pan to the surface; repaints the tool layer only when it is
    // marked stale.
    void pushView();
    void onLoadingStateChanged(int state);
    void paintTool(QPainter& painter);
    void sendToTool(QMouseEvent* event);
};
