#pragma once

#include <QWidget>

#include <memory>

class AsyncModelFileSaver;
class HexViewPrivate;
class MainCtx;

// The "Hex" page: the digest of the open file with its algorithm, an export of the bytes as a
// hex text dump, and a read-only view of the bytes. The view holds the file's document only
// while the page is visible. GUI thread only.
class HexView : public QWidget
{
    Q_OBJECT
public:
    explicit HexView(std::shared_ptr<MainCtx> ctx, QWidget* parent = nullptr);
    ~HexView() override;

    // The page's save dialog, for a dialog runner in tests.
    AsyncModelFileSaver* saver() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<HexViewPrivate> d;
};
