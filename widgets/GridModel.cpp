/*
 * Serves a table view straight from the rows of a query. Show looks up each column's field index
 * once, and data uses the stored index for each cell, so painting needs no search by name. With no
 * query set the columns and titles remain, but there are no rows.
 */
#include "widgets/GridModel.h"

#include "widgets/ListAdapters.h"
#include "store/db/Db.h"

using namespace Qt::StringLiterals;

namespace wk {

// The size is taken from columns_, not from the parameter, which has been moved from by then. This
// relies on columns_ being declared before fieldOfColumn_.
GridModel::GridModel(std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), fieldOfColumn_(columns_.size(), -1)
{
}

void GridModel::Show(const DbQuery* query)
{
    // The reset makes attached views drop their old indexes and read again, even when the same
    // query is shown after a reload.
    beginResetModel();
    query_ = query;
    for (size_t c = 0; c < columns_.size(); ++c)
        fieldOfColumn_[c] = query_ ? query_->FieldIndex(columns_[c].field) : -1;
    endResetModel();
}

QVariant GridModel::Field(int row, const QString& name) const
{
    return query_ ? query_->Value(row, query_->FieldIndex(name)) : QVariant();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() || !query_ ? 0 : query_->RecordCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!query_ || !index.isValid() || static_cast<size_t>(index.column()) >= columns_.size())
        return QVariant();
    const auto column = static_cast<size_t>(index.column());
    const GridColumn& shown = columns_[column];
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant value = query_->Value(index.row(), fieldOfColumn_[column]);
        // Tested before the null check below, so a flag cell reads "True" or "False" even for a
        // null value, never blank.
        if (shown.flag)
            return DbField(value).AsBoolean() ? u"True"_s : u"False"_s;
        // A cell is one line: a phrase's line breaks show as marks.
        return value.isNull() ? QString() : RowText(value.toString());
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(shown.alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // An empty QVariant leaves the cell with the view's own background.
        return shown.background.isValid() ? QVariant(shown.background) : QVariant();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || static_cast<size_t>(section) >= columns_.size())
        return QVariant();
    const GridColumn& shown = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return shown.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(shown.titleAlignment | Qt::AlignVCenter);
    return QVariant();
}

} // namespace wk
