/*
 * Tests the main window as a whole: copies become phrases, phrases are sent to other windows, and
 * settings, timers and failures are handled on the way. The window runs on a FakeDesktop, which
 * supplies clipboard, windows and pointer and records the calls made to it, while the database and
 * the settings file are real files in a temporary folder. A test usually calls start(), feeds the
 * desktop through copy() or its fields, drives timers by hand with tick(), and then reads the
 * lists. Captures run on threads of their own, so copy() waits for CaptureDone before it returns.
 * Resetting the window stands for closing the program. Message boxes, clock, pauses and regional
 * settings are replaced for the length of each test.
 */
#include "core/Clock.h"
#include "core/Pause.h"
#include "widgets/Messages.h"
#include "mainwindow/PhraseRows.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/U1_Main.h"
#include "platform/fake/FakeDesktop.h"
#include "settings/ProfileFile.h"
#include "settings/SettingKeys.h"
#include "store/Data.h"
#include "store/datetext/RegionalSettings.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QComboBox>
#include <QProgressBar>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <semaphore>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

QApplication& App()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so all three
    // must be static.
    static int argc = 1;
    static char name[] = "mainwindow_tests";
    static char* argv[] = {name, nullptr};
    // The platform is chosen when the QApplication is created, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing Qt down among the other static objects at exit crashes.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QStringList Rows(const QListWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows.append(list.item(i)->text());
    return rows;
}

// A main window on the fake desktop with a fresh data folder beside the real templates.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest()
    {
        App();
        // The boxes are shared by the whole program, so they are replaced here and put back in the
        // destructor. The replacements write into this fixture and must not outlive it.
        Messages().inform = [this](QWidget*, const QString& text, const QString&) { informed << text; };
        // The question goes into the same list as the notices. A test that mixes both has to look
        // for its text in the list instead of comparing the whole list.
        Messages().confirm = [this](QWidget*, const QString& text, const QString&) {
            informed << text;
            return answerOk;
        };
        Messages().error = [this](QWidget*, const QString& text) { errors << text; };
        // The one window that sending can find by default. Tests that need a target make the same
        // window the foreground one and then tick.
        desktop.windows = {{7, u"XTerm"_s, u"editor"_s}};
        // Gives the target a focused place to type into. The test of failed sends sets it to 0 to
        // take that place away.
        desktop.focused = 70;
    }
    ~MainWindowTest() override
    {
        // The window goes first, while the replaced boxes and the members it was given still
        // exist. Left to the members' own order, dm would be destroyed before the window, since it
        // is declared after it.
        window.reset();  // a window that was not closed leaves its state all the same
        Messages() = saved;
    }

    void start()
    {
        // The pointer is set once the constructor has returned. Until then dm sees no window and
        // gets an empty connection string.
        window = std::make_unique<TF1_Main>(desktop, dm, folders);
        window->show();
        QApplication::processEvents();  // the first showing fills the lists
    }

    void copy(const QString& text)
    {
        desktop.CopyFromOtherProgram(text);
        deliverClipboardChange();
    }

    // Each notice has its capture, on threads of their own.
    void deliverClipboardChange()
    {
        // The spy must exist before the notices go out, or a capture that finishes quickly would
        // not be counted.
        QSignalSpy captured(window.get(), &TF1_Main::CaptureDone);
        // Counted beforehand, because delivering the notices uses them up. With two pending
        // changes the helper waits for two captures.
        const qsizetype notices = desktop.pendingChanges.size();
        desktop.DeliverClipboardChanges();
        // A fatal assertion leaves this helper but not the test that called it, which then goes on
        // with the lists as they are.
        ASSERT_TRUE(QTest::qWaitFor([&] { return captured.count() >= notices; }, 10000)) << "no capture";
    }

    // A control of the window by its object name; a test of a missing one fails.
    template <typename Control>
    Control& control(const QString& name)
    {
        auto* found = window->findChild<Control*>(name);
        if (!found)
            throw std::runtime_error("no control " + name.toStdString());
        return *found;
    }
    QListWidget& phraseList() { return control<QListWidget>(u"LB_StrList"_s); }
    QListWidget& categoryList() { return control<QListWidget>(u"LB_CateList"_s); }
    QComboBox& dictionaryList() { return control<QComboBox>(u"CB_DicList"_s); }
    QAction& item(const QString& name) { return control<QAction>(name); }
    QMenu& trayMenu() { return control<QMenu>(u"PopupMenu2"_s); }

    // One tick of the window's timer, as its 500 ms come round.
    void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(&control<QTimer>(u"Timer1"_s), "timeout")); }
    // The actions of the tray's menu as the user opens it.
    QList<QAction*> openTrayMenu()
    {
        QMenu& menu = trayMenu();
        // popup() returns at once, unlike exec(), and announces the menu before it is shown, so
        // its entries can be brought up to date. They are read before the menu is hidden again.
        menu.popup(QPoint(0, 0));
        const QList<QAction*> actions = menu.actions();
        menu.hide();
        return actions;
    }
    // A double click as the server reports one: a click, then the second press.
    void doubleClickPhrase(int row)
    {
        QListWidget& list = phraseList();
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }
    // A right click or the context-menu key on the phrase list switches the reading mode.
    void contextMenuOnPhrases()
    {
        QListWidget& list = phraseList();
        // The keyboard form of the event carries its own position, so no real pointer has to be
        // over the list.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), list.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&list, &event);
    }
    bool readingMode() { return phraseList().property("reading").toBool(); }
    // The user picks a dictionary from the drop-down list.
    void chooseDictionary(const QString& name)
    {
        QComboBox& box = dictionaryList();
        // findText() returns the first exact match, blanks included. Of two dictionaries with
        // equal names this would be the upper one.
        const int index = box.findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        box.setCurrentIndex(index);
        // Changing the index from code does not emit activated(), which Qt keeps for choices made
        // by the user, so it is emitted by hand.
        Q_EMIT box.activated(index);
    }
    // As after a dialog that changed dictionaries or categories: the lists are read again.
    void refillAfterADialog() { window->OpenDialog([] {}, true); }
    // No other program can take the focus from an offscreen application, so the change of state is
    // announced by hand.
    void deactivate() { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive); }

    QStringList phrases() { return Rows(phraseList()); }
    // Line ends are kept as stored, so the tests compare against "\r\n".
    QString ini() { return TextCodec::Locale().Decode(test::ReadBytes(folders.IniPath)); }

    // Members are initialised before the constructor's body runs, so this copy still holds the
    // original boxes.
    MessageBoxes saved = Messages();
    // Replaces pauses with nothing, so that waiting loops in the program run through at once.
    ScopedPause noWaits{[](std::chrono::milliseconds) {}};
    // Fixes the date format, whatever the machine is set to. The category names, such as
    // 2024/05/20, depend on it.
    ScopedRegionalSettings japanese{RegionalSettings::Japanese()};
    // Many expectations come from this moment: today's category, the 9:03:15 in the log and the 45
    // seconds to the next minute. Nested clocks move it forward for part of a test.
    ScopedClock clock{QDateTime(QDate(2024, 5, 20), QTime(9, 3, 15))};
    test::TempFolder dir;
    // Templates come from the real program folder, while data and documents go into the temporary
    // one. The initialiser uses dir, so dir has to be declared above it.
    Folders folders = Folders::Under(QStringLiteral(WK_PROGRAM_FOLDER), dir.path(u"data"_s), dir.path(u"docs"_s));
    FakeDesktop desktop;
    std::unique_ptr<TF1_Main> window;
    // The connection string is asked for through the window, so the tests' own queries go to the
    // database the window is using. Without a window the string is empty, and look-ups have to
    // wait for start().
    TDataModule1 dm{[this] { return window ? window->ActiveSettings().ConnectionString : QString(); }};
    QStringList informed;
    QStringList errors;
    bool answerOk = true;
};

TEST_F(MainWindowTest, FirstStartPreparesTheDataFolderAndOpensOnTheClipboard)
{
    start();
    EXPECT_TRUE(QFile::exists(folders.IniPath));
    EXPECT_TRUE(QFile::exists(folders.DataFolder + u"Wakuran.cnv"_s));
    EXPECT_TRUE(QFile::exists(folders.DefaultDbPath));
    // A missing database is made without a question, but the user is told. This one notice also
    // shows that nothing else was reported.
    EXPECT_EQ(informed, QStringList{u"辞書ファイルが見つかりませんでした。新規作成します。"_s});
    // The hour has no leading zero, and the line ends in CR LF.
    EXPECT_EQ(test::ReadBytes(folders.LogPath), TextCodec::Locale().Encode(u"2024/05/20 9:03:15：起動\r\n"));
    EXPECT_EQ(desktop.windowClasses.value(window.get()), u"TF1_Main"_s);
    EXPECT_EQ(window->windowTitle(), u"Wakuran4"_s);
    EXPECT_EQ(dictionaryList().currentText(), u"クリップボード"_s);
    EXPECT_TRUE(item(u"Sort05"_s).isChecked());
    EXPECT_TRUE(desktop.IsWatchingClipboard());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A move of the database that the last run did not finish is settled before the database
// is opened, and the user is told which file is in use.
TEST_F(MainWindowTest, AMoveCutShortAtTheLastRunIsToldAndAWholeDatabaseIsUsed)
{
    start();
    // Closed before its database is copied, so that the copy is taken from a file that is no
    // longer in use.
    window.reset();
    const QString target = dir.path(u"moved.wkd"_s);
    ASSERT_TRUE(QFile::copy(folders.DefaultDbPath, target));
    struct Case {
        const char* name;
        bool oldFileGone;
        QString inUse;
        QString told;
    };
    // The order matters: the first case needs the old file, and the second one deletes it.
    const Case cases[] = {
        {"the old file is still there", false, folders.DefaultDbPath,
         u"前回のデータベースの "_s + target + u" への移動は完了しませんでした。データベースは "_s + folders.DefaultDbPath
             + u" にあるものを引き続き使用します。"_s},
        {"the old file is gone", true, target,
         u"データベース "_s + folders.DefaultDbPath + u" が見つからないため、移動先の "_s + target
             + u" にあるデータベースを使用します。"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both entries together are what an unfinished move leaves behind: the database in use and
        // the place it was going to.
        ProfileFile(folders.IniPath).WriteAll({TextEntry(SettingKey::DbName, folders.DefaultDbPath),
                                               TextEntry(SettingKey::DbMoveTo, target)});
        if (c.oldFileGone) {
            ASSERT_TRUE(QFile::remove(folders.DefaultDbPath));
        }
        informed.clear();
        start();
        EXPECT_EQ(informed, QStringList{c.told});
        EXPECT_EQ(window->ActiveSettings().DbPath, c.inUse);
        EXPECT_EQ(dictionaryList().currentText(), u"クリップボード"_s);
        // The entry must be gone after the start, or the next one would settle the same move
        // again.
        EXPECT_EQ(ReadText(ProfileFile(folders.IniPath), SettingKey::DbMoveTo), QString());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        window.reset();
    }
}

TEST_F(MainWindowTest, CopiedTextsBecomePhrasesOfTodaysCategoryOnce)
{
    start();
    copy(u"first"_s);
    copy(u"second\r\nline"_s);
    copy(u"second\r\nline"_s);  // the same text again is not stored twice
    copy(QString());            // nothing to register
    // All the copies go into one category, named after the day the fixed clock shows.
    EXPECT_EQ(Rows(categoryList()), QStringList{u"2024/05/20"_s});
    // A phrase of two lines takes one row, with ↵ in place of its line break.
    EXPECT_EQ(phrases(), QStringList({u"first"_s, u"second↵line"_s}));

    item(u"TB_Option"_s).trigger();  // one phrase per line, in memory only
    copy(u"a\nb"_s);
    EXPECT_EQ(phrases(), QStringList({u"first"_s, u"second↵line"_s, u"a"_s, u"b"_s}));
    EXPECT_TRUE(ini().contains(u"1Line=0\r\n"_s)) << "the split mode stays in memory";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Each notice has its copy read at once, before the next copy replaces it: a store held
// up by another writer does not hold back the reading, and the copies are stored in turn.
TEST_F(MainWindowTest, EveryCopyIsReadAtItsNoticeWhileEarlierOnesWaitToBeStored)
{
    start();
    // Atomic because the hook runs on the capture threads while the test reads the count.
    std::atomic<int> reads = 0;
    desktop.beforeClipboardRead = [&] { ++reads; };
    QSignalSpy captures(window.get(), &TF1_Main::CaptureDone);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folders.DefaultDbPath).constData(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The captures can
    // still read the clipboard but have to wait before they can store.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QStringList copies{u"a"_s, u"b"_s, u"c"_s};
    for (int i = 0; i < copies.size(); ++i) {
        desktop.CopyFromOtherProgram(copies[i]);
        desktop.DeliverClipboardChanges();
        // The next copy must wait for this read, or it would replace the text before it was
        // fetched. The reads come although nothing can be stored yet.
        EXPECT_TRUE(QTest::qWaitFor([&] { return reads == i + 1; }, 10000)) << "copy " << i << " read";
    }
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    // The commit above frees the lock, and the three waiting captures can now store their texts in
    // the order of the copies.
    ASSERT_TRUE(QTest::qWaitFor([&] { return captures.count() == 3; }, 10000));
    EXPECT_EQ(phrases(), copies);
    EXPECT_TRUE(control<QLabel>(u"SB_Text2Capture"_s).text().isEmpty());
}

// Past the bound, notices are answered by one more capture of the newest text once the
// reading has caught up.
TEST_F(MainWindowTest, NoticesPastTheBoundAreAnsweredByOneMoreCapture)
{
    start();
    std::binary_semaphore held(0);
    std::atomic<int> reads = 0;
    // The first read stops here until the test releases it, and later reads pass straight through.
    // In the meantime the notices pile up behind it.
    desktop.beforeClipboardRead = [&] {
        if (++reads == 1)
            held.acquire();
    };
    QSignalSpy captures(window.get(), &TF1_Main::CaptureDone);
    const int bound = ClipboardCapture::kMostWaiting;
    // Goes 50 notices past the bound. The expected number is bound + 1 captures: those that could
    // wait, plus one for all the rest.
    for (int i = 0; i < bound + 50; ++i) {
        desktop.CopyFromOtherProgram(u"copy %1"_s.arg(i));
        desktop.DeliverClipboardChanges();
    }
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return captures.count() == bound + 1; }, 60000)) << captures.count();
    EXPECT_EQ(reads, bound + 1) << "the notices past the bound were merged into one";
    // The hook comes before the reading, so even the first capture fetches its text after the last
    // copy was made. They all find copy number bound + 49, and equal texts are stored once.
    EXPECT_EQ(phrases(), QStringList{u"copy %1"_s.arg(bound + 49)}) << "all read the newest text, stored once";
}

TEST_F(MainWindowTest, TheWatchdogRejoinsAfterAMissedCopyAndFetchesNothingWhileTheStampStays)
{
    start();
    // A normal copy first, so that the window knows the stamp of what is on the clipboard now.
    copy(u"seen"_s);
    std::atomic<int> reads = 0;
    desktop.beforeClipboardRead = [&] { ++reads; };
    // Keeps the window's regular tick out of the waits below, so that what happens there comes
    // from the watchdog.
    control<QTimer>(u"Timer1"_s).stop();
    // The check comes once a minute, or a moment after a press on the countdown.
    QTimer& watchdog = control<QTimer>(u"WatchdogTimer"_s);
    EXPECT_TRUE(watchdog.isActive());
    EXPECT_EQ(watchdog.interval(), 61000);
    // The press shortens the wait to 1000 ms. The timeout is then called by hand instead of
    // waiting for it, and the interval must return to 61000.
    auto watchdogRound = [&] {
        QTest::mousePress(&control<QProgressBar>(u"PB_RS"_s), Qt::LeftButton);
        EXPECT_EQ(watchdog.interval(), 1000);
        ASSERT_TRUE(QMetaObject::invokeMethod(&watchdog, "timeout"));
        EXPECT_EQ(watchdog.interval(), 61000) << "the next round";
    };
    watchdogRound();
    // Here the time running out is the good result: for 300 ms nothing is read.
    EXPECT_FALSE(QTest::qWaitFor([&] { return reads > 0; }, 300)) << "the same copy is not fetched again";

    desktop.clipboard = u"missed"_s;  // a copy whose notice never came
    // The text and its serial change without a notice being queued, so the serial is the one sign
    // that a copy was missed.
    ++desktop.clipboardSerial;
    watchdogRound();
    desktop.calls.clear();  // the repair answers once the check has read the clipboard
    const auto log = [&] { return TextCodec::Locale().Decode(test::ReadBytes(folders.LogPath)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(u"：修復"_s); }, 10000));
    // Rejoining means leaving the clipboard's watchers and then joining them again, in that order.
    EXPECT_EQ(desktop.calls, QStringList({u"UnwatchClipboard"_s, u"WatchClipboard"_s}));
    EXPECT_TRUE(log().contains(u"：修復(1)"_s));
}

TEST_F(MainWindowTest, DoubleClickTypesIntoTheTargetAndCounts)
{
    start();
    copy(u"ab\r\ncd\tx"_s);
    desktop.foreground = WindowInfo{7, u"XTerm"_s, u"editor"_s};
    tick();  // the tick follows the active window
    EXPECT_EQ(control<QLabel>(u"SB_TextTitle"_s).text(), u"editor"_s);

    // With CrLf set, a return is typed after the phrase.
    window->ActiveSettings().CrLf = true;
    doubleClickPhrase(0);
    // The CR LF inside the phrase becomes one return and the tab stays a tab. The last return
    // comes from the CrLf setting, not from the phrase.
    EXPECT_EQ(desktop.typed, u"ab\rcd\tx\r"_s);
    EXPECT_TRUE(desktop.calls.contains(u"BringToFront 7"_s)) << "the target is the window the tick saw";
    EXPECT_TRUE(desktop.calls.contains(u"ResetInputMethod"_s));

    window->ActiveSettings().CrLf = false;
    item(u"TB_Study"_s).trigger();  // through the clipboard: our own paste is not registered
    deliverClipboardChange();
    EXPECT_EQ(desktop.clipboard, u"ab\r\ncd\tx"_s);
    // The paste put the phrase on the clipboard and so raised a notice of its own. Handling that
    // notice must not add a second row.
    EXPECT_EQ(phrases().size(), 1);

    const QList<QAction*> items = openTrayMenu();
    ASSERT_EQ(items.size(), 3);
    // The 2 adds up both ways of sending, typed once and pasted once. The entry shows the break as
    // ↵ and the tab as a blank.
    EXPECT_EQ(items[0]->text(), u"2 ：  ab↵cd x"_s);
    EXPECT_EQ(items[2]->text(), u"終了"_s);
}

TEST_F(MainWindowTest, AVanishedTargetGetsNothing)
{
    start();
    copy(u"secret plan"_s);
    doubleClickPhrase(0);  // no other window has been active yet
    EXPECT_EQ(desktop.typed, QString());
    desktop.foreground = WindowInfo{7, u"XTerm"_s, u"editor"_s};
    tick();
    // The window is gone from the desktop although the last tick made it the target.
    desktop.windows.clear();
    doubleClickPhrase(0);
    EXPECT_EQ(desktop.typed, QString());
    // The target is forgotten: were it still 7, it would now be found again.
    desktop.windows = {{7, u"XTerm"_s, u"editor"_s}};
    doubleClickPhrase(0);
    EXPECT_EQ(desktop.typed, QString());
    // This is the message for having no target at all. A target that cannot be found has another
    // text, so the message also shows that window 7 was forgotten.
    EXPECT_EQ(control<QStatusBar>(u"SB_Text"_s).currentMessage(), u"送信先のウィンドウがありません"_s);
}

TEST_F(MainWindowTest, SortOrderAndReadingModeAreRemembered)
{
    start();
    copy(u"b"_s);
    copy(u"a"_s);
    item(u"Sort01"_s).trigger();
    EXPECT_EQ(phrases(), QStringList({u"a"_s, u"b"_s}));
    EXPECT_TRUE(item(u"Sort01"_s).isChecked());
    EXPECT_FALSE(item(u"Sort05"_s).isChecked()) << "one order is checked";
    // This entry works as a switch: the first trigger shows the phrases by how often they were
    // sent and locks the dictionary list, and the second returns to the normal view.
    item(u"Sort88"_s).trigger();
    EXPECT_TRUE(item(u"Sort88"_s).isChecked());
    EXPECT_FALSE(dictionaryList().isEnabled());
    EXPECT_TRUE(phrases().isEmpty()) << "nothing was sent yet";
    item(u"Sort88"_s).trigger();
    EXPECT_FALSE(item(u"Sort88"_s).isChecked());
    contextMenuOnPhrases();
    EXPECT_TRUE(readingMode());
    window.reset();  // closes

    const QString settings = ini();
    // The dictionary's own order is stored as 1, the one chosen before, so the detour through
    // Sort88 left it alone.
    EXPECT_TRUE(settings.contains(u"[Sort]\r\nクリップボード=1"_s)) << settings.toStdString();
    EXPECT_TRUE(settings.contains(u"Reading=1"_s));
    EXPECT_TRUE(settings.contains(u"CatePath=2024/05/20"_s));
    EXPECT_TRUE(settings.contains(u"DicPath=クリップボード"_s));
    EXPECT_TRUE(TextCodec::Locale().Decode(test::ReadBytes(folders.LogPath)).endsWith(u"：終了\r\n"_s));
}

TEST_F(MainWindowTest, UnnamedEnvironmentCannotBeChosen)
{
    start();
    // Environment 2 has no name yet, so the choice is refused and the check mark must be back on
    // environment 0.
    item(u"MB_Opt2"_s).trigger();
    EXPECT_EQ(window->ActiveSettings().ActiveEnvironment, 0);
    EXPECT_TRUE(item(u"MB_Opt0"_s).isChecked());
    EXPECT_FALSE(item(u"MB_Opt2"_s).isChecked());

    ProfileFile(folders.IniPath).WriteString(u"System2", u"OptName", u"仕事");
    ProfileFile(folders.IniPath).WriteBool(u"Config2", u"CrLf", true);
    item(u"MB_Opt2"_s).setText(u"2：仕事"_s);  // as the settings dialog names it
    item(u"MB_Opt2"_s).trigger();
    EXPECT_EQ(window->ActiveSettings().ActiveEnvironment, 2);
    // The value was written under Config2, so finding it in the active settings shows that the
    // section of the chosen environment was read.
    EXPECT_TRUE(window->ActiveSettings().CrLf);
    EXPECT_TRUE(item(u"MB_Opt2"_s).isChecked());
    EXPECT_FALSE(item(u"MB_Opt0"_s).isChecked());
    EXPECT_EQ(control<QLabel>(u"SB_Text2Caption"_s).text(), u"2：仕事"_s);
    EXPECT_TRUE(QFile::exists(folders.DataFolder + u"Wakuran2.cnv"_s));
}

TEST_F(MainWindowTest, AnEnvironmentSavedInTheOptionsDialogTakesEffectAtOnce)
{
    start();
    OptionHost& host = *window;
    host.PreviewOpacity(120);
    EXPECT_EQ(desktop.opacities.value(window.get()), 120) << "the slider's preview";

    // A reference to the settings the window itself uses. They are changed first, and
    // EnvironmentSaved() then carries them over to the window.
    TActiveSettings& settings = host.ActiveSettings();
    settings.OptName = u"仕事"_s;
    settings.StayOnTop = false;
    settings.OneLine = true;
    settings.ActiveEnvironment = 2;
    // Cleared so that the call checked below must come from EnvironmentSaved() and not from the
    // start.
    desktop.calls.clear();
    host.EnvironmentSaved(2);
    EXPECT_TRUE(item(u"MB_Opt2"_s).isChecked());
    EXPECT_FALSE(item(u"MB_Opt0"_s).isChecked());
    EXPECT_EQ(item(u"MB_Opt2"_s).text(), u"2：仕事"_s);
    EXPECT_EQ(control<QLabel>(u"SB_Text2Env"_s).text(), u"2"_s);
    EXPECT_EQ(control<QLabel>(u"SB_Text2Caption"_s).text(), u"2：仕事"_s);
    EXPECT_EQ(item(u"TB_Option"_s).toolTip(), u"１行ずつ分割"_s);
    EXPECT_TRUE(desktop.calls.contains(u"SetStayOnTop 0"_s));

    // Environment 0 reads "0：標準".
    settings.OptName = u"標準"_s;
    // ActiveEnvironment still says 2 at this point. The label must become 0, so the number passed
    // in is what counts.
    host.EnvironmentSaved(0);
    EXPECT_EQ(item(u"MB_Opt0"_s).text(), u"0：標準"_s);
    EXPECT_EQ(control<QLabel>(u"SB_Text2Env"_s).text(), u"0"_s);
}

TEST_F(MainWindowTest, TicksFadeAndHideWhileThePointerIsAway)
{
    ProfileFile profile(folders.IniPath);
    // The settings must be on disk before start(), and the folder does not exist before the first
    // start has made it.
    QDir().mkpath(folders.DataFolder);
    profile.WriteInteger(u"Window", u"AlphaBlend", 100);
    profile.WriteInteger(u"Config", u"HiddenTime", 0);
    start();
    // Far outside the window, so the window counts as left alone.
    desktop.pointer = QPoint(5000, 5000);
    // With the real timer stopped, the ticks are the ones made by hand and can be counted.
    control<QTimer>(u"Timer1"_s).stop();
    tick();
    EXPECT_EQ(desktop.opacities.value(window.get()), 255);
    tick();
    // Without a tray to come back from (as here) the window goes down to the taskbar.
    const auto hidden = [this] { return !window->isVisible() || window->isMinimized(); };
    EXPECT_TRUE(hidden()) << "hidden on the second tick with a delay of 0";
    // Stands for a click on the tray icon. It has to bring the window back and also reset both
    // countdowns.
    Q_EMIT control<QSystemTrayIcon>(u"TrayIcon1"_s).activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible() && !window->isMinimized());
    // Both countdowns start again from the full level: one tick at full opacity, the
    // second hides.
    desktop.opacities.clear();
    tick();
    EXPECT_EQ(desktop.opacities.value(window.get()), 255);
    EXPECT_FALSE(hidden());
    tick();
    EXPECT_TRUE(hidden());
}

// Where the desktop tells when the active window changes, the tick runs only while a
// countdown needs it, and the target follows the desktop's notices.
TEST_F(MainWindowTest, TheTickRestsWhileNothingIsLeftToDo)
{
    QDir().mkpath(folders.DataFolder);
    ProfileFile(folders.IniPath).WriteInteger(u"Window", u"AlphaBlend", 100);
    ProfileFile(folders.IniPath).WriteInteger(u"Config", u"Hidden", 0);
    // With this set the desktop reports a change of the active window by itself, so the timer is
    // not needed for that and may stop.
    desktop.tellsForeground = true;
    start();
    QTimer& timer = control<QTimer>(u"Timer1"_s);
    desktop.pointer = QPoint(5000, 5000);
    int ticks = 0;
    // The limit of 60 makes a timer that does not come to rest fail the count below instead of
    // looping forever.
    for (; timer.isActive() && ticks < 60; ++ticks)
        tick();
    EXPECT_EQ(ticks, 22) << "faded down to the setting, then at rest";
    EXPECT_EQ(desktop.opacities.value(window.get()), 100);

    desktop.ChangeForeground(WindowInfo{7, u"XTerm"_s, u"editor"_s});
    EXPECT_EQ(control<QLabel>(u"SB_TextTitle"_s).text(), u"editor"_s) << "no tick needed";
    EXPECT_FALSE(timer.isActive());

    // The pointer coming makes the window opaque at once; inside, the tick rests again.
    desktop.pointer = window->frameGeometry().center();
    // The fake pointer does not move Qt's own, so entering and leaving the window are sent as
    // events. The pointer is moved first, because the following ticks look at it.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(desktop.pointer));
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_EQ(desktop.opacities.value(window.get()), 255);
    tick();
    EXPECT_FALSE(timer.isActive());
    // Leaving starts the countdowns again.
    desktop.pointer = QPoint(5000, 5000);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_TRUE(timer.isActive());

    window->hide();
    // Hiding alone is not expected to stop the timer at once. The tick after it may be the one
    // that finds nothing left to do.
    tick();
    EXPECT_FALSE(timer.isActive()) << "nothing to count down while hidden";
    window->show();
    EXPECT_TRUE(timer.isActive());
}

TEST_F(MainWindowTest, WhereTheDesktopDoesNotTellTheTickKeepsAsking)
{
    start();
    QTimer& timer = control<QTimer>(u"Timer1"_s);
    desktop.pointer = QPoint(5000, 5000);
    // Well past the 22 ticks after which the timer rests in the test above. Here tellsForeground
    // is left off, so asking is the way to learn of a new active window.
    for (int i = 0; i < 40; ++i)
        tick();
    EXPECT_TRUE(timer.isActive());
    desktop.foreground = WindowInfo{7, u"XTerm"_s, u"editor"_s};
    tick();
    EXPECT_EQ(control<QLabel>(u"SB_TextTitle"_s).text(), u"editor"_s);
}

TEST_F(MainWindowTest, AnUnreadableDatabaseIsReportedAndTheWindowCarriesOn)
{
    QDir().mkpath(folders.DataFolder);
    // A file of the letter z is no database, and it exists, so it is not replaced by a new one as
    // a missing file would be.
    test::WriteBytes(folders.DefaultDbPath, QByteArray(4096, 'z'));
    start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(folders.DefaultDbPath)) << errors[0].toStdString();
    EXPECT_TRUE(window->isVisible());
    // copy() waits for CaptureDone, so a capture that fails has to report its end as well.
    copy(u"lost quietly"_s);  // the capture fails silently
    tick();                   // and so does the tick
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(desktop.IsWatchingClipboard());
}

TEST_F(MainWindowTest, StaysOnTopOnlyWhileNoDialogIsOpen)
{
    start();
    deactivate();
    EXPECT_TRUE(desktop.onTop.value(window.get()));
    // Changing the setting does nothing by itself. It is applied when the application loses its
    // active state, and not while a dialog is open.
    window->ActiveSettings().StayOnTop = false;
    bool timerRested = false;
    window->OpenDialog([&] {
        // Recorded inside the callback, since the timer runs again once OpenDialog() has returned.
        timerRested = !control<QTimer>(u"Timer1"_s).isActive();
        deactivate();  // no change while the dialog is up
    }, false);
    EXPECT_TRUE(timerRested);
    EXPECT_TRUE(desktop.onTop.value(window.get()));
    EXPECT_TRUE(control<QTimer>(u"Timer1"_s).isActive());
    deactivate();  // the dialog has closed
    EXPECT_FALSE(desktop.onTop.value(window.get()));
}

// The window wakes at the start of each minute only while its list holds a date phrase.
TEST_F(MainWindowTest, DatePhrasesFollowTheClockOnTheMinute)
{
    start();
    copy(u"plain"_s);
    QTimer& minute = control<QTimer>(u"MinuteTimer"_s);
    // Stands for the minute coming round: the timeout is called directly and no real time passes.
    const auto nextMinute = [&] { ASSERT_TRUE(QMetaObject::invokeMethod(&minute, "timeout")); };
    nextMinute();
    EXPECT_FALSE(minute.isActive()) << "no date phrase listed: nothing to wake for";

    // Added behind the window's back, so the list has to be loaded again before it shows. The rule
    // adds one day, which turns 20 May into 2024/05/21.
    InsertStrTxt(dm, {0, u"1"_s, FindCateCD(dm, u"1"_s, u"2024/05/20"_s), 9, u"日,+,1,yyyy/mm/dd"_s, QString(), true, false}, {});
    item(u"Sort05"_s).trigger();  // the order chosen again reloads the list
    EXPECT_EQ(phrases(), QStringList({u"plain"_s, u"2024/05/21"_s}));
    ASSERT_TRUE(minute.isActive());
    // A timer that is not running would give -1, so the check covers both the wait and that it has
    // begun.
    EXPECT_EQ(minute.remainingTime() > 0 ? minute.interval() : -1, 45000) << "from 9:03:15 to 9:04";

    {
        ScopedClock nextDay(QDateTime(QDate(2024, 5, 21), QTime(0, 0, 0, 2)));
        nextMinute();
        EXPECT_EQ(phrases(), QStringList({u"plain"_s, u"2024/05/22"_s}));
        EXPECT_TRUE(minute.isActive());
        // The clock stands 2 ms past the minute, and 60000 - 2 is left until the next one.
        EXPECT_EQ(minute.interval(), 59998);
    }
    // Hidden, the list is not kept up to date; shown again, it is.
    window->hide();
    EXPECT_FALSE(minute.isActive());
    {
        ScopedClock later(QDateTime(QDate(2024, 5, 23), QTime(8, 0)));
        window->show();
        // The date is worked out again during the showing itself, 23 May plus one day, without
        // waiting for a minute to pass.
        EXPECT_EQ(phrases(), QStringList({u"plain"_s, u"2024/05/24"_s}));
        EXPECT_TRUE(minute.isActive());
    }
    item(u"Sort88"_s).trigger();  // the most sent phrases: their dates render when sent
    nextMinute();
    EXPECT_FALSE(minute.isActive());
}

TEST_F(MainWindowTest, AnUnwritableLogIsReportedAndEverythingElseWorks)
{
    // A folder of that name stops the writing on any machine, even for a user whom file
    // permissions would not hold back.
    QDir().mkpath(folders.LogPath);  // a folder where the log should be
    start();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], folders.LogPath + u" に書き込めません"_s);
    copy(u"still captured"_s);
    EXPECT_EQ(phrases(), QStringList{u"still captured"_s});
}

TEST_F(MainWindowTest, ChoosingADictionaryOrCategoryReloadsTheList)
{
    start();
    copy(u"clip"_s);
    InsertDic(dm, {u"11"_s, u"仕事"_s, u"し"_s, false});
    InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, u"あ"_s, false});
    InsertCate(dm, {u"11"_s, u"2"_s, u"結び"_s, u"む"_s, false});
    InsertStrTxt(dm, {0, u"11"_s, u"2"_s, 1, u"よろしく"_s, QString(), false, false}, {});
    // Sort orders are stored under the dictionary's name, so 10 can be set before the window has
    // listed 仕事.
    ProfileFile(folders.IniPath).WriteInteger(u"Sort", u"仕事", 10);
    // The rows were inserted directly, and the window does not know of them until its lists are
    // read again.
    refillAfterADialog();
    ASSERT_EQ(dictionaryList().itemText(1), u"仕事"_s);
    chooseDictionary(u"仕事"_s);
    EXPECT_TRUE(item(u"Sort10"_s).isChecked()) << "the dictionary's own order";
    EXPECT_FALSE(item(u"Sort05"_s).isChecked());
    // The first category is selected along with the dictionary. It is empty, and the one phrase is
    // in the second category.
    EXPECT_EQ(categoryList().currentItem()->text(), u"挨拶"_s);
    EXPECT_TRUE(phrases().isEmpty());
    categoryList().setCurrentRow(1);  // as the user does: the list's own signal reloads
    EXPECT_EQ(phrases(), QStringList{u"よろしく"_s});
}

TEST_F(MainWindowTest, ClearingCountsAsksFirst)
{
    start();
    copy(u"x"_s);
    desktop.foreground = WindowInfo{7, u"XTerm"_s, u"editor"_s};
    tick();
    doubleClickPhrase(0);
    answerOk = false;
    item(u"MB_Popclr"_s).trigger();
    // Three entries mean that the sent phrase is still counted: the answer was no.
    EXPECT_EQ(openTrayMenu().size(), 3);
    answerOk = true;
    item(u"MB_Popclr"_s).trigger();
    EXPECT_EQ(openTrayMenu().size(), 2) << "only the separator and 終了";
    EXPECT_TRUE(informed.contains(u"クリアしました"_s));
}


TEST_F(MainWindowTest, StartAtLoginIsTheDesktopsAutostartEntry)
{
    // Points the settings folder into the temporary one, so the test leaves the real autostart
    // entries of the user alone.
    test::ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(dir.path(u"config"_s)));
    const QString entry = dir.path(u"config/autostart/org.wakuran.Wakuran.desktop"_s);
    start();
    QAction& autostart = item(u"MB_Autostart"_s);
    // The mark is brought up to date when the menu is about to open. Announcing that by hand does
    // the same without showing the menu.
    Q_EMIT control<QMenu>(u"N22"_s).aboutToShow();
    EXPECT_FALSE(autostart.isChecked());
    autostart.trigger();
    EXPECT_TRUE(autostart.isChecked());
    // The entry must start the program that is running now. The quotes keep a path with blanks in
    // one piece.
    const QByteArray exec = "Exec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\"\n";
    EXPECT_TRUE(test::ReadBytes(entry).contains(exec)) << test::ReadBytes(entry).toStdString();

    // Switched off outside, by the desktop's own settings: the menu shows it so.
    QFile::remove(entry);
    Q_EMIT control<QMenu>(u"N22"_s).aboutToShow();
    EXPECT_FALSE(autostart.isChecked());

    // A folder that cannot be written: the mark stays off and the user is told.
    QDir(dir.path(u"config/autostart"_s)).removeRecursively();
    // A plain file with the folder's name makes it impossible to create the entry.
    test::WriteBytes(dir.path(u"config/autostart"_s), "a file where the folder belongs");
    autostart.trigger();
    // Triggering the action flips its check mark before the entry is written, so the mark must be
    // set back after the failure.
    EXPECT_FALSE(autostart.isChecked());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(dir.path(u"config/autostart"_s))) << errors[0].toStdString();
}

TEST_F(MainWindowTest, ClickingACategoryWithTheMouseShowsItsPhrases)
{
    start();
    copy(u"monday"_s);
    {
        ScopedClock tuesday(QDateTime(QDate(2024, 5, 21), QTime(9, 0)));
        copy(u"tuesday"_s);
    }
    // Newest day first: the copy made on the 21st opened a category above that of the 20th.
    ASSERT_EQ(Rows(categoryList()), QStringList({u"2024/05/21"_s, u"2024/05/20"_s}));
    QListWidget& cates = categoryList();
    // Clicks the lower row and then the upper one, so the second click has to replace what the
    // first one showed.
    for (int row : {1, 0}) {
        QTest::mouseClick(cates.viewport(), Qt::LeftButton, {}, cates.visualItemRect(cates.item(row)).center());
        EXPECT_EQ(phrases(), QStringList{row == 1 ? u"monday"_s : u"tuesday"_s}) << "row " << row;
    }
}

TEST_F(MainWindowTest, ASendThatDeliversNothingIsNotCountedAndSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void(FakeDesktop&)> arrange;
        std::function<void()> send;
        QString says;
    };
    const auto doubleClick = [this] { doubleClickPhrase(0); };
    const auto paste = [this] { item(u"TB_Study"_s).trigger(); };
    // The case without a target comes first, before a tick has seen a window. The others do get
    // window 7 as their target and fail at a later step: finding it, its focus, or the held key.
    const Case cases[] = {
        {"no target yet", [](FakeDesktop& d) { d.foreground.reset(); }, doubleClick,
         u"送信先のウィンドウがありません"_s},
        {"target gone", [](FakeDesktop& d) { d.windows.clear(); }, doubleClick,
         u"送信先のウィンドウが見つかりません"_s},
        {"focus moved away", [](FakeDesktop& d) { d.focused = 0; }, doubleClick,
         u"送信先のウィンドウに入力先がありません"_s},
        {"ctrl held while typing", [](FakeDesktop& d) { d.modifiersHeld = true; }, doubleClick,
         u"キーが押されたままのため、送信しませんでした"_s},
        {"ctrl held while pasting", [](FakeDesktop& d) { d.modifiersHeld = true; }, paste,
         u"キーが押されたままのため、送信しませんでした"_s},
    };
    start();
    copy(u"counted only when sent"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.windows = {{7, u"XTerm"_s, u"editor"_s}};
        desktop.focused = 70;
        desktop.modifiersHeld = false;
        desktop.foreground = WindowInfo{7, u"XTerm"_s, u"editor"_s};
        // Each case starts from a desktop on which sending works and takes one thing away. This
        // has to come before the tick, which is what picks the target.
        c.arrange(desktop);
        // The tick follows the active window; with none yet (the first case), there is no
        // target.
        tick();
        c.send();
        EXPECT_EQ(control<QStatusBar>(u"SB_Text"_s).currentMessage(), c.says);
        EXPECT_EQ(openTrayMenu().size(), 2) << "only the separator and 終了: nothing was counted";
        // The refused paste can still have put the phrase on the clipboard. Its notice is handled
        // here so that it does not run into the next case.
        if (!desktop.pendingChanges.isEmpty())
            deliverClipboardChange();  // our own paste's notice
    }

    desktop.modifiersHeld = false;
    desktop.focused = 70;
    desktop.windows = {{7, u"XTerm"_s, u"editor"_s}};
    desktop.foreground = WindowInfo{7, u"XTerm"_s, u"editor"_s};
    tick();
    doubleClickPhrase(0);
    EXPECT_EQ(desktop.typed, u"counted only when sent"_s);
    // The same phrase is counted once it really goes out, which shows that the missing entries
    // above were no accident of the setup.
    EXPECT_EQ(openTrayMenu().size(), 3);
}

TEST_F(MainWindowTest, RowsStayOneLineHighInBothModesAndHintTheWholePhrase)
{
    start();
    const QString signature = u"山田太郎\r\n営業部\r\nTEL 03-1234-5678\r\nFAX 03-1234-5679\r\n<b>not markup</b>"_s;
    copy(u"short"_s);
    copy(signature);
    copy(QString(3000, u'x'));  // wider than any window
    QListWidget& list = phraseList();
    for (bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "reading mode" : "phrase mode");
        // The context menu switches the mode back and forth, so it is used only when the mode has
        // to change.
        if (readingMode() != reading)
            contextMenuOnPhrases();
        ASSERT_EQ(readingMode(), reading);
        ASSERT_EQ(list.count(), 3);
        // Row 0 is the short phrase, and its height is the measure for the phrase of five lines
        // and for the one of 3000 characters.
        const int rowHeight = list.visualItemRect(list.item(0)).height();
        for (int row = 0; row < list.count(); ++row) {
            EXPECT_EQ(list.visualItemRect(list.item(row)).height(), rowHeight) << "row " << row;
            EXPECT_LE(list.visualItemRect(list.item(row)).width(), list.viewport()->width()) << "row " << row;
            EXPECT_FALSE(list.item(row)->text().contains(u'\n')) << "row " << row;
        }
        // A phrase of several lines never passes for a one-line phrase.
        EXPECT_EQ(list.item(1)->text(), u"山田太郎↵営業部↵TEL 03-1234-5678↵FAX 03-1234-5679↵<b>not markup</b>"_s);
        EXPECT_EQ(list.textElideMode(), Qt::ElideRight);
        EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        const QPoint at = list.visualItemRect(list.item(1)).center();
        // Item views receive hint events through their viewport, so both the position and the
        // receiver are the viewport's.
        QHelpEvent hint(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &hint);
        const QString shown = QToolTip::text();
        // The hint is rich text, so the signature's own angle brackets have to be escaped or they
        // would turn it bold.
        for (const QString& line : {u"山田太郎"_s, u"営業部"_s, u"FAX 03-1234-5679"_s, u"&lt;b&gt;not markup&lt;/b&gt;"_s})
            EXPECT_TRUE(shown.contains(line)) << shown.toStdString();
        // Clears the text so that the next mode cannot pass on the hint of this one.
        QToolTip::hideText();
    }
}

// A narrow window elides a long first line; its line break must still be seen.
TEST(PhraseRows, ALineBreakHiddenByTheElisionIsNoticed)
{
    // This test has no fixture, and fonts need an application object to exist.
    App();
    const QFontMetrics metrics(QApplication::font());
    // Just wide enough for the first eight characters, whatever the font is.
    const int width = metrics.horizontalAdvance(u"お打ち合わせの件"_s);
    struct Case {
        const char* name;
        QString row;
        bool shows;
    };
    // The break in the second text is its second character and fits. In the third it follows 18
    // characters, beyond the eight that fit, so it is cut off. A text without a break hides
    // nothing and counts as shown.
    const Case cases[] = {
        {"one line", u"お打ち合わせの件、承知いたしました。"_s, true},
        {"a break within the width", u"件↵当日"_s, true},
        {"a break past the width", u"お打ち合わせの件、承知いたしました。↵当日はよろしく"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineBreakShows(c.row, metrics, width), c.shows) << c.name;
}

TEST_F(MainWindowTest, CategoriesOfAnEmptyDictionaryKeepTheGivenName)
{
    start();
    InsertDic(dm, {u"11"_s, u"仕事"_s, u"し"_s, false});
    InsertCate(dm, {u"11"_s, u"1"_s, u"古い"_s, u"ふ"_s, false});
    InsertStrTxt(dm, {0, u"11"_s, u"1"_s, 1, u"残っている"_s, QString(), false, false}, {});
    refillAfterADialog();
    chooseDictionary(u"仕事"_s);
    ASSERT_EQ(categoryList().currentItem()->text(), u"古い"_s);
    // A dialog hides the category shown: the list then shows none.
    window->OpenDialog([this] { UpdateCate(dm, {u"11"_s, u"1"_s, u"古い"_s, u"ふ"_s, true}); }, true);
    EXPECT_EQ(categoryList().count(), 0);
    // The category list is empty, but the phrases of the hidden category are still listed. The two
    // lists are not cleared together.
    EXPECT_EQ(phrases(), QStringList{u"残っている"_s});
}

TEST_F(MainWindowTest, ANewDayThatDoesNotComeFirstMovesTheSelectionDownOneRow)
{
    // A day-first short date does not sort newest first, so every capture reloads the days.
    RegionalSettings dayFirst = RegionalSettings::Japanese();
    dayFirst.shortDateFormat = u"dd/mm/yyyy"_s;
    ScopedRegionalSettings regional(dayFirst);
    start();
    copy(u"one"_s);
    {
        ScopedClock later(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
        copy(u"two"_s);
    }
    // In descending order as text, "20/05/2024" stands before "01/06/2024", so the newer day is
    // added below the older one.
    ASSERT_EQ(Rows(categoryList()), QStringList({u"20/05/2024"_s, u"01/06/2024"_s}));
    EXPECT_EQ(categoryList().currentRow(), 1);
    {
        ScopedClock later(QDateTime(QDate(2024, 6, 1), QTime(9, 5)));
        copy(u"three"_s);
    }
    // The third copy falls on a day that already has its row, yet the selection moves down once
    // more, from 1 to 2. There are two rows, so nothing is selected.
    EXPECT_EQ(categoryList().currentRow(), -1) << "the row below the last is none";
}

TEST_F(MainWindowTest, TakingOverWaitsForTheOldInstanceToLetGo)
{
    struct Case {
        const char* name;
        QList<InstanceLock> answers;
        bool hiddenOther;
        bool takesOver;
        QStringList says;
    };
    const QString running = u"Wakuran4はすでに起動しています。"_s;
    // Eleven refusals in a row stand for an instance that does not let go while the start keeps
    // asking.
    const QList<InstanceLock> held(11, InstanceLock::HeldElsewhere);
    const Case cases[] = {
        {"nobody else", {InstanceLock::Acquired}, false, true, {}},
        {"visible other", {InstanceLock::HeldElsewhere}, false, false, {running}},
        {"hidden other lets go", {InstanceLock::HeldElsewhere, InstanceLock::HeldElsewhere, InstanceLock::Acquired},
         true, true, {running}},
        {"hidden other never lets go", held, true, false,
         {running, u"起動中のWakuran4が終了しないため、起動を中止します。"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop other;
        other.lockAnswers = c.answers;
        other.lock = InstanceLock::HeldElsewhere;
        // The fourth field tells whether the other window is visible. A visible one ends the start
        // at once, and a hidden one is given time to finish.
        other.windows = {{5, u"TF1_Main"_s, u"Wakuran4"_s, !c.hiddenOther, false}};
        informed.clear();
        errors.clear();
        // The waiting between the attempts goes through the replaced pause, so even the case that
        // gives up takes no real time.
        EXPECT_EQ(TakeTheSingleInstance(other), c.takesOver);
        // Notices come first and errors after them, so the expected list holds the texts in that
        // order whichever box showed them.
        EXPECT_EQ(informed + errors, c.says);
    }
}

TEST_F(MainWindowTest, EveryDictionaryNameKeepsItsSortOrderWithoutAnError)
{
    struct Case {
        QString name;
        QString storedLine;  // empty: kept for the session only
    };
    // An equals sign would end the key too early, a leading bracket looks like a section, and a
    // name of blanks leaves no key at all. Such names get no line in the file, but their order
    // must still hold while the program runs.
    const Case cases[] = {
        {u"仕事"_s, u"仕事=3"_s},
        {u"仕事 "_s, u"仕事=3"_s},  // blanks around a name are no part of the key
        {u"a=b"_s, QString()},
        {u"[x"_s, QString()},
        {u"  "_s, QString()},
    };
    start();
    int code = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Starting each case without the file means that a [Sort] section found later was written
        // by this case.
        QDir().remove(folders.IniPath);
        const QString dicCD = QString::number(code++);
        InsertDic(dm, {dicCD, c.name, u"ん"_s, false});
        InsertCate(dm, {dicCD, u"1"_s, u"全部"_s, u"ぜ"_s, false});
        refillAfterADialog();
        chooseDictionary(c.name);
        ASSERT_EQ(dictionaryList().currentText(), c.name);
        // Chosen twice on purpose: picking the current order again must leave it in force and not
        // add a second line.
        item(u"Sort03"_s).trigger();
        item(u"Sort03"_s).trigger();
        // Going to the clipboard's dictionary and back forces the order to be looked up again,
        // instead of it simply still being checked.
        chooseDictionary(kClipboardDicName);
        EXPECT_TRUE(item(u"Sort05"_s).isChecked());
        chooseDictionary(c.name);
        EXPECT_TRUE(item(u"Sort03"_s).isChecked()) << "the order chosen before";
        const QString settings = QFile::exists(folders.IniPath) ? ini() : QString();
        if (c.storedLine.isEmpty())
            EXPECT_FALSE(settings.contains(u"[Sort]"_s)) << settings.toStdString();
        else
            EXPECT_EQ(settings.count(u"[Sort]\r\n"_s + c.storedLine + u"\r\n"_s), 1) << settings.toStdString();
        UpdateDic(dm, {dicCD, c.name, u"ん"_s, true});  // hidden, out of the next case's way
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(MainWindowTest, ACopyThatCannotBeStoredSaysSoUntilOneIs)
{
    start();
    copy(u"stored"_s);
    QLabel* problem = &control<QLabel>(u"SB_Text2Capture"_s);
    const QSystemTrayIcon& tray = control<QSystemTrayIcon>(u"TrayIcon1"_s);
    EXPECT_TRUE(problem->isHidden());

    // The good content is kept so that the damage can be undone further down.
    const QByteArray database = test::ReadBytes(folders.DefaultDbPath);
    test::WriteBytes(folders.DefaultDbPath, QByteArray(4096, 'z'));  // damaged under the running program
    copy(u"lost"_s);
    EXPECT_FALSE(problem->isHidden());
    EXPECT_TRUE(problem->text().startsWith(u"コピーを登録できません："_s)) << problem->text().toStdString();
    EXPECT_TRUE(tray.toolTip().contains(problem->text()));
    // Copies can follow one another quickly, so the failure is shown in the status bar and in the
    // tray's hint.
    EXPECT_TRUE(errors.isEmpty()) << "no box per copy";

    test::WriteBytes(folders.DefaultDbPath, database);
    copy(u"stored again"_s);
    EXPECT_TRUE(problem->isHidden());
    EXPECT_EQ(tray.toolTip(), u"Wakuran4"_s);
    // "lost" is not made up for later: once the database works again, storing goes on with the
    // next copy.
    EXPECT_EQ(phrases(), QStringList({u"stored"_s, u"stored again"_s}));
}

TEST_F(MainWindowTest, ACategoryWhoseNumbersRanOutRefusesTheCopyAndKeepsItsText)
{
    start();
    copy(u"first"_s);
    const QString dicCD = FindDicCD(dm, kClipboardDicName);
    const QString cateCD = FindCateCD(dm, dicCD, u"2024/05/20"_s);
    // The largest int is already used as a number, so the next copy has none left to take.
    InsertStrTxt(dm, {0, dicCD, cateCD, std::numeric_limits<int>::max(), u"last number"_s, QString(), false, false}, {});
    dm.CloseAll();
    copy(u"beyond"_s);
    const QLabel& problem = control<QLabel>(u"SB_Text2Capture"_s);
    EXPECT_FALSE(problem.isHidden());
    EXPECT_TRUE(problem.text().contains(u"番号が上限"_s)) << problem.text().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << "no box per copy";
    refillAfterADialog();
    EXPECT_EQ(phrases(), QStringList({u"first"_s, u"last number"_s})) << "neither the text nor a 0 is stored";
    EXPECT_EQ(LoadClipbdMemo(dm), u"first"_s) << "the refused text is not taken for handled";
}

TEST_F(MainWindowTest, AfterQuitTheDatabaseFileAloneHoldsTheNewestCopy)
{
    start();
    copy(u"the newest copy"_s);
    dm.CloseAll();  // the test's own look-ups are not the program's
    window.reset();  // ends as a quit does, without ending the test program
    // SQLite removes these two files when the last connection closes properly. If they stayed,
    // part of the newest data might not be in the main file yet.
    EXPECT_FALSE(QFile::exists(folders.DefaultDbPath + u"-wal"_s));
    EXPECT_FALSE(QFile::exists(folders.DefaultDbPath + u"-shm"_s));
    const QString alone = dir.path(u"alone.wkd"_s);
    ASSERT_TRUE(QFile::copy(folders.DefaultDbPath, alone));
    // A data module of its own, bound to the copied file. What it finds must therefore have been
    // in the database file by itself.
    TDataModule1 copied([&] { return BuildConnectionString(alone, kDefaultDbPassword); });
    EXPECT_EQ(LoadClipbdMemo(copied), u"the newest copy"_s);
    EXPECT_NE(FindCateCD(copied, FindDicCD(copied, kClipboardDicName), u"2024/05/20"_s), QString());
}

TEST_F(MainWindowTest, AHelpThatCannotBeShownSaysWhyAndWhereThePageIs)
{
    start();
    struct Case {
        HelpOpening::Problem problem;
        QString why;
    };
    // Either way the user has to learn the reason and also the path, so that the page can be
    // opened by hand.
    const Case cases[] = {
        {HelpOpening::Missing, u"見つかりません"_s},
        {HelpOpening::NoViewer, u"xdg-open"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        errors.clear();
        desktop.help = {c.problem, u"/usr/share/wakuran/Wakuran.html"_s};
        item(u"MB_Help"_s).trigger();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.why)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(u"/usr/share/wakuran/Wakuran.html"_s)) << errors[0].toStdString();
    }
    errors.clear();
    desktop.help = {HelpOpening::Shown, u"/usr/share/wakuran/Wakuran.html"_s};
    item(u"TB_Help"_s).trigger();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainWindowTest, AnEmptyPhraseListSaysHowToBegin)
{
    start();
    const QLabel& hint = control<QLabel>(u"LB_StrListHint"_s);
    EXPECT_TRUE(phrases().isEmpty());
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.text(), u"「辞」で辞書・カテゴリ・登録語を作成できます"_s);
    copy(u"the first phrase"_s);
    ASSERT_EQ(phrases(), QStringList{u"the first phrase"_s});
    EXPECT_FALSE(hint.isVisible()) << "gone once a phrase is listed";
    // This dictionary has no category at all, so choosing it leaves the phrase list empty again.
    InsertDic(dm, {u"11"_s, u"空の辞書"_s, u"か"_s, false});
    refillAfterADialog();
    chooseDictionary(u"空の辞書"_s);
    EXPECT_TRUE(phrases().isEmpty());
    EXPECT_TRUE(hint.isVisible()) << "back for an empty category";
}

TEST_F(MainWindowTest, AStoredPlaceBeyondTheScreenIsBroughtOntoIt)
{
    QDir().mkpath(folders.DataFolder);
    // Both the place and the size are out of range. Moving the window would not be enough: 20000
    // by 20000 has to shrink to fit as well.
    test::WriteBytes(folders.IniPath, "[Window]\r\nWindowLeft=-90000\r\nWindowTop=70000\r\nWidth=20000\r\nHeight=20000\r\n");
    start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed again once the frame is known.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(window->frameGeometry()); }, 10000));
    const QRect place = window->frameGeometry();
    EXPECT_TRUE(screen.contains(place)) << "screen " << screen.x() << ',' << screen.y() << ' ' << screen.width() << 'x'
                                        << screen.height() << ", window " << place.x() << ',' << place.y() << ' '
                                        << place.width() << 'x' << place.height();
}
TEST_F(MainWindowTest, ACopyMadeElsewhereRightAfterOurPasteIsRegistered)
{
    start();
    copy(u"phrase"_s);
    // A second copy, so that the phrase pasted below is not the text that is already on the
    // clipboard.
    copy(u"other"_s);
    desktop.foreground = WindowInfo{7, u"XTerm"_s, u"editor"_s};
    tick();
    phraseList().setCurrentRow(0);
    item(u"TB_Study"_s).trigger();                      // our paste of "phrase"
    desktop.CopyFromOtherProgram(u"copied at once"_s);  // before the paste's notice is handled
    // Two changes are pending now, the paste's own and the other program's, but both are read
    // after the second one. The text found is not the pasted one, so it must not be skipped as
    // ours.
    deliverClipboardChange();
    EXPECT_EQ(phrases(), QStringList({u"phrase"_s, u"other"_s, u"copied at once"_s}));
}

} // namespace
} // namespace wk
