// Clipboard capture: every newly copied text becomes a phrase.
#include "core/Clock.h"
#include "mainwindow/ListAdapters.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/U1_Main.h"
#include "settings/ConversionTable.h"
#include "store/ActivityLog.h"
#include "store/Data.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

QString TodaysCategoryName()
{
    const RegionalSettings& regional = CurrentRegionalSettings();
    return FormatDateTime(regional.shortDateFormat, Now(), regional);
}

} // namespace

void TF1_Main::JoinClipboardWatch()
{
    desktop_.WatchClipboard([this](ClipboardChange change) { OnClipboardDraw(change); });
}

void TF1_Main::OnClipboardDraw(ClipboardChange)
{
    // Our own paste is read too: it becomes the remembered text (OwnClipboardWrite below).
    // Give the copying program time to finish; the window stays responsive meanwhile.
    QTimer::singleShot(ActiveSettings.ClipDelay ? 100 : 50, this, [this] {
        // No box per copy, but the user must learn that the history has stopped.
        if (const std::optional<QString> error = RunCatching([this] { CaptureClipboardText(); }))
            ShowCaptureProblem(*error);
    });
}

void TF1_Main::CaptureClipboardText()
{
    const auto done = qScopeGuard([this] { Q_EMIT CaptureDone(); });
    // The text and its secret mark come from one owner: a password manager's secret never
    // goes into the history or the memo.
    const ClipboardContent content = desktop_.ReadClipboard();
    const QString& text = content.text;
    if (text.isEmpty() || content.secret)
        return;
    if (text == LoadClipbdMemo(dm_)) {
        OwnClipboardWrite = false;
        return;
    }
    // Our own paste is not registered; a copy made elsewhere before the paste's notice was
    // handled is someone else's text and is.
    if (OwnClipboardWrite) {
        OwnClipboardWrite = false;
        if (text == OwnClipboardText) {
            SaveClipbdMemo(dm_, text);
            return;
        }
    }

    const QString dicName = CurrentDicName();
    const QString cateName = CurrentCateName();
    TStrTxtRec rec;
    const QString today = TodaysCategoryName();
    if (ActiveSettings.ClipSave && !dicName.isEmpty() && !cateName.isEmpty()) {
        rec.DicCD = FindDicCD(dm_, dicName);
        rec.CateCD = FindCateCD(dm_, rec.DicCD, cateName);
    } else {
        rec.DicCD = u"1"_s;
        if (CateNameIsNew(dm_, rec.DicCD, today)) {
            rec.CateCD = NextCateCD(dm_, rec.DicCD);
            InsertCate(dm_, {rec.DicCD, rec.CateCD, today, today, false});
        } else {
            rec.CateCD = FindCateCD(dm_, rec.DicCD, today);
        }
    }
    rec.SeqNo = NextSeqNo(dm_, rec.DicCD, rec.CateCD).toInt();
    rec.StrTxt = text;
    if (ActiveSettings.StrCnv)
        rec.StrTxt = ApplyConversionTable(rec.StrTxt, ConversionFile(folders_, SB_Text2Env->text().toInt()));
    InsertStrTxt(dm_, rec, {ActiveSettings.OneLine, ActiveSettings.CommaWord});

    if (!ActiveSettings.ClipSave) {
        if (CurrentDicName() == kClipboardDicName) {
            const int selected = LB_CateList->currentRow();
            if (LB_CateList->count() == 0 || LB_CateList->item(0)->text() != today) {
                ListWidgetTarget cates(*LB_CateList, ListWidgetTarget::WholeNames);
                LoadCateList(dm_, CateListQuery(kClipboardDicName), cates);
                // Newest first: a new day comes in on top and the selection moves with its row.
                SelectCategoryRow(selected + 1 < LB_CateList->count() ? selected + 1 : -1);
            }
            if (CurrentCateName() == today && !PopularOrder())
                LoadPhraseList(StrListQuery(kClipboardDicName, today, SortNo));
        }
    } else if (!PopularOrder()) {
        LoadPhraseList(StrListQuery(dicName, cateName, SortNo));
    }
    SaveClipbdMemo(dm_, text);
    ShowCaptureProblem(QString());
}

void TF1_Main::ShowCaptureProblem(const QString& error)
{
    const QString said = error.isEmpty() ? QString() : u"コピーを登録できません：%1"_s.arg(error);
    SB_Text2Capture->setText(said);
    SB_Text2Capture->setToolTip(said);
    SB_Text2Capture->setVisible(!said.isEmpty());
    TrayIcon1->setToolTip(said.isEmpty() ? kAppTitle : kAppTitle + u'\n' + said);
}

void TF1_Main::SetSplitModeIndicator()
{
    if (ActiveSettings.CommaWord) {
        TB_Option->setIcon(ToolImage(9));
        TB_Option->setToolTip(u"カンマで分割"_s);
    } else if (ActiveSettings.OneLine) {
        TB_Option->setIcon(ToolImage(7));
        TB_Option->setToolTip(u"１行ずつ分割"_s);
    } else {
        TB_Option->setIcon(ToolImage(8));
        TB_Option->setToolTip(u"複数行登録"_s);
    }
}

void TF1_Main::TB_OptionClick()
{
    // several lines as one → one per line → commas → several lines; never written to the file
    if (ActiveSettings.CommaWord) {
        ActiveSettings.OneLine = false;
        ActiveSettings.CommaWord = false;
    } else if (ActiveSettings.OneLine) {
        ActiveSettings.CommaWord = true;
    } else {
        ActiveSettings.OneLine = true;
    }
    SetSplitModeIndicator();
}

void TF1_Main::MB_CBResetClick()
{
    desktop_.UnwatchClipboard();
    JoinClipboardWatch();
    setWindowTitle(kAppTitle);
    WriteLog(folders_.LogPath, kLogReset);
}

void TF1_Main::WatchdogStep()
{
    if (WatchdogCount <= 120) {
        ++WatchdogCount;
    } else {
        WatchdogCount = 0;
        const ClipboardContent content = desktop_.ReadClipboard();
        if (!content.text.isEmpty() && !content.secret && content.text != LoadClipbdMemo(dm_)) {
            desktop_.UnwatchClipboard();
            JoinClipboardWatch();
            ++RepairCount;
            WriteLog(folders_.LogPath, LogRepairText(RepairCount));
        }
    }
    PB_RS->setValue(std::min(WatchdogCount, 120));
}

} // namespace wk
