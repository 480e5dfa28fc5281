// Sending a phrase to the window the user was working in.
#include "core/Pause.h"
#include "mainwindow/PhraseText.h"
#include "mainwindow/U1_Main.h"
#include "store/Data.h"
#include "ui_U1_Main.h"

#include <QLabel>
#include <QListWidget>
#include <QStatusBar>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

const QString kHeldKeyMessage = u"キーが押されたままのため、送信しませんでした"_s;

// Asked only when no character was sent and not all were skipped, so a partly typed phrase never
// gets here.
QString WhyNothingWasTyped(TypingResult::Stop stop)
{
    switch (stop) {
    case TypingResult::Stop::ModifiersHeld: return kHeldKeyMessage;
    case TypingResult::Stop::NoKeyboard: return u"キー入力を送れませんでした"_s;
    case TypingResult::Stop::FocusLost:
    case TypingResult::Stop::Escape:
    case TypingResult::Stop::Completed: break;
    }
    return u"送信先のウィンドウから入力先が移ったため、送信を中止しました"_s;
}

} // namespace

void TF1_Main::TrackTarget()
{
    // Docks, the desktop and this program's own windows (the tray menu included) never
    // count: the target stays the window the user worked in.
    const std::optional<WindowInfo> foreground = desktop_.ForegroundWindow();
    // An unchanged id returns early, so the shown title is the one the window had when it became
    // the target.
    if (!foreground || foreground->id == TargetWindow)
        return;
    TargetWindow = foreground->id;
    ui->SB_TextTitle->setText(foreground->title);
}

// Brings the target forward and notes in TargetFocus which window inside it has the input. On
// false the reason has already been shown, so callers just return.
bool TF1_Main::FocusTarget()
{
    // Without a target there is nowhere to send to: keys typed into our own window would
    // only arrive after the keyboard mapping they needed was gone.
    if (TargetWindow == 0) {
        ReportNotSent(u"送信先のウィンドウがありません"_s);
        return false;
    }
    if (!desktop_.BringToFront(TargetWindow, 500ms)) {
        // The target has gone; nothing is sent rather than typed into a stranger.
        TargetWindow = 0;
        ui->SB_TextTitle->clear();
        ReportNotSent(u"送信先のウィンドウが見つかりません"_s);
        return false;
    }
    // Read only once the target is in front, since TypePhrase types into exactly this window.
    TargetFocus = desktop_.FocusedWindow();
    if (TargetFocus == 0) {
        ReportNotSent(u"送信先のウィンドウに入力先がありません"_s);
        return false;
    }
    return true;
}

void TF1_Main::ReportNotSent(const QString& why)
{
    ui->SB_Text->showMessage(why, 8000);
}

// Reads the phrase from the store on each send and decorates it by the active settings; an empty
// result means no text was found for the number.
std::optional<QString> TF1_Main::PhraseText(int autoNo)
{
    const std::optional<QString> text = LoadPhraseText(dm_, autoNo);
    if (!text)
        return std::nullopt;
    return DecoratePhrase(*text, activeSettings_);
}

// The common path of paste, double-click and tray menu, which differ only in `how`. The text is
// loaded first, so a missing phrase leaves clipboard and focus untouched. beforeFocus runs before
// the target is known to be reachable, so its effect stays even when FocusTarget fails.
void TF1_Main::SendPhrase(int autoNo, const PhraseDelivery& how)
{
    const std::optional<QString> text = PhraseText(autoNo);
    if (!text) {
        ReportNotSent(u"登録語が見つかりません"_s);
        return;
    }
    if (how.beforeFocus)
        how.beforeFocus(*text);
    if (!FocusTarget())
        return;
    Pause(how.settle);
    const std::optional<QString> notDelivered = how.deliver(*text);
    // Only what arrived counts: a send that delivered nothing must not climb the
    // popularity menu.
    if (notDelivered) {
        ReportNotSent(*notDelivered);
        return;
    }
    // Return follows the phrase only after a delivery, and its own result does not affect the
    // count below.
    if (activeSettings_.CrLf)
        desktop_.PressKey(SpecialKey::Return);
    if (how.resetInputMethod)
        desktop_.ResetInputMethod();
    IncFovCount(dm_, QString::number(autoNo));
}

std::optional<QString> TF1_Main::TypePhrase(const QList<TypedChar>& chars, bool stopOnEscape)
{
    const TypingResult result = desktop_.Type(TargetFocus, chars, stopOnEscape);
    // One character sent is enough to count as delivered: 3 of 10 typed before a stop still
    // returns no reason, and SendPhrase goes on to Return and the count. An empty list counts as
    // delivered too.
    if (result.sent > 0 || chars.isEmpty())
        return std::nullopt;
    if (result.skipped == chars.size())
        return u"送信できる文字がありません"_s;
    return WhyNothingWasTyped(result.stop);
}

std::optional<int> TF1_Main::SelectedAutoNo() const
{
    // The row is -1 when nothing is selected; the upper check keeps a row without an entry in
    // StrListAutoNo from reading past its end.
    const int row = ui->LB_StrList->currentRow();
    if (row < 0 || row >= static_cast<int>(StrListAutoNo.size()))
        return std::nullopt;
    return StrListAutoNo[static_cast<size_t>(row)];
}

void TF1_Main::TB_StudyClick()
{
    if (const std::optional<int> autoNo = SelectedAutoNo()) {
        SendPhrase(*autoNo, {.beforeFocus = [this](const QString& text) {
                                 // Flag and text are set before the clipboard changes, so the
                                 // notice of our own copy finds them ready. MakeCaptureRequest
                                 // clears the flag as it reads it, so one paste marks one capture.
                                 OwnClipboardWrite = true;
                                 ownClipboardText_ = text;
                                 desktop_.SetClipboardText(text);
                             },
                             .settle = 100ms,
                             .deliver = [this](const QString&) -> std::optional<QString> {
                                 if (desktop_.PressKey(SpecialKey::Paste))
                                     return std::nullopt;
                                 return kHeldKeyMessage;
                             },
                             .resetInputMethod = true});
    }
}

void TF1_Main::LB_StrListDblClick()
{
    if (const std::optional<int> autoNo = SelectedAutoNo()) {
        SendPhrase(*autoNo, {.beforeFocus = {},
                             .settle = 50ms,
                             .deliver = [this](const QString& text) { return TypePhrase(TypingSequence(text), true); },
                             .resetInputMethod = true});
    }
}

void TF1_Main::PopularItemClick(int index)
{
    // PopularAutoNo is refilled each time the tray menu is built, and the index is a place in that
    // list; a caption not found arrives as -1 and is dropped here.
    if (index < 0 || index >= static_cast<int>(PopularAutoNo.size()))
        return;
    SendPhrase(PopularAutoNo[static_cast<size_t>(index)],
               {.beforeFocus = {},
                .settle = 100ms,
                .deliver = [this](const QString& text) { return TypePhrase(TraySequence(text), false); },
                .resetInputMethod = false});
}

// Sends a bare key by the same focus and pause steps as a phrase, but counts nothing.
void TF1_Main::SendKey(SpecialKey key)
{
    if (!FocusTarget())
        return;
    Pause(50ms);
    if (!desktop_.PressKey(key))
        ReportNotSent(kHeldKeyMessage);
}

void TF1_Main::TB_EnterClick()
{
    SendKey(SpecialKey::Return);
}

void TF1_Main::TB_TabClick()
{
    SendKey(SpecialKey::Tab);
}

} // namespace wk
