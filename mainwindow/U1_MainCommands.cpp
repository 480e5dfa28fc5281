// The main window's menus and tray, environments, dialogs and shutdown.
#include "mainwindow/Messages.h"
#include "mainwindow/PhraseRows.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/U1_Main.h"
#include "settings/DataFolderSetup.h"
#include "store/ActivityLog.h"
#include "store/Data.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace wk {

void TF1_Main::BuildMenus()
{
    auto item = [this](QMenu* menu, const QString& name, const QString& caption, int image, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        if (image >= 0)
            action->setIcon(ToolImage(image));
        connect(action, &QAction::triggered, this, [this, handler] { ReportErrors(this, [&] { handler(); }); });
        return action;
    };
    auto disabled = [this](QMenu* menu, const QString& name, const QString& caption, int image) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        if (image >= 0)
            action->setIcon(ToolImage(image));
        action->setEnabled(false);  // its dialog is not there yet
        return action;
    };

    QMenu* view = menuBar()->addMenu(u"表示"_s);
    view->setObjectName(u"N12"_s);
    const QString sortCaptions[] = {u"登録語（昇順）"_s, u"登録語（降順）"_s, u"読み方（昇順）"_s, u"読み方（降順）"_s,
                                    u"番号（昇順）"_s,   u"番号（降順）"_s,   u"更新日（昇順）"_s, u"更新日（降順）"_s,
                                    u"登録日（昇順）"_s, u"登録日（降順）"_s};
    for (int n = 1; n <= 10; ++n) {
        QAction* action = item(view, u"Sort%1"_s.arg(n, 2, 10, QChar(u'0')), sortCaptions[n - 1], -1,
                               [this, n] { Sort01Click(n); });
        action->setCheckable(true);
        Sort[static_cast<size_t>(n - 1)] = action;
        if (n % 2 == 0)
            view->addSeparator();
    }
    Sort88 = item(view, u"Sort88"_s, u"人気順（高い順）"_s, -1, [this] { Sort88Click(); });
    Sort88->setCheckable(true);

    QMenu* options = menuBar()->addMenu(u"オプション"_s);
    options->setObjectName(u"N22"_s);
    MB_Option = disabled(options, u"MB_Option"_s, u"環境設定..."_s, 10);
    MB_DicMente = disabled(options, u"MB_DicMente"_s, u"登録語メンテナンス..."_s, 3);
    options->addSeparator();
    MB_DicMove = disabled(options, u"MB_DicMove"_s, u"辞書間移動..."_s, -1);
    MB_SeqNo = disabled(options, u"MB_SeqNo"_s, u"番号順並べ替え..."_s, -1);
    options->addSeparator();
    MB_Popclr = item(options, u"MB_Popclr"_s, u"人気度クリア"_s, -1, [this] { MB_PopclrClick(); });
    MB_Delete = item(options, u"MB_Delete"_s, u"非表示設定データ消去"_s, 11, [this] { MB_DeleteClick(); });
    options->addSeparator();
    MB_Posi = item(options, u"MB_Posi"_s, u"現在地を記憶する"_s, -1, [this] { MB_PosiClick(); });
    MB_Posi->setCheckable(true);

    QMenu* environments = menuBar()->addMenu(u"環境"_s);
    environments->setObjectName(u"N2"_s);
    for (int n = 0; n < kEnvironmentCount; ++n) {
        QAction* action = item(environments, u"MB_Opt%1"_s.arg(n), n == 0 ? u"0：標準"_s : QString::number(n) + u"：",
                               -1, [this, n] { MB_Opt0Click(n); });
        action->setCheckable(true);
        MB_Opt[static_cast<size_t>(n)] = action;
    }
    MB_Opt[0]->setChecked(true);

    QMenu* help = menuBar()->addMenu(u"ヘルプ"_s);
    help->setObjectName(u"N1"_s);
    MB_Help = item(help, u"MB_Help"_s, u"ヘルプ"_s, 4, [this] { MB_HelpClick(); });
    MB_Version = disabled(help, u"MB_Version"_s, u"バージョン情報"_s, -1);
    help->addSeparator();
    MB_CBReset = item(help, u"MB_CBReset"_s, u"ＣＢ監視リセット"_s, -1, [this] { MB_CBResetClick(); });
}

void TF1_Main::BuildTray()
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
    QAction* sender = MB_Opt[static_cast<size_t>(n)];
    if (n != 0 && sender->text() == QString::number(n) + u"：" + kUnnamedEnvironmentName) {
        sender->setChecked(n == ActiveSettings.ActiveEnvironment);
        return;
    }
    for (QAction* action : MB_Opt)
        action->setChecked(action == sender);
    SB_Text2Env->setText(QString::number(n));
    SB_Text2Caption->setText(sender->text());
    EnsureConversionFile(folders_, n);
    ReadEnvironmentSettings(Profile(), n, ActiveSettings);
    SetSplitModeIndicator();
}

void TF1_Main::OpenDialog(const std::function<void()>& showModal, bool refill)
{
    const QString dicName = CurrentDicName();
    const QString cateName = CurrentCateName();
    Timer1->stop();
    DialogsClosed = false;
    // The lists and the timer come back also when the dialog ends with an error.
    struct Restore {
        TF1_Main* self;
        ~Restore()
        {
            self->DialogsClosed = true;
            self->Timer1->start();
        }
    };
    {
        Restore restore{this};
        ReportErrors(this, showModal);
    }
    if (refill)
        FillLists(dicName, cateName);
}

void TF1_Main::MB_PopclrClick()
{
    if (!Messages().confirm(this, u"登録語の利用回数はすべて０になります"_s, u"人気度クリア"_s))
        return;
    ClearFovCount(dm_);
    Sort88->setChecked(false);
    CB_DicList->setEnabled(true);
    LB_CateList->setEnabled(true);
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
    // The action has already flipped its check mark.
    if (!MB_Posi->isChecked())
        return;
    RememberedRect = WindowRect();
    WriteWindowPlace(Profile(), RememberedRect);
}

void TF1_Main::MB_HelpClick()
{
    // The help is an HTML page beside the program, shown by the desktop's viewer.
    if (!desktop_.OpenHelp(u"Wakuran.html"_s))
        Messages().error(this, u"ヘルプを表示できません"_s);
}

void TF1_Main::TB_EndClick()
{
    close();
}

TF1_Main::ClosingState TF1_Main::CurrentClosingState() const
{
    return {WindowRect(), MB_Posi->isChecked(), CurrentDicName(), CurrentCateName(), ReadingMode()};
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
    // A capture under way is finished, not cut off.
    capture_.reset();
    dm_.CloseAll();
    struct LeaveWatch {
        Desktop& desktop;
        ~LeaveWatch() { desktop.UnwatchClipboard(); }
    } leave{desktop_};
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
    try {
        WriteLog(folders_.LogPath, kLogEnd);
    } catch (...) {
    }
    try {
        WriteClosingSettings(Profile(), state);
    } catch (...) {
    }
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
}

bool TF1_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PB_RS && event->type() == QEvent::MouseButtonPress)
        WatchdogCount = 120;  // the next tick but one checks the clipboard
    if (watched == LB_StrList->viewport() && event->type() == QEvent::ToolTip) {
        ShowPhraseHint(static_cast<QHelpEvent&>(*event));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TF1_Main::ShowPhraseHint(const QHelpEvent& event)
{
    const QModelIndex index = LB_StrList->indexAt(event.pos());
    const int row = index.isValid() ? index.row() : -1;
    std::optional<QString> text;
    if (row >= 0 && row < static_cast<int>(StrListAutoNo.size()))
        SwallowErrors([&] { text = StoredPhraseText(StrListAutoNo[static_cast<size_t>(row)]); });
    if (!text || text->isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(event.globalPos(), PhraseHint(*text), LB_StrList->viewport(), LB_StrList->visualRect(index));
}

} // namespace wk
