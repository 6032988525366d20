#pragma once

#include <QWidget>

#include <memory>

class MainCtx;
class QLabel;

// Stand-in main window: shows the context's user messages, follows the open file, restores
// and saves its geometry, and quits on the action model's request.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(std::shared_ptr<MainCtx> ctx, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainCtx* mainCtx() const { return m_ctx.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showMessage(int icon, const QString& message, const QString& title);
    void saveGeometrySetting();

    std::shared_ptr<MainCtx> m_ctx;
    QLabel* m_status = nullptr;
};
