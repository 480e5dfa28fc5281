#pragma once

#include "mainwindow/ClipboardCapture.h"
#include "mainwindow/WindowFade.h"
#include "platform/Desktop.h"
#include "settings/ActiveSettings.h"
#include "settings/Folders.h"
#include "store/DataModule.h"
#include "store/Records.h"

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QHelpEvent;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class QToolBar;

namespace wk {

inline const QString kAppTitle = QStringLiteral("Wakuran4");
inline const QString kMainWindowClass = QStringLiteral("TF1_Main");

// The tray-resident main window: the lists, sending, clipboard capture, the tick and the
// tray, environments and shutdown. Each job lives in its own source file.
class TF1_Main final : public QMainWindow {
    Q_OBJECT

public:
    TF1_Main(Desktop& desktop, TDataModule1& dataModule, const Folders& folders);
    ~TF1_Main() override;

    // Settings in effect and where the files lie; the dialogs read and write them here.
    TActiveSettings ActiveSettings;
    const Folders& folders() const { return folders_; }
    ProfileFile Profile() const { return ProfileFile(folders_.IniPath); }

    // Controls, by the names the rest of the program knows them by.
    QToolBar* ToolBar1 = nullptr;
    QAction* TB_Study = nullptr;
    QAction* TB_Enter = nullptr;
    QAction* TB_Tab = nullptr;
    QAction* TB_Option = nullptr;
    QAction* TB_Dic = nullptr;
    QAction* TB_Help = nullptr;
    QAction* TB_Hid = nullptr;
    QAction* TB_End = nullptr;
    QComboBox* CB_DicList = nullptr;
    QListWidget* LB_CateList = nullptr;
    QListWidget* LB_StrList = nullptr;
    QStatusBar* SB_Text2 = nullptr;
    QLabel* SB_Text2Env = nullptr;      // panel 1: the active environment's number
    QLabel* SB_Text2Caption = nullptr;  // panel 2: its menu caption
    QLabel* SB_Text2Capture = nullptr;  // why copies cannot be stored, while they cannot
    QStatusBar* SB_Text = nullptr;
    QLabel* SB_TextTitle = nullptr;     // panel 2: the target window's title
    QProgressBar* PB_RS = nullptr;
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    std::array<QAction*, 10> Sort{};  // Sort01 … Sort10
    QAction* Sort88 = nullptr;
    QAction* MB_Option = nullptr;
    QAction* MB_DicMente = nullptr;
    QAction* MB_DicMove = nullptr;
    QAction* MB_SeqNo = nullptr;
    QAction* MB_Popclr = nullptr;
    QAction* MB_Delete = nullptr;
    QAction* MB_Posi = nullptr;
    std::array<QAction*, 4> MB_Opt{};
    QAction* MB_Help = nullptr;
    QAction* MB_Version = nullptr;
    QAction* MB_CBReset = nullptr;

    // State
    WindowFade Fade;
    int RepairCount = 0;
    bool OwnClipboardWrite = false;
    QString OwnClipboardText;  // what the paste put on the clipboard
    bool DialogsClosed = true;
    bool HiddenOnce = false;
    QRect RememberedRect;
    int SortNo = 0;
    WindowId TargetWindow = 0;
    WindowId TargetFocus = 0;
    int WatchdogCount = 0;
    std::vector<int> StrListAutoNo;
    std::vector<int> PopularAutoNo;

    // Lists
    QString CurrentDicName() const;
    QString CurrentCateName() const;
    bool PopularOrder() const;
    bool ReadingMode() const;
    void FillLists(const QString& dicName, const QString& cateName);
    void ReloadStrList();
    void CB_DicListChange();
    void LB_CateListClick();
    void Sort01Click(int sortNo);
    void Sort88Click();
    void LB_StrListContextPopup();

    // Sending
    void TrackTarget();
    bool FocusTarget();
    // The phrase as stored, its date text rendered; PhraseText adds the decorations.
    std::optional<QString> StoredPhraseText(int autoNo);
    std::optional<QString> PhraseText(int autoNo);
    void TB_StudyClick();
    void LB_StrListDblClick();
    void TB_EnterClick();
    void TB_TabClick();
    void PopularItemClick(int index);

    // Clipboard
    void OnClipboardDraw(ClipboardChange change);
    // Says in the status bar and the tray's hint why copies are not stored; empty clears it.
    void ShowCaptureProblem(const QString& error);
    void TB_OptionClick();
    void SetSplitModeIndicator();
    void MB_CBResetClick();
    void WatchdogStep();

    // Tick and tray
    void Timer1Timer();
    void Deact();
    void TB_HidClick();
    void TrayIcon1Click();
    void BuildPopularMenu();

    // Environments, dialogs, shutdown
    void MB_Opt0Click(int environment);
    // Runs a modal dialog as every launcher does; `refill` refills the lists afterwards.
    void OpenDialog(const std::function<void()>& showModal, bool refill);
    void MB_PopclrClick();
    void MB_DeleteClick();
    void MB_PosiClick();
    void MB_HelpClick();
    void TB_EndClick();
    void FormClose();
    // What the window leaves in the settings file when it closes.
    using ClosingState = ClosingSettings;
    ClosingState CurrentClosingState() const;
    // FormClose for a process that is ending without its display: writes the end line and
    // the state noted at the last tick, touching no widget. Safe on any thread.
    void WriteStateWithoutDisplay();

Q_SIGNALS:
    // A clipboard capture has ended, whatever became of the text.
    void CaptureDone();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void BuildControls();
    void BuildMenus();
    void BuildTray();
    void ApplyReadingColour(bool reading);
    void LoadPhraseList(const ListQuery& query);
    void ReloadStrList(const QString& dicName, const QString& cateName);
    // The road every phrase takes: its text, the target forward, delivery, the Enter of
    // CrLf, the input-method reset, the count.
    struct PhraseDelivery {
        std::function<void(const QString&)> beforeFocus;
        std::chrono::milliseconds settle{0};
        // Why nothing arrived, or nothing when something did.
        std::function<std::optional<QString>(const QString&)> deliver;
        bool resetInputMethod = true;
    };
    void SendPhrase(int autoNo, const PhraseDelivery& how);
    std::optional<QString> TypePhrase(const QList<TypedChar>& chars, bool stopOnEscape);
    void SendKey(SpecialKey key);
    // Tells the user in the status bar why a send delivered nothing.
    void ReportNotSent(const QString& why);
    std::optional<int> SelectedAutoNo() const;
    void JoinClipboardWatch();
    // What a capture starting now needs of the window; takes our own paste's notice.
    CaptureRequest MakeCaptureRequest();
    void ShowCaptured(const CaptureOutcome& outcome);
    void HideMainWindow();
    // The window's outer bounds, frame included, as the settings file keeps them.
    QRect WindowRect() const;
    void SetWindowRect(const QRect& outer);
    void PlaceOnceFramed(const QRect& outer, int attempt);
    void SelectCategoryRow(int row);
    void ShowPhraseHint(const QHelpEvent& event);
    // The sort order chosen for a dictionary, kept in the settings file by its name.
    int StoredSortNo(const QString& dicName) const;
    void StoreSortNo(const QString& dicName, int sortNo);

    Desktop& desktop_;
    TDataModule1& dm_;
    std::unique_ptr<ClipboardCapture> capture_;  // gone once the window has closed
    QTimer* captureDelay_ = nullptr;             // the wait between a notice and its capture
    Folders folders_;
    QHash<QString, int> sessionSortNo_;  // by case-folded dictionary name
    bool firstShowDone_ = false;
    std::atomic<bool> closed_ = false;
    mutable std::mutex closingMutex_;
    ClosingState lastClosingState_;  // under closingMutex_
    void NoteClosingState();
};

} // namespace wk
