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

using namespace Qt::StringLiterals;

namespace wk {

void TF1_Main::Timer1Timer()
{
    NoteClosingState();
    TrackTarget();
    if (isVisible() && !isMinimized()) {
        const QPoint pointer = desktop_.PointerPosition();
        const WindowFade::Action action = fade_.Tick({
            .pointerInside = PointerInside(pointer, frameGeometry()),
            .pointerInsideRemembered = PointerInside(pointer, RememberedRect),
            .alphaBlend = activeSettings_.AlphaBlend,
            .rememberPlace = ui->MB_Posi->isChecked(),
            .hidden = activeSettings_.Hidden,
            .hiddenTime = activeSettings_.HiddenTime,
        });
        if (action.opacity)
            desktop_.SetWindowOpacity(*this, *action.opacity);
        if (action.returnToRememberedPlace) {
            SetWindowRect(RememberedRect);
        }
        if (action.hide)
            HideMainWindow();
    }
    WatchdogStep();

    if (Now().time().second() == 0 && ui->LB_StrList->count() > 0 && !PopularOrder()) {
        const int firstVisible = ui->LB_StrList->verticalScrollBar()->value();
        ListWidgetTarget target(*ui->LB_StrList, ListWidgetTarget::ShortenedPhrases);
        RefreshDateStrs(dm_, StrListQuery(CurrentDicName(), CurrentCateName(), SortNo), target);
        ui->LB_StrList->verticalScrollBar()->setValue(firstVisible);
    }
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
