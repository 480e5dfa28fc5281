#pragma once

#include "mainwindow/ClipboardCapture.h"
#include "mainwindow/WindowFade.h"
#include "options/OptionHost.h"
#include "platform/Desktop.h"
#include "settings/ActiveSettings.h"
#include "settings/Folders.h"
#include "store/DataModule.h"
#include "store/Records.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QAction;
class QHelpEvent;
class QSystemTrayIcon;
class QMenu;
class QTimer;

namespace Ui {
class TF1_Main;
}

namespace wk {

inline const QString kAppTitle = QStringLiteral("Wakuran4");
inline const QString kMainWindowClass = QStringLiteral("TF1_Main");
// The clipboard watchdog checks once a round (its countdown of 120 ticks and two more), or
// a moment after a press on the countdown.
inline constexpr std::chrono::milliseconds kWatchdogRound{61000};
inline constexpr std::chrono::milliseconds kWatchdogSoon{1000};
// With ClipDelay, the clipboard is read this long after a change rather than at once.
inline constexpr std::chrono::milliseconds kClipDelayWait{50};
// While copies keep coming, the lists show them at most this often.
inline constexpr std::chrono::milliseconds kCaptureShowInterval{250};

// The tray-resident main window: the lists, sending, clipboard capture, the tick and the
// tray, environments and shutdown. Each job lives in its own source file.
//
// Its controls come from U1_Main.ui, under the names the rest of the program knows them by:
//   ToolBar1         the toolbar: TB_Study send through the clipboard, TB_Enter send Enter,
//                    TB_Tab send Tab, TB_Option the split mode of copies, TB_Dic phrase
//                    maintenance, TB_Help help, TB_Hid hide to the tray, TB_End quit
//   LB_StrList       the phrases of the chosen category (or the most sent ones)
//   CB_DicList       the dictionaries
//   LB_CateList      the categories of the chosen dictionary
//   SB_Text2         the upper status bar: PB_RS the clipboard watchdog's countdown,
//                    SB_Text2Env the active environment's number (never shown),
//                    SB_Text2Caption its menu caption, SB_Text2Capture why copies cannot
//                    be stored, while they cannot
//   SB_Text          the lower status bar: SB_TextTitle the target window's title
//   MainMenu1        the menu bar:
//     N12  view      Sort01 … Sort10 the ten orders of the phrases (sortGroup, one
//                    checked), Sort88 the most sent phrases instead
//     N22  options   MB_Option settings, MB_DicMente phrase maintenance, MB_DicMove move
//                    between dictionaries, MB_SeqNo renumber, MB_Popclr clear the send
//                    counts, MB_Delete erase hidden data, MB_Posi remember the place,
//                    MB_Autostart start at login (the desktop's autostart entry)
//     N2   environ.  MB_Opt0 … MB_Opt3 the four settings environments (environmentGroup)
//     N1   help      MB_Help help, MB_Version version, MB_CBReset restart clipboard watching
class TF1_Main final : public QMainWindow, public OptionHost {
    Q_OBJECT

public:
    TF1_Main(Desktop& desktop, TDataModule1& dataModule, const Folders& folders);
    // A window that was never closed (a test, a start that failed) still leaves its state
    // and the end line, as FormClose does.
    ~TF1_Main() override;

    // The settings in effect; the dialogs read and change them here.
    TActiveSettings& ActiveSettings() override { return activeSettings_; }
    const TActiveSettings& ActiveSettings() const { return activeSettings_; }
    // Where the program's files lie, and its settings file.
    const Folders& FolderPaths() const override { return folders_; }
    // What the options dialog changes in the window.
    QString& PendingDbPath() override { return pendingDbPath_; }
    void PreviewOpacity(int alphaBlend) override;
    void EnvironmentSaved(int environment) override;
    void CloseWorkConnection() override;
    ProfileFile Profile() const { return ProfileFile(folders_.IniPath); }

    // Runs a modal dialog as every launcher does: the tick rests and the window keeps its
    // z-order meanwhile, also when the dialog ends with an error (which is reported).
    // `refill` refills the lists afterwards, on the dictionary and category shown before.
    void OpenDialog(const std::function<void()>& showModal, bool refill);

    // FormClose for a process that is ending without its display: writes the end line and
    // the state noted at its last change, touching no widget. Safe on any thread.
    void WriteStateWithoutDisplay();

Q_SIGNALS:
    // A clipboard capture has ended, whatever became of the text.
    void CaptureDone();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the window leaves in the settings file when it closes.
    using ClosingState = ClosingSettings;
    // The road every phrase takes: its text, the target forward, delivery, the Enter of
    // CrLf, the input-method reset, the count.
    struct PhraseDelivery {
        std::function<void(const QString&)> beforeFocus;
        std::chrono::milliseconds settle{0};
        // Why nothing arrived, or nothing when something did.
        std::function<std::optional<QString>(const QString&)> deliver;
        bool resetInputMethod = true;
    };

    // Creation and showing (U1_Main.cpp)
    void SetUpControls();
    void ConnectControls();
    void FormCreate();
    void FormShow();

    // Lists (U1_Main.cpp)
    QString CurrentDicName() const;
    QString CurrentCateName() const;
    bool PopularOrder() const;
    bool ReadingMode() const;
    void ApplyReadingColour(bool reading);
    void FillLists(const QString& dicName, const QString& cateName);
    void LoadPhraseList(const ListQuery& query);
    void ReloadStrList();
    void ReloadStrList(const QString& dicName, const QString& cateName);
    void SelectCategoryRow(int row);
    // Checks the sort order's menu item; none for a number outside 1 to 10.
    void CheckSortItem(int sortNo);
    // The sort order chosen for a dictionary, kept in the settings file by its name.
    int StoredSortNo(const QString& dicName) const;
    void StoreSortNo(const QString& dicName, int sortNo);
    void CB_DicListChange();
    void LB_CateListClick();
    void Sort01Click(int sortNo);
    void Sort88Click();
    void LB_StrListContextPopup();
    void ShowPhraseHint(const QHelpEvent& event);

    // Placement (U1_Main.cpp)
    // The window's outer bounds, frame included, as the settings file keeps them.
    QRect WindowRect() const;
    void SetWindowRect(const QRect& outer);
    void PlaceOnceFramed(const QRect& outer, int attempt);

    // Sending (U1_MainSend.cpp)
    void TrackTarget();
    bool FocusTarget();
    // The phrase as sent: its stored text rendered, with the decorations of the settings.
    std::optional<QString> PhraseText(int autoNo);
    void SendPhrase(int autoNo, const PhraseDelivery& how);
    std::optional<QString> TypePhrase(const QList<TypedChar>& chars, bool stopOnEscape);
    void SendKey(SpecialKey key);
    // Tells the user in the status bar why a send delivered nothing.
    void ReportNotSent(const QString& why);
    std::optional<int> SelectedAutoNo() const;
    void TB_StudyClick();
    void LB_StrListDblClick();
    void TB_EnterClick();
    void TB_TabClick();
    void PopularItemClick(int index);

    // Clipboard (U1_MainClipboard.cpp)
    void JoinClipboardWatch();
    void OnClipboardDraw(ClipboardChange change);
    // What a capture starting now needs of the window; takes our own paste's notice.
    CaptureRequest MakeCaptureRequest();
    void ShowCaptured(const CaptureOutcome& outcome);
    void ShowStored(const CaptureRequest& request);
    // Says in the status bar and the tray's hint why copies are not stored; empty clears it.
    void ShowCaptureProblem(const QString& error);
    void SetSplitModeIndicator();
    void TB_OptionClick();
    void MB_CBResetClick();
    void WatchdogStep();

    // Tick and tray (U1_MainTimer.cpp)
    void Timer1Timer();
    // Starts the tick again after a rest: something it follows may have changed. True
    // when it was resting.
    bool WakeTick();
    // Renders the list's date-format phrases anew, and wakes again at the next minute
    // while the list holds any.
    void RefreshDatePhrases();
    void ArmMinuteTimer();
    void WatchdogTimerTimer();
    void Deact();
    void HideMainWindow();
    void TB_HidClick();
    void TrayIcon1Click();
    void BuildPopularMenu();

    // Menus, environments, shutdown (U1_MainCommands.cpp)
    void SetUpTray();
    void MB_Opt0Click(int environment);
    void MB_PopclrClick();
    void MB_OptionClick();
    void MB_DicMenteClick();
    void MB_DicMoveClick();
    void MB_SeqNoClick();
    void MB_VersionClick();
    void TB_DicClick();
    void MB_DeleteClick();
    void MB_PosiClick();
    void MB_AutostartClick();
    void MB_HelpClick();
    void TB_EndClick();
    void FormClose();
    ClosingState CurrentClosingState() const;
    void NoteClosingState();

    std::unique_ptr<Ui::TF1_Main> ui;
    // Made in code: a .ui file holds neither.
    QTimer* Timer1 = nullptr;               // the 500 ms tick
    QSystemTrayIcon* TrayIcon1 = nullptr;   // the icon in the notification area
    QMenu* PopupMenu2 = nullptr;            // the tray's menu of the most sent phrases
    QTimer* captureDelay_ = nullptr;        // ClipDelay's wait between a notice and its capture
    QTimer* watchdogTimer_ = nullptr;       // the clipboard watchdog's round
    QTimer* minuteTimer_ = nullptr;         // the next minute, for date-format phrases

    Desktop& desktop_;
    TDataModule1& dm_;
    Folders folders_;
    TActiveSettings activeSettings_;
    std::unique_ptr<ClipboardCapture> capture_;  // gone once the window has closed
    std::optional<CaptureRequest> storedUnshown_;  // the newest copy stored, not yet in the lists
    QElapsedTimer listsShownAfterCapture_;

    WindowFade fade_;
    int RepairCount = 0;             // clipboard watch repairs so far
    bool OwnClipboardWrite = false;  // our paste has just put a phrase on the clipboard
    QString ownClipboardText_;       // what the paste put there
    QString pendingDbPath_;          // a new place for the database, moved to at the next save
    bool DialogsClosed = true;       // false while a modal dialog of ours is up
    bool HiddenOnce = false;         // the window has been hidden at least once
    QRect RememberedRect;            // the place the remember-position feature keeps
    int SortNo = 0;                  // the phrase list's order, 1 to 10
    WindowId TargetWindow = 0;       // the window phrases go to
    WindowId TargetFocus = 0;        // its focused control at the last send
    QElapsedTimer watchdogClock_;    // since the last clipboard check
    bool foregroundWatched_ = false;  // the desktop tells when the active window changes
    std::vector<int> StrListAutoNo;  // the AutoNo of each row of LB_StrList
    std::vector<int> PopularAutoNo;  // the AutoNo of each phrase of the tray menu
    QHash<QString, int> sessionSortNo_;  // by case-folded dictionary name
    bool firstShowDone_ = false;

    std::atomic<bool> closed_ = false;
    mutable std::mutex closingMutex_;
    ClosingState lastClosingState_;  // under closingMutex_
};

} // namespace wk
