// Sending a phrase to the window the user was working in.
#include "core/Pause.h"
#include "mainwindow/PhraseText.h"
#include "mainwindow/U1_Main.h"
#include "store/Data.h"
#include "store/datetext/DateText.h"

#include <QLabel>
#include <QListWidget>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {

void TF1_Main::TrackTarget()
{
    // Docks, the desktop and this program's own windows (the tray menu included) never
    // count: the target stays the window the user worked in.
    const std::optional<WindowInfo> foreground = desktop_.ForegroundWindow();
    if (!foreground || foreground->id == TargetWindow)
        return;
    TargetWindow = foreground->id;
    SB_TextTitle->setText(foreground->title);
}

bool TF1_Main::FocusTarget()
{
    // Without a target there is nowhere to send to: keys typed into our own window would
    // only arrive after the keyboard mapping they needed was gone.
    if (TargetWindow == 0)
        return false;
    if (!desktop_.BringToFront(TargetWindow, 500ms)) {
        // The target has gone; nothing is sent rather than typed into a stranger.
        TargetWindow = 0;
        SB_TextTitle->clear();
        return false;
    }
    TargetFocus = desktop_.FocusedWindow();
    return TargetFocus != 0;
}

std::optional<QString> TF1_Main::PhraseText(int autoNo)
{
    dm_.PrepareWorkQuery(u"R"_s);
    DbQuery& q = dm_.ADOQuery1;
    q.SQL = {u"SELECT AutoNo, StrTxt, TimeFlg FROM T_Str WHERE (AutoNo = "_s + QString::number(autoNo) + u");"};
    q.ClearParameters();
    q.Open();
    q.First();
    if (q.Eof())
        return std::nullopt;
    QString text = q.FieldByName(u"StrTxt"_s).AsString();
    if (q.FieldByName(u"TimeFlg"_s).AsBoolean())
        text = RenderDateText(ParseDateText(text));
    q.Close();
    return DecoratePhrase(text, ActiveSettings);
}

void TF1_Main::SendPhrase(int autoNo, const PhraseDelivery& how)
{
    const std::optional<QString> text = PhraseText(autoNo);
    if (!text)
        return;
    if (how.beforeFocus)
        how.beforeFocus(*text);
    if (!FocusTarget())
        return;
    Pause(how.settle);
    how.deliver(*text);
    if (ActiveSettings.CrLf)
        desktop_.PressKey(SpecialKey::Return);
    if (how.resetInputMethod)
        desktop_.ResetInputMethod();
    IncFovCount(dm_, QString::number(autoNo));
}

std::optional<int> TF1_Main::SelectedAutoNo() const
{
    const int row = LB_StrList->currentRow();
    if (row < 0 || row >= static_cast<int>(StrListAutoNo.size()))
        return std::nullopt;
    return StrListAutoNo[static_cast<size_t>(row)];
}

void TF1_Main::TB_StudyClick()
{
    if (const std::optional<int> autoNo = SelectedAutoNo()) {
        SendPhrase(*autoNo, {.beforeFocus = [this](const QString& text) {
                                 OwnClipboardWrite = true;
                                 desktop_.SetClipboardText(text);
                             },
                             .settle = 100ms,
                             .deliver = [this](const QString&) { desktop_.PressKey(SpecialKey::Paste); },
                             .resetInputMethod = true});
    }
}

void TF1_Main::LB_StrListDblClick()
{
    if (const std::optional<int> autoNo = SelectedAutoNo()) {
        SendPhrase(*autoNo, {.beforeFocus = {},
                             .settle = 50ms,
                             .deliver = [this](const QString& text) { desktop_.Type(TargetFocus, TypingSequence(text), true); },
                             .resetInputMethod = true});
    }
}

void TF1_Main::PopularItemClick(int index)
{
    if (index < 0 || index >= static_cast<int>(PopularAutoNo.size()))
        return;
    SendPhrase(PopularAutoNo[static_cast<size_t>(index)],
               {.beforeFocus = {},
                .settle = 100ms,
                .deliver = [this](const QString& text) { desktop_.Type(TargetFocus, TraySequence(text), false); },
                .resetInputMethod = false});
}

void TF1_Main::TB_EnterClick()
{
    if (!FocusTarget())
        return;
    Pause(50ms);
    desktop_.PressKey(SpecialKey::Return);
}

void TF1_Main::TB_TabClick()
{
    if (!FocusTarget())
        return;
    Pause(50ms);
    desktop_.PressKey(SpecialKey::Tab);
}

} // namespace wk
