#pragma once

#include "view/installedtool.h"
#include "wheelpoint/wheelpointtool.h"
#include "widgets/paramloopctx.h"

#include <QObject>
#include <QPointer>

#include <gsl/pointers>

#include <chrono>
#include <memory>
#include <optional>

class KeyPointSpinBox;
class QLineEdit;
class QSlider;
class QToolButton;
class Renderer;
class WheelPointFilter;
class WheelPointSpeedModel;
class WheelPointToolbox;

// The toolbox's state and handlers. It follows the frame on screen: the refresh loads that
// frame's key point into the tool and the edits, and a complete change of either goes back to
// the model as the key point of that frame.
//
// GUI thread only. The frame and time the refresh read are kept together, so a key point is
// always written on the frame whose points the toolbox shows, with that frame's time, even
// while a newer frame's refresh is still queued.
class WheelPointToolboxPrivate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong currentFrame READ currentFrame WRITE setCurrentFrame NOTIFY currentFrameChanged)

public:
    struct Coordinates {
        double frontX = 0;
        double frontY = 0;
        double rearX = 0;
        double rearY = 0;
    };

    WheelPointToolboxPrivate(WheelPointToolbox* q, gsl::not_null<WheelPointFilter*> filter,
                             gsl::not_null<Renderer*> renderer);
    ~WheelPointToolboxPrivate() override;

    qlonglong currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(qlonglong frame);
    std::chrono::milliseconds currentTime() const { return m_currentTime; }

    // Loads the key point of the frame the filter saw last; unless forced, only when that
    // frame differs from the one loaded.
    void refresh(bool force);
    // Writes the four edits as the key point of the loaded frame; marks edits that are not
    // numbers and writes nothing then, nor before a frame was loaded.
    void commit();
    std::optional<Coordinates> readEdits(bool markInvalid);
    void setPickButtons(std::optional<WheelPointTool::Wheel> wheel);
    void onFrontEdited();
    void onRearEdited();
    // Removes the key point of the loaded frame.
    void removeKeyPoint();
    // Follows the spin box to the loaded frame's place among the key points.
    void syncSpinBox();

    WheelPointToolbox* q;
    // The stack may drop an unapplied filter before the panel deletes its editor.
    QPointer<WheelPointFilter> filter;
    QPointer<Renderer> renderer;
    // Held for the toolbox's life, so the key points outlive a filter that goes first.
    std::shared_ptr<WheelPointSpeedModel> model;
    QPointer<WheelPointTool> tool;
    InstalledTool installedTool;
    bool hasKeyPoint = false;
    QPointer<QLineEdit> frontXEdit;
    QPointer<QLineEdit> frontYEdit;
    ParamLoopCtx frontGuard{nullptr};
    QPointer<QLineEdit> rearXEdit;
    QPointer<QLineEdit> rearYEdit;
    ParamLoopCtx rearGuard{nullptr};
    QPointer<QToolButton> frontPickButton;
    QPointer<QToolButton> rearPickButton;
    QPointer<QToolButton> removeButton;
    QPointer<QToolButton> nextFrameButton;
    QPointer<KeyPointSpinBox> spinBox;
    QPointer<ParamLoopCtx> spinGuard;
    QPointer<QSlider> markerSlider;

signals:
    void currentFrameChanged(qlonglong frame);

private:
    qlonglong m_currentFrame = -1;
    std::chrono::milliseconds m_currentTime{0};
};
