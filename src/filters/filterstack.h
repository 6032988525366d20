#pragma once

#include <QAbstractListModel>

#include <memory>
#include <vector>

class ImageFilter;

// Stand-in for the filter chain model: an empty list that can be reset and snapshot.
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

signals:
    void stackChanged();

private:
    std::vector<std::shared_ptr<ImageFilter>> m_filters;
};
