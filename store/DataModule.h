#pragma once

#include "store/db/Db.h"

#include <functional>

namespace wk {

// The three statement channels of the program: the work query, on which every store
// routine runs, and the two lookups behind the dialogs' drop-down lists.
class TDataModule1 {
public:
    // `connectionString` is asked at every Prepare, so a new database path takes effect
    // with the next statement.
    explicit TDataModule1(std::function<QString()> connectionString);

    DbConnection ADOConnection1;
    DbQuery ADOQuery1;
    DbConnection ADOConnection4;
    DbQuery ADOQuery4;
    DbConnection ADOConnection5;
    DbQuery ADOQuery5;

    // "R" read-only, "RW" read and write; any other text keeps the previous mode.
    void PrepareWorkQuery(const QString& openMode);
    void PrepareDicLookup(const QString& openMode);
    void PrepareCateLookup(const QString& openMode);

    // Closes every channel, as the main window does before it ends.
    void CloseAll();

private:
    void PrepareChannel(DbConnection& connection, DbQuery& query, const QString& openMode);
    std::function<QString()> connectionString_;
};

} // namespace wk
