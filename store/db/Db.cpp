/*
 * Runs SQL on an SQLite file through a connection that opens on demand, and hands results back as
 * Qt values. Queries, prepared statements, transactions and partial text reads all reach the
 * engine through Handle(), which on first use opens the file, registers the SQL functions and
 * checks the password. A query copies its whole result into memory and serves the cursor, field
 * reads and edits from that copy. An edit changes the copy at once and reaches the file in Post,
 * which cursor moves and Close run before they drop or leave the row.
 */
#include "store/db/Db.h"

#include "core/Error.h"
#include "store/db/DbPassword.h"
#include "store/db/SqlFunctions.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Long enough to ride out another connection's commit, short enough that the window
// never seems frozen.
constexpr int kBusyTimeoutMs = 500;

// The engine keeps only the message of its latest call on a handle, so this must run before
// anything else uses db. A null db means the engine could not even allocate the handle.
[[noreturn]] void ThrowEngineError(sqlite3* db, const QString& path = QString())
{
    QString message = db ? QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)))
                         : u"out of memory"_s;
    if (!path.isEmpty())
        message += u" (" + path + u')';
    throw Error(message);
}

using StatementPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Compiles the first statement in text. With reportErrors false a refusal comes back as a null
// pointer instead of an exception, which lets DbQuery::Open try a rewritten statement and fall
// back to the plain one.
StatementPtr Prepare(sqlite3* db, const QString& text, bool reportErrors = true)
{
    sqlite3_stmt* stmt = nullptr;
    // The engine wants the length in bytes, and a UTF-16 unit takes two.
    const int rc = sqlite3_prepare16_v2(db, text.utf16(), static_cast<int>(text.size() * 2), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        if (reportErrors)
            ThrowEngineError(db);
        return StatementPtr(nullptr, &sqlite3_finalize);
    }
    return StatementPtr(stmt, &sqlite3_finalize);
}

// The value's type picks the storage class: an invalid QVariant becomes NULL, true becomes 1, and
// a type not listed, such as a double, goes in as its text. SQLITE_TRANSIENT makes the engine copy
// each text, because the local QString is gone before the statement runs.
void BindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
        break;
    case QMetaType::QDateTime: {
        const QString text = DbDateTimeText(value.toDateTime());
        rc = sqlite3_bind_text16(stmt, index, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QString text = value.toString();
        // A null QString would bind as NULL; the columns keep empty texts, never nulls.
        const void* data = text.isNull() ? static_cast<const void*>(u"") : static_cast<const void*>(text.utf16());
        rc = sqlite3_bind_text16(stmt, index, data, static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
    if (rc != SQLITE_OK)
        ThrowEngineError(db);
}

QString ParamName(QString name)
{
    if (name.startsWith(u':'))
        name.remove(0, 1);
    return name;
}

// Walks the statement's parameters, not the map, so surplus entries are ignored while a missing
// one throws. Engine indexes start at 1, and a name used twice in the SQL has a single index.
// Names match without regard to case, and the map's keys must come without the ':'.
void BindNamed(sqlite3* db, sqlite3_stmt* stmt, const std::map<QString, QVariant>& params)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const QString name = ParamName(QString::fromUtf8(sqlite3_bind_parameter_name(stmt, i)));
        auto found = std::find_if(params.begin(), params.end(), [&](const auto& p) {
            return p.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == params.end())
            throw Error(u"パラメータ :" + name + u" に値がありません");
        BindValue(db, stmt, i, found->second);
    }
}

// Copies the value out, since the engine's pointers die at the next step. NULL becomes an invalid
// QVariant, which BindValue turns back into NULL.
QVariant ColumnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        // Ask for the text first and its size second: the first call may convert the value to
        // UTF-16, and the size in bytes is that of the converted text.
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(stmt, column));
        return QVariant(QString(text, sqlite3_column_bytes16(stmt, column) / 2));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

// The engine gives no table or origin name for a computed column; the null becomes an empty
// string, which SetFieldValue takes as not editable.
QString Utf16(const void* text)
{
    return text ? QString::fromUtf16(static_cast<const char16_t*>(text)) : QString();
}

// Runs a statement to its end and discards any rows, so that its work is complete when this
// returns.
void Step(sqlite3* db, sqlite3_stmt* stmt)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        ThrowEngineError(db);
}

} // namespace

// Fixed-width fields from year down to second make text order equal time order. Fractions of a
// second are dropped and no time zone is recorded, so moments to be compared must share one.
QString DbDateTimeText(const QDateTime& moment)
{
    return moment.toString(u"yyyy-MM-dd HH:mm:ss");
}

// Both keys are matched with their leading ';', so a text that begins with "Data Source=" is
// refused. The path runs up to the password key and the password to the very end: "X;Data
// Source=/a;b.db;Jet OLEDB:Database Password=p;q" gives "/a;b.db" and "p;q".
ConnectionParts ParseConnectionString(const QString& connectionString)
{
    static const QString kSource = u";Data Source="_s;
    static const QString kPassword = u";Jet OLEDB:Database Password="_s;
    const qsizetype source = connectionString.indexOf(kSource, 0, Qt::CaseInsensitive);
    if (source < 0)
        throw Error(u"接続文字列にデータベースのパスがありません"_s);
    const qsizetype pathStart = source + kSource.size();
    const qsizetype password = connectionString.indexOf(kPassword, pathStart, Qt::CaseInsensitive);
    if (password < 0)
        return {connectionString.sliced(pathStart), QString()};
    return {connectionString.sliced(pathStart, password - pathStart),
            connectionString.sliced(password + kPassword.size())};
}

QString IrregularCompanion(const QString& databasePath)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = databasePath + QLatin1String(suffix);
        struct stat info {};
        // stat follows links, so a link counts as what it points to; a companion that does not
        // exist fails the call and is passed over.
        if (::stat(QFile::encodeName(companion).constData(), &info) == 0 && !S_ISREG(info.st_mode))
            return companion;
    }
    return QString();
}

void FoldJournalIntoDatabase(const QString& connectionString)
{
    DbConnection connection;
    connection.ConnectionString = connectionString;
    connection.Mode = ConnectMode::ReadWrite;
    sqlite3* db = connection.Handle();
    // Only a writer may fold the log back, and the last writer to close removes it; a
    // reader closing last would leave the newest rows in the log alone.
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Busy is accepted: another connection still uses the log, and its rows stay readable through
    // it.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        throw Error(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))));
    connection.Close();
}

DbConnection::~DbConnection()
{
    Close();
}

// Does nothing when already open. db_ is set only after every step has succeeded, so a failure
// leaves the connection closed and the next Handle() call starts again from the beginning.
void DbConnection::Open()
{
    if (db_)
        return;
    const ConnectionParts parts = ParseConnectionString(ConnectionString);
    if (parts.dataSource.isEmpty())
        throw Error(u"データベースのパスが空です"_s);
    // A pipe or a device would hang the engine or feed it endless bytes; a link is
    // fine as long as it ends at a plain file. A missing file is left to the engine,
    // which reports it without creating one.
    const QByteArray nativePath = QFile::encodeName(parts.dataSource);
    struct stat info {};
    if (::stat(nativePath.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        throw Error(parts.dataSource + u" は通常のファイルではありません");
    if (const QString companion = IrregularCompanion(parts.dataSource); !companion.isEmpty())
        throw Error(companion + u" は通常のファイルではありません");
    // Never create a file: a missing database is an error the caller reports.
    const int flags = Mode == ConnectMode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(nativePath.constData(), &db, flags, nullptr);
    // Even a failed open leaves a handle to close.
    auto closeUnlessOpened = qScopeGuard([&db] { sqlite3_close_v2(db); });
    auto fail = [&] {
        const QString message = db ? QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)))
                                   : u"out of memory"_s;
        throw Error(message + u" (" + parts.dataSource + u')');
    };
    if (rc != SQLITE_OK)
        fail();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // With the write-ahead log this still never corrupts the file; it only spares a disk
    // flush on each of the many one-statement commits.
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (!RegisterSqlFunctions(db))
        fail();
    try {
        CheckDatabasePassword(db, parts.password);
    } catch (const Error& e) {
        throw Error(e.Message() + u" (" + parts.dataSource + u')');  // which file refused
    }
    // From here on Close owns the handle.
    closeUnlessOpened.dismiss();
    db_ = db;
}

void DbConnection::Close()
{
    if (db_) {
        // The v2 close lets the handle live on until its last statement or blob handle is
        // released, so a DbStatement or DbTextStarts may still be destroyed after this.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

sqlite3* DbConnection::Handle()
{
    Open();
    return db_;
}

// Keeps the connection by reference and the two names as bare pointers, so all three must outlive
// this object.
DbTextStarts::DbTextStarts(DbConnection& connection, const char* table, const char* column, qsizetype characters)
    : connection_(connection), table_(table), column_(column), characters_(characters)
{
}

DbTextStarts::~DbTextStarts()
{
    sqlite3_blob_close(blob_);
}

// The first call opens a blob handle and later ones move it to the next row, which spares
// preparing a statement for each. A value that is neither text nor blob cannot be opened and reads
// as empty.
QString DbTextStarts::Read(qint64 rowId)
{
    if (encoding_.isEmpty()) {
        // The bytes are the file's own encoding; asked once, and only when a text is read.
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(connection_.Handle(), "PRAGMA encoding", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            encoding_ = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    const bool placed = blob_ ? sqlite3_blob_reopen(blob_, rowId) == SQLITE_OK
                              : sqlite3_blob_open(connection_.Handle(), "main", table_, column_, rowId, 0, &blob_) == SQLITE_OK;
    if (!placed) {
        // A failed handle cannot move on: the next row opens a new one.
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        return QString();
    }
    // A character takes at most four bytes, in UTF-8 as in UTF-16.
    const int bytes = static_cast<int>(std::min<qint64>(sqlite3_blob_bytes(blob_), qint64(characters_) * 4));
    QByteArray start(bytes, Qt::Uninitialized);
    if (sqlite3_blob_read(blob_, start.data(), bytes, 0) != SQLITE_OK)
        return QString();
    // The decoder keeps a character cut off at the end to itself.
    QStringDecoder decode(encoding_ == "UTF-16le"   ? QStringDecoder::Utf16LE
                          : encoding_ == "UTF-16be" ? QStringDecoder::Utf16BE
                                                    : QStringDecoder::Utf8);
    return decode(start);
}

// The engine refuses a BEGIN inside a transaction, so these cannot be nested on one connection.
// When this throws, the destructor does not run and nothing is rolled back.
DbTransaction::DbTransaction(DbConnection& connection) : connection_(connection)
{
    sqlite3* db = connection_.Handle();
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowEngineError(db);
}

DbTransaction::~DbTransaction()
{
    // Some failures (a full disk) end the transaction by themselves.
    if (open_ && connection_.Connected() && !sqlite3_get_autocommit(connection_.Handle()))
        sqlite3_exec(connection_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void DbTransaction::Commit()
{
    sqlite3* db = connection_.Handle();
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowEngineError(db);
    // Reached only on success, so after a failed COMMIT the destructor still rolls back.
    open_ = false;
}

// db_ must stay declared before stmt_, since preparing the statement reads it.
DbStatement::DbStatement(DbConnection& connection, const QString& sql)
    : db_(connection.Handle()), stmt_(Prepare(db_, sql).release()) {}

DbStatement::~DbStatement()
{
    sqlite3_finalize(stmt_);
}

void DbStatement::Exec(const std::map<QString, QVariant>& params)
{
    // The engine refuses new bindings on a statement that has been stepped and not reset. Old
    // values survive the reset, but BindNamed overwrites each of them.
    sqlite3_reset(stmt_);
    BindNamed(db_, stmt_, params);
    Step(db_, stmt_);
}

QString DbField::AsString() const
{
    return value_.isNull() ? QString() : value_.toString();
}

// Text is true when it reads "True" in any case or as a nonzero whole number, so "-1" is true
// while "False" and "" are false. NULL is false.
bool DbField::AsBoolean() const
{
    if (value_.typeId() == QMetaType::QString) {
        const QString text = value_.toString();
        return text.compare(u"True", Qt::CaseInsensitive) == 0 || text.toLongLong() != 0;
    }
    return value_.toLongLong() != 0;
}

// An integer from the engine is used directly and anything else is parsed from its text: "12"
// passes, while NULL, "2.5" and 3000000000, which exceeds an int, throw.
int DbField::AsInteger() const
{
    bool ok = value_.typeId() == QMetaType::LongLong;
    const qlonglong value = ok ? value_.toLongLong() : AsString().toLongLong(&ok);
    if (!ok || value < INT_MIN || value > INT_MAX)
        throw Error(u"'" + AsString() + u"' は整数として読めません");
    return static_cast<int>(value);
}

void DbQuery::SetParam(const QString& name, const QVariant& value)
{
    params_[ParamName(name)] = value;
}

QString DbQuery::StatementText() const
{
    return SQL.join(u'\n');
}

// Closing first writes a pending edit of the previous result and then drops its rows. Parameters
// stay set for the next run.
void DbQuery::ExecSQL()
{
    Close();
    if (!Connection)
        throw Error(u"クエリに接続がありません"_s);
    sqlite3* db = Connection->Handle();
    StatementPtr stmt = Prepare(db, StatementText());
    BindNamed(db, stmt.get(), params_);
    Step(db, stmt.get());
}

void DbQuery::Open()
{
    Close();
    if (!Connection)
        throw Error(u"クエリに接続がありません"_s);
    sqlite3* db = Connection->Handle();
    const QString text = StatementText().trimmed();

    // A single-table statement opened for writing also fetches each row's id, so that
    // Edit can write a changed field back to exactly that row.
    StatementPtr stmt(nullptr, &sqlite3_finalize);
    bool withRowId = false;
    if (Connection->Mode == ConnectMode::ReadWrite && text.startsWith(u"SELECT ", Qt::CaseInsensitive)
        && !text.contains(u" JOIN ", Qt::CaseInsensitive)) {
        // "SELECT Name FROM T" becomes "SELECT rowid, Name FROM T"; 7 is the length of "SELECT ".
        // Where the engine rejects the result, as with "SELECT DISTINCT", the original text is
        // used and Edit will refuse.
        stmt = Prepare(db, u"SELECT rowid, " + text.sliced(7), false);
        withRowId = stmt != nullptr;
    }
    if (!stmt)
        stmt = Prepare(db, text);
    BindNamed(db, stmt.get(), params_);

    // Skips the added id so that field numbers follow the caller's own list: for "SELECT A, B" the
    // engine reports 3 columns, and A is still field 0. rowIds_ stays parallel to rows_.
    const int first = withRowId ? 1 : 0;
    const int count = sqlite3_column_count(stmt.get());
    for (int c = first; c < count; ++c) {
        columns_.append(Utf16(sqlite3_column_name16(stmt.get(), c)));
        columnTables_.append(Utf16(sqlite3_column_table_name16(stmt.get(), c)));
        columnOrigins_.append(Utf16(sqlite3_column_origin_name16(stmt.get(), c)));
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(static_cast<size_t>(count - first));
        for (int c = first; c < count; ++c)
            row.push_back(ColumnValue(stmt.get(), c));
        rows_.push_back(std::move(row));
        if (withRowId)
            rowIds_.push_back(sqlite3_column_int64(stmt.get(), 0));
    }
    if (rc != SQLITE_DONE) {
        // The message is copied before Close resets the query. active_ is still false here, so
        // Close writes nothing.
        const Error error(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db))));
        Close();
        throw error;
    }
    active_ = true;
    current_ = 0;
}

// Writes a pending edit only if the connection is still open; otherwise the edit is dropped.
// Should Post throw, the rows remain, but editing_ is already off and a second Close clears them.
void DbQuery::Close()
{
    if (editing_ && active_ && Connection && Connection->Connected())
        Post();
    active_ = false;
    editing_ = false;
    pending_.clear();
    columns_.clear();
    columnTables_.clear();
    columnOrigins_.clear();
    rows_.clear();
    rowIds_.clear();
    current_ = 0;
}

void DbQuery::First()
{
    Post();
    current_ = 0;
}

// Post has to come before the move because it finds the row through current_. The cursor stops one
// past the last row, which is what Eof tests.
void DbQuery::Next()
{
    Post();
    if (current_ < rows_.size())
        ++current_;
}

bool DbQuery::Eof() const
{
    return current_ >= rows_.size();
}

int DbQuery::FieldIndex(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant DbQuery::Value(int row, int field) const
{
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || field < 0 || field >= columns_.size())
        return QVariant();
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(field)];
}

int DbQuery::ColumnIndex(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw Error(u"フィールド " + name + u" がありません");
    return index;
}

DbField DbQuery::Fields(int index) const
{
    if (index < 0 || index >= columns_.size())
        throw Error(u"フィールド番号 " + QString::number(index) + u" がありません");
    // Past the last row, as on an empty result, every field reads as empty.
    return DbField(Eof() ? QVariant() : rows_[current_][static_cast<size_t>(index)]);
}

DbField DbQuery::FieldByName(const QString& name) const
{
    return Fields(ColumnIndex(name));
}

// Needs a current row and row ids, which exist only when Open managed to add rowid to the
// statement.
void DbQuery::Edit()
{
    if (Eof() || rowIds_.empty())
        throw Error(u"この結果は編集できません"_s);
    editing_ = true;
}

void DbQuery::SetFieldValue(const QString& name, const QVariant& value)
{
    if (!editing_)
        Edit();
    const int index = ColumnIndex(name);
    if (columnTables_[index].isEmpty() || columnOrigins_[index].isEmpty())
        throw Error(u"フィールド " + name + u" は編集できません");
    pending_[index] = value;
    // Updates the copy as well, so reads see the new value before it is written.
    rows_[current_][static_cast<size_t>(index)] = value;
}

// Writes all changed fields of the current row in one UPDATE addressed by row id. The table name
// is taken from the first changed field.
void DbQuery::Post()
{
    if (!editing_)
        return;
    // Cleared before anything can throw, so that a failed write is not tried again by the next
    // cursor move or Close.
    editing_ = false;
    if (pending_.empty())
        return;
    QString text = u"UPDATE \"" + columnTables_[pending_.begin()->first] + u"\" SET ";
    QString separator;
    for (const auto& [index, value] : pending_) {
        text += separator + u'"' + columnOrigins_[index] + u"\" = ?";
        separator = u", "_s;
    }
    text += u" WHERE rowid = ?";
    sqlite3* db = Connection->Handle();
    StatementPtr stmt = Prepare(db, text);
    // Both loops walk pending_ in the same order, so the numbers match the question marks: two
    // changed fields take 1 and 2, and the row id takes 3.
    int parameter = 1;
    for (const auto& [index, value] : pending_)
        BindValue(db, stmt.get(), parameter++, value);
    BindValue(db, stmt.get(), parameter, QVariant(static_cast<qlonglong>(rowIds_[current_])));
    pending_.clear();
    Step(db, stmt.get());
}

} // namespace wk
