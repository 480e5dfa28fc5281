// The options dialog: loading an environment, saving it and making it the one in effect,
// switching environments with unsaved changes.
#include "tests/options/OptionFixture.h"
#include "tests/support/SmallDisk.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using test::OptionFixture;

// The keys of environment 0 alone, which another environment shows but never writes.
const char* const kStandardOnly[] = {"CB_ClipDel", "Edt_DelDate", "Label2", "CB_DelErase", "CB_ClipErr",
                                     "Bt_DicFolder", "Bt_Bkup", "Bt_Restore"};

class OptionDialogTest : public OptionFixture {};

TEST_F(OptionDialogTest, OpeningShowsTheEnvironmentInEffect)
{
    profile().WriteAll({TextEntry(SettingKey::OptName, u"仕事用"_s, 2), BoolEntry(SettingKey::CrLf, true, 2),
                        IntegerEntry(SettingKey::AlphaBlend, 999, 2)});
    host.settings.ActiveEnvironment = 2;
    host.settings.HiddenTime = 42;  // no key in environment 2: the value in effect shows
    open();
    EXPECT_EQ(dialog->windowTitle(), u"Wakuran動作環境設定"_s);
    EXPECT_EQ(environment()->currentText(), u"2"_s);
    EXPECT_EQ(name()->text(), u"仕事用"_s);
    EXPECT_TRUE(name()->isEnabled());
    for (const char* own : kStandardOnly)
        EXPECT_FALSE(control<QWidget>(own)->isEnabled()) << own;
    EXPECT_TRUE(control<QCheckBox>("CB_CrLf")->isChecked());
    EXPECT_EQ(control<QSpinBox>("Edt_HidTime")->value(), 42);
    EXPECT_EQ(control<QSlider>("TB_AlphaBlend")->value(), 255) << "a stored value past the range shows at its end";
    EXPECT_EQ(host.previews.last(), 255) << "loading previews the opacity too";
    EXPECT_FALSE(apply()->isEnabled());
    EXPECT_EQ(status(), u"データ："_s + host.settings.DbPath);
    EXPECT_EQ(table()->horizontalHeaderItem(0)->text(), u"変換前"_s);
    EXPECT_EQ(table()->horizontalHeaderItem(1)->text(), u"変換後"_s);
    EXPECT_EQ(table()->columnWidth(0), 150);
    EXPECT_EQ(table()->columnWidth(1), 173);
    EXPECT_EQ(table()->palette().color(QPalette::Base), QColor(0xEB, 0xEB, 0xFF));

    // Environment 0: its name is fixed, its own controls usable.
    pickEnvironment(0);
    EXPECT_EQ(name()->text(), u"標準"_s);
    EXPECT_FALSE(name()->isEnabled());
    for (const char* own : kStandardOnly)
        EXPECT_TRUE(control<QWidget>(own)->isEnabled()) << own;
}

TEST_F(OptionDialogTest, OkWithoutChangesWritesTheEnvironmentAndMakesItActive)
{
    profile().WriteAll({TextEntry(SettingKey::OptName, u"三番"_s, 3)});
    open();
    pickEnvironment(3);
    click(ok());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(host.saved, QList<int>{3});
    EXPECT_EQ(host.settings.ActiveEnvironment, 3);
    EXPECT_EQ(host.settings.OptName, u"三番"_s);
    EXPECT_EQ(key(u"Config3", u"CrLf"), u"0"_s);
    EXPECT_EQ(key(u"Window3", u"AlphaBlend"), QString::number(host.settings.AlphaBlend));
    EXPECT_EQ(key(u"System3", u"OptName"), u"三番"_s);
    // Environment 0's own keys and the backup path are not written by another environment.
    for (QStringView own : {u"ClipDel", u"Deldate", u"DelErase", u"ClipDelay"})
        EXPECT_EQ(key(u"Config", own), u"(none)"_s) << own.toString().toStdString();
    EXPECT_EQ(key(u"System", u"Bkup"), u"(none)"_s);
    EXPECT_TRUE(QFile::exists(ConversionFile(host.folders, 3)));
    EXPECT_GE(host.workClosed, 1);
}

TEST_F(OptionDialogTest, AChangeEnablesApplyAndApplySavesWhileTheDialogStays)
{
    open();
    const std::function<void()> changes[] = {
        [&] { control<QCheckBox>("CB_WindowTop")->click(); },
        [&] { control<QCheckBox>("CB_AutoHid")->click(); },
        [&] { control<QSpinBox>("Edt_DelDate")->setValue(30); },
        [&] { control<QLineEdit>("Edt_BefWText")->setText(u"> "_s); },
        [&] { control<QSlider>("TB_AlphaBlend")->setValue(100); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        click(apply());
        ASSERT_FALSE(apply()->isEnabled());
        changes[i]();
        EXPECT_TRUE(apply()->isEnabled());
    }
    click(apply());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(key(u"Config", u"Deldate"), u"30"_s);
    EXPECT_EQ(key(u"Config", u"BefWText"), u"> "_s);
    EXPECT_EQ(host.settings.AlphaBlend, 100);
    EXPECT_EQ(host.previews.last(), 100);
}

TEST_F(OptionDialogTest, DependentControlsFollowTheirCheckBoxes)
{
    open();
    struct Case {
        const char* box;
        std::vector<const char*> dependents;
    };
    const Case cases[] = {{"CB_AutoHid", {"Edt_HidTime", "Label4"}},
                          {"CB_BefWord", {"Edt_BefWText", "CB_BefWLine"}},
                          {"CB_AftWord", {"Edt_AftWText", "CB_AftWLine"}},
                          {"CB_1Line", {"CB_Bunkatsu"}},
                          {"CB_ClipDel", {"Edt_DelDate", "Label2"}}};
    for (const Case& c : cases) {
        for (bool on : {true, false}) {
            control<QCheckBox>(c.box)->setChecked(on);
            for (const char* dependent : c.dependents)
                EXPECT_EQ(control<QWidget>(dependent)->isVisible(), on) << c.box << " " << dependent;
        }
    }
    // Clearing the split by lines clears the split by commas, so CommaWord is saved false.
    control<QCheckBox>("CB_1Line")->setChecked(true);
    control<QCheckBox>("CB_Bunkatsu")->setChecked(true);
    control<QCheckBox>("CB_1Line")->setChecked(false);
    EXPECT_FALSE(control<QCheckBox>("CB_Bunkatsu")->isChecked());
    click(ok());
    EXPECT_EQ(key(u"Config", u"CommaWord"), u"0"_s);
}

TEST_F(OptionDialogTest, SwitchingWithUnsavedChangesAsksAndSavesTheEnvironmentShownFirst)
{
    open();
    control<QCheckBox>("CB_CrLf")->setChecked(true);
    answer = true;
    pickEnvironment(1);
    EXPECT_EQ(asked, QStringList{u"変更した内容が保存されていません。保存しますか？"_s});
    EXPECT_EQ(key(u"Config", u"CrLf"), u"1"_s);
    EXPECT_EQ(host.saved, QList<int>{0}) << "environment 0 is made active before 1 is loaded";
    EXPECT_TRUE(name()->isEnabled());
    EXPECT_FALSE(apply()->isEnabled());

    // No: the change is dropped.
    control<QLineEdit>("Edt_AftWText")->setText(u"捨てる"_s);
    answer = false;
    pickEnvironment(2);
    EXPECT_EQ(key(u"Config1", u"AftWText"), u"(none)"_s);
    EXPECT_EQ(host.saved, QList<int>{0});
    // Nothing changed: no question.
    pickEnvironment(3);
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(OptionDialogTest, CancelAndTheCloseBoxSaveNothing)
{
    open();
    control<QCheckBox>("CB_CrLf")->setChecked(true);
    click(cancelButton());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(host.workClosed, 1);
    EXPECT_FALSE(QFile::exists(host.folders.IniPath) && key(u"Config", u"CrLf") == u"1"_s);
    EXPECT_TRUE(host.saved.isEmpty());

    open();
    control<QCheckBox>("CB_CrLf")->setChecked(true);
    dialog->close();
    EXPECT_TRUE(host.saved.isEmpty());
    EXPECT_EQ(host.workClosed, 1) << "the close box leaves the connection alone";

    // Esc is the cancel button.
    open();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(host.workClosed, 2);
    EXPECT_TRUE(host.saved.isEmpty());
}

TEST_F(OptionDialogTest, CountsOutsideTheirRangeAreNotTaken)
{
    open();
    QSpinBox* seconds = control<QSpinBox>("Edt_HidTime");
    seconds->setValue(12);
    for (const QString& typed : {u"abc"_s, u"5000"_s, u"-3"_s}) {
        seconds->selectAll();
        QTest::keyClicks(seconds, typed);
        QTest::keyClick(seconds, Qt::Key_Tab);
    }
    click(ok());
    const int stored = key(u"Config", u"HiddenTime").toInt();
    EXPECT_GE(stored, 0);
    EXPECT_LE(stored, 999);
}

TEST_F(OptionDialogTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheEditsStay)
{
    profile().WriteAll({BoolEntry(SettingKey::CrLf, false)});
    open();
    control<QCheckBox>("CB_CrLf")->setChecked(true);
    // A folder in the file's place: nothing can replace it.
    QFile::remove(host.folders.IniPath);
    QDir().mkpath(host.folders.IniPath);
    click(ok());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    EXPECT_TRUE(control<QCheckBox>("CB_CrLf")->isChecked());
    EXPECT_TRUE(apply()->isEnabled());
    EXPECT_TRUE(host.saved.isEmpty());
}

// On a disk with room for the settings but not for the conversion table, a change of a
// check box alone is saved: the table as its file holds it is not written again. A
// refused write says why, and what was on the disk stays.
TEST_F(OptionDialogTest, OnAFullDiskTheTableIsWrittenOnlyWhenChangedAndTheReasonIsGiven)
{
    const QString folder = host.folders.DataFolder;
    if (!test::MountSmallDisk(folder))
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const auto unmount = qScopeGuard([&] {
        dialog.reset();
        test::UnmountSmallDisk(folder);
    });
    const QString cnv = ConversionFile(host.folders, 0);
    QByteArray rows;
    for (int i = 0; rows.size() < 30000; ++i)
        rows += "\"before" + QByteArray::number(i) + "\",\"" + QByteArray(40, 'a') + "\"\r\n";
    test::WriteBytes(cnv, rows);
    profile().WriteAll({BoolEntry(SettingKey::CrLf, false)});
    // Room for the settings (a page or two) and no more.
    test::WriteBytes(folder + u"spare"_s, QByteArray(16384, 's'));
    ASSERT_TRUE(test::FillDisk(folder + u"filler"_s));
    ASSERT_TRUE(QFile::remove(folder + u"spare"_s));

    open();
    control<QCheckBox>("CB_CrLf")->setChecked(true);
    click(apply());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(key(u"Config", u"CrLf"), u"1"_s);
    EXPECT_EQ(test::ReadBytes(cnv), rows);

    // A changed table needs the room it has not got.
    table()->item(0, 1)->setText(u"changed"_s);
    click(apply());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], cnv + u" に書き込めません: ディスクの空きが足りません（No space left on device）"_s);
    EXPECT_EQ(test::ReadBytes(cnv), rows);

    // With no room at all, the settings say so too.
    table()->item(0, 1)->setText(QString::fromLatin1(QByteArray(40, 'a')));
    control<QCheckBox>("CB_CrLf")->setChecked(false);
    ASSERT_TRUE(test::FillDisk(folder + u"filler"_s));
    errors.clear();
    click(apply());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], host.folders.IniPath + u" に書き込めません: ディスクの空きが足りません（No space left on device）"_s);
    EXPECT_EQ(key(u"Config", u"CrLf"), u"1"_s);
    EXPECT_EQ(test::ReadBytes(cnv), rows);
}

} // namespace
} // namespace wk
