#pragma once

#include <QWidget>

#include <memory>

class WheelPointSpeedModel;

// Stand-in for the speed page until the key-point table view exists: it holds the model it
// was given and declares the requests the real page makes of the main window.
class WheelPointSpeedView : public QWidget
{
    Q_OBJECT
public:
    explicit WheelPointSpeedView(QWidget* parent = nullptr);
    ~WheelPointSpeedView() override;

    std::shared_ptr<WheelPointSpeedModel> model() const { return m_model; }
    void setModel(std::shared_ptr<WheelPointSpeedModel> model);

signals:
    void addPointRequested();
    void editPointRequested(int frame);

private:
    std::shared_ptr<WheelPointSpeedModel> m_model;
};
