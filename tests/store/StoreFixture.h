#pragma once

#include "settings/ActiveSettings.h"
#include "store/Data.h"
#include "tests/store/ColumnOf.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <utility>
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

// Another program's write lock on the database: taken at once, held until Release() or the
// end of the scope.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString& connectionString)
    {
        connection_.ConnectionString = connectionString;
        query_.Connection = &connection_;
        Run(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~HeldWriteLock()
    {
        try {
            Release();
        } catch (...) {
        }
    }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;
    void Release()
    {
        if (std::exchange(held_, false))
            Run(QStringLiteral("ROLLBACK"));
    }

private:
    void Run(const QString& statement)
    {
        query_.SQL = {statement};
        query_.ExecSQL();
    }

    DbConnection connection_;
    DbQuery query_;
    bool held_ = true;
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
