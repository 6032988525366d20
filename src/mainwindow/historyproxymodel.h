#pragma once

#include <QAbstractProxyModel>
#include <QIcon>
#include <QList>

// Turns the flat filter stack into the two-level tree of the filter history: one "History"
// row over the applied filters, newest first (with only the first colour conversion of the
// chain), and a "Load Video" row last while a video is open. Any insertion, removal, reset,
// change of a filter's applied state, or change of all roles in the stack rebuilds the
// mapping; other edits are forwarded row by row. GUI thread only; the source's signals arrive
// by direct connection, so the proxy resets inside the source's own notifications.
class HistoryProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
    Q_PROPERTY(bool showLoadVideo READ showLoadVideo WRITE setShowLoadVideo NOTIFY showLoadVideoChanged)
public:
    explicit HistoryProxyModel(QObject* parent = nullptr);
    ~HistoryProxyModel() override;

    void setSourceModel(QAbstractItemModel* model) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& index) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    bool showLoadVideo() const { return m_showLoadVideo; }
    void setShowLoadVideo(bool show);

    bool isRoot(const QModelIndex& index) const;
    bool isLoadVideo(const QModelIndex& index) const;
    // Source rows shown under "History", in display order.
    QList<int> mappedRows() const { return m_rows; }

signals:
    void showLoadVideoChanged(bool show);
    void unloadVideo();

private:
    int mappedCount() const;
    void remap();
    void beginSourceChange();
    void endSourceChange();
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    QList<int> m_rows;
    bool m_showLoadVideo = false;
    bool m_loadVideoChecked = false;
    QIcon m_clock;
    QList<QMetaObject::Connection> m_sourceConnections;
};
