#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <vector>

namespace wk {

class DbQuery;

// One column of a maintenance grid: its title, the field it shows, its width and alignment.
// A flag field shows as "True" or "False"; a width of 0 hides the column.
struct GridColumn {
    QString title;
    QString field;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool flag = false;
    Qt::Alignment titleAlignment = Qt::AlignHCenter;
    QColor background = QColor();  // of the column's cells; none when invalid
};

// A display-only view over the rows of an open query: nothing is copied, the grid reads
// the query's rows as it paints. The query stays the page's own; Show it again after every
// reload, and Show(nullptr) before it closes.
class GridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(std::vector<GridColumn> columns, QObject* parent = nullptr);

    void Show(const DbQuery* query);
    const std::vector<GridColumn>& Columns() const { return columns_; }
    // Any field of a row, shown in a column or not (the editors are filled from these);
    // empty for a row or field that is not there.
    QVariant Field(int row, const QString& name) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<GridColumn> columns_;
    std::vector<int> fieldOfColumn_;  // the query's field index behind each column, -1 for none
    const DbQuery* query_ = nullptr;
};

} // namespace wk
