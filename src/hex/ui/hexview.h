#pragma once

#include <QWidget>

#include <memory>

class MainCtx;

// Stand-in for the hex page until the hex widgets exist: it holds the context, whose hex
// document the real page follows.
class HexView : public QWidget
{
    Q_OBJECT
public:
    explicit HexView(std::shared_ptr<MainCtx> ctx, QWidget* parent = nullptr);
    ~HexView() override;

    MainCtx* mainCtx() const { return m_ctx.get(); }

private:
    std::shared_ptr<MainCtx> m_ctx;
};
