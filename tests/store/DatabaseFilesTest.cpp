/*
 * Checks backing up, restoring and moving a phrase database on real SQLite files, above all what
 * is left when the work is refused, runs out of room or is killed. Tests mark a file by adding a
 * dictionary to it, run the operation through errorOf, then reopen the files and compare names,
 * row counts, bytes and leftovers. A full disk is imitated by a lowered file size limit in this
 * process. A kill is imitated in a forked child that dies by signal or exits at a chosen step, and
 * the parent waits for it before looking at the remains.
 */
#include "store/DatabaseFiles.h"

#include "core/TextFile.h"
#include "settings/DataFolderSetup.h"
#include "store/DatabaseMove.h"

#include "core/Error.h"
#include "settings/ProfileFile.h"
#include "settings/SettingKeys.h"
#include "store/db/DbPassword.h"
#include "tests/store/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// In a child process: a write past `bytes` ends the process there, as a kill midway would.
void DieAtFileSize(rlim_t bytes)
{
    // The default action of SIGXFSZ ends the process. If the signal were ignored, a disposition a
    // child inherits across fork, the write would merely return an error and nothing would be
    // killed.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit moves; the hard limit is passed back as it was read.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Real database files in a fresh folder: the one in use at dbPath and the copies made of it.
class DatabaseFilesTest : public test::StoreTest {
protected:
    static QString connectionTo(const QString& path, const QString& password = kDefaultDbPassword)
    {
        return BuildConnectionString(path, password);
    }

    // Runs one statement on a connection of its own, closed afterwards.
    static void exec(const QString& path, const QString& statement)
    {
        DbConnection connection;
        connection.ConnectionString = connectionTo(path);
        DbQuery query;
        query.Connection = &connection;
        query.SQL.append(statement);
        query.ExecSQL();
    }

    // The dictionaries of a database, which each test changes to tell its files apart.
    static QStringList dictionaries(const QString& path)
    {
        return test::ColumnOf(connectionTo(path), u"SELECT Cate1Name FROM Tm_Cate1 ORDER BY Cate1CD"_s);
    }

    // The name goes into the SQL literal as it is, so it must hold no apostrophe. Codes passed
    // here start at 2, because the tests expect クリップボード to come ahead of the added name in the
    // code order that dictionaries() reads.
    static void addDictionary(const QString& path, int code, const QString& name)
    {
        exec(path, u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name) VALUES (%1, '%2')"_s.arg(code).arg(name));
    }

    // The message of the wk::Error the call throws; empty when it returns, nothing when
    // it is still running after a generous cap.
    static std::optional<QString> errorOf(const std::function<void()>& call)
    {
        // Success yields an empty text and a hang yields no value, so comparing the result with
        // QString() fails on an error and on a hang alike.
        return test::WithinCap([call] {
            call();
            return QString();
        });
    }

    // Every file in the folder but the given ones, so that a leftover temporary file,
    // log or index shows.
    QStringList filesBesides(const QStringList& expected) const
    {
        // Hidden brings in dot files and System brings in pipes and other special files, which a
        // plain listing would pass over. Folders are not listed.
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // Files are matched by name alone, and an expected file that is not there does no harm, so
        // callers may list companions that come and go.
        for (const QString& path : expected)
            files.removeAll(QFileInfo(path).fileName());
        return files;
    }

    // Uses lstat so that the name itself counts: a dangling link exists here, while QFile::exists
    // would follow it and say no.
    static bool exists(const QString& path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    }

    // A copy of the template whose password is another one.
    void makeDatabaseWithPassword(const QString& path, const QString& password)
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(WK_DB_TEMPLATE), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Salt, iteration count and hash come from one verifier and have to be stored together,
        // since a hash made with one salt does not match under another.
        const PasswordVerifier v = MakePasswordVerifier(password, 1000);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // The chain stops at the first step that fails. Finalizing and closing still run, and the
        // assertion waits until after them, because a failed ASSERT returns at once and would
        // leave the file open.
        const bool updated =
            sqlite3_prepare_v2(db, "UPDATE Wk_Password SET Salt = ?, Iterations = ?, Verifier = ?", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_bind_blob(stmt, 1, v.salt.constData(), static_cast<int>(v.salt.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_int(stmt, 2, v.iterations) == SQLITE_OK
            && sqlite3_bind_blob(stmt, 3, v.hash.constData(), static_cast<int>(v.hash.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        ASSERT_TRUE(updated);
    }

    // Works through the bare SQLite interface rather than DbConnection, so it needs no password
    // and can also make or alter files that are not phrase databases.
    static void plainSqlite(const QString& path, const char* statements)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, statements, nullptr, nullptr, nullptr);
        // The message belongs to the connection and has to be copied before the connection is
        // closed.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
    }

    // Some hundreds of kilobytes of phrases, more than a small file size limit lets through.
    void addManyPhrases(const QString& path)
    {
        // The recursion yields i from 1 to 300, and hex() makes 1000 characters of 500 random
        // bytes, so one call adds 300 rows and about 300,000 characters. That is well over the 64
        // KiB limit used by the disk-full cases. Each further call adds another 300 rows.
        exec(path, u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                   "INSERT INTO T_Str (Cate1CD, Cate2CD, StrTxt) SELECT 1, 1, hex(randomblob(500)) FROM n"_s);
    }

    // A regular file, so that any path below it names a folder that can never be made,
    // for root as for anyone else.
    QString unwritable(const QString& name)
    {
        // The file is made on first use and stays in the folder, so a test that calls this has to
        // name plain-file among the expected files.
        const QString file = dir.path(u"plain-file"_s);
        if (!QFile::exists(file))
            test::WriteBytes(file, "not a folder");
        return file + u"/sub/"_s + name;
    }
};

// While the current file size limit is lowered: writes past it fail as on a full disk.
class FileSizeLimit {
public:
    // The limit and the signal handler belong to the whole process, so an object of this class
    // should live only around the call under test. A test's own large writes would fail under it
    // too.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        rlimit lowered = old_;
        // Lowering only the soft limit lets the destructor raise it again without privileges, as
        // the hard limit stays where it was.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit is lifted before the handler comes back. The other way round, a write in between
    // could meet the low limit with the default action and end the test program.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(DatabaseFilesTest, BackUpHoldsCommittedChangesWhileAnotherConnectionWrites)
{
    // A connection of the program that stays open, with a committed change still in the
    // log and another one not yet committed.
    DbConnection writer;
    writer.ConnectionString = connectionString;
    DbQuery insert;
    insert.Connection = &writer;
    insert.SQL.append(u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name) VALUES (2, '保存済み')"_s);
    insert.ExecSQL();
    // These two checks guard the setup: with an empty log the backup could be right while reading
    // the main file alone, and the test would prove little.
    ASSERT_TRUE(exists(dbPath + u"-wal"_s));
    ASSERT_GT(QFileInfo(dbPath + u"-wal"_s).size(), 0);
    // The transaction stays open across the first backup. That backup has to see row 2, which is
    // committed, and leave out row 3, which is not.
    DbTransaction open(writer);
    insert.SQL = {u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name) VALUES (3, '未確定')"_s};
    insert.ExecSQL();

    const QString backup = dir.path(u"Backup.wkd"_s);
    ASSERT_EQ(errorOf([&] { BackUpDatabase(dbPath, kDefaultDbPassword, backup); }), QString());

    EXPECT_EQ(dictionaries(backup), (QStringList{u"クリップボード"_s, u"保存済み"_s}));
    // The copy has to be in WAL mode like the original, not merely hold the same rows.
    EXPECT_EQ(test::ColumnOf(connectionTo(backup), u"PRAGMA journal_mode"_s), QStringList{u"wal"_s});
    EXPECT_THROW(test::ColumnOf(connectionTo(backup, u"guess"_s), u"SELECT 1"_s), Error)
        << "the copy keeps the password record";
    // The companions of the open database are expected here because the writer still holds it; a
    // -wal or -shm file of the backup would be reported.
    EXPECT_TRUE(filesBesides({dbPath, dbPath + u"-wal"_s, dbPath + u"-shm"_s, backup}).isEmpty())
        << filesBesides({dbPath, dbPath + u"-wal"_s, dbPath + u"-shm"_s, backup}).join(u' ').toStdString();

    // An existing backup is replaced by the newer one.
    open.Commit();
    ASSERT_EQ(errorOf([&] { BackUpDatabase(dbPath, kDefaultDbPassword, backup); }), QString());
    // Once row 3 is committed, a second backup to the same path holds all three names, so the
    // first copy was replaced and not kept.
    EXPECT_EQ(dictionaries(backup), (QStringList{u"クリップボード"_s, u"保存済み"_s, u"未確定"_s}));
}

TEST_F(DatabaseFilesTest, FailedBackUpLeavesNoFileAndAnExistingBackupAsItWas)
{
    // Makes the database larger than 64 KiB, without which the disk-full cases would succeed.
    addManyPhrases(dbPath);
    // Deliberately no database: a failed backup must leave whatever stands at the target byte for
    // byte, without having to understand it.
    const QByteArray oldBackup = "the backup made last week";
    struct Case {
        const char* name;
        QString source;
        QString password;
        QString target;
        bool targetExists;
        rlim_t fileSizeLimit;  // 0: none
    };
    const Case cases[] = {
        {"folder below a regular file", dbPath, kDefaultDbPassword, unwritable(u"Backup.wkd"_s), false, 0},
        {"missing folder", dbPath, kDefaultDbPassword, dir.path(u"missing/Backup.wkd"_s), false, 0},
        {"disk full, no backup yet", dbPath, kDefaultDbPassword, dir.path(u"New.wkd"_s), false, 64 * 1024},
        {"disk full over a backup", dbPath, kDefaultDbPassword, dir.path(u"Backup.wkd"_s), true, 64 * 1024},
        {"wrong password", dbPath, u"guess"_s, dir.path(u"Backup.wkd"_s), true, 0},
        {"missing database", dir.path(u"Gone.wkd"_s), kDefaultDbPassword, dir.path(u"Backup.wkd"_s), true, 0},
        {"the database itself", dbPath, kDefaultDbPassword, dir.path(u"./Wakuran.wkd"_s), true, 0},
    };
    const QByteArray database = test::ReadBytes(dbPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the old backup only where no file stands yet. In the last case the target is the
        // database itself under another spelling, and writing there would destroy the source
        // before the call. Backup.wkd is written by the first case that needs it and has to
        // survive the later ones.
        if (c.targetExists && !QFileInfo(c.target).isFile())
            test::WriteBytes(c.target, oldBackup);
        const QByteArray before = c.targetExists ? test::ReadBytes(c.target) : QByteArray();
        std::optional<QString> error;
        {
            // The limit ends with this block, before the checks below touch the files again.
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(c.fileSizeLimit);
            error = errorOf([&] { BackUpDatabase(c.source, c.password, c.target); });
        }
        ASSERT_TRUE(error.has_value()) << "the backup hung";
        // The message names the target as the caller spelled it, followed by the reason, which
        // differs from case to case.
        EXPECT_TRUE(error->startsWith(u"データベースのバックアップ "_s + c.target + u" を作成できません: "_s))
            << error->toStdString();
        if (c.targetExists)
            EXPECT_EQ(test::ReadBytes(c.target), before);
        else
            EXPECT_FALSE(exists(c.target));
        EXPECT_TRUE(filesBesides({dbPath, dir.path(u"Backup.wkd"_s), dir.path(u"plain-file"_s)}).isEmpty())
            << filesBesides({dbPath, dir.path(u"Backup.wkd"_s), dir.path(u"plain-file"_s)}).join(u' ').toStdString();
        EXPECT_EQ(test::ReadBytes(dbPath), database);
    }
    // The reasons the user reads.
    EXPECT_TRUE(errorOf([&] { BackUpDatabase(dbPath, kDefaultDbPassword, unwritable(u"x.wkd"_s)); })
                    ->endsWith(qt_error_string(ENOTDIR)));
    EXPECT_TRUE(errorOf([&] { BackUpDatabase(dbPath, u"guess"_s, dir.path(u"x.wkd"_s)); })
                    ->endsWith(u"パスワードが一致しません"_s));
    // And what worked before still works.
    ASSERT_EQ(errorOf([&] { BackUpDatabase(dbPath, kDefaultDbPassword, dir.path(u"Backup.wkd"_s)); }), QString());
    // Until this backup the target held the plain text of oldBackup, so a file being replaced need
    // not be a database. The 300 rows are those of addManyPhrases.
    EXPECT_EQ(test::ColumnOf(connectionTo(dir.path(u"Backup.wkd"_s)), u"SELECT count(*) FROM T_Str"_s),
              QStringList{u"300"_s});
}

TEST_F(DatabaseFilesTest, RestoreRefusesWhatIsNoPhraseDatabaseOfThisPassword)
{
    addDictionary(dbPath, 2, u"現在"_s);
    const QStringList current = dictionaries(dbPath);

    const QString text = dir.path(u"memo.txt"_s);
    // Repeated to 4,800 bytes, far more than the 100 bytes of a SQLite header, so that the file is
    // turned down for its content and not for being short.
    test::WriteBytes(text, QByteArray("メモ: 来週の予定\n").repeated(200));
    const QString foreign = dir.path(u"other.sqlite"_s);
    plainSqlite(foreign, "CREATE TABLE Memo (Body TEXT); INSERT INTO Memo VALUES ('x');");
    const QString partial = dir.path(u"partial.wkd"_s);
    // Copies the main file alone, which relies on the added dictionary no longer waiting in a -wal
    // file. addDictionary has closed its connection by now.
    ASSERT_TRUE(QFile::copy(dbPath, partial));
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    plainSqlite(partial, "DROP TABLE Tw_Clipbd;");
    const QString otherPassword = dir.path(u"other-password.wkd"_s);
    makeDatabaseWithPassword(otherPassword, u"別の合言葉"_s);
    const QString fifo = dir.path(u"pipe.wkd"_s);
    // Opening a pipe for reading blocks while nobody writes to it, so a source check that opened
    // it first would run into the cap of errorOf.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char* name;
        QString source;
        QString reason;
    };
    const Case cases[] = {
        {"missing file", dir.path(u"Missing.wkd"_s), u"ファイルが見つかりません"_s},
        {"a text file", text, u"SQLite のデータベースではありません"_s},
        {"SQLite without the tables", foreign, u"Wakuran の定型文データベースではありません (表 Tm_Cate1 がありません)"_s},
        {"a table missing", partial, u"Wakuran の定型文データベースではありません (表 Tw_Clipbd がありません)"_s},
        {"another password", otherPassword, u"パスワードが一致しません"_s},
        {"a pipe", fifo, u"通常のファイルではありません"_s},
        {"a folder", dir.path(), u"通常のファイルではありません"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only regular files are read for the comparison; reading the pipe here would block the
        // test itself.
        const bool isFile = QFileInfo(c.source).isFile();
        const QByteArray sourceBytes = isFile ? test::ReadBytes(c.source) : QByteArray();
        const QString expected = c.source + u" から復元できません: "_s + c.reason;
        EXPECT_EQ(errorOf([&] { CheckRestoreSource(c.source, kDefaultDbPassword); }), expected);
        // RestoreDatabase has to refuse with the same words as CheckRestoreSource, so a caller
        // that skips the separate check is still stopped before the database changes.
        EXPECT_EQ(errorOf([&] { RestoreDatabase(c.source, dbPath, kDefaultDbPassword); }), expected);
        EXPECT_EQ(dictionaries(dbPath), current);
        if (isFile) {
            EXPECT_EQ(test::ReadBytes(c.source), sourceBytes);
        }
        // Opening a WAL database in the ordinary way creates companions beside it. None may appear
        // next to a source, which is only to be read.
        EXPECT_FALSE(exists(c.source + u"-wal"_s));
        EXPECT_FALSE(exists(c.source + u"-shm"_s));
        EXPECT_FALSE(exists(c.source + u"-journal"_s));
    }
    // The file with the other password is a sound source for that password.
    EXPECT_EQ(errorOf([&] { CheckRestoreSource(otherPassword, u"別の合言葉"_s); }), QString());
    EXPECT_FALSE(exists(otherPassword + u"-wal"_s));
}

// A backup whose tables and password record are whole but whose pages in the middle are
// not is refused before anything is overwritten, in Japanese with the engine's word after.
TEST_F(DatabaseFilesTest, RestoreRefusesABackupDamagedInTheMiddle)
{
    const QString backup = dir.path(u"Damaged.wkd"_s);
    test::WriteBytes(backup, test::ReadBytes(QStringLiteral(WK_DB_TEMPLATE)));
    QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
    addManyPhrases(backup);
    // Moves everything from the log into the main file and empties the log, so that the bytes read
    // next are the whole database and no intact page waits in the log.
    plainSqlite(backup, "PRAGMA wal_checkpoint(TRUNCATE);");
    QByteArray bytes = test::ReadBytes(backup);
    const qsizetype pageSize = 4096;
    // Pages 10 to 29 are bytes 40,960 to 122,879. A file of more than 40 pages, 163,840 bytes,
    // therefore keeps whole pages on both sides of the damage.
    ASSERT_GT(bytes.size(), 40 * pageSize);
    // Twenty pages past the schema's, overwritten with what looks like noise.
    for (qsizetype page = 10; page < 30; ++page)
        for (qsizetype i = 0; i < pageSize; ++i)
            bytes[page * pageSize + i] = static_cast<char>((page * 7919 + i * 31) & 0xff);
    test::WriteBytes(backup, bytes);
    addDictionary(dbPath, 2, u"今の辞書"_s);
    const QByteArray current = test::ReadBytes(dbPath);

    // A hang becomes an empty text here, which fails the check of the prefix below. Only the
    // prefix is compared because the engine's own wording follows the bracket.
    const QString checked = errorOf([&] { CheckRestoreSource(backup, kDefaultDbPassword); }).value_or(QString());
    EXPECT_TRUE(checked.startsWith(backup + u" から復元できません: ファイルが壊れています ("_s)) << checked.toStdString();
    const QString restored = errorOf([&] { RestoreDatabase(backup, dbPath, kDefaultDbPassword); }).value_or(QString());
    EXPECT_EQ(restored, checked);
    EXPECT_EQ(test::ReadBytes(dbPath), current) << "the database in use is untouched";
    EXPECT_EQ(dictionaries(dbPath), (QStringList{u"クリップボード"_s, u"今の辞書"_s}));
}

TEST_F(DatabaseFilesTest, RestorePutsTheSourceInPlaceOfTheDatabase)
{
    // A source in the program's own page size, and one in another, which the engine
    // cannot copy through the log of a database in WAL mode.
    for (const int pageSize : {0, 8192}) {
        SCOPED_TRACE(pageSize);
        // Each round starts again from the template, since the round before left restored and
        // further changed data at dbPath.
        test::WriteBytes(dbPath, test::ReadBytes(QStringLiteral(WK_DB_TEMPLATE)));
        addDictionary(dbPath, 2, u"バックアップ前"_s);
        const QString backup = dir.path(u"Backup%1.wkd"_s.arg(pageSize));
        ASSERT_EQ(errorOf([&] { BackUpDatabase(dbPath, kDefaultDbPassword, backup); }), QString());
        // SQLite does not change the page size of a database in WAL mode. So the journal mode is
        // switched first, VACUUM rebuilds the file with the new size, and WAL is turned on again.
        // Zero leaves the backup as it was made.
        if (pageSize)
            plainSqlite(backup, QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA page_size = %1; VACUUM; "
                                               "PRAGMA journal_mode = WAL;").arg(pageSize).toUtf8().constData());
        const QByteArray backupBytes = test::ReadBytes(backup);

        // Changed after the backup by a connection the program closed before restoring.
        {
            // Both changes must be undone by the restore: dictionary 3 has to vanish and the
            // deleted row of Tw_Clipbd has to return with ID 1. The block closes the connection
            // before the restore begins.
            DbConnection live;
            live.ConnectionString = connectionString;
            DbQuery query;
            query.Connection = &live;
            query.SQL.append(u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name) VALUES (3, 'バックアップ後')"_s);
            query.ExecSQL();
            query.SQL = {u"DELETE FROM Tw_Clipbd"_s};
            query.ExecSQL();
        }

        ASSERT_EQ(errorOf([&] { RestoreDatabase(backup, dbPath, kDefaultDbPassword); }), QString());

        EXPECT_EQ(dictionaries(dbPath), (QStringList{u"クリップボード"_s, u"バックアップ前"_s}));
        EXPECT_EQ(column(u"SELECT ID FROM Tw_Clipbd"_s), QStringList{u"1"_s});
        EXPECT_EQ(column(u"PRAGMA journal_mode"_s), QStringList{u"wal"_s});
        EXPECT_EQ(column(u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
        // The restored file has to keep its password record, so a wrong password is still refused.
        EXPECT_THROW(test::ColumnOf(connectionTo(dbPath, u"guess"_s), u"SELECT 1"_s), Error);
        EXPECT_EQ(test::ReadBytes(backup), backupBytes) << "the source is only read";
        EXPECT_FALSE(exists(backup + u"-wal"_s));
        EXPECT_FALSE(exists(backup + u"-shm"_s));

        // The program goes on writing to the restored file.
        SaveClipbdMemo(dm, u"復元後のメモ"_s);
        EXPECT_EQ(LoadClipbdMemo(dm), u"復元後のメモ"_s);
        // The next round overwrites dbPath with raw bytes, which must not happen under an open
        // connection.
        dm.CloseAll();
    }
}

TEST_F(DatabaseFilesTest, RestoreThatFailsMidwayLeavesTheDatabaseAsItWas)
{
    const QString large = dir.path(u"Large.wkd"_s);
    ASSERT_TRUE(QFile::copy(dbPath, large));
    QFile::setPermissions(large, QFile::ReadOwner | QFile::WriteOwner);
    addManyPhrases(large);
    // Added after the copy was taken, so this name is in the database in use and not in the
    // source. Finding it later shows that the old data stayed.
    addDictionary(dbPath, 2, u"現在"_s);
    const QStringList current = dictionaries(dbPath);

    std::optional<QString> error;
    {
        // The source carries some 300,000 characters of phrases, so a restore cannot finish within
        // 64 KiB. The limit is lifted before the checks and the second attempt.
        const FileSizeLimit diskFull(64 * 1024);
        error = errorOf([&] { RestoreDatabase(large, dbPath, kDefaultDbPassword); });
    }
    ASSERT_TRUE(error.has_value()) << "the restore hung";
    EXPECT_TRUE(error->startsWith(large + u" から復元できません: "_s)) << error->toStdString();
    EXPECT_EQ(dictionaries(dbPath), current);
    // Not one of the source's 300 rows may show, as a partly copied table would count somewhere in
    // between.
    EXPECT_EQ(column(u"SELECT count(*) FROM T_Str"_s), QStringList{u"0"_s});
    EXPECT_EQ(column(u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    EXPECT_TRUE(filesBesides({dbPath, large}).isEmpty()) << filesBesides({dbPath, large}).join(u' ').toStdString();

    // With room again, the same restore goes through.
    ASSERT_EQ(errorOf([&] { RestoreDatabase(large, dbPath, kDefaultDbPassword); }), QString());
    // The second attempt also shows that the failed one left no lock or half state behind that
    // would stop it.
    EXPECT_EQ(column(u"SELECT count(*) FROM T_Str"_s), QStringList{u"300"_s});
}

// A restore killed at any step leaves a database that opens whole with either all of the
// old data or all of the new: killed while the log is written (a file size limit whose
// signal ends the process mid-write, at several points), once the copy is committed, and
// after the restore returned.
TEST_F(DatabaseFilesTest, ARestoreKilledAtAnyStepLeavesTheOldOrTheNewDataWhole)
{
    const QString large = dir.path(u"Large.wkd"_s);
    ASSERT_TRUE(QFile::copy(dbPath, large));
    QFile::setPermissions(large, QFile::ReadOwner | QFile::WriteOwner);
    addDictionary(large, 2, u"復元される辞書"_s);
    // Four rounds of 300 give 1200 rows and about 1.2 million characters, so that even the largest
    // limit below, 512 KiB, is reached before the restore is finished.
    for (int i = 0; i < 4; ++i)
        addManyPhrases(large);
    addDictionary(dbPath, 2, u"今の辞書"_s);
    // Taken once, after the marker was added, and written back before each case, so that the cases
    // start from the same old data.
    const QByteArray current = test::ReadBytes(dbPath);

    struct Case {
        const char* name;
        rlim_t fileSizeLimit;  // 0: none
        bool diesWhenCommitted;
        bool newData;
    };
    const Case cases[] = {
        {"writing the log, early", 32 * 1024, false, false},
        {"writing the log, midway", 256 * 1024, false, false},
        {"writing the log, late", 512 * 1024, false, false},
        {"committed, not closed", 0, true, true},
        {"after the restore", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dbPath, current);
        // A log left by the previous child has to go together with the file it belonged to. SQLite
        // could otherwise replay it into the bytes just written back.
        for (const char* companion : {"-wal", "-shm"})
            QFile::remove(dbPath + QLatin1String(companion));

        // The limit and the hook are set in the child, so they end with it and never reach the
        // parent that does the checking.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.fileSizeLimit)
                DieAtFileSize(c.fileSizeLimit);
            // Leaving by _exit at this step runs no destructors, so the connection is not closed
            // in order and the committed data has to be found by the next opening. The status 42
            // differs from 0 for a finished restore and 1 for an error.
            if (c.diesWhenCommitted)
                SetWriteStepHookForTesting([](WriteStep step, const QString&) {
                    if (step == WriteStep::Committed)
                        ::_exit(42);
                    return true;
                });
            try {
                RestoreDatabase(large, dbPath, kDefaultDbPassword);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        // A wait interrupted by a signal is simply repeated.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        // A case proves something only if the child ended in the intended way, so a restore that
        // finished or threw before the limit struck fails here.
        if (c.fileSizeLimit)
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "not killed midway";
        else
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (c.diesWhenCommitted ? 42 : 0));

        EXPECT_EQ(column(u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
        EXPECT_EQ(dictionaries(dbPath), (QStringList{u"クリップボード"_s, c.newData ? u"復元される辞書"_s : u"今の辞書"_s}));
        // Old data has no phrases and new data has 4 times 300. A count in between would mean that
        // the two were mixed.
        EXPECT_EQ(column(u"SELECT count(*) FROM T_Str"_s), QStringList{c.newData ? u"1200"_s : u"0"_s});
        EXPECT_THROW(test::ColumnOf(connectionTo(dbPath, u"guess"_s), u"SELECT 1"_s), Error);
    }
}

TEST_F(DatabaseFilesTest, MoveTakesTheDatabaseWithItsCompanions)
{
    addDictionary(dbPath, 2, u"移動する辞書"_s);
    ASSERT_TRUE(QDir().mkdir(dir.path(u"elsewhere"_s)));
    const QString to = dir.path(u"elsewhere/Moved.wkd"_s);

    ASSERT_EQ(errorOf([&] { MoveDatabase(dbPath, to, kDefaultDbPassword); }), QString());

    EXPECT_EQ(dictionaries(to), (QStringList{u"クリップボード"_s, u"移動する辞書"_s}));
    // The companions must go with the old file: a stale log could be taken for that of a new
    // database made under the old name.
    for (const QString& old : QStringList{dbPath, dbPath + u"-wal"_s, dbPath + u"-shm"_s})
        EXPECT_FALSE(exists(old)) << old.toStdString();
    EXPECT_THROW(test::ColumnOf(connectionTo(to, u"guess"_s), u"SELECT 1"_s), Error);
    // Counted after the connections above are closed, so the moved database has to stand alone,
    // with no temporary copy or log beside it.
    EXPECT_TRUE(QDir(dir.path(u"elsewhere"_s)).entryList(QDir::Files | QDir::Hidden).size() == 1)
        << QDir(dir.path(u"elsewhere"_s)).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
}

// A move killed at any step leaves the settings naming a whole database with every phrase:
// the new place is written down only once the copy is on the disk, and the old file goes
// only after that.
TEST_F(DatabaseFilesTest, AMoveKilledAtAnyStepLeavesTheSettingsNamingAWholeDatabase)
{
    // The steps are points this test can reach by itself: before the call, at the start and at the
    // end of the callback, and after the return. The callback runs between the finished copy and
    // the removal of the old file.
    enum class Step { BeforeTheCopy, CopyDurable, PlaceWrittenDown, OldFileRemoved };
    addDictionary(dbPath, 2, u"動く辞書"_s);
    addManyPhrases(dbPath);
    for (const Step step : {Step::BeforeTheCopy, Step::CopyDurable, Step::PlaceWrittenDown, Step::OldFileRemoved}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Each step has its own source, target and settings file, so what one killed child leaves
        // cannot help or disturb the next round.
        const QString from = dir.path(u"from%1.wkd"_s.arg(static_cast<int>(step)));
        ASSERT_TRUE(QFile::copy(dbPath, from));
        const QString to = dir.path(u"to%1.wkd"_s.arg(static_cast<int>(step)));
        const QString ini = dir.path(u"Wakuran%1.ini"_s.arg(static_cast<int>(step)));
        ProfileFile(ini).WriteAll({TextEntry(SettingKey::DbName, from)});

        constexpr int kKilled = 42;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ends the child at the chosen step and does nothing at the others. For CopyDurable,
            // the first call passes and the one at the head of the callback ends the process.
            const auto dieAt = [step](Step here) {
                if (here == step)
                    ::_exit(kKilled);
            };
            try {
                dieAt(Step::BeforeTheCopy);
                MoveDatabase(from, to, kDefaultDbPassword, [&] {
                    dieAt(Step::CopyDurable);
                    ProfileFile(ini).WriteAll({TextEntry(SettingKey::DbName, to)});
                    dieAt(Step::PlaceWrittenDown);
                });
                dieAt(Step::OldFileRemoved);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        // Any other status means the step was not reached; an exception ends the child with 0 and
        // is caught here too.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kKilled);

        // In the first two steps the settings still name the source, in the last two the target.
        // The test asks only that the named file is there and whole, whichever it is.
        const QString named = ProfileFile(ini).Find(u"System", u"DBName").value_or(QString());
        ASSERT_TRUE(exists(named)) << named.toStdString();
        EXPECT_EQ(dictionaries(named), (QStringList{u"クリップボード"_s, u"動く辞書"_s}));
        EXPECT_EQ(test::ColumnOf(connectionTo(named, kDefaultDbPassword), u"SELECT count(*) FROM T_Str"_s),
                  QStringList{u"300"_s});
    }
}

// The settings follow a move step by step: killed at any step, the next start clears what
// the copy left beside the target, finds the settings naming a whole database and says
// when the move did not happen.
TEST_F(DatabaseFilesTest, AStartAfterAMoveKilledAtAnyStepFindsAWholeDatabaseAndNoHalfCopy)
{
    addDictionary(dbPath, 2, u"動く辞書"_s);
    addManyPhrases(dbPath);
    // NotStarted means that the move was never recorded, so the next start has nothing to report.
    // NotDone means recorded but not carried through, which calls for a notice, and Done leaves
    // the settings naming the target.
    enum class Outcome { NotStarted, NotDone, Done };
    struct Case {
        const char* name;
        // Whether the process dies at this step; `iniWrites` counts the settings' replacements.
        std::function<bool(WriteStep, const QString& file, const QString& ini, const QString& to, int& iniWrites)> dies;
        Outcome outcome;
        // Whether a finished copy stands under the target's own name after the next start, which
        // can be so even when the move is not done.
        bool wholeCopyAtTarget;
        rlim_t fileSizeLimit = 0;  // a write past it ends the process there
    };
    // Used where no step ends the child: either the file size limit does, or the move runs to its
    // end.
    const auto nowhere = [](WriteStep, const QString&, const QString&, const QString&, int&) { return false; };
    const Case cases[] = {
        {"recording the move",
         [](WriteStep step, const QString& file, const QString& ini, const QString&, int&) {
             // Dies before the first replacement of the settings has begun, so there is no record
             // of the move.
             return step == WriteStep::CreateTemporary && file == ini;
         },
         Outcome::NotStarted, false},
        {"copying, midway", nowhere, Outcome::NotDone, false, 64 * 1024},
        {"copying, the copy made",
         [](WriteStep step, const QString& file, const QString&, const QString& to, int&) {
             // The temporary copy carries the target's name, a dot and more. Dying before its
             // rename leaves a complete copy under a temporary name, which the next start has to
             // clear away.
             return step == WriteStep::Rename && file.startsWith(to + u'.');
         },
         Outcome::NotDone, false},
        {"writing down the new place",
         [](WriteStep step, const QString& file, const QString& ini, const QString&, int& iniWrites) {
             // The counter rises only when the first two conditions hold, so it counts renames of
             // the settings file. The first records the move and the second names the new place.
             // Dying before the second leaves the old place in force with a whole copy already at
             // the target.
             return step == WriteStep::Rename && file.startsWith(ini + u'.') && ++iniWrites == 2;
         },
         Outcome::NotDone, true},
        {"nowhere", nowhere, Outcome::Done, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder tree of its own, so leftovers counted at the end come from that
        // case alone.
        const QString root = dir.path(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const Folders folders = Folders::Under(root + u"/prog"_s, root + u"/data"_s, root + u"/docs"_s);
        ASSERT_TRUE(QDir().mkpath(folders.DataFolder) && QDir().mkpath(root + u"/elsewhere"_s));
        const QString from = folders.DefaultDbPath;
        const QString to = root + u"/elsewhere/Wakuran.wkd"_s;
        ASSERT_TRUE(QFile::copy(dbPath, from));
        ProfileFile(folders.IniPath).WriteAll({TextEntry(SettingKey::DbName, from)});

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.fileSizeLimit)
                DieAtFileSize(c.fileSizeLimit);
            // Lives in the child's frame, which the hook refers to. That holds because the child
            // leaves by _exit and never returns from this block.
            int iniWrites = 0;
            const QString ini = folders.IniPath;
            SetWriteStepHookForTesting([&](WriteStep step, const QString& file) {
                if (c.dies(step, file, ini, to, iniWrites))
                    ::_exit(42);
                return true;
            });
            try {
                MoveDatabaseRecorded(ini, from, to, kDefaultDbPassword);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        if (c.fileSizeLimit) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "not killed midway";
            // Makes sure that there is something to clear away; with an empty folder the check at
            // the end would pass without testing the cleanup.
            ASSERT_FALSE(QDir(root + u"/elsewhere"_s).isEmpty()) << "the half-made copy";
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            // NotStarted and NotDone both die in the hook with 42; only the finished move ends
            // with 0.
            ASSERT_EQ(WEXITSTATUS(status), c.outcome == Outcome::Done ? 0 : 42);
        }

        // The next start.
        RemoveStaleTemporaryFiles(folders);
        // Leftovers are cleared first, then the settings are read, and only then is the move
        // settled. The name is handed over as a variable because settling may change it.
        QString named = ReadText(ProfileFile(folders.IniPath), SettingKey::DbName, 0, folders);
        const QString notice = SettleUnfinishedMove(folders.IniPath, named, kDefaultDbPassword);

        EXPECT_EQ(named, c.outcome == Outcome::Done ? to : from);
        EXPECT_EQ(ReadText(ProfileFile(folders.IniPath), SettingKey::DbName, 0, folders), named);
        // The record of the target must be gone in each outcome, or the following start would try
        // to settle the same move again.
        EXPECT_EQ(ReadText(ProfileFile(folders.IniPath), SettingKey::DbMoveTo), QString());
        EXPECT_EQ(dictionaries(named), (QStringList{u"クリップボード"_s, u"動く辞書"_s}));
        EXPECT_EQ(test::ColumnOf(connectionTo(named), u"SELECT count(*) FROM T_Str"_s), QStringList{u"300"_s});
        if (c.outcome == Outcome::NotDone)
            EXPECT_EQ(notice, u"前回のデータベースの "_s + to + u" への移動は完了しませんでした。データベースは "_s + from
                                  + u" にあるものを引き続き使用します。"_s);
        else
            EXPECT_EQ(notice, QString());
        // Clearing removes temporary files only. A copy that already bears the target's name
        // stays, even where the library remains at the old place.
        EXPECT_EQ(QDir(root + u"/elsewhere"_s).entryList(QDir::Files | QDir::Hidden),
                  c.wholeCopyAtTarget ? QStringList{u"Wakuran.wkd"_s} : QStringList());
    }
}

// A recorded move whose old file is gone is settled with the copy at the target when that
// copy is a whole phrase database; anything else there is not taken for the library.
TEST_F(DatabaseFilesTest, AStartWithoutTheDatabaseTakesAWholeCopyAtTheRecordedTargetOnly)
{
    addDictionary(dbPath, 2, u"動いた辞書"_s);
    const QString ini = dir.path(u"Wakuran.ini"_s);
    const QString gone = dir.path(u"Gone.wkd"_s);
    const QString damaged = dir.path(u"Damaged.wkd"_s);
    ASSERT_TRUE(QFile::copy(dbPath, damaged));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Overwrites 8192 bytes from the middle on, which leaves the start of the file intact: it
        // still looks like a database until its pages are checked.
        file.seek(file.size() / 2);
        file.write(QByteArray(8192, '\xA5'));
    }

    // Here the healthy database plays the finished copy at the recorded target, and the old place
    // names a file that was never made.
    ProfileFile(ini).WriteAll({TextEntry(SettingKey::DbName, gone), TextEntry(SettingKey::DbMoveTo, dbPath)});
    QString named = gone;
    EXPECT_EQ(SettleUnfinishedMove(ini, named, kDefaultDbPassword),
              u"データベース "_s + gone + u" が見つからないため、移動先の "_s + dbPath + u" にあるデータベースを使用します。"_s);
    EXPECT_EQ(named, dbPath);
    // The new place has to reach the settings as well as the variable, so that the next start
    // finds it without a record.
    EXPECT_EQ(ProfileFile(ini).Find(u"System", u"DBName"), std::optional<QString>(dbPath));
    EXPECT_EQ(ReadText(ProfileFile(ini), SettingKey::DbMoveTo), QString());

    for (const QString& target : {damaged, dir.path(u"Missing.wkd"_s)}) {
        SCOPED_TRACE(target.toStdString());
        ProfileFile(ini).WriteAll({TextEntry(SettingKey::DbName, gone), TextEntry(SettingKey::DbMoveTo, target)});
        named = gone;
        EXPECT_EQ(SettleUnfinishedMove(ini, named, kDefaultDbPassword), QString());
        // An unusable target leaves the old name in force, although no file is there. The record
        // is dropped all the same and no notice is given.
        EXPECT_EQ(named, gone);
        EXPECT_EQ(ProfileFile(ini).Find(u"System", u"DBName"), std::optional<QString>(gone));
        EXPECT_EQ(ReadText(ProfileFile(ini), SettingKey::DbMoveTo), QString());
    }
}

// A place that cannot be written down leaves the database where it was, and no copy.
TEST_F(DatabaseFilesTest, AMoveWhoseNewPlaceCannotBeWrittenDownStaysWhereItWas)
{
    addDictionary(dbPath, 2, u"残る辞書"_s);
    const QString to = dir.path(u"Moved.wkd"_s);
    const std::optional<QString> error = errorOf([&] {
        // The throwing callback stands in for settings that cannot be saved. By then the copy is
        // made, so the move has to take it away again and pass on the reason behind its own
        // prefix.
        MoveDatabase(dbPath, to, kDefaultDbPassword, [] { throw Error(u"/x/Wakuran.ini に書き込めません"_s); });
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, u"データベースを "_s + to + u" へ移動できません: /x/Wakuran.ini に書き込めません"_s);
    EXPECT_EQ(dictionaries(dbPath), (QStringList{u"クリップボード"_s, u"残る辞書"_s}));
    EXPECT_FALSE(exists(to));
}

TEST_F(DatabaseFilesTest, FailedMoveKeepsTheDatabaseWhereItWas)
{
    addDictionary(dbPath, 2, u"残る辞書"_s);
    addManyPhrases(dbPath);
    struct Case {
        const char* name;
        QString to;
        QString password;
        rlim_t fileSizeLimit;  // 0: none
    };
    const Case cases[] = {
        {"folder below a regular file", unwritable(u"Moved.wkd"_s), kDefaultDbPassword, 0},
        {"disk full", dir.path(u"Moved.wkd"_s), kDefaultDbPassword, 64 * 1024},
        {"wrong password", dir.path(u"Moved.wkd"_s), u"guess"_s, 0},
        {"onto itself", dir.path(u"sub/../Wakuran.wkd"_s), kDefaultDbPassword, 0},
    };
    // The kernel resolves sub/.. only if sub exists. Without the folder, the case of moving onto
    // itself would fail for a missing path instead.
    QDir().mkdir(dir.path(u"sub"_s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> error;
        {
            // Ends before the checks, which open the database again and should not run under the
            // limit.
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit)
                limit.emplace(c.fileSizeLimit);
            error = errorOf([&] { MoveDatabase(dbPath, c.to, c.password); });
        }
        ASSERT_TRUE(error.has_value()) << "the move hung";
        EXPECT_TRUE(error->startsWith(u"データベースを "_s + c.to + u" へ移動できません: "_s)) << error->toStdString();
        // Asserted before the database is opened, so that the checks after it look at the file
        // that stayed and not at one made by opening it.
        EXPECT_TRUE(exists(dbPath));
        EXPECT_EQ(dictionaries(dbPath), (QStringList{u"クリップボード"_s, u"残る辞書"_s}));
        EXPECT_EQ(column(u"SELECT count(*) FROM T_Str"_s), QStringList{u"300"_s});
        EXPECT_TRUE(filesBesides({dbPath, dir.path(u"plain-file"_s)}).isEmpty())
            << filesBesides({dbPath, dir.path(u"plain-file"_s)}).join(u' ').toStdString();
    }
}

TEST(SameFile, NamesOfOneFile)
{
    test::TempFolder dir;
    const QString file = dir.path(u"Wakuran.wkd"_s);
    test::WriteBytes(file, "x");
    ASSERT_TRUE(QDir().mkdir(dir.path(u"sub"_s)));
    test::WriteBytes(dir.path(u"Other.wkd"_s), "x");
    ASSERT_TRUE(QFile::link(file, dir.path(u"link.wkd"_s)));
    // The link points back to the folder that holds sub, so sub/folder-link/Wakuran.wkd and
    // Wakuran.wkd are one file.
    ASSERT_TRUE(QFile::link(dir.path(), dir.path(u"sub/folder-link"_s)));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir.path(u"hard.wkd"_s)).constData()), 0);

    struct Case {
        const char* name;
        QString a;
        QString b;
        bool same;
    };
    // Names that exist have to match by the file they lead to, through links of either kind. Names
    // not there yet match when they lead to the same folder and end in the same spelling. Two
    // empty paths are equal as text and still no file, so they do not match.
    const Case cases[] = {
        {"identical", file, file, true},
        {"through ..", dir.path(u"sub/../Wakuran.wkd"_s), file, true},
        {"through .", dir.path(u"./sub/./../Wakuran.wkd"_s), file, true},
        {"symlink to the file", dir.path(u"link.wkd"_s), file, true},
        {"symlink to the folder", dir.path(u"sub/folder-link/Wakuran.wkd"_s), file, true},
        {"hard link", dir.path(u"hard.wkd"_s), file, true},
        {"relative and absolute", QDir::current().relativeFilePath(file), file, true},
        {"different case, the other not there", dir.path(u"wakuran.wkd"_s), file, false},
        {"another file", dir.path(u"Other.wkd"_s), file, false},
        {"not there yet, same folder", dir.path(u"New.wkd"_s), dir.path(u"sub/../New.wkd"_s), true},
        {"not there yet, through a folder link", dir.path(u"sub/folder-link/New.wkd"_s), dir.path(u"New.wkd"_s), true},
        {"not there yet, different case", dir.path(u"New.wkd"_s), dir.path(u"new.wkd"_s), false},
        {"not there yet, other folder", dir.path(u"New.wkd"_s), dir.path(u"sub/New.wkd"_s), false},
        {"not there and there", dir.path(u"New.wkd"_s), file, false},
        {"empty", QString(), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameFile(c.a, c.b), c.same);
        // Asked both ways round, since the answer must not depend on which of the two names
        // exists.
        EXPECT_EQ(SameFile(c.b, c.a), c.same);
    }
    // Letter case counts even where both spellings are files.
    test::WriteBytes(dir.path(u"wakuran.wkd"_s), "x");
    // The second spelling is created only after the loop, because one row of the table needs
    // wakuran.wkd to be missing. The test expects a file system that tells letter case apart.
    EXPECT_FALSE(SameFile(dir.path(u"wakuran.wkd"_s), file));
}

} // namespace
} // namespace wk
