// The removal against temporary homes: what goes, what stays, and the trash it lands in.
#include "cleaner/Removal.h"
#include "platform/FreedesktopFiles.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

// lstat examines the link itself where stat would follow it, so a link with a missing target still
// counts. A path that does not exist gives false.
bool IsLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A user's home: the data home (XDG_DATA_HOME, where the trash lives too) with a data
// folder holding the settings, the log and the database with its journals, and a backup
// in the documents folder.
class Home : public testing::Test {
protected:
    // The backup has the same file name as the database, so a removal that went by name alone
    // would show up in the tests.
    Home()
    {
        QDir().mkpath(data());
        QDir().mkpath(home(u"Documents"_s));
        test::WriteBytes(folder(u"Wakuran.ini"_s), "[Window]\r\nWindowLeft=10\r\n");
        test::WriteBytes(folder(u"Wakuran.Log"_s), "2026/12/15 9:00:00：起動\r\n");
        MakeDatabase(folder(u"Wakuran.wkd"_s));
        test::WriteBytes(backup(), "the backup");
    }

    // Without a name this is the temporary home itself.
    QString home(const QString& name = QString()) const { return dir.path(name); }
    QString appData() const { return home(u"data/"_s); }
    QString data() const { return home(u"data/Wakuran"_s); }
    QString folder(const QString& name) const { return data() + u'/' + name; }
    QString backup() const { return home(u"Documents/Wakuran.wkd"_s); }
    // The desktop trash keeps the content under files and a .trashinfo record of the same name
    // under info. This path holds only while no other Wakuran lies in the trash.
    QString trashed(const QString& name = QString()) const { return home(u"data/Trash/files/Wakuran"_s) + (name.isEmpty() ? QString() : u'/' + name); }
    QString trashInfo() const { return home(u"data/Trash/info/Wakuran.trashinfo"_s); }

    static void MakeDatabase(const QString& path)
    {
        // The length is given because the header ends in a null byte: 15 characters and the null
        // make 16, and without it the null would be left out.
        test::WriteBytes(path, QByteArray("SQLite format 3\0", 16));
        test::WriteBytes(path + u"-wal"_s, "journal");
        test::WriteBytes(path + u"-shm"_s, "shared");
    }
    // Rewrites the whole settings file, so the [Window] section is lost. The data folder must
    // exist already.
    void SetDbName(const QString& value)
    {
        test::WriteBytes(folder(u"Wakuran.ini"_s), "[System]\r\nDBName=" + QFile::encodeName(value) + "\r\n");
    }

    // Does the real move to the trash but records each path first, so a test can tell a move never
    // tried from one that failed.
    RemovalOutcome Remove(const QString& appDataFolder)
    {
        return RemoveWakuranData(appDataFolder, [this](const QString& path) {
            trashCalls << path;
            return files.MoveFolderToTrash(path);
        });
    }
    RemovalOutcome Remove() { return Remove(appData()); }

    test::TempFolder dir;
    // Set after dir exists and before files is made, so everything that follows sees the temporary
    // data home.
    test::ScopedEnv dataHome{"XDG_DATA_HOME", QFile::encodeName(dir.path(u"data"_s))};
    FreedesktopFiles files;
    QStringList trashCalls;
};

TEST_F(Home, TheDatabaseIsDeletedAndTheFolderLandsInTheTrash)
{
    const RemovalOutcome outcome = Remove();
    EXPECT_TRUE(outcome.removed);
    EXPECT_TRUE(outcome.notDone.isEmpty()) << outcome.notDone.join(u'\n').toStdString();
    // The order counts: the database is reported before the folder.
    EXPECT_EQ(outcome.done, QStringList({u"データベース %1 を削除しました"_s.arg(folder(u"Wakuran.wkd"_s)),
                                         u"データフォルダ %1 をごみ箱へ移しました（ごみ箱から元に戻せます）"_s.arg(data())}))
        << "what went, and where, for the message";
    EXPECT_EQ(outcome.dataFolder, data());
    EXPECT_FALSE(outcome.nothingThere);
    EXPECT_FALSE(QFileInfo::exists(data()));

    // The folder can be taken back from the trash, with its settings and log...
    EXPECT_EQ(test::ReadBytes(trashed(u"Wakuran.ini"_s)), "[Window]\r\nWindowLeft=10\r\n");
    EXPECT_TRUE(QFileInfo::exists(trashed(u"Wakuran.Log"_s)));
    const QByteArray info = test::ReadBytes(trashInfo());
    EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.toStdString();
    EXPECT_TRUE(info.contains(QByteArray(QByteArray("Path=") + QFile::encodeName(data())))) << info.toStdString();
    EXPECT_TRUE(info.contains("DeletionDate=")) << info.toStdString();
    // ...but the database, deleted first, is gone for good, journals and all.
    EXPECT_FALSE(QFileInfo::exists(trashed(u"Wakuran.wkd"_s)));
    EXPECT_FALSE(QFileInfo::exists(trashed(u"Wakuran.wkd-wal"_s)));
    EXPECT_FALSE(QFileInfo::exists(trashed(u"Wakuran.wkd-shm"_s)));
    EXPECT_EQ(test::ReadBytes(backup()), "the backup") << "backups are not the tool's to remove";
}

TEST_F(Home, ADatabaseMovedElsewhereIsDeletedThereAndTheBackupStays)
{
    struct Case {
        const char* name;
        int mode;
    };
    // Deleting a file takes write permission on its folder, not on the file, so the read-only
    // database must go as well.
    for (const Case& c : {Case{"writable", 0600}, Case{"read-only", 0400}}) {
        SCOPED_TRACE(c.name);
        // The space in the name checks that DBName is read to its end.
        const QString moved = home(u"elsewhere/My data.wkd"_s);
        QDir().mkpath(home(u"elsewhere"_s));
        MakeDatabase(moved);
        ASSERT_EQ(::chmod(QFile::encodeName(moved).constData(), c.mode), 0);
        // The case before sent the data folder to the trash, and SetDbName needs it back.
        QDir().mkpath(data());
        SetDbName(moved);
        // DBName points elsewhere, so this is not the database in use; it leaves the data home
        // along with the folder.
        test::WriteBytes(folder(u"Wakuran.wkd"_s), "an old default database");

        const RemovalOutcome outcome = Remove();
        EXPECT_TRUE(outcome.removed);
        EXPECT_FALSE(QFileInfo::exists(moved));
        EXPECT_FALSE(QFileInfo::exists(moved + u"-wal"_s));
        EXPECT_FALSE(QFileInfo::exists(moved + u"-shm"_s));
        EXPECT_TRUE(outcome.done.join(u'\n').contains(moved)) << outcome.done.join(u'\n').toStdString();
        EXPECT_EQ(test::ReadBytes(backup()), "the backup");
        EXPECT_FALSE(QFileInfo::exists(data()));
        // Empties the trash so that the next case's folder does not meet one of the same name
        // there.
        QDir(home(u"data/Trash"_s)).removeRecursively();
    }
}

// DBName as someone might have left it: none of these may cost a file outside the data
// folder. The folder itself still goes to the trash.
TEST_F(Home, NoHostileDatabaseNameCostsAFileOutsideTheDataFolder)
{
    const QString sentinel = home(u"notes.txt"_s);
    const QString link = home(u"Documents/link.wkd"_s);
    const QString others = home(u"others.wkd"_s);
    const QString fifo = home(u"pipe.wkd"_s);
    // Made once outside the loop, since no case may remove it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString name;
        QString dbName;
        QString mustStay;   // a file (or device) that must be there afterwards
        bool refused;       // the message says the database was left
    };
    // Several names really lead to the sentinel: data()/../../notes.txt climbs from data/Wakuran
    // through data to the home and so means notes.txt there. An empty name is not a refusal, so
    // that case expects nothing reported as left.
    const QList<Case> cases{
        {u"a directory"_s, home(u"Documents"_s), backup(), true},
        {u"the root folder"_s, u"/"_s, sentinel, true},
        {u"the home folder"_s, home(), sentinel, true},
        {u"a path with .."_s, data() + u"/../../notes.txt"_s, sentinel, true},
        {u"a relative path"_s, u"notes.txt"_s, sentinel, true},
        {u"a link to a file elsewhere"_s, link, sentinel, true},
        {u"a named pipe"_s, fifo, fifo, true},
        {u"a file of another user"_s, others, others, true},
        {u"empty"_s, QString(), sentinel, false},
    };
    // The current folder belongs to the whole process, so it is put back after the loop for later
    // tests.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(home());  // where a relative name would lead
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.dbName == others && ::geteuid() != 0)
            continue;  // only root can make a file of another user
        // Written afresh for each case, so damage done in one cannot be mistaken for damage in the
        // next.
        test::WriteBytes(sentinel, "keep me");
        // QFile::link fails if the name is taken. remove deletes the old link, not the file it
        // leads to.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(sentinel, link));
        // Has the proper SQLite header, so the owner and not the content must be the reason for
        // leaving it.
        test::WriteBytes(others, QByteArray("SQLite format 3\0", 16));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(others).constData(), kOtherUser, kOtherUser), 0);
        }
        QDir().mkpath(data());
        SetDbName(c.dbName);

        const RemovalOutcome outcome = Remove();
        EXPECT_TRUE(QFileInfo::exists(c.mustStay));
        EXPECT_EQ(test::ReadBytes(sentinel), "keep me");
        EXPECT_EQ(test::ReadBytes(backup()), "the backup");
        EXPECT_TRUE(IsLink(link)) << "the link itself stays too";
        EXPECT_TRUE(QFileInfo(home()).isDir());
        EXPECT_TRUE(outcome.removed) << "the data folder is the tool's to remove";
        // A refused database adds exactly one entry here while removed stays true: the two results
        // are independent.
        EXPECT_EQ(outcome.notDone.size(), c.refused ? 1 : 0) << outcome.notDone.join(u'\n').toStdString();
        if (c.refused) {
            // The message must quote the name, so the user can find what was left.
            EXPECT_TRUE(outcome.notDone.join(u'\n').contains(c.dbName)) << outcome.notDone.join(u'\n').toStdString();
        }
        QDir(home(u"data/Trash"_s)).removeRecursively();
    }
    QDir::setCurrent(cwd);
}

TEST_F(Home, ADataFolderThatIsALinkIsLeftWithEverythingItLeadsTo)
{
    const QString real = home(u"real/Wakuran"_s);
    // Only the parent is made, because the rename needs the target name to be free. Afterwards
    // data() is free for the link.
    QDir().mkpath(home(u"real"_s));
    ASSERT_TRUE(QDir().rename(data(), real));
    ASSERT_TRUE(QFile::link(real, data()));

    const RemovalOutcome outcome = Remove();
    EXPECT_FALSE(outcome.removed);
    EXPECT_TRUE(trashCalls.isEmpty());
    EXPECT_TRUE(IsLink(data()));
    // The folder is judged before the database is touched; the other way round, this file would be
    // gone through the link.
    EXPECT_TRUE(QFileInfo::exists(real + u"/Wakuran.wkd"_s)) << "not even the database it names";
    EXPECT_TRUE(QFileInfo::exists(real + u"/Wakuran.ini"_s));
    ASSERT_EQ(outcome.notDone.size(), 1);
    EXPECT_TRUE(outcome.notDone.first().contains(u"シンボリックリンク"_s));
}

TEST_F(Home, ADataFolderOfAnotherUserIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";
    // Only the folder changes hands, not the files in it, so its owner alone must be enough to
    // protect the database.
    ASSERT_EQ(::chown(QFile::encodeName(data()).constData(), kOtherUser, kOtherUser), 0);
    const RemovalOutcome outcome = Remove();
    EXPECT_FALSE(outcome.removed);
    EXPECT_TRUE(trashCalls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder(u"Wakuran.wkd"_s)));
}

TEST_F(Home, WithoutAUsableDataHomeNothingAtAllIsRemoved)
{
    test::WriteBytes(home(u"plain-file"_s), "x");
    const QString cwd = QDir::currentPath();
    // From here the relative "data/" leads to the real data folder, as does the path with "..".
    // Both must be refused for their form, not because nothing is found there.
    QDir::setCurrent(home());
    for (const QString& appData : {QString(), u"data/"_s, home(u"missing/"_s), home(u"plain-file"_s),
                                   home(u"data/../data/"_s)}) {
        SCOPED_TRACE(appData.toStdString());
        const RemovalOutcome outcome = Remove(appData);
        EXPECT_FALSE(outcome.removed);
        EXPECT_TRUE(outcome.done.isEmpty());
        // An unusable data home is reported as a failure, unlike a missing data folder, which
        // leaves notDone empty.
        EXPECT_EQ(outcome.notDone.size(), 1);
        EXPECT_TRUE(trashCalls.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(folder(u"Wakuran.wkd"_s)));
        EXPECT_TRUE(QFileInfo::exists(folder(u"Wakuran.ini"_s)));
    }
    QDir::setCurrent(cwd);
}

TEST_F(Home, AMissingDataFolderMeansNothingToRemoveNotPretendedRemoved)
{
    // Removes only the data folder. The data home remains, which sets this apart from an unusable
    // one.
    ASSERT_TRUE(QDir(data()).removeRecursively());
    const RemovalOutcome outcome = Remove();
    EXPECT_FALSE(outcome.removed);
    EXPECT_TRUE(outcome.nothingThere);
    EXPECT_EQ(outcome.dataFolder, data());
    EXPECT_TRUE(trashCalls.isEmpty());
    EXPECT_TRUE(outcome.done.isEmpty());
    EXPECT_TRUE(outcome.notDone.isEmpty()) << outcome.notDone.join(u'\n').toStdString();
    EXPECT_EQ(test::ReadBytes(backup()), "the backup");
}

TEST_F(Home, WithoutATrashTheFolderStaysAndSaysSo)
{
    // Lies outside the data folder, so its deletion can be told apart from what happens to the
    // folder.
    const QString moved = home(u"elsewhere.wkd"_s);
    MakeDatabase(moved);
    SetDbName(moved);
    // Calls the removal directly with a mover that always fails, so trashCalls records nothing
    // here.
    const RemovalOutcome outcome = RemoveWakuranData(appData(), [](const QString&) { return false; });
    EXPECT_FALSE(outcome.removed);
    EXPECT_TRUE(QFileInfo::exists(folder(u"Wakuran.ini"_s))) << "nothing destroyed outright instead";
    EXPECT_FALSE(QFileInfo::exists(moved)) << "the database goes first, as it always did";
    ASSERT_EQ(outcome.notDone.size(), 1);
    EXPECT_TRUE(outcome.notDone.first().contains(u"ごみ箱"_s));
    // One entry on each side: the database was deleted, the folder was not moved.
    EXPECT_EQ(outcome.done.size(), 1);
}

} // namespace
} // namespace wk
