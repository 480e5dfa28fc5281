#pragma once

#include "settings/ActiveSettings.h"
#include "store/Data.h"
#include "tests/store/ColumnOf.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace wk::test {

// The list widgets as the store fills them.
struct RecordingList : ListTarget {
    QStringList items;
    int selected = -1;
    void Clear() override { items.clear(); selected = -1; }
    void Add(const QString& item) override { items.append(item); }
    void SetItem(int index, const QString& item) override { items[index] = item; }
    int Count() const override { return static_cast<int>(items.size()); }
    void Select(int index) override { selected = index; }
};

// A fresh copy of the shipped database template and a data module on it.
class StoreTest : public testing::Test {
protected:
    StoreTest()
    {
        QFile::remove(dbPath);
        if (!QFile::copy(QStringLiteral(WK_DB_TEMPLATE), dbPath))
            ADD_FAILURE() << "cannot copy the database template";
        QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Runs a statement of the test's own on a connection of its own.
    void sql(const QString& statement, const std::map<QString, QVariant>& params = {})
    {
        DbConnection connection;
        connection.ConnectionString = connectionString;
        DbQuery query;
        query.Connection = &connection;
        query.SQL.append(statement);
        for (const auto& [name, value] : params)
            query.SetParam(name, value);
        query.ExecSQL();
    }

    // The first column of every row of a statement of the test's own, as text.
    QStringList column(const QString& statement) { return ColumnOf(connectionString, statement); }

    TempFolder dir;
    QString dbPath = dir.path(QStringLiteral("Wakuran.wkd"));
    QString connectionString = BuildConnectionString(dbPath, kDefaultDbPassword);
    TDataModule1 dm{[this] { return connectionString; }};
};

} // namespace wk::test
