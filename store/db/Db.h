#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace wk {

// What an engine failure looks like to the rest of the program: the engine's own text.
class Error;

// The two parts of a connection string the engine needs. The path may hold ';' and '='.
struct ConnectionParts {
    QString dataSource;
    QString password;
};
// Throws wk::Error when the text names no data source.
ConnectionParts ParseConnectionString(const QString& connectionString);

enum class ConnectMode { Read, ReadWrite };

// The engine opens a database's journal and shared-memory files beside it; one that is a
// pipe or a device would hang it. The path of the first such companion, or empty.
QString IrregularCompanion(const QString& databasePath);

// Writes the write-ahead log back into the database file and, when no other connection
// holds the file, removes the log and its shared-memory file, so that the database file
// alone holds every row. Throws wk::Error when the file cannot be opened.
void FoldJournalIntoDatabase(const QString& connectionString);

// One connection to the phrase database. It opens by itself at the first statement and
// stays open until Close; the password is checked every time it opens.
class DbConnection {
public:
    DbConnection() = default;
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    QString ConnectionString;
    ConnectMode Mode = ConnectMode::ReadWrite;
    bool LoginPrompt = false;  // there is never a prompt; kept so callers can say so

    bool Connected() const { return db_ != nullptr; }
    void Open();
    void Close();
    sqlite3* Handle();  // opens when needed

private:
    sqlite3* db_ = nullptr;
};

// Reads the start of a text column row by row, at least `characters` characters of each
// text that has that many, without reading the rest: a text of megabytes costs no more
// than a short one. One handle moves from row to row. Empty for a row that is gone or a
// NULL value.
class DbTextStarts {
public:
    DbTextStarts(DbConnection& connection, const char* table, const char* column, qsizetype characters);
    ~DbTextStarts();
    DbTextStarts(const DbTextStarts&) = delete;
    DbTextStarts& operator=(const DbTextStarts&) = delete;

    QString Read(qint64 rowId);

private:
    DbConnection& connection_;
    const char* table_;
    const char* column_;
    qsizetype characters_;
    QByteArray encoding_;  // as the file names it: "UTF-8", "UTF-16le", "UTF-16be"
    sqlite3_blob* blob_ = nullptr;
};

// Makes the statements run on a connection between its start and Commit one change:
// all of them are kept, or, when it ends without Commit, none. It takes the write lock
// at the start, so a busy file fails before any work is done.
class DbTransaction {
public:
    explicit DbTransaction(DbConnection& connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    void Commit();

private:
    DbConnection& connection_;
    bool open_ = true;
};

// One statement that does not return rows, prepared once and run many times with new
// parameter values: for the many rows of one change.
class DbStatement {
public:
    DbStatement(DbConnection& connection, const QString& sql);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;
    // Every named parameter needs a value; names are without ':'.
    void Exec(const std::map<QString, QVariant>& params);

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A field of the current row, read as the program needs it.
class DbField {
public:
    explicit DbField(QVariant value) : value_(std::move(value)) {}
    QString AsString() const;
    bool AsBoolean() const;
    int AsInteger() const;  // throws wk::Error when the text is not a whole number

private:
    QVariant value_;
};

// One statement with named parameters (":Para") on a connection. A SELECT is read whole
// when opened, so the cursor can count its rows and the connection is free at once.
class DbQuery {
public:
    DbConnection* Connection = nullptr;
    QStringList SQL;

    void ClearParameters() { params_.clear(); }
    // The name with or without its ':'.
    void SetParam(const QString& name, const QVariant& value);

    void Open();
    void Close();
    void ExecSQL();

    void First();
    void Next();
    bool Eof() const;
    int RecordCount() const { return static_cast<int>(rows_.size()); }

    DbField Fields(int index) const;
    DbField FieldByName(const QString& name) const;
    // Any row, without moving the cursor: what a view over the rows reads. -1 and an
    // empty value for a field the statement does not give.
    int FieldIndex(const QString& name) const;
    QVariant Value(int row, int field) const;

    // Changes a field of the current row; the change is written when the cursor moves
    // on or the query closes. Only for statements on a single table.
    void Edit();
    void SetFieldValue(const QString& name, const QVariant& value);

private:
    QString StatementText() const;
    void Post();
    int ColumnIndex(const QString& name) const;

    std::map<QString, QVariant> params_;
    bool active_ = false;
    QStringList columns_;
    QStringList columnTables_;
    QStringList columnOrigins_;
    std::vector<std::vector<QVariant>> rows_;
    std::vector<qint64> rowIds_;  // when the statement allows editing
    size_t current_ = 0;
    bool editing_ = false;
    std::map<int, QVariant> pending_;
};

// The text a date-time column holds: sortable, to the second.
QString DbDateTimeText(const QDateTime& moment);

} // namespace wk
