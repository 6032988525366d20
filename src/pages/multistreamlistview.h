#pragma once

#include <QListView>

#include <memory>

class MultistreamListViewPrivate;

// The list of a file's video tracks, each drawn as its title above its thumbnail; the
// selected thumbnail is framed, the others are veiled.
class MultistreamListView : public QListView
{
    Q_OBJECT

public:
    explicit MultistreamListView(QWidget* parent = nullptr);
    ~MultistreamListView() override;

signals:
    void openMedia(int videoTrackIndex, int audioTrackIndex);

private:
    std::unique_ptr<MultistreamListViewPrivate> d;
};
