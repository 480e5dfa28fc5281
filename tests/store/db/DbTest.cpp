/*
 * Checks how the database is opened, refused, locked, closed and moved, and how a query's cursor
 * and the added SQL functions behave. The tests damage the file at dbPath, put something else
 * beside it, or change connectionString; dm asks for that string through a function, so the change
 * reaches it without a new data module. Errors are collected in two ways: openError() goes through
 * dm, while OpenErrorWithin() opens a connection directly on another thread where a hang is
 * possible. Both give an empty text when the open succeeds, so comparing with a message also
 * catches an open that should have failed.
 */
#include "core/Error.h"
#include "tests/store/StoreFixture.h"

#include <QDir>
#include <QProcess>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using test::StoreTest;

TEST(ConnectionString, PathsAndPasswordsMayHoldSeparators)
{
    // Both values must come back unchanged although they hold the string's own marks: ; and = and
    // even the key "Data Source=". An unquoted path would be cut at its first semicolon.
    struct Case { QString path; QString password; };
    const Case cases[] = {
        {u"/home/a/Wakuran.wkd"_s, u"rb7-tanmoki"_s},
        {u"/home/a;b=c/Data Source=x.wkd"_s, u"p;w=d"_s},
        {u"/tmp/日本語/辞書.wkd"_s, QString()},
    };
    for (const Case& c : cases) {
        const ConnectionParts parts = ParseConnectionString(BuildConnectionString(c.path, c.password));
        EXPECT_EQ(parts.dataSource, c.path);
        EXPECT_EQ(parts.password, c.password);
    }
    // A string that names no database file is an error, not an empty path.
    EXPECT_THROW(ParseConnectionString(u"Provider=x"_s), Error);
}

// Every way the database can be unusable ends in a clear error, never a crash or a new file.
class UnusableDatabase : public StoreTest {
protected:
    // NextDicCD stands for any store call here: it makes dm open the database, and its result is
    // dropped.
    QString openError()
    {
        try {
            NextDicCD(dm);
        } catch (const Error& e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_F(UnusableDatabase, WrongPassword)
{
    // Only the string changes. dm asks for it when it prepares a query, so its first open already
    // uses the wrong password.
    connectionString = BuildConnectionString(dbPath, u"guess"_s);
    EXPECT_EQ(openError(), u"not a valid password ("_s + dbPath + u')');
}

TEST_F(UnusableDatabase, MissingTruncatedOrForeignFiles)
{
    QFile::remove(dbPath);
    EXPECT_TRUE(openError().contains(dbPath));
    EXPECT_FALSE(QFile::exists(dbPath)) << "a missing database is never created";

    const QByteArray whole = test::ReadBytes(QStringLiteral(WK_DB_TEMPLATE));
    // The first 100 bytes are just the SQLite file header, the second is 8192 bytes of filler, and
    // the third is an empty file, which SQLite on its own would take for a new, empty database.
    const QByteArray damaged[] = {whole.first(100), QByteArray(8192, '\x5a'), QByteArray()};
    for (const QByteArray& bytes : damaged) {
        test::WriteBytes(dbPath, bytes);
        EXPECT_FALSE(openError().isEmpty()) << bytes.size();
    }
}

// Opens a connection on a thread of its own and gives its error ("" when it opened), or
// nothing when it has not finished within a generous cap: a hang fails the test instead
// of stopping it. A thread that never ends is left behind for the process exit.
std::optional<QString> OpenErrorWithin(const QString& connectionString, ConnectMode mode)
{
    // The thread may outlive this call, so it shares ownership of the promise and takes copies of
    // the arguments. References to locals would dangle once the cap has passed.
    auto result = std::make_shared<std::promise<QString>>();
    std::future<QString> finished = result->get_future();
    std::thread([result, connectionString, mode] {
        DbConnection connection;
        connection.ConnectionString = connectionString;
        connection.Mode = mode;
        try {
            connection.Open();
            result->set_value(QString());
        } catch (const Error& e) {
            result->set_value(e.Message());
        }
    }).detach();
    // A future taken from a promise does not wait in its destructor, as one from std::async would,
    // so returning here really leaves a hanging thread behind.
    if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return std::nullopt;
    return finished.get();
}

TEST_F(UnusableDatabase, OnlyARegularFileIsOpened)
{
    const QString fifo = dir.path(u"pipe.wkd"_s);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. That is why the opens below run under a time cap.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.path(u"folder.wkd"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString linkToFifo = dir.path(u"link-to-pipe.wkd"_s);
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    for (const QString& path : {fifo, linkToFifo, u"/dev/zero"_s, u"/dev/null"_s, folder}) {
        for (ConnectMode mode : {ConnectMode::Read, ConnectMode::ReadWrite}) {
            SCOPED_TRACE(path.toStdString() + (mode == ConnectMode::Read ? " read" : " read-write"));
            const std::optional<QString> error = OpenErrorWithin(BuildConnectionString(path, kDefaultDbPassword), mode);
            ASSERT_TRUE(error.has_value()) << "the open hung";
            // The message names the path as it was given: for the link to the pipe, the link and
            // not its target.
            EXPECT_EQ(*error, path + u" は通常のファイルではありません");
        }
    }

    // A link is followed: what counts is the file at its end.
    const QString linkToDatabase = dir.path(u"link.wkd"_s);
    ASSERT_TRUE(QFile::link(dbPath, linkToDatabase));
    EXPECT_EQ(OpenErrorWithin(BuildConnectionString(linkToDatabase, kDefaultDbPassword), ConnectMode::ReadWrite),
              QString());
}

// The engine opens the log and the shared-memory file beside the database; a pipe planted
// there would hang it as surely as one in the database's place.
TEST_F(UnusableDatabase, ACompanionThatIsNoRegularFileIsRefused)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = dbPath + QLatin1String(suffix);
        for (bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(suffix) + (fifo ? " pipe" : " folder"));
            if (fifo)
                ASSERT_EQ(::mkfifo(QFile::encodeName(companion).constData(), 0600), 0);
            else
                ASSERT_TRUE(QDir().mkdir(companion));
            for (ConnectMode mode : {ConnectMode::Read, ConnectMode::ReadWrite}) {
                const std::optional<QString> error = OpenErrorWithin(connectionString, mode);
                ASSERT_TRUE(error.has_value()) << "the open hung";
                EXPECT_EQ(*error, companion + u" は通常のファイルではありません");
            }
            // Each companion is removed before the next is made, so the error can only name the
            // one under test.
            ASSERT_TRUE(fifo ? QFile::remove(companion) : QDir().rmdir(companion));
        }
    }
    // With the companions gone the same file opens again, which shows that they alone caused the
    // refusals.
    EXPECT_EQ(OpenErrorWithin(connectionString, ConnectMode::ReadWrite), QString());
}

// At quit the log is folded back: the database file alone, copied without its companions,
// holds the newest rows, and no companion is left beside it.
TEST_F(StoreTest, FoldingTheJournalLeavesEveryRowInTheDatabaseFileAlone)
{
    InsertDic(dm, {u"11"_s, u"最後の辞書"_s, u"さ"_s, false});
    NextDicCD(dm);  // a reader open on another channel, as the main window's lists are
    dm.PrepareDicLookup(u"R"_s);
    dm.ADOQuery4.SQL = QStringList{u"SELECT Cate1Name FROM Tm_Cate1"_s};
    dm.ADOQuery4.Open();
    dm.CloseAll();
    // A condition of the test rather than a result: if closing had already emptied the log, the
    // copy made below would hold the row even without the fold.
    ASSERT_TRUE(QFile::exists(dbPath + u"-wal"_s)) << "the row sits in the log";

    FoldJournalIntoDatabase(connectionString);
    EXPECT_FALSE(QFile::exists(dbPath + u"-wal"_s));
    EXPECT_FALSE(QFile::exists(dbPath + u"-shm"_s));
    const QString alone = dir.path(u"copy.wkd"_s);
    // Only the database file is copied. A row still waiting in the log would be missing from the
    // copy, and the look-up by name below would throw.
    ASSERT_TRUE(QFile::copy(dbPath, alone));
    TDataModule1 copy([&] { return BuildConnectionString(alone, kDefaultDbPassword); });
    EXPECT_EQ(FindDicCD(copy, u"最後の辞書"_s), u"11"_s);
    copy.CloseAll();

    QFile::remove(dbPath);
    EXPECT_THROW(FoldJournalIntoDatabase(connectionString), Error) << "a missing file is not made";
    EXPECT_FALSE(QFile::exists(dbPath));
}

// The password record's numbers come from the file; edited ones are reported as damage
// at once, rather than set the program hashing for years.
TEST_F(UnusableDatabase, ImplausiblePasswordRecordIsDamage)
{
    // The edits sit on both sides of the accepted ranges: 1000001 iterations is refused where
    // 1000000 passes below, and a verifier of 31 or 33 bytes is refused. SQLite keeps 'many' as
    // text and 20000.5 as a real number even in an INTEGER column, so the types need checking as
    // well as the values.
    const QStringList edits = {
        u"Iterations = 2000000000"_s,
        u"Iterations = 1000001"_s,
        u"Iterations = 0"_s,
        u"Iterations = -5"_s,
        u"Iterations = 4294967297"_s,  // 1 when cut to 32 bits
        u"Iterations = 'many'"_s,
        u"Iterations = 20000.5"_s,
        u"Salt = x''"_s,
        u"Salt = zeroblob(7)"_s,
        u"Salt = zeroblob(100000)"_s,
        u"Verifier = x''"_s,
        u"Verifier = zeroblob(31)"_s,
        u"Verifier = zeroblob(33)"_s,
        u"Verifier = zeroblob(1000000)"_s,
    };
    const QByteArray original = test::ReadBytes(dbPath);
    for (const QString& edit : edits) {
        SCOPED_TRACE(edit.toStdString());
        // The restore has to come first: sql() opens the database with its password too, and would
        // be refused while the record of the case before is still damaged.
        test::WriteBytes(dbPath, original);
        sql(u"UPDATE Wk_Password SET "_s + edit);
        const std::optional<QString> error = OpenErrorWithin(connectionString, ConnectMode::ReadWrite);
        ASSERT_TRUE(error.has_value()) << "the password check did not end";
        EXPECT_EQ(*error, u"データベースが壊れています: パスワードの記録 (Wk_Password) の値が正しくありません ("_s
                              + dbPath + u')');
    }

    // The bounds leave the generator's own values, and a smaller count, usable.
    test::WriteBytes(dbPath, original);
    sql(u"UPDATE Wk_Password SET Iterations = 1000000"_s);
    // The stored verifier was made with another count, so the hash differs and the answer is a
    // wrong password, not damage.
    EXPECT_EQ(OpenErrorWithin(connectionString, ConnectMode::ReadWrite), u"not a valid password ("_s + dbPath + u')')
        << "a plausible record is checked, and fails on the changed count";
}

TEST_F(UnusableDatabase, ReadOnlyModeRefusesWrites)
{
    // "R" prepares the query for reading only; the editing test below passes "RW" to write through
    // the same query.
    dm.PrepareWorkQuery(u"R"_s);
    dm.ADOQuery1.SQL = {u"UPDATE Tw_Clipbd SET ClipbdMemo = 'x'"_s};
    EXPECT_THROW(dm.ADOQuery1.ExecSQL(), Error);
    EXPECT_EQ(LoadClipbdMemo(dm), QString());
}

TEST_F(UnusableDatabase, FileLockedByAnotherProcessReportsBusy)
{
    QProcess holder;
    holder.start(u"sqlite3"_s, {dbPath});
    ASSERT_TRUE(holder.waitForStarted());
    // The word is printed only after the BEGIN has been carried out, so reading it back tells the
    // test that the lock is held. Starting the save earlier would be a race that the save could
    // win.
    holder.write("BEGIN EXCLUSIVE;\nDELETE FROM Tw_Clipbd WHERE ID = 0;\n.print locked\n");
    while (!holder.readAllStandardOutput().contains("locked"))
        ASSERT_TRUE(holder.waitForReadyRead(5000));

    try {
        SaveClipbdMemo(dm, u"x"_s);
        ADD_FAILURE() << "a locked file was written";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"locked"_s)) << e.Message().toStdString();
    }
    holder.write("ROLLBACK;\n.quit\n");
    // The tool must have ended, and its lock with it, before the same data module tries again.
    holder.waitForFinished();
    SaveClipbdMemo(dm, u"x"_s);
    EXPECT_EQ(LoadClipbdMemo(dm), u"x"_s);
}

TEST_F(StoreTest, EveryPrepareTakesTheCurrentConnectionString)
{
    const QString other = dir.path(u"moved.wkd"_s);
    ASSERT_TRUE(QFile::copy(dbPath, other));
    SaveClipbdMemo(dm, u"first"_s);
    connectionString = BuildConnectionString(other, kDefaultDbPassword);
    // The copy was made before "first" was saved, so an empty memo proves that this read went to
    // the new file.
    EXPECT_EQ(LoadClipbdMemo(dm), QString());
    SaveClipbdMemo(dm, u"second"_s);
    connectionString = BuildConnectionString(dbPath, kDefaultDbPassword);
    // "second" went into the copy only, so the first file still holds its own memo.
    EXPECT_EQ(LoadClipbdMemo(dm), u"first"_s);
}

TEST_F(StoreTest, EditIsPostedWhenTheCursorMoves)
{
    sql(u"INSERT INTO Tm_Cate2 VALUES (1, 1, 'a', 'a', 0), (1, 2, 'b', 'b', 0), (2, 1, 'a', 'a', 0)"_s);
    dm.PrepareWorkQuery(u"RW"_s);
    DbQuery& q = dm.ADOQuery1;
    // The key columns are not selected, so the edit has to find its row in some other way. The row
    // 2/1 has the same name and flag; an update that matched on the selected values would change
    // it as well.
    q.SQL = {u"SELECT Cate2Name, DELFlg FROM Tm_Cate2 WHERE Cate1CD = 1 ORDER BY Cate2CD"_s};
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    q.First();
    // The name is given in small letters while the query selects DELFlg, so fields are found
    // whatever their letter case.
    q.SetFieldValue(u"delflg"_s, true);
    q.Next();
    // Nothing was posted explicitly. Moving off the row wrote the edit, and only to row 1/1.
    EXPECT_EQ(column(u"SELECT Cate1CD || '/' || Cate2CD FROM Tm_Cate2 WHERE DELFlg = 1"_s), QStringList{u"1/1"_s});
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsString(), QString()) << "past the end every field reads empty";
    // Empty text is no number, so reading it as one is an error rather than 0.
    EXPECT_THROW(q.Fields(0).AsInteger(), Error);
}

TEST_F(StoreTest, TextLooksUpIgnoreCaseAndLeftCountsUtf16Units)
{
    sql(u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, Yomi) VALUES (11, 'Ärger Abc', '')"_s);
    // The Ä is folded as well; SQLite's built-in NOCASE folds only the 26 ASCII letters and would
    // miss it.
    EXPECT_EQ(FindDicCD(dm, u"ärger aBC"_s), u"11"_s);
    // The emoji takes two UTF-16 units, so a length of 2 gives it alone. A length of 9 gives the
    // whole of 'ab', and -1 gives empty text.
    EXPECT_EQ(column(u"SELECT Left16('😀ab', 2) || '|' || Left16('ab', 9) || '|' || Left16('ab', -1)"_s),
              QStringList{u"😀|ab|"_s});
}

} // namespace
} // namespace wk
