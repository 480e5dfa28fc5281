#include "store/DatabaseFiles.h"

#include "core/Error.h"
#include "core/TextFile.h"
#include "store/db/Db.h"
#include "store/db/DbPassword.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Long enough to ride out another connection's commit.
constexpr int kBusyTimeoutMs = 2000;

// The tables every phrase database has; a file without them is something else.
const char* const kPhraseTables[] = {"Tm_Cate1", "Tm_Cate2", "T_Str", "Tw_Clipbd", "Wk_Password"};

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString OsError(int error)
{
    return qt_error_string(error);
}

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

// Removes a file that may not be there; other failures are left for the caller to notice.
void RemoveIfThere(const QString& path)
{
    ::unlink(Native(path).constData());
}

void RemoveWithCompanions(const QString& path)
{
    RemoveIfThere(path);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        RemoveIfThere(path + QLatin1String(suffix));
}

// One engine connection, closed however its holder leaves.
class Sqlite {
public:
    Sqlite() = default;
    ~Sqlite() { sqlite3_close_v2(db_); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    sqlite3* Get() const { return db_; }
    sqlite3** Out() { return &db_; }
    // The last connection to a file in WAL mode writes the log back here and removes it.
    void Close()
    {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// Why the engine failed, in words the user can act on; the OS's own text for a failed
// read or write.
QString EngineReason(sqlite3* db, int rc)
{
    const int primary = rc & 0xff;
    if (db) {
        const int system = sqlite3_system_errno(db);
        if (system != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN))
            return OsError(system);
    }
    switch (primary) {
    case SQLITE_FULL:
        return u"ディスクの空きが足りません"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"ほかの接続が使用中です"_s;
    case SQLITE_NOTADB:
        return u"SQLite のデータベースではありません"_s;
    case SQLITE_CORRUPT:
        return u"ファイルが壊れています (%1)"_s.arg(QString::fromUtf8(sqlite3_errstr(rc)));
    default:
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    }
}

void Exec(sqlite3* db, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Error(EngineReason(db, rc));
}

// A pipe or a device would hang the engine; only a regular file (or a link to one) is a database.
void CheckRegularFile(const QString& path)
{
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            throw Error(u"ファイルが見つかりません"_s);
        throw Error(OsError(errno));
    }
    if (!S_ISREG(st.st_mode))
        throw Error(u"通常のファイルではありません"_s);
    if (const QString companion = IrregularCompanion(path); !companion.isEmpty())
        throw Error(companion + u" は通常のファイルではありません");
}

void CheckPassword(sqlite3* db, const QString& password)
{
    try {
        CheckDatabasePassword(db, password);
    } catch (const Error& e) {
        if (e.Message() == u"not a valid password")
            throw Error(u"パスワードが一致しません"_s);
        throw;
    }
}

// The database in use, opened as the program's own connections open it.
void OpenInUse(Sqlite& db, const QString& path, const QString& password)
{
    CheckRegularFile(path);
    const int rc = sqlite3_open_v2(Native(path).constData(), db.Out(), SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        throw Error(EngineReason(db.Get(), rc));
    sqlite3_busy_timeout(db.Get(), kBusyTimeoutMs);
    CheckPassword(db.Get(), password);
}

// A file that is only read. Without a write-ahead log beside it, it is opened as
// immutable: even a read-only connection would otherwise create "-wal" and "-shm" files
// next to it and could not remove them again. A log that is there holds committed
// changes, so then the file is opened the ordinary way, which reads it.
void OpenForReading(Sqlite& db, const QString& path)
{
    CheckRegularFile(path);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    int rc;
    if (Exists(absolute + u"-wal"_s)) {
        rc = sqlite3_open_v2(Native(absolute).constData(), db.Out(), SQLITE_OPEN_READONLY, nullptr);
    } else {
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(absolute, "/") + "?immutable=1";
        rc = sqlite3_open_v2(uri.constData(), db.Out(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    if (rc != SQLITE_OK)
        throw Error(EngineReason(db.Get(), rc));
    sqlite3_busy_timeout(db.Get(), kBusyTimeoutMs);
}

// Copies the whole of `from` into `to` in one step, so that the reader sees one
// committed state of the source and the destination gets all of it or none.
void CopyPages(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw Error(EngineReason(to, sqlite3_errcode(to)));
    int rc;
    const QDeadlineTimer deadline(kBusyTimeoutMs);
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (deadline.hasExpired())
            break;
        sqlite3_sleep(20);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw Error(EngineReason(to, finished != SQLITE_OK ? finished : rc));
}

// An empty file "<target>.XXXXXX" for a copy to be made in, named as the program's other
// safe writes name theirs, so RemoveStaleTemporaryFiles clears one a kill left.
QString TemporaryBeside(const QString& target)
{
    QString name;
    const FileDescriptor fd(CreateTemporary(target, name));
    if (fd.Get() < 0)
        throw Error(OsError(errno));
    return name;
}

// A write-ahead log left beside a file about to be replaced would be read into the new
// file at its next open and damage it. The log is written back into the old file first
// (as the last connection to close does), or removed when no database owns it.
void SettleLeftoverLog(const QString& path)
{
    const QString wal = path + u"-wal"_s;
    if (!Exists(wal))
        return;
    bool ownsLog = false;
    if (Exists(path)) {
        Sqlite db;
        if (sqlite3_open_v2(Native(path).constData(), db.Out(), SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db.Get(), kBusyTimeoutMs);
            ownsLog = sqlite3_exec(db.Get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    if (!ownsLog) {
        RemoveIfThere(wal);
        RemoveIfThere(path + u"-shm"_s);
    }
    if (Exists(wal))
        throw Error(u"ほかのプログラムが開いています"_s);
}

// Copies the open database `source` to `target` through a temporary file beside it,
// synced and renamed over `target`; on failure nothing is left but what was there.
void CopyToFile(sqlite3* source, const QString& target)
{
    const QString file = WriteTarget(target);
    const QString temporary = TemporaryBeside(file);
    auto removeTemporary = qScopeGuard([&] { RemoveWithCompanions(temporary); });
    {
        Sqlite copy;
        const int rc = sqlite3_open_v2(Native(temporary).constData(), copy.Out(), SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            throw Error(EngineReason(copy.Get(), rc));
        // A failed copy is thrown away whole, so it needs no journal of its own. The
        // copy keeps the source's header, and with it the write-ahead log mode.
        Exec(copy.Get(), "PRAGMA journal_mode = OFF");
        CopyPages(source, copy.Get());
        if (sqlite3_close(copy.Get()) != SQLITE_OK)
            throw Error(EngineReason(copy.Get(), sqlite3_errcode(copy.Get())));
        *copy.Out() = nullptr;
    }
    {
        const int fd = ::open(Native(temporary).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            throw Error(OsError(errno));
        const bool synced = Sync(fd);
        const int syncError = errno;
        const bool closed = ::close(fd) == 0;
        if (!synced || !closed)
            throw Error(OsError(synced ? errno : syncError));
    }
    SettleLeftoverLog(file);
    if (!WriteStepAllowed(WriteStep::Rename, temporary))
        throw Error(OsError(EACCES));
    if (::rename(Native(temporary).constData(), Native(file).constData()) != 0)
        throw Error(OsError(errno));
    removeTemporary.dismiss();
    RemoveIfThere(file + u"-shm"_s);  // an index of the old file's log, never of the new one
    SyncFolder(QFileInfo(file).absolutePath());
}

// A backup damaged in the middle still lists its tables and its password record; only a
// read of every page shows it, and it must show before the database in use is replaced.
void CheckWhole(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &stmt, nullptr);
    QString verdict;
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        throw Error(EngineReason(db, rc));
    if (verdict != u"ok")
        throw Error(u"ファイルが壊れています (%1)"_s.arg(verdict));
}

QString Canonical(const QString& path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

// Copies the database in use at `from` to `to` as CopyToFile does; `sameFile` is the
// refusal when the two are one file.
void CopyInUse(const QString& from, const QString& to, const QString& password, const QString& sameFile)
{
    if (SameFile(from, to))
        throw Error(sameFile);
    Sqlite source;
    OpenInUse(source, from, password);
    CopyToFile(source.Get(), to);
}

} // namespace

void BackUpDatabase(const QString& dbPath, const QString& password, const QString& target)
{
    try {
        CopyInUse(dbPath, target, password, u"使用中のデータベースと同じファイルです"_s);
    } catch (const Error& e) {
        throw Error(u"データベースのバックアップ %1 を作成できません: %2"_s.arg(target, e.Message()));
    }
}

void CheckRestoreSource(const QString& source, const QString& password)
{
    try {
        Sqlite db;
        OpenForReading(db, source);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db.Get(), "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt, nullptr);
        QStringList tables;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                tables.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw Error(EngineReason(db.Get(), rc));
        for (const char* table : kPhraseTables) {
            // The engine itself matches table names without regard to case.
            if (!tables.contains(QLatin1String(table), Qt::CaseInsensitive))
                throw Error(u"Wakuran の定型文データベースではありません (表 %1 がありません)"_s.arg(QLatin1String(table)));
        }
        CheckPassword(db.Get(), password);
        CheckWhole(db.Get());
    } catch (const Error& e) {
        throw Error(u"%1 から復元できません: %2"_s.arg(source, e.Message()));
    }
}

// The source's pages go into a connection on the database in use through the engine's
// backup, rather than a file copied over it. The engine writes them as one transaction
// of the destination, through its write-ahead log: a failure or a kill midway leaves the
// old contents, and no stale log or index can be read into the new file, which a file
// renamed over the database (with its "-wal" and "-shm" to remove by hand) would risk.
void RestoreDatabase(const QString& source, const QString& dbPath, const QString& password)
{
    CheckRestoreSource(source, password);
    bool created = false;
    try {
        if (SameFile(source, dbPath))
            throw Error(u"使用中のデータベースと同じファイルです"_s);
        Sqlite from;
        OpenForReading(from, source);
        created = !Exists(dbPath);
        if (!created)
            CheckRegularFile(dbPath);
        Sqlite to;
        const int flags = SQLITE_OPEN_READWRITE | (created ? SQLITE_OPEN_CREATE : 0);
        const int rc = sqlite3_open_v2(Native(dbPath).constData(), to.Out(), flags, nullptr);
        if (rc != SQLITE_OK)
            throw Error(EngineReason(to.Get(), rc));
        sqlite3_busy_timeout(to.Get(), kBusyTimeoutMs);
        // The engine copies into a file in WAL mode only at the same page size. Another
        // size is copied under a rollback journal instead, which is as safe.
        auto pageSize = [](sqlite3* db) {
            sqlite3_stmt* stmt = nullptr;
            int size = 0;
            if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                size = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
            return size;
        };
        if (pageSize(from.Get()) != pageSize(to.Get()))
            Exec(to.Get(), "PRAGMA journal_mode = DELETE");
        CopyPages(from.Get(), to.Get());
        (void)WriteStepAllowed(WriteStep::Committed, dbPath);
        // The restored file is in place either way; the mode only spares the many small
        // commits a flush each, so a file that cannot switch now still works.
        sqlite3_exec(to.Get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    } catch (const Error& e) {
        if (created)
            RemoveWithCompanions(dbPath);
        throw Error(u"%1 から復元できません: %2"_s.arg(source, e.Message()));
    }
}

QString MoveDatabase(const QString& from, const QString& to, const QString& password,
                     const std::function<void()>& recordNewPlace)
{
    const QString context = u"データベースを %1 へ移動できません: %2"_s;
    try {
        CopyInUse(from, to, password, u"移動先が移動元と同じファイルです"_s);
    } catch (const Error& e) {
        throw Error(context.arg(to, e.Message()));
    }
    if (recordNewPlace) {
        try {
            recordNewPlace();
        } catch (const Error& e) {
            // Still named as the database: the old file stays, the copy goes.
            RemoveWithCompanions(WriteTarget(to));
            throw Error(context.arg(to, e.Message()));
        }
    }
    // Closed above as the last connection, the old file has no log left to lose.
    if (::unlink(Native(from).constData()) != 0 && errno != ENOENT)
        return u"データベースを %1 へ移動しましたが、元のファイル %2 を削除できません: %3"_s.arg(to, from, OsError(errno));
    RemoveIfThere(from + u"-wal"_s);
    RemoveIfThere(from + u"-shm"_s);
    return QString();
}

bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa {}, sb {};
    if (::stat(Native(a).constData(), &sa) == 0 && ::stat(Native(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return Canonical(a) == Canonical(b);
}

} // namespace wk
