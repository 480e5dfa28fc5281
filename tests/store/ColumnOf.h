#pragma once

#include "store/db/Db.h"

#include <QStringList>

namespace wk::test {

// The first column of every row of a statement, as text, read on a connection of its own.
inline QStringList ColumnOf(const QString& connectionString, const QString& statement)
{
    DbConnection connection;
    connection.ConnectionString = connectionString;
    DbQuery query;
    query.Connection = &connection;
    query.SQL.append(statement);
    query.Open();
    QStringList values;
    for (query.First(); !query.Eof(); query.Next())
        values.append(query.Fields(0).AsString());
    return values;
}

} // namespace wk::test
