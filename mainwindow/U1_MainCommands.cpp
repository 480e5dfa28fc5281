// The main window's menus and tray, environments, dialogs and shutdown.
#include "widgets/Messages.h"
#include "mainwindow/PhraseRows.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/U1_Main.h"
#include "maintenance/U3_DicMente.h"
#include "movenumber/U4_DicMove.h"
#include "movenumber/U5_SeqNo.h"
#include "settings/Autostart.h"
#include "options/U2_Option.h"
#include "version/U8_About.h"
#include "settings/DataFolderSetup.h"
#include "store/ActivityLog.h"
#include "store/Data.h"
#include "ui_U1_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace wk {

void TF1_Main::SetUpTray()
{
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(u"PopupMenu2"_s);
    TrayIcon1 = new QSystemTrayIcon(TrayImage(), this);
    TrayIcon1->setObjectName(u"TrayIcon1"_s);
    TrayIcon1->setToolTip(kAppTitle);
    TrayIcon1->setContextMenu(PopupMenu2);
    // The menu is rebuilt as it opens, so it always shows the counts of the moment.
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this] { ReportErrors(this, [this] { BuildPopularMenu(); }); });
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            ReportErrors(this, [this] { TrayIcon1Click(); });
    });
    TrayIcon1->show();
}

void TF1_Main::MB_Opt0Click(int n)
{
    // The group has moved the check mark to the chosen item already.
    const QList<QAction*> items = ui->environmentGroup->actions();
    QAction* sender = items[n];
    if (n != 0 && sender->text() == QString::number(n) + u"：" + kUnnamedEnvironmentName) {
        // An environment without a name cannot be chosen: the mark goes back.
        if (QAction* active = items.value(activeSettings_.ActiveEnvironment))
            active->setChecked(true);
        return;
    }
    ui->SB_Text2Env->setText(QString::number(n));
    ui->SB_Text2Caption->setText(sender->text());
    EnsureConversionFile(folders_, n);
    ReadEnvironmentSettings(Profile(), n, activeSettings_);
    SetSplitModeIndicator();
}

void TF1_Main::OpenDialog(const std::function<void()>& showModal, bool refill)
{
    const QString dicName = CurrentDicName();
    const QString cateName = CurrentCateName();
    Timer1->stop();
    DialogsClosed = false;
    {
        // The lists and the timer come back also when the dialog ends with an error.
        const auto restore = qScopeGuard([this] {
            DialogsClosed = true;
            Timer1->start();
        });
        ReportErrors(this, showModal);
    }
    if (refill)
        FillLists(dicName, cateName);
}

void TF1_Main::MB_OptionClick()
{
    OpenDialog(
        [this] {
            TF2_Option F2_Option(*this, this);
            F2_Option.exec();
        },
        true);
}

void TF1_Main::PreviewOpacity(int alphaBlend)
{
    desktop_.SetWindowOpacity(*this, alphaBlend);
}

void TF1_Main::EnvironmentSaved(int n)
{
    const QList<QAction*> items = ui->environmentGroup->actions();
    for (QAction* item : items)
        item->setChecked(false);
    if (QAction* saved = items.value(n)) {
        saved->setChecked(true);
        saved->setText(QString::number(n) + u"：" + activeSettings_.OptName);
        ui->SB_Text2Caption->setText(saved->text());
    }
    ui->SB_Text2Env->setText(QString::number(n));
    SetSplitModeIndicator();
    desktop_.SetStayOnTop(*this, activeSettings_.StayOnTop);
}

void TF1_Main::CloseWorkConnection()
{
    // Every channel: after a move or a restore none may keep the old file open.
    dm_.CloseAll();
}

void TF1_Main::MB_DicMenteClick()
{
    OpenDialog(
        [this] {
            TF3_DicMente F3_DicMente(
                desktop_, dm_, [this] { return activeSettings_.ConnectionString; },
                [this] { return SplitMode{activeSettings_.OneLine, activeSettings_.CommaWord}; }, this);
            F3_DicMente.exec();
        },
        true);
}

void TF1_Main::TB_DicClick()
{
    MB_DicMenteClick();
}

void TF1_Main::MB_DicMoveClick()
{
    OpenDialog(
        [this] {
            TF4_DicMove F4_DicMove(dm_, [this] { return activeSettings_.ConnectionString; }, this);
            F4_DicMove.exec();
        },
        true);
}

void TF1_Main::MB_SeqNoClick()
{
    OpenDialog(
        [this] {
            TF5_SeqNo F5_SeqNo(dm_, [this] { return activeSettings_.ConnectionString; }, this);
            F5_SeqNo.exec();
        },
        true);
}

void TF1_Main::MB_VersionClick()
{
    OpenDialog(
        [this] {
            TF8_About F8_About(desktop_, folders_.LogPath, TrayImage(), this);
            F8_About.exec();
        },
        false);
}

void TF1_Main::MB_PopclrClick()
{
    if (!Messages().confirm(this, u"登録語の利用回数はすべて０になります"_s, u"人気度クリア"_s))
        return;
    ClearFovCount(dm_);
    ui->Sort88->setChecked(false);
    ui->CB_DicList->setEnabled(true);
    ui->LB_CateList->setEnabled(true);
    LoadPhraseList(StrListQuery(CurrentDicName(), CurrentCateName(), SortNo));
    Messages().inform(this, u"クリアしました"_s, kAppTitle);
}

void TF1_Main::MB_DeleteClick()
{
    if (!Messages().confirm(this, u"消去したデータは復活できなくなります"_s, u"消去確認"_s))
        return;
    PurgeHidden(dm_);
    Messages().inform(this, u"消去しました"_s, kAppTitle);
}

void TF1_Main::MB_PosiClick()
{
    const auto noted = qScopeGuard([this] { NoteClosingState(); });
    // The action has already flipped its check mark.
    if (!ui->MB_Posi->isChecked())
        return;
    RememberedRect = WindowRect();
    WriteWindowPlace(Profile(), RememberedRect);
}

void TF1_Main::MB_AutostartClick()
{
    // The action has already flipped its check mark; a failed write puts it back.
    const bool on = ui->MB_Autostart->isChecked();
    ui->MB_Autostart->setChecked(!on);
    SetAutostart(on, QCoreApplication::applicationFilePath());
    ui->MB_Autostart->setChecked(on);
}

void TF1_Main::MB_HelpClick()
{
    // The help is an HTML page beside the program, shown by the desktop's viewer.
    const HelpOpening help = desktop_.OpenHelp(u"Wakuran.html"_s);
    switch (help.problem) {
    case HelpOpening::Shown:
        return;
    case HelpOpening::Missing:
        Messages().error(this, u"ヘルプを表示できません。\nヘルプのページが見つかりません：\n%1"_s.arg(help.path));
        return;
    case HelpOpening::NoViewer:
        Messages().error(this, u"ヘルプを表示できません。\nページを開くプログラム（xdg-open）がないか、開けませんでした。"
                               u"次のファイルをブラウザーで開いてください：\n%1"_s.arg(help.path));
        return;
    }
}

void TF1_Main::TB_EndClick()
{
    close();
}

TF1_Main::ClosingState TF1_Main::CurrentClosingState() const
{
    return {WindowRect(), ui->MB_Posi->isChecked(), CurrentDicName(), CurrentCateName(), ReadingMode()};
}

void TF1_Main::NoteClosingState()
{
    ClosingState state = CurrentClosingState();
    const std::lock_guard lock(closingMutex_);
    lastClosingState_ = std::move(state);
}

void TF1_Main::FormClose()
{
    if (closed_.exchange(true))
        return;
    Timer1->stop();
    watchdogTimer_->stop();
    minuteTimer_->stop();
    // A capture under way is finished, not cut off.
    capture_.reset();
    dm_.CloseAll();
    // The database file alone then holds every row, so it can be copied while we are not
    // running; the rows are safe in the log anyway should this fail.
    SwallowErrors([this] { FoldJournalIntoDatabase(activeSettings_.ConnectionString); });
    const auto leaveWatch = qScopeGuard([this] { desktop_.UnwatchClipboard(); });
    const ClosingState state = CurrentClosingState();
    ReportErrors(this, [this] { WriteLog(folders_.LogPath, kLogEnd); });
    ReportErrors(this, [this, &state] { WriteClosingSettings(Profile(), state); });
}

void TF1_Main::WriteStateWithoutDisplay()
{
    if (closed_.exchange(true))
        return;
    ClosingState state;
    {
        const std::lock_guard lock(closingMutex_);
        state = lastClosingState_;
    }
    // Nobody is left to tell: whatever fails here fails quietly.
    SwallowErrors([this] { WriteLog(folders_.LogPath, kLogEnd); });
    SwallowErrors([this, &state] { WriteClosingSettings(Profile(), state); });
}

void TF1_Main::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
    TrayIcon1->hide();
    // Closing the main window ends the program, also while it is hidden in the tray.
    QCoreApplication::exit(0);
}

void TF1_Main::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    HiddenOnce = true;
    minuteTimer_->stop();
}

// The pointer coming or going restarts the countdowns' tick; coming, it makes the window
// opaque at once.
void TF1_Main::enterEvent(QEnterEvent* event)
{
    QMainWindow::enterEvent(event);
    if (WakeTick())
        SwallowErrors([this] { Timer1Timer(); });
}

void TF1_Main::leaveEvent(QEvent* event)
{
    QMainWindow::leaveEvent(event);
    WakeTick();
}

void TF1_Main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        WakeTick();
}

void TF1_Main::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    NoteClosingState();
}

void TF1_Main::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    NoteClosingState();
}

bool TF1_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->PB_RS && event->type() == QEvent::MouseButtonPress)
        watchdogTimer_->start(kWatchdogSoon);
    if (watched == ui->LB_StrList->viewport() && event->type() == QEvent::ToolTip) {
        ShowPhraseHint(static_cast<QHelpEvent&>(*event));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TF1_Main::ShowPhraseHint(const QHelpEvent& event)
{
    const QModelIndex index = ui->LB_StrList->indexAt(event.pos());
    const int row = index.isValid() ? index.row() : -1;
    std::optional<QString> text;
    if (row >= 0 && row < static_cast<int>(StrListAutoNo.size()))
        SwallowErrors([&] { text = LoadPhraseText(dm_, StrListAutoNo[static_cast<size_t>(row)]); });
    if (!text || text->isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event.globalPos(), PhraseHint(*text), ui->LB_StrList->viewport(), ui->LB_StrList->visualRect(index));
}

} // namespace wk
