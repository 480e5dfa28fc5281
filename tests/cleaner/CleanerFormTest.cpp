// WakuranClean's window, offscreen, over a temporary data home and a desktop that answers
// from the test: the running check, the question before anything goes, the outcome
// messages, and leaving without removing.
#include "cleaner/Unit1.h"
#include "widgets/Messages.h"
#include "mainwindow/U1_Main.h"
#include "platform/fake/FakeDesktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Makes the QApplication on the first call and returns the same one after that. Qt keeps using
// argc and argv for as long as the application lives, so they are static too.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "cleaner_tests";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen while QApplication is constructed, so this must be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);  // never torn down among statics
    return *app;
}

// The order of the members carries the setup: dir exists before XDG_DATA_HOME points into it,
// saved copies the message hooks before the constructor body replaces them, and desktop exists
// before form receives it for both parameters. Destruction runs backwards, so the form goes before
// its desktop.
class CleanerForm : public testing::Test {
protected:
    CleanerForm()
    {
        QDir().mkpath(dataFolder());
        test::WriteBytes(dataFolder() + u"/Wakuran.wkd"_s, "database");
        // The hooks record and return at once instead of opening a box, so a click runs through to
        // its outcome without blocking.
        Messages().inform = [this](QWidget*, const QString& text, const QString& caption) {
            told << text;
            captions << caption;
        };
        Messages().error = [this](QWidget*, const QString& text) { errors << text; };
        // Questions and information share the captions list, which therefore keeps them in the
        // order they appeared.
        Messages().ask = [this](QWidget*, const QString& text, const QString& caption) {
            asked << text;
            captions << caption;
            // Nothing may have gone before the answer.
            seenBeforeAnswer = QFileInfo::exists(dataFolder() + u"/Wakuran.wkd"_s) && trashCalls() == 0;
            // Read only when the question comes, so a test can change the answer between two
            // presses.
            return answer;
        };
        form.show();
    }
    // The hooks capture this, so they must be put back before the fixture's members are gone.
    ~CleanerForm() override { Messages() = saved; }

    QString dataFolder() const { return dir.path(u"data/Wakuran"_s); }
    QPushButton* button(const char* name) { return form.findChild<QPushButton*>(QString::fromLatin1(name)); }
    void start() { QTest::mouseClick(button("SpeedButton1"), Qt::LeftButton); }
    // filter matches part of a string, so an entry counts whatever path follows the call's name.
    int trashCalls() const { return static_cast<int>(desktop.calls.filter(u"MoveFolderToTrash"_s).size()); }

    QApplication& app = App();  // before any widget
    test::TempFolder dir;
    test::ScopedEnv dataHome{"XDG_DATA_HOME", QFile::encodeName(dir.path(u"data"_s))};
    MessageBoxes saved = Messages();
    QStringList told, captions, errors, asked;
    bool answer = true;
    bool seenBeforeAnswer = false;
    FakeDesktop desktop;
    TForm1 form{desktop, desktop};
};

TEST_F(CleanerForm, ShowsWhatItWillDo)
{
    EXPECT_EQ(form.objectName(), u"Form1"_s);
    EXPECT_EQ(form.windowTitle(), u"Wakuran4データファイル削除"_s);
    // Equal minimum and maximum sizes leave the user nothing to resize.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    const QTextEdit* memo = form.findChild<QTextEdit*>(u"Memo1"_s);
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    // What this system has: the data folder, the database DBName names, and the menu entry
    // and program, which the package manager removes.
    const QStringList lines{u"Wakuran4のデータフォルダ"_s, u"$XDG_DATA_HOME/Wakuran（通常は"_s,
                            u"~/.local/share/Wakuran）をごみ箱へ移し、"_s, u"設定のDBNameが指すデータベースを削除します。"_s,
                            QString(), u"メニューの項目とプログラム本体は、"_s, u"sudo apt remove wakuran で"_s,
                            u"パッケージを削除するまで残ります。"_s, QString(), u"バックアップファイルは削除しません。"_s};
    // split keeps empty pieces, and these compare equal to QString(), so the blank lines between
    // the paragraphs are checked as well.
    EXPECT_EQ(memo->toPlainText().split(u'\n'), lines);
    // Each line of the text is a block with its own alignment; the mask drops the vertical flags
    // before comparing.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << block.text().toStdString();
    EXPECT_EQ(button("SpeedButton1")->text(), u"削除処理を開始します。"_s);
    EXPECT_FALSE(button("SpeedButton1")->isFlat()) << "looks like a button, not like plain text";
    for (const QString& gone : {u"インストールしたフォルダ"_s, u"スタートメニュー"_s, u"レジストリ"_s})
        EXPECT_FALSE(memo->toPlainText().contains(gone)) << gone.toStdString();
    // Every line is shown whole in the fixed box, none wrapped or cut off.
    EXPECT_EQ(memo->document()->blockCount(), lines.size());
    // lineCount counts lines after layout: a text line wrapped once would give 2.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    // A document taller than the viewport would have to be scrolled to be read.
    EXPECT_LE(memo->document()->size().height(), memo->viewport()->height());
    EXPECT_EQ(button("BB_Can")->text(), u"キャンセル"_s);
    EXPECT_FALSE(button("BB_Can")->icon().isNull());
}

TEST_F(CleanerForm, LooksForWakuranAsTheProgramNamesItself)
{
    EXPECT_EQ(kWakuranWindowClass, kMainWindowClass);
    EXPECT_EQ(kWakuranTitle, kAppTitle);
    // With XDG_DATA_HOME set by the fixture, AppData is that folder with a slash at the end, while
    // Personal gives an empty string.
    EXPECT_EQ(TForm1::ReadShellFolder(u"AppData"_s), dir.path(u"data/"_s));
    EXPECT_EQ(TForm1::ReadShellFolder(u"Personal"_s), QString());
}

TEST_F(CleanerForm, RefusesWhileWakuranRunsShownHiddenOrStarting)
{
    struct Case {
        const char* name;
        bool window;
        bool visible;
        bool lockHeld;
    };
    // The last case has no window at all, so only the held lock can cause the refusal.
    for (const Case& c : {Case{"its window shown", true, true, false}, Case{"hidden in the tray", true, false, false},
                          Case{"starting: only the lock", false, false, true}}) {
        SCOPED_TRACE(c.name);
        // One form and one set of records serve all cases, so the messages are cleared for each.
        // asked is not cleared: its being empty covers the earlier rounds too.
        told.clear();
        desktop.windows.clear();
        if (c.window)
            desktop.windows.append({7, u"TF1_Main"_s, u"Wakuran4"_s, c.visible});
        desktop.heldElsewhere = c.lockHeld;
        start();
        EXPECT_EQ(told, QStringList{u"Wakuran4が動作中です。終了してください。"_s});
        EXPECT_TRUE(asked.isEmpty()) << "no question while it cannot go on";
        EXPECT_EQ(trashCalls(), 0);
        EXPECT_TRUE(QFileInfo::exists(dataFolder() + u"/Wakuran.wkd"_s));
        EXPECT_TRUE(form.isVisible()) << "ready for another try once Wakuran has ended";
    }
    // Another program's window of the same title is not Wakuran.
    desktop.windows = {{8, u"XTerm"_s, u"Wakuran4"_s}};
    // With the lock free and only the XTerm window present, the press goes through the question,
    // answered yes by default, to a single move to the trash.
    desktop.heldElsewhere = false;
    told.clear();
    start();
    EXPECT_EQ(trashCalls(), 1);
}

TEST_F(CleanerForm, AsksFirstThenSaysWhatWasDeletedAndWhereItWentAndCloses)
{
    start();
    EXPECT_EQ(asked, QStringList{u"Wakuranのデータを削除します。よろしいですか？"_s});
    EXPECT_TRUE(seenBeforeAnswer) << "nothing removed before the answer";
    EXPECT_EQ(desktop.calls.filter(u"MoveFolderToTrash"_s), QStringList{u"MoveFolderToTrash "_s + dataFolder()});
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + u"/Wakuran.wkd"_s));
    // The adjacent literals join before arg runs, so one call fills both %1 places.
    EXPECT_EQ(told, QStringList{u"削除しました。\n\n削除したもの：\n・データベース %1/Wakuran.wkd を削除しました\n"
                                u"・データフォルダ %1 をごみ箱へ移しました（ごみ箱から元に戻せます）"_s.arg(dataFolder())});
    // One caption from the question and one from the outcome. The round brackets keep the comma
    // from splitting the macro's arguments.
    EXPECT_EQ(captions, QStringList({u"WakuranClean"_s, u"WakuranClean"_s}));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CleanerForm, AnsweringNoTouchesNothingAndTheWindowStays)
{
    answer = false;
    start();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(desktop.calls.filter(u"MoveFolderToTrash"_s).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + u"/Wakuran.wkd"_s));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(form.isVisible());

    // The next press asks again, and a yes goes on.
    answer = true;
    // asked still holds the first question, so a second one makes the count 2.
    start();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(trashCalls(), 1);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CleanerForm, WakuranStartedWhileTheQuestionWaitedIsStillRefused)
{
    // Replaces only the fixture's question hook; the destructor still restores the saved ones.
    Messages().ask = [this](QWidget*, const QString& text, const QString&) {
        asked << text;
        // The window appears after the first running check has passed, so only another check after
        // the yes can catch it.
        desktop.windows = {{7, u"TF1_Main"_s, u"Wakuran4"_s, true}};  // the user started it meanwhile
        return true;
    };
    start();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(told, QStringList{u"Wakuran4が動作中です。終了してください。"_s});
    EXPECT_EQ(trashCalls(), 0);
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + u"/Wakuran.wkd"_s));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(CleanerForm, NothingToRemoveIsToldAsInformationNotAsAFailure)
{
    // The data home itself stays. The question is still asked, so the absence is reported only
    // after the yes.
    ASSERT_TRUE(QDir(dataFolder()).removeRecursively());
    start();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(told, QStringList{u"削除するWakuranのデータはありません。\n\nデータフォルダ %1 はありません。"_s.arg(dataFolder())});
    EXPECT_EQ(trashCalls(), 0);
    EXPECT_FALSE(form.isVisible()) << "nothing left to do";
}

TEST_F(CleanerForm, AFailureSaysWhatWasAndWasNotRemovedAndStaysForAnotherTry)
{
    desktop.trashWorks = false;
    start();
    // An assertion, because errors[0] is read next and must exist.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"削除できませんでした。"_s)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(dataFolder() + u"：ごみ箱へ移動できませんでした"_s)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(u"削除したもの：\n・データベース %1/Wakuran.wkd を削除しました"_s.arg(dataFolder())))
        << "the database went first";
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(form.isVisible());

    // The next press starts over, with the running check.
    desktop.calls.clear();
    desktop.windows = {{7, u"TF1_Main"_s, u"Wakuran4"_s, false}};
    start();
    EXPECT_EQ(told, QStringList{u"Wakuran4が動作中です。終了してください。"_s});
    desktop.windows.clear();
    desktop.trashWorks = true;
    // The first press already deleted the database, but the folder is still there, so this try
    // ends as a success.
    start();
    // told also holds the earlier running message, hence last().
    EXPECT_TRUE(told.last().startsWith(u"削除しました。"_s)) << told.last().toStdString();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CleanerForm, CancelAndEscLeaveEverythingInPlace)
{
    for (const char* how : {"キャンセル", "Esc"}) {
        SCOPED_TRACE(how);
        // The round before closed the form, so it has to be shown again.
        form.show();
        if (QByteArray(how) == "Esc")
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            QTest::mouseClick(button("BB_Can"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + u"/Wakuran.wkd"_s));
}

} // namespace
} // namespace wk
