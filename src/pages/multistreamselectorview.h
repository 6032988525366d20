#pragma once

#include <QWidget>

#include <memory>

class QAbstractItemModel;
class MultistreamSelectorViewPrivate;

// The page on which the user picks one of a file's video tracks: a "Multistream Import"
// header with "Load" and "Cancel" above the list of tracks. It only announces the choice;
// whoever hosts the page hands it to the global context.
class MultistreamSelectorView : public QWidget
{
    Q_OBJECT

public:
    explicit MultistreamSelectorView(QWidget* parent = nullptr);
    ~MultistreamSelectorView() override;

    // The track list to show (rows with the track roles of TrackThumbnailExtractor).
    void setModel(QAbstractItemModel* model);

signals:
    void streamSelected(int videoTrack, int audioTrack);
    void cancel();

private:
    std::unique_ptr<MultistreamSelectorViewPrivate> d;
};
