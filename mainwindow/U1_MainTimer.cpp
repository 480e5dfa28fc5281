// The 500 ms tick, staying on top, hiding and the tray.
#include "core/Clock.h"
#include "widgets/ListAdapters.h"
#include "widgets/Messages.h"
#include "mainwindow/PopularMenu.h"
#include "mainwindow/U1_Main.h"
#include "store/Data.h"
#include "ui_U1_Main.h"

#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace wk {

// The tick runs while it has something to do: the fade and hide countdowns of a shown
// window, and, where the desktop does not tell when the active window changes, asking for
// it. Otherwise it rests until the pointer comes or goes or the window is shown again.
void TF1_Main::Timer1Timer()
{
    NoteClosingState();
    if (!foregroundWatched_)
        TrackTarget();
    bool resting = true;
    if (isVisible() && !isMinimized()) {
        const QPoint pointer = desktop_.PointerPosition();
        const WindowFade::Input input{
            .pointerInside = PointerInside(pointer, frameGeometry()),
            .pointerInsideRemembered = PointerInside(pointer, RememberedRect),
            .alphaBlend = activeSettings_.AlphaBlend,
            .rememberPlace = ui->MB_Posi->isChecked(),
            .hidden = activeSettings_.Hidden,
            .hiddenTime = activeSettings_.HiddenTime,
        };
        const WindowFade::Action action = fade_.Tick(input);
        if (action.opacity)
            desktop_.SetWindowOpacity(*this, *action.opacity);
        if (action.returnToRememberedPlace) {
            SetWindowRect(RememberedRect);
        }
        if (action.hide)
            HideMainWindow();
        resting = action.hide || fade_.Resting(input);
    }
    WatchdogStep();
    if (resting && foregroundWatched_)
        Timer1->stop();
}

bool TF1_Main::WakeTick()
{
    if (!DialogsClosed || closed_ || !Timer1 || Timer1->isActive())
        return false;
    Timer1->start();
    return true;
}

void TF1_Main::RefreshDatePhrases()
{
    if (ui->LB_StrList->count() == 0 || PopularOrder()) {
        minuteTimer_->stop();
        return;
    }
    const int firstVisible = ui->LB_StrList->verticalScrollBar()->value();
    ListWidgetTarget target(*ui->LB_StrList, ListWidgetTarget::ShortenedPhrases);
    const bool dated = RefreshDateStrs(dm_, StrListQuery(CurrentDicName(), CurrentCateName(), SortNo), target);
    ui->LB_StrList->verticalScrollBar()->setValue(firstVisible);
    if (dated)
        ArmMinuteTimer();
    else
        minuteTimer_->stop();
}

void TF1_Main::ArmMinuteTimer()
{
    // Only for a shown list: showing the window again renders the dates of that moment.
    if (!isVisible() || ui->LB_StrList->count() == 0 || PopularOrder()) {
        minuteTimer_->stop();
        return;
    }
    const QTime now = Now().time();
    const int intoMinute = now.second() * 1000 + now.msec();
    minuteTimer_->start(std::max(60000 - intoMinute, 1));
}

void TF1_Main::Deact()
{
    if (DialogsClosed)
        desktop_.SetStayOnTop(*this, activeSettings_.StayOnTop);
}

void TF1_Main::HideMainWindow()
{
    // Without a tray to come back from, the window only goes down to the taskbar. A window
    // outside the window manager's care has no taskbar entry: it hides, and starting
    // Wakuran again brings it back.
    if (QSystemTrayIcon::isSystemTrayAvailable() || desktop_.KeepsFocusOffMainWindow())
        hide();
    else
        showMinimized();
}

void TF1_Main::TB_HidClick()
{
    HideMainWindow();
}

void TF1_Main::TrayIcon1Click()
{
    showNormal();
    raise();
    fade_.Restart();
    WakeTick();
    desktop_.SetWindowOpacity(*this, 255);
}

void TF1_Main::BuildPopularMenu()
{
    PopupMenu2->clear();
    PopularAutoNo.clear();
    QList<PopularRow> rows;
    // The menu keeps what was read before an error.
    const auto fillMenu = qScopeGuard([this, &rows] {
        for (const PopularRow& row : rows)
            PopularAutoNo.push_back(row.autoNo);
        const QStringList captions = PopularCaptions(rows);
        for (const QString& caption : captions) {
            QAction* action = PopupMenu2->addAction(caption);
            connect(action, &QAction::triggered, this, [this, caption, captions] {
                // Equal captions send the upper phrase.
                ReportErrors(this, [&] { PopularItemClick(static_cast<int>(captions.indexOf(caption))); });
            });
        }
        PopupMenu2->addSeparator();
        QAction* quit = PopupMenu2->addAction(kQuitCaption);
        connect(quit, &QAction::triggered, this, [this] { close(); });
    });
    LoadPopularRows(dm_, kPopularMenuRows, rows);
}

} // namespace wk
