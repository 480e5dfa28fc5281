/*
 * Readies a connection and query pair for its next statement; the three Prepare methods differ
 * only in the pair they hand to one shared routine.
 */
#include "store/DataModule.h"

namespace wk {

TDataModule1::TDataModule1(std::function<QString()> connectionString)
    : connectionString_(std::move(connectionString)) {}

void TDataModule1::PrepareChannel(DbConnection& connection, DbQuery& query, const QString& openMode)
{
    // The query closes before the connection it runs on, and both before the string and mode
    // change, so neither setting touches an open channel.
    query.Close();
    connection.Close();
    connection.ConnectionString = connectionString_();
    if (openMode == u"R")
        connection.Mode = ConnectMode::Read;
    else if (openMode == u"RW")
        connection.Mode = ConnectMode::ReadWrite;
    connection.LoginPrompt = false;
    query.Connection = &connection;
}

void TDataModule1::PrepareWorkQuery(const QString& openMode)
{
    PrepareChannel(ADOConnection1, ADOQuery1, openMode);
}

void TDataModule1::PrepareDicLookup(const QString& openMode)
{
    PrepareChannel(ADOConnection4, ADOQuery4, openMode);
}

void TDataModule1::PrepareCateLookup(const QString& openMode)
{
    PrepareChannel(ADOConnection5, ADOQuery5, openMode);
}

void TDataModule1::CloseAll()
{
    // The pairs hold pointers, so the by-value binding still closes the members themselves.
    for (auto [connection, query] : {std::pair{&ADOConnection1, &ADOQuery1}, std::pair{&ADOConnection4, &ADOQuery4},
                                     std::pair{&ADOConnection5, &ADOQuery5}}) {
        query->Close();
        connection->Close();
    }
}

} // namespace wk
