// The 500 ms tick, staying on top, hiding and the tray.
#include "core/Clock.h"
#include "mainwindow/ListAdapters.h"
#include "mainwindow/Messages.h"
#include "mainwindow/PopularMenu.h"
#include "mainwindow/U1_Main.h"
#include "store/Data.h"
#include "store/datetext/DateText.h"

#include <QListWidget>
#include <QMenu>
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
        const WindowFade::Action action = Fade.tick({
            .pointerInside = PointerInside(pointer, frameGeometry()),
            .pointerInsideRemembered = PointerInside(pointer, RememberedRect),
            .alphaBlend = ActiveSettings.AlphaBlend,
            .rememberPlace = MB_Posi->isChecked(),
            .hidden = ActiveSettings.Hidden,
            .hiddenTime = ActiveSettings.HiddenTime,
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

    if (Now().time().second() == 0 && LB_StrList->count() > 0 && !PopularOrder()) {
        const int firstVisible = LB_StrList->verticalScrollBar()->value();
        ListWidgetTarget target(*LB_StrList, ListWidgetTarget::ShortenedPhrases);
        RefreshDateStrs(dm_, StrListQuery(CurrentDicName(), CurrentCateName(), SortNo), target);
        LB_StrList->verticalScrollBar()->setValue(firstVisible);
    }
}

void TF1_Main::Deact()
{
    if (DialogsClosed)
        desktop_.SetStayOnTop(*this, ActiveSettings.StayOnTop);
}

void TF1_Main::HideMainWindow()
{
    // Without a tray to come back from, the window only goes down to the taskbar.
    if (QSystemTrayIcon::isSystemTrayAvailable())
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
    Fade.restart();
    desktop_.SetWindowOpacity(*this, 255);
}

void TF1_Main::BuildPopularMenu()
{
    PopupMenu2->clear();
    PopularAutoNo.clear();
    QList<PopularRow> rows;
    auto addItems = [this, &rows] {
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
    };
    try {
        dm_.PrepareWorkQuery(u"R"_s);
        DbQuery& q = dm_.ADOQuery1;
        q.SQL = {u"SELECT AutoNo, StrTxt, FovCount, TimeFlg, UpdDate FROM T_Str WHERE (FovCount > 0 ) "
                 u"ORDER BY FovCount DESC, UpdDate DESC;"_s};
        q.ClearParameters();
        q.Open();
        for (q.First(); !q.Eof() && rows.size() < kPopularMenuRows; q.Next()) {
            const QString text = q.FieldByName(u"StrTxt"_s).AsString();
            const int autoNo = q.FieldByName(u"AutoNo"_s).AsInteger();
            rows.append({autoNo, q.FieldByName(u"FovCount"_s).AsInteger(),
                         q.FieldByName(u"TimeFlg"_s).AsBoolean() ? RenderDateText(ParseDateText(text)) : text});
            PopularAutoNo.push_back(autoNo);
        }
    } catch (...) {
        addItems();  // the menu keeps what was read before the error
        throw;
    }
    addItems();
}

} // namespace wk
