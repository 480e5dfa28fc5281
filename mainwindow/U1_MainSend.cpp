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
    if (TargetWindow != 0 && !desktop_.BringToFront(TargetWindow, 500ms)) {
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

void TF1_Main::SendText(const QList<TypedChar>& chars, bool stopOnEscape)
{
    desktop_.Type(TargetFocus, chars, stopOnEscape);
}

void TF1_Main::TB_StudyClick()
{
    const int row = LB_StrList->currentRow();
    if (row < 0 || row >= static_cast<int>(StrListAutoNo.size()))
        return;
    const int autoNo = StrListAutoNo[static_cast<size_t>(row)];
    const std::optional<QString> text = PhraseText(autoNo);
    if (!text)
        return;
    OwnClipboardWrite = true;
    desktop_.SetClipboardText(*text);
    if (!FocusTarget())
        return;
    Pause(100ms);
    desktop_.PressKey(SpecialKey::Paste);
    if (ActiveSettings.CrLf)
        desktop_.PressKey(SpecialKey::Return);
    desktop_.ResetInputMethod();
    IncFovCount(dm_, QString::number(autoNo));
}

void TF1_Main::LB_StrListDblClick()
{
    const int row = LB_StrList->currentRow();
    if (row < 0 || row >= static_cast<int>(StrListAutoNo.size()))
        return;
    const int autoNo = StrListAutoNo[static_cast<size_t>(row)];
    const std::optional<QString> text = PhraseText(autoNo);
    if (!text || !FocusTarget())
        return;
    Pause(50ms);
    SendText(TypingSequence(*text), true);
    if (ActiveSettings.CrLf)
        desktop_.PressKey(SpecialKey::Return);
    desktop_.ResetInputMethod();
    IncFovCount(dm_, QString::number(autoNo));
}

void TF1_Main::PopularItemClick(int index)
{
    if (index < 0 || index >= static_cast<int>(PopularAutoNo.size()))
        return;
    const int autoNo = PopularAutoNo[static_cast<size_t>(index)];
    const std::optional<QString> text = PhraseText(autoNo);
    if (!text || !FocusTarget())
        return;
    Pause(100ms);
    SendText(TraySequence(*text), false);
    if (ActiveSettings.CrLf)
        desktop_.PressKey(SpecialKey::Return);
    IncFovCount(dm_, QString::number(autoNo));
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
