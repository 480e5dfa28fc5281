// Clipboard capture: every newly copied text becomes a phrase.
#include "core/Clock.h"
#include "core/Error.h"
#include "widgets/ListAdapters.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/U1_Main.h"
#include "settings/ConversionTable.h"
#include "store/ActivityLog.h"
#include "store/Data.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"
#include "ui_U1_Main.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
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
    // Our own paste is read too: it becomes the remembered text (see the capture).
    // An X11 owner answers as soon as it announces a copy, so each notice is read at once,
    // before the next copy can replace it. ClipDelay gives slow programs a moment more;
    // the notices of that moment wait on one timer, the capture reading the newest text.
    if (!activeSettings_.ClipDelay) {
        if (capture_)
            capture_->Changed();
    } else if (!captureDelay_->isActive()) {
        captureDelay_->start(kClipDelayWait);
    }
}

CaptureRequest TF1_Main::MakeCaptureRequest()
{
    CaptureRequest request;
    request.connectionString = activeSettings_.ConnectionString;
    request.todaysCategory = TodaysCategoryName();
    request.intoShownCategory = activeSettings_.ClipSave;
    request.dicName = CurrentDicName();
    request.cateName = CurrentCateName();
    request.split = {activeSettings_.OneLine, activeSettings_.CommaWord};
    if (activeSettings_.StrCnv)
        request.conversionFile = ConversionFile(folders_, ui->SB_Text2Env->text().toInt());
    if (std::exchange(OwnClipboardWrite, false))
        request.ownText = ownClipboardText_;
    return request;
}

void TF1_Main::ShowCaptured(const CaptureOutcome& outcome)
{
    // No box per copy, but the user must learn that the history has stopped.
    if (outcome.error) {
        ShowCaptureProblem(*outcome.error);
    } else if (outcome.stored) {
        storedUnshown_ = outcome.request;
        ShowCaptureProblem(QString());
    }
    // A stream of copies reloads the lists a few times a second, not once per copy.
    if (storedUnshown_ && (!capture_ || capture_->Waiting() == 0 || !listsShownAfterCapture_.isValid() ||
                           listsShownAfterCapture_.hasExpired(kCaptureShowInterval.count()))) {
        ShowStored(*storedUnshown_);
        storedUnshown_.reset();
        listsShownAfterCapture_.start();
    }
}

void TF1_Main::ShowStored(const CaptureRequest& request)
{
    const QString& today = request.todaysCategory;
    if (!request.intoShownCategory || request.dicName.isEmpty() || request.cateName.isEmpty()) {
        if (CurrentDicName() == kClipboardDicName) {
            const int selected = ui->LB_CateList->currentRow();
            if (ui->LB_CateList->count() == 0 || ui->LB_CateList->item(0)->text() != today) {
                ListWidgetTarget cates(*ui->LB_CateList, ListWidgetTarget::WholeNames);
                LoadCateList(dm_, CateListQuery(kClipboardDicName), cates);
                // Newest first: a new day comes in on top and the selection moves with its row.
                SelectCategoryRow(selected + 1 < ui->LB_CateList->count() ? selected + 1 : -1);
            }
            if (CurrentCateName() == today && !PopularOrder())
                LoadPhraseList(StrListQuery(kClipboardDicName, today, SortNo));
        }
    } else if (!PopularOrder() && CurrentDicName() == request.dicName && CurrentCateName() == request.cateName) {
        LoadPhraseList(StrListQuery(request.dicName, request.cateName, SortNo));
    }
}

void TF1_Main::ShowCaptureProblem(const QString& error)
{
    QString said = error.isEmpty() ? QString() : u"コピーを登録できません：%1"_s.arg(ForUser(error));
    said.replace(u'\n', u' ');  // one line in the status bar
    ui->SB_Text2Capture->setText(said);
    ui->SB_Text2Capture->setToolTip(said);
    ui->SB_Text2Capture->setVisible(!said.isEmpty());
    TrayIcon1->setToolTip(said.isEmpty() ? kAppTitle : kAppTitle + u'\n' + said);
}

void TF1_Main::SetSplitModeIndicator()
{
    if (activeSettings_.CommaWord) {
        ui->TB_Option->setIcon(ToolImage(ToolPicture::SplitAtCommas));
        ui->TB_Option->setToolTip(u"カンマで分割"_s);
    } else if (activeSettings_.OneLine) {
        ui->TB_Option->setIcon(ToolImage(ToolPicture::OneLineEach));
        ui->TB_Option->setToolTip(u"１行ずつ分割"_s);
    } else {
        ui->TB_Option->setIcon(ToolImage(ToolPicture::SeveralLinesAsOne));
        ui->TB_Option->setToolTip(u"複数行登録"_s);
    }
}

void TF1_Main::TB_OptionClick()
{
    // several lines as one → one per line → commas → several lines; never written to the file
    if (activeSettings_.CommaWord) {
        activeSettings_.OneLine = false;
        activeSettings_.CommaWord = false;
    } else if (activeSettings_.OneLine) {
        activeSettings_.CommaWord = true;
    } else {
        activeSettings_.OneLine = true;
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
    // The countdown in ticks since the last check, shown while the window ticks.
    const qint64 ticks = watchdogClock_.isValid() ? watchdogClock_.elapsed() / 500 : 0;
    ui->PB_RS->setValue(int(std::min<qint64>(ticks, 120)));
}

void TF1_Main::WatchdogTimerTimer()
{
    watchdogClock_.start();
    ui->PB_RS->setValue(0);
    watchdogTimer_->start(kWatchdogRound);
    if (capture_)
        capture_->CheckMissed(activeSettings_.ConnectionString);
}

} // namespace wk
