// The options dialog's database buttons: a new place, a backup, a restore.
#include "store/Data.h"
#include "store/DataModule.h"
#include "tests/options/OptionFixture.h"
#include "tests/store/ColumnOf.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Presses the backup, restore and new-place buttons against real database files. The fixture's
// chosen stands for the path picked in the file dialog and answer for the reply to a question, so
// both must be set before the click that uses them; told, asked, errors and questions gather up
// until a test clears them. dictionaries() opens the file at a given path by itself, so a test
// sees what a copy or a move left on disk.
class DataButtonsTest : public test::OptionFixture {
protected:
    DataButtonsTest()
    {
        TDataModule1 dm([this] { return host.settings.ConnectionString; });
        // The copied template already holds one dictionary, so an untouched database counts two.
        InsertDic(dm, {u"11"_s, u"元の辞書"_s, QString(), false});
    }
    QStringList dictionaries(const QString& path)
    {
        // Sorted by code, so the lists compare in a fixed order.
        return test::ColumnOf(BuildConnectionString(path, kDefaultDbPassword), u"SELECT Cate1Name FROM Tm_Cate1 ORDER BY Cate1CD"_s);
    }
};

TEST_F(DataButtonsTest, ABackupIsACopyOfTheDataAndNeverTheFileInUse)
{
    open();
    chosen = host.settings.DbPath;
    click(control<QPushButton>("Bt_Bkup"));
    EXPECT_EQ(told, QStringList{u"現在利用中のデータにバックアップはできません"_s});
    EXPECT_TRUE(apply()->isEnabled()) << "every data button counts as a change";
    // The file dialog came first: the path in use is refused only after it is picked.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].save);
    EXPECT_EQ(questions[0].fileName, u"Wakuran.wkd"_s);
    EXPECT_EQ(questions[0].defaultSuffix, u"wkd"_s);

    told.clear();
    chosen = dir.path(u"documents/backup.wkd"_s);
    click(control<QPushButton>("Bt_Bkup"));
    EXPECT_EQ(told, QStringList{u"バックアップが完了しました"_s});
    EXPECT_EQ(dictionaries(chosen), QStringList({u"クリップボード"_s, u"元の辞書"_s}));
    EXPECT_EQ(host.settings.BackupPath, chosen);
    EXPECT_EQ(key(u"System", u"Bkup"), u"(none)"_s) << "the path is stored at the next save";

    // Once more over the same file: asked first; Cancel copies nothing.
    told.clear();
    answer = false;
    click(control<QPushButton>("Bt_Bkup"));
    // One question in total, so the first backup, to a new file, asked nothing.
    EXPECT_EQ(asked, QStringList{u"同名のファイルが存在します。上書きしてよろしいですか？"_s});
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(questions.back().folder, dir.path(u"documents/"_s)) << "the dialog opens in the last backup's folder";
}

TEST_F(DataButtonsTest, ARestoreReplacesTheDataOnlyFromAWakuranFile)
{
    open();
    chosen = dir.path(u"documents/backup.wkd"_s);
    click(control<QPushButton>("Bt_Bkup"));
    {
        // Makes three dictionaries against the backup's two, so the count tells whether a restore
        // took place.
        TDataModule1 dm([this] { return host.settings.ConnectionString; });
        InsertDic(dm, {u"12"_s, u"後から足した辞書"_s, QString(), false});
    }

    // Not a database: refused before anything is asked or overwritten.
    const QString text = dir.path(u"documents/notes.wkd"_s);
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a database");
    notes.close();
    chosen = text;
    told.clear();
    asked.clear();
    click(control<QPushButton>("Bt_Restore"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(dictionaries(host.settings.DbPath).size(), 3);

    // asked is not cleared after this, so the single question checked below also shows that this
    // refusal came without one.
    chosen = host.settings.DbPath;
    click(control<QPushButton>("Bt_Restore"));
    EXPECT_EQ(told, QStringList{u"バックアップデータを指定してください"_s});

    told.clear();
    chosen = dir.path(u"documents/backup.wkd"_s);
    click(control<QPushButton>("Bt_Restore"));
    EXPECT_EQ(asked, QStringList{u"バックアップファイルで上書きします。よろしいですか？"_s});
    EXPECT_EQ(told, QStringList{u"復元が完了しました"_s});
    EXPECT_EQ(dictionaries(host.settings.DbPath), QStringList({u"クリップボード"_s, u"元の辞書"_s}));
}

TEST_F(DataButtonsTest, ANewPlaceIsMovedToAtTheNextSaveEvenAfterCancel)
{
    open();
    chosen = dir.path(u"documents/moved.wkd"_s);
    click(control<QPushButton>("Bt_DicFolder"));
    EXPECT_EQ(status(), u"データ："_s + chosen);
    EXPECT_EQ(questions.back().folder, host.folders.DataFolder);
    click(cancelButton());
    EXPECT_EQ(host.pending, chosen) << "the place outlives the dialog";
    EXPECT_TRUE(QFile::exists(host.folders.DefaultDbPath));

    // Kept as a copy because the save changes DbPath.
    const QString old = host.settings.DbPath;
    open();
    // The move hangs on the pending path and not on an environment: saving environment 2 carries
    // it out as well, and the new name goes to the plain System section.
    pickEnvironment(2);
    click(ok());
    EXPECT_EQ(host.settings.DbPath, chosen);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_EQ(dictionaries(chosen), QStringList({u"クリップボード"_s, u"元の辞書"_s}));
    EXPECT_EQ(key(u"System", u"DBName"), chosen);
    EXPECT_EQ(host.settings.ConnectionString, BuildConnectionString(chosen, kDefaultDbPassword));
}

TEST_F(DataButtonsTest, AMoveThatFailsKeepsTheOldFileAndStaysPending)
{
    open();
    // Under a file, where no folder can be made.
    chosen = host.folders.DefaultDbPath + u"/sub/moved.wkd"_s;
    click(control<QPushButton>("Bt_DicFolder"));
    click(ok());
    EXPECT_EQ(errors.size(), 1) << "the failed move is reported";
    EXPECT_EQ(host.settings.DbPath, host.folders.DefaultDbPath);
    // The path stays with the host, so a later save can try again.
    EXPECT_EQ(host.pending, chosen);
    EXPECT_EQ(dictionaries(host.settings.DbPath).size(), 2);
    // No name is stored for a move that did not happen, so the settings do not point to a missing
    // file.
    EXPECT_EQ(key(u"System", u"DBName"), u"(none)"_s);
}

} // namespace
} // namespace wk
