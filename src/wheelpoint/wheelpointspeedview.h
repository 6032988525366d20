#pragma once

#include "widgets/savedialog.h"

#include <QWidget>

#include <functional>
#include <memory>

class WheelPointSpeedModel;
class WheelPointSpeedViewPrivate;

// The "Speed" page: the key-point table with the unit system and the real wheel base above
// it. Times of key points are corrected in the table, a key point's frame is opened for
// re-marking or the key point deleted from its row, and the table goes out as a CSV file. The
// page keeps no measurement data: everything lives in the model, which may be absent.
//
// GUI thread only.
class WheelPointSpeedView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(std::shared_ptr<WheelPointSpeedModel> model READ model WRITE setModel NOTIFY modelChanged)

public:
    using DialogRunner = SaveDialogRunner;

    explicit WheelPointSpeedView(QWidget* parent = nullptr);
    ~WheelPointSpeedView() override;

    std::shared_ptr<WheelPointSpeedModel> model() const;
    void setModel(std::shared_ptr<WheelPointSpeedModel> newModel);

    // The media file under examination, which an export never writes.
    void setMediaPath(const QString& path);
    void setDialogRunner(DialogRunner runner);

signals:
    void modelChanged(std::shared_ptr<WheelPointSpeedModel> model);
    void addPointRequested();
    void editPointRequested(int frame);
    // An export that was refused or could not be written.
    void userWarning(const QString& message, const QString& title);

private:
    friend class WheelPointSpeedViewPrivate;
    std::unique_ptr<WheelPointSpeedViewPrivate> d;
};
