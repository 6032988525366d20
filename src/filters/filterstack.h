#pragma once

#include <QAbstractListModel>

#include <memory>
#include <vector>

class ImageFilter;

// Stand-in for the filter chain model: an empty list that can be reset and snapshot, and
// that keeps the row being edited.
class FilterStack : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FilterStack(QObject* parent = nullptr);
    ~FilterStack() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    std::vector<std::shared_ptr<ImageFilter>> snapshot() const;
    void reset();

    int editIndex() const { return m_editIndex; }
    void setEditIndex(int row);

signals:
    void stackChanged();
    void editIndexChanged(int row);

private:
    std::vector<std::shared_ptr<ImageFilter>> m_filters;
    int m_editIndex = -1;
};
