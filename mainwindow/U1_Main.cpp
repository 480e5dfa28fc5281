// The main window: creation, first showing and the three lists.
#include "mainwindow/U1_Main.h"
#include "mainwindow/EmptyListHint.h"

#include "core/Error.h"
#include "core/ProgramFiles.h"
#include "widgets/ListAdapters.h"
#include "widgets/Messages.h"
#include "mainwindow/PhraseRows.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/WindowDrag.h"
#include "settings/Autostart.h"
#include "settings/DataFolderSetup.h"
#include "store/ActivityLog.h"
#include "store/Data.h"
#include "store/DatabaseMove.h"
#include "ui_U1_Main.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QScopeGuard>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

QFont WindowFont(const QStringList& families)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSize(9);
    return font;
}

// The sort orders and the environments are one choice each, yet their items carry the
// check mark the menus always had rather than the round mark of an exclusive group.
class CheckMarkMenuStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item && item->checkType == QStyleOptionMenuItem::Exclusive) {
            QStyleOptionMenuItem checkBox(*item);
            checkBox.checkType = QStyleOptionMenuItem::NonExclusive;
            QProxyStyle::drawControl(element, &checkBox, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

TF1_Main::TF1_Main(Desktop& desktop, TDataModule1& dataModule, const Folders& folders)
    : ui(std::make_unique<Ui::TF1_Main>()), desktop_(desktop), dm_(dataModule), folders_(folders)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (desktop_.KeepsFocusOffMainWindow()) {
        // A click on the list must leave the keys with the program the user types in: the
        // desktop could not say where they were otherwise. Without the window manager there
        // is no frame, and the window stays above the others by itself. Xwayland hands the
        // keys to such a window on a click unless it is a utility window (Qt::Tool).
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                       Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // A .ui file names one family only; these fall back from the design's font.
    setFont(WindowFont({u"ＭＳ Ｐゴシック"_s, u"IPAPGothic"_s, u"Noto Sans CJK JP"_s, u"VL PGothic"_s}));
    ui->setupUi(this);
    if (desktop_.KeepsFocusOffMainWindow())
        new WindowDrag(*this, {ui->ToolBar1, ui->SB_Text, ui->SB_Text2});
    SetUpControls();
    SetUpTray();
    ConnectControls();
    // The window takes no text input (its lists would use the input method only for
    // keyboard search): an input-method context of its own, focused when the user clicks a
    // phrase, would draw the input method's attention away from the target.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    for (QWidget* w : findChildren<QWidget*>())
        w->setAttribute(Qt::WA_InputMethodEnabled, false);
    desktop_.SetWindowClass(*this, kMainWindowClass);
    capture_ = std::make_unique<ClipboardCapture>(desktop_, [this] { return MakeCaptureRequest(); });
    captureDelay_ = new QTimer(this);
    captureDelay_->setSingleShot(true);
    connect(captureDelay_, &QTimer::timeout, this, [this] {
        if (capture_)
            capture_->Changed();
    });
    connect(capture_.get(), &ClipboardCapture::Captured, this, [this](const CaptureOutcome& outcome) {
        SwallowErrors([&] { ShowCaptured(outcome); });
        Q_EMIT CaptureDone();
    });
    connect(capture_.get(), &ClipboardCapture::Checked, this, [this](bool missed) {
        if (!missed)
            return;
        desktop_.UnwatchClipboard();
        JoinClipboardWatch();
        ++RepairCount;
        SwallowErrors([this] { WriteLog(folders_.LogPath, LogRepairText(RepairCount)); });
    });
    FormCreate();
}

TF1_Main::~TF1_Main()
{
    FormClose();
}

// What a .ui file cannot say: pictures drawn at run time, fonts with fallbacks, the
// status bars' panels, the phrase rows' delegate and the timer.
void TF1_Main::SetUpControls()
{
    const std::pair<QAction*, ToolPicture> pictures[] = {
        {ui->TB_Study, ToolPicture::Paste},      {ui->TB_Enter, ToolPicture::Enter},
        {ui->TB_Tab, ToolPicture::Tab},          {ui->TB_Option, ToolPicture::SeveralLinesAsOne},
        {ui->TB_Dic, ToolPicture::Maintenance},  {ui->TB_Help, ToolPicture::Help},
        {ui->TB_Hid, ToolPicture::Hide},         {ui->TB_End, ToolPicture::Quit},
        {ui->MB_Option, ToolPicture::Settings},  {ui->MB_DicMente, ToolPicture::Maintenance},
        {ui->MB_Delete, ToolPicture::Erase},     {ui->MB_Help, ToolPicture::Help},
    };
    for (const auto& [action, picture] : pictures)
        action->setIcon(ToolImage(picture));

    auto* menuStyle = new CheckMarkMenuStyle;
    menuStyle->setParent(this);  // made after the menus, so it outlives them
    ui->N12->setStyle(menuStyle);
    ui->N2->setStyle(menuStyle);

    ui->LB_StrList->setItemDelegate(new OneLineRowDelegate(ui->LB_StrList));
    ui->LB_StrList->viewport()->installEventFilter(this);  // the rows' hints
    auto* firstSteps = new EmptyListHint(*ui->LB_StrList, u"「辞」で辞書・カテゴリ・登録語を作成できます"_s);
    firstSteps->setObjectName(u"LB_StrListHint"_s);
    ui->CB_DicList->setFont(WindowFont({u"ＭＳ Ｐ明朝"_s, u"IPAPMincho"_s, u"Noto Serif CJK JP"_s}));

    ui->PB_RS->installEventFilter(this);
    ui->SB_Text2->addWidget(ui->PB_RS);
    ui->SB_Text2->addWidget(ui->SB_Text2Env);
    ui->SB_Text2->addWidget(ui->SB_Text2Caption);
    ui->SB_Text2->addWidget(ui->SB_Text2Capture, 1);
    ui->SB_Text->addWidget(ui->SB_TextTitle, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    watchdogTimer_ = new QTimer(this);
    watchdogTimer_->setObjectName(u"WatchdogTimer"_s);
    watchdogTimer_->setSingleShot(true);
    minuteTimer_ = new QTimer(this);
    minuteTimer_->setObjectName(u"MinuteTimer"_s);
    minuteTimer_->setSingleShot(true);
}

void TF1_Main::ConnectControls()
{
    // Every handler runs through ReportErrors: no exception may reach the event loop.
    const auto on = [this](QAction* action, void (TF1_Main::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { ReportErrors(this, [&] { (this->*handler)(); }); });
    };
    on(ui->TB_Study, &TF1_Main::TB_StudyClick);
    on(ui->TB_Enter, &TF1_Main::TB_EnterClick);
    on(ui->TB_Tab, &TF1_Main::TB_TabClick);
    on(ui->TB_Option, &TF1_Main::TB_OptionClick);
    on(ui->TB_Help, &TF1_Main::MB_HelpClick);
    on(ui->TB_Hid, &TF1_Main::TB_HidClick);
    on(ui->TB_End, &TF1_Main::TB_EndClick);
    on(ui->Sort88, &TF1_Main::Sort88Click);
    on(ui->MB_Popclr, &TF1_Main::MB_PopclrClick);
    on(ui->MB_Option, &TF1_Main::MB_OptionClick);
    on(ui->MB_DicMente, &TF1_Main::MB_DicMenteClick);
    on(ui->TB_Dic, &TF1_Main::TB_DicClick);
    on(ui->MB_DicMove, &TF1_Main::MB_DicMoveClick);
    on(ui->MB_SeqNo, &TF1_Main::MB_SeqNoClick);
    on(ui->MB_Version, &TF1_Main::MB_VersionClick);
    on(ui->MB_Delete, &TF1_Main::MB_DeleteClick);
    on(ui->MB_Posi, &TF1_Main::MB_PosiClick);
    on(ui->MB_Autostart, &TF1_Main::MB_AutostartClick);
    // The entry may be changed outside (the desktop's own settings): read it at each look.
    connect(ui->N22, &QMenu::aboutToShow, this, [this] { ui->MB_Autostart->setChecked(IsAutostartOn()); });
    on(ui->MB_Help, &TF1_Main::MB_HelpClick);
    on(ui->MB_CBReset, &TF1_Main::MB_CBResetClick);
    // The number of an order or an environment is the end of its item's name (Sort05, MB_Opt2).
    connect(ui->sortGroup, &QActionGroup::triggered, this, [this](QAction* item) {
        ReportErrors(this, [&] { Sort01Click(item->objectName().right(2).toInt()); });
    });
    connect(ui->environmentGroup, &QActionGroup::triggered, this, [this](QAction* item) {
        ReportErrors(this, [&] { MB_Opt0Click(item->objectName().right(1).toInt()); });
    });

    connect(ui->LB_StrList, &QListWidget::itemDoubleClicked, this,
            [this] { ReportErrors(this, [this] { LB_StrListDblClick(); }); });
    connect(ui->LB_StrList, &QWidget::customContextMenuRequested, this,
            [this] { ReportErrors(this, [this] { LB_StrListContextPopup(); }); });
    connect(ui->CB_DicList, &QComboBox::activated, this, [this] { ReportErrors(this, [this] { CB_DicListChange(); }); });
    // The user's choice only: the program's own selections block the list's signals.
    connect(ui->LB_CateList, &QListWidget::currentRowChanged, this,
            [this] { ReportErrors(this, [this] { LB_CateListClick(); }); });

    connect(Timer1, &QTimer::timeout, this, [this] { SwallowErrors([this] { Timer1Timer(); }); });
    connect(watchdogTimer_, &QTimer::timeout, this, [this] { SwallowErrors([this] { WatchdogTimerTimer(); }); });
    connect(minuteTimer_, &QTimer::timeout, this, [this] { SwallowErrors([this] { RefreshDatePhrases(); }); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationInactive)
            SwallowErrors([this] { Deact(); });
    });
}

void TF1_Main::FormCreate()
{
    // main() refuses to start on a folder that cannot be made safe; here it is only made.
    ReportErrors(this, [this] { PrepareDataFolder(folders_); });
    // A log that cannot be written is reported, but must not leave the program without
    // its settings and database.
    ReportErrors(this, [this] { WriteLog(folders_.LogPath, kLogStart); });
    ReportErrors(this, [this] {
        const ProfileFile profile = Profile();
        RememberedRect = ReadWindowPlace(profile);
        SetWindowRect(RememberedRect);
        ui->MB_Posi->setChecked(ReadBool(profile, SettingKey::WindowPosition));
        activeSettings_ = ReadStartSettings(profile, folders_);
        ApplyReadingColour(ReadBool(profile, SettingKey::Reading));
        const QList<QAction*> environments = ui->environmentGroup->actions();
        for (int n = 1; n < kEnvironmentCount; ++n)
            environments[n]->setText(QString::number(n) + u"：" + EnvironmentName(profile, n));

        // A move cut short at the last run is settled before the database is looked for.
        const QString password = ReadText(profile, SettingKey::DbPassword);
        if (const QString found = SettleUnfinishedMove(folders_.IniPath, activeSettings_.DbPath, password);
            !found.isEmpty()) {
            activeSettings_.ConnectionString = BuildConnectionString(activeSettings_.DbPath, password);
            Messages().inform(this, found, kAppTitle);
        }
        if (!QFile::exists(activeSettings_.DbPath)) {
            Messages().inform(this, u"辞書ファイルが見つかりませんでした。新規作成します。"_s, kAppTitle);
            if (!QFileInfo(folders_.DbTemplate).isFile())
                throw Error(ProgramFileMissingMessage(folders_.ProgramFolder, u"WKDB.dat"_s));
            CopyTemplate(folders_.DbTemplate, activeSettings_.DbPath);
        }
    });
    SetSplitModeIndicator();
    NoteClosingState();
    // Where the desktop tells when the active window changes, the target follows it at
    // once and the tick rests while it has nothing else to do.
    foregroundWatched_ = desktop_.WatchForeground([this] { SwallowErrors([this] { TrackTarget(); }); });
    SwallowErrors([this] { TrackTarget(); });  // the window active now, before any change
    Timer1->start();
    watchdogClock_.start();
    watchdogTimer_->start(kWatchdogRound);
}

void TF1_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    WakeTick();
    // Dates rendered before the window hid may be out of date.
    if (firstShowDone_)
        SwallowErrors([this] { RefreshDatePhrases(); });
    if (!firstShowDone_ && !HiddenOnce) {
        firstShowDone_ = true;
        // Placed before the window manager framed it, the window would have its title bar
        // off the screen and its frame added to the stored size; once framed, the stored
        // outer bounds are applied again.
        PlaceOnceFramed(WindowRect(), 0);
        // Let the window appear first; the lists follow at once.
        QTimer::singleShot(0, this, [this] { ReportErrors(this, [this] { FormShow(); }); });
    }
}

void TF1_Main::FormShow()
{
    const ProfileFile profile = Profile();
    const QString dicName = ReadText(profile, SettingKey::DicPath);
    const QString cateName = ReadText(profile, SettingKey::CatePath);
    // Once, when the window first shows: what this desktop cannot do.
    if (const QString limits = desktop_.Limitations(); !limits.isEmpty()) {
        ui->SB_Text->showMessage(limits, 30000);
        ui->SB_Text->setToolTip(desktop_.LimitationsInFull());
    }
    SortNo = StoredSortNo(dicName);
    CheckSortItem(SortNo);
    // The clipboard watch starts even when the database cannot be read yet.
    JoinClipboardWatch();
    if (activeSettings_.ClipDel)
        HideOldClipCates(dm_, activeSettings_.Deldate);
    if (activeSettings_.DelErase)
        PurgeHidden(dm_);
    FillLists(dicName, cateName);
}

QString TF1_Main::CurrentDicName() const
{
    return ui->CB_DicList->currentIndex() >= 0 ? ui->CB_DicList->currentText() : QString();
}

QString TF1_Main::CurrentCateName() const
{
    // The current row, not the selection: a mouse press reports the new row before it
    // is selected.
    const QListWidgetItem* item = ui->LB_CateList->currentItem();
    return item ? item->text() : QString();
}

bool TF1_Main::PopularOrder() const
{
    return ui->Sort88->isChecked();
}

bool TF1_Main::ReadingMode() const
{
    return ui->LB_StrList->property("reading").toBool();
}

void TF1_Main::ApplyReadingColour(bool reading)
{
    const auto noted = qScopeGuard([this] { NoteClosingState(); });
    ui->LB_StrList->setProperty("reading", reading);
    ui->LB_StrList->setStyleSheet(reading ? u"QListWidget { background: #FFE1FF; }"_s : u"QListWidget { background: white; }"_s);
}

void TF1_Main::LoadPhraseList(const ListQuery& query)
{
    ListWidgetTarget target(*ui->LB_StrList, ListWidgetTarget::ShortenedPhrases);
    if (ReadingMode())
        LoadStrListYomi(dm_, query, target, StrListAutoNo);
    else
        LoadStrList(dm_, query, target, StrListAutoNo);
    ArmMinuteTimer();
    NoteClosingState();
}

void TF1_Main::ReloadStrList()
{
    ReloadStrList(CurrentDicName(), CurrentCateName());
}

void TF1_Main::ReloadStrList(const QString& dicName, const QString& cateName)
{
    LoadPhraseList(PopularOrder() ? PopularQuery(100) : StrListQuery(dicName, cateName, SortNo));
}

namespace {

// The row whose text equals `name` without regard to letter case, or -1.
int FindRow(const QStringList& rows, const QString& name)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList Rows(const QListWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows.append(list.item(i)->text());
    return rows;
}

} // namespace

void TF1_Main::FillLists(const QString& dicName, const QString& cateName)
{
    ComboBoxTarget dics(*ui->CB_DicList);
    LoadDicList(dm_, DicListQuery(), dics);
    QStringList dicRows;
    for (int i = 0; i < ui->CB_DicList->count(); ++i)
        dicRows.append(ui->CB_DicList->itemText(i));
    const int dicRow = FindRow(dicRows, dicName);
    ui->CB_DicList->setCurrentIndex(dicRow >= 0 ? dicRow : 0);
    const QString d = CurrentDicName();

    ListWidgetTarget cates(*ui->LB_CateList, ListWidgetTarget::WholeNames);
    LoadCateList(dm_, CateListQuery(d), cates);
    QString c = cateName;  // kept as given when the dictionary shows no categories
    if (ui->LB_CateList->count() > 0) {
        const int cateRow = FindRow(Rows(*ui->LB_CateList), cateName);
        SelectCategoryRow(cateRow >= 0 ? cateRow : 0);
        c = CurrentCateName();
    }
    ReloadStrList(d, c);
    NoteClosingState();
}

void TF1_Main::CB_DicListChange()
{
    const QString d = CurrentDicName();
    ListWidgetTarget cates(*ui->LB_CateList, ListWidgetTarget::WholeNames);
    LoadCateList(dm_, CateListQuery(d), cates);
    if (ui->LB_CateList->count() > 0)
        SelectCategoryRow(0);
    SortNo = StoredSortNo(d);
    CheckSortItem(SortNo);
    LoadPhraseList(StrListQuery(d, CurrentCateName(), SortNo));
}

void TF1_Main::LB_CateListClick()
{
    LoadPhraseList(StrListQuery(CurrentDicName(), CurrentCateName(), SortNo));
}

void TF1_Main::Sort01Click(int sortNo)
{
    SortNo = sortNo;
    CheckSortItem(SortNo);
    if (!PopularOrder())
        LoadPhraseList(StrListQuery(CurrentDicName(), CurrentCateName(), SortNo));
    StoreSortNo(CurrentDicName(), SortNo);
}

void TF1_Main::CheckSortItem(int sortNo)
{
    const QList<QAction*> items = ui->sortGroup->actions();
    if (sortNo >= 1 && sortNo <= items.size())
        items[sortNo - 1]->setChecked(true);
    else if (QAction* checked = ui->sortGroup->checkedAction())
        checked->setChecked(false);
}

int TF1_Main::StoredSortNo(const QString& dicName) const
{
    if (!ProfileFile::IsWritableKey(dicName))
        return sessionSortNo_.value(dicName.toCaseFolded(), DefaultInteger(SettingKey::SortNo));
    return ReadSortNo(Profile(), dicName);
}

void TF1_Main::StoreSortNo(const QString& dicName, int sortNo)
{
    // A name that cannot be a key of the settings file ("a=b", "[x", blanks) keeps its
    // order for this session only, without troubling the user.
    if (!ProfileFile::IsWritableKey(dicName)) {
        sessionSortNo_.insert(dicName.toCaseFolded(), sortNo);
        return;
    }
    WriteSortNo(Profile(), dicName, sortNo);
}

void TF1_Main::Sort88Click()
{
    // The action has already flipped its check mark.
    const bool on = ui->Sort88->isChecked();
    ui->CB_DicList->setEnabled(!on);
    ui->LB_CateList->setEnabled(!on);
    LoadPhraseList(on ? PopularQuery(100) : StrListQuery(CurrentDicName(), CurrentCateName(), SortNo));
}

void TF1_Main::LB_StrListContextPopup()
{
    const int selected = ui->LB_StrList->currentRow();
    const int firstVisible = ui->LB_StrList->verticalScrollBar()->value();
    ApplyReadingColour(!ReadingMode());
    ReloadStrList();
    ui->LB_StrList->verticalScrollBar()->setValue(firstVisible);
    if (selected >= 0 && selected < ui->LB_StrList->count())
        ui->LB_StrList->setCurrentRow(selected);
}

void TF1_Main::SelectCategoryRow(int row)
{
    const QSignalBlocker quiet(ui->LB_CateList);
    ui->LB_CateList->setCurrentRow(row);
}

QRect TF1_Main::WindowRect() const
{
    return frameGeometry();
}

namespace {

// A place from a hand-edited settings file may lie off every screen or be larger than any
// (a window of 20 000 pixels square costs most of a gigabyte): keep it on the screen it is
// meant for, or the primary one.
QRect OnScreen(const QRect& outer, QSize minimum)
{
    const QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return outer;
    const QRect available = screen->availableGeometry();
    QRect place(outer.topLeft(), outer.size().boundedTo(available.size()).expandedTo(minimum));
    place.moveLeft(std::clamp(place.left(), available.left(), std::max(available.left(), available.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), available.top(), std::max(available.top(), available.bottom() + 1 - place.height())));
    return place;
}

} // namespace

void TF1_Main::SetWindowRect(const QRect& outer)
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QSize frameSize = frame.size() - inner.size();
    const QRect place = OnScreen(outer, minimumSize() + frameSize);
    move(place.topLeft());
    resize(std::max(place.width() - frameSize.width(), minimumWidth()),
           std::max(place.height() - frameSize.height(), minimumHeight()));
}

void TF1_Main::PlaceOnceFramed(const QRect& outer, int attempt)
{
    // A bare X server never frames the window: after two seconds the place stands as it is.
    constexpr int kAttempts = 100;
    QTimer::singleShot(20, this, [this, outer, attempt] {
        if (frameGeometry() == geometry() && attempt < kAttempts && isVisible()) {
            PlaceOnceFramed(outer, attempt + 1);
            return;
        }
        SetWindowRect(outer);
    });
}

} // namespace wk
