// The main window: creation, first showing and the three lists.
#include "mainwindow/U1_Main.h"

#include "core/Error.h"
#include "mainwindow/ListAdapters.h"
#include "mainwindow/Messages.h"
#include "mainwindow/PhraseRows.h"
#include "mainwindow/ToolImages.h"
#include "settings/DataFolderSetup.h"
#include "store/ActivityLog.h"
#include "store/Data.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

const QColor kReadingColour(0xFF, 0xE1, 0xFF);

QFont WindowFont(const QStringList& families)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSize(9);
    return font;
}

} // namespace

TF1_Main::TF1_Main(Desktop& desktop, TDataModule1& dataModule, const Folders& folders)
    : desktop_(desktop), dm_(dataModule), folders_(folders)
{
    setObjectName(u"F1_Main"_s);
    setWindowTitle(kAppTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(234, 234);
    setFont(WindowFont({u"ＭＳ Ｐゴシック"_s, u"IPAPGothic"_s, u"Noto Sans CJK JP"_s, u"VL PGothic"_s}));
    BuildControls();
    BuildMenus();
    BuildTray();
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

TF1_Main::~TF1_Main() = default;

void TF1_Main::BuildControls()
{
    ToolBar1 = addToolBar(u"ToolBar1"_s);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    auto button = [&](QAction*& action, const QString& name, const QString& hint, int image, auto handler) {
        action = ToolBar1->addAction(ToolImage(image), hint);
        action->setObjectName(name);
        action->setToolTip(hint);
        if (handler)
            connect(action, &QAction::triggered, this, [this, handler] { ReportErrors(this, [&] { (this->*handler)(); }); });
    };
    using Handler = void (TF1_Main::*)();
    button(TB_Study, u"TB_Study"_s, u"クリップボード経由で送信"_s, 0, Handler{&TF1_Main::TB_StudyClick});
    button(TB_Enter, u"TB_Enter"_s, u"エンターキー送信"_s, 1, Handler{&TF1_Main::TB_EnterClick});
    button(TB_Tab, u"TB_Tab"_s, u"タブキー送信"_s, 2, Handler{&TF1_Main::TB_TabClick});
    ToolBar1->addSeparator();
    button(TB_Option, u"TB_Option"_s, u"環境設定"_s, 8, Handler{&TF1_Main::TB_OptionClick});
    button(TB_Dic, u"TB_Dic"_s, u"登録語メンテナンス"_s, 3, Handler{});
    TB_Dic->setEnabled(false);  // the maintenance dialog is not there yet
    button(TB_Help, u"TB_Help"_s, u"ヘルプ"_s, 4, Handler{&TF1_Main::MB_HelpClick});
    button(TB_Hid, u"TB_Hid"_s, u"かくれる"_s, 5, Handler{&TF1_Main::TB_HidClick});
    button(TB_End, u"TB_End"_s, u"終了"_s, 6, Handler{&TF1_Main::TB_EndClick});

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(6, 2, 6, 0);
    grid->setSpacing(4);

    LB_StrList = new QListWidget(central);
    LB_StrList->setObjectName(u"LB_StrList"_s);
    LB_StrList->setUniformItemSizes(true);
    LB_StrList->setItemDelegate(new OneLineRowDelegate(LB_StrList));
    LB_StrList->setWordWrap(false);
    LB_StrList->setTextElideMode(Qt::ElideRight);
    LB_StrList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_StrList->viewport()->installEventFilter(this);  // the rows' hints
    LB_StrList->setContextMenuPolicy(Qt::CustomContextMenu);
    LB_StrList->setMinimumWidth(100);
    connect(LB_StrList, &QListWidget::itemDoubleClicked, this, [this] { ReportErrors(this, [this] { LB_StrListDblClick(); }); });
    connect(LB_StrList, &QWidget::customContextMenuRequested, this,
            [this] { ReportErrors(this, [this] { LB_StrListContextPopup(); }); });

    CB_DicList = new QComboBox(central);
    CB_DicList->setObjectName(u"CB_DicList"_s);
    CB_DicList->setMaxVisibleItems(15);
    CB_DicList->setFixedWidth(121);
    CB_DicList->setFont(WindowFont({u"ＭＳ Ｐ明朝"_s, u"IPAPMincho"_s, u"Noto Serif CJK JP"_s}));
    CB_DicList->setStyleSheet(u"QComboBox { background: yellow; color: navy; }"_s);
    connect(CB_DicList, &QComboBox::activated, this, [this] { ReportErrors(this, [this] { CB_DicListChange(); }); });

    LB_CateList = new QListWidget(central);
    LB_CateList->setObjectName(u"LB_CateList"_s);
    LB_CateList->setFixedWidth(121);
    LB_CateList->setStyleSheet(u"QListWidget { background: #FFFBF0; }"_s);
    // The user's choice only: the program's own selections block the list's signals.
    connect(LB_CateList, &QListWidget::currentRowChanged, this,
            [this] { ReportErrors(this, [this] { LB_CateListClick(); }); });

    grid->addWidget(LB_StrList, 0, 0, 2, 1);
    grid->addWidget(CB_DicList, 0, 1);
    grid->addWidget(LB_CateList, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    SB_Text2 = new QStatusBar(central);
    SB_Text2->setObjectName(u"SB_Text2"_s);
    SB_Text2->setSizeGripEnabled(false);
    PB_RS = new QProgressBar(SB_Text2);
    PB_RS->setObjectName(u"PB_RS"_s);
    PB_RS->setRange(0, 120);
    PB_RS->setTextVisible(false);
    PB_RS->setFixedSize(45, 12);
    PB_RS->installEventFilter(this);
    SB_Text2Env = new QLabel(u"0"_s, SB_Text2);
    SB_Text2Env->setVisible(false);
    SB_Text2Caption = new QLabel(u"0：標準"_s, SB_Text2);
    SB_Text2->addWidget(PB_RS);
    SB_Text2->addWidget(SB_Text2Env);
    SB_Text2->addWidget(SB_Text2Caption);
    SB_Text2Capture = new QLabel(SB_Text2);
    SB_Text2Capture->setObjectName(u"SB_Text2Capture"_s);
    SB_Text2Capture->setStyleSheet(u"QLabel { color: #C00000; }"_s);
    SB_Text2Capture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SB_Text2Capture->setVisible(false);
    SB_Text2->addWidget(SB_Text2Capture, 1);
    grid->addWidget(SB_Text2, 2, 0, 1, 2);

    SB_Text = new QStatusBar(central);
    SB_Text->setObjectName(u"SB_Text"_s);
    SB_TextTitle = new QLabel(SB_Text);
    SB_Text->addWidget(SB_TextTitle, 1);
    grid->addWidget(SB_Text, 3, 0, 1, 2);
    setCentralWidget(central);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { SwallowErrors([this] { Timer1Timer(); }); });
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
        MB_Posi->setChecked(ReadBool(profile, SettingKey::WindowPosition));
        ActiveSettings = ReadStartSettings(profile, folders_);
        ApplyReadingColour(ReadBool(profile, SettingKey::Reading));
        for (int n = 1; n < kEnvironmentCount; ++n)
            MB_Opt[static_cast<size_t>(n)]->setText(QString::number(n) + u"：" + EnvironmentName(profile, n));

        if (!QFile::exists(ActiveSettings.DbPath)) {
            Messages().inform(this, u"辞書ファイルが見つかりませんでした。新規作成します。"_s, kAppTitle);
            CopyTemplate(folders_.DbTemplate, ActiveSettings.DbPath);
        }
    });
    SetSplitModeIndicator();
    NoteClosingState();
    Timer1->start();
}

void TF1_Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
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
    SortNo = StoredSortNo(dicName);
    for (size_t i = 0; i < Sort.size(); ++i)
        Sort[i]->setChecked(static_cast<int>(i) + 1 == SortNo);
    // The clipboard watch starts even when the database cannot be read yet.
    JoinClipboardWatch();
    if (ActiveSettings.ClipDel)
        HideOldClipCates(dm_, ActiveSettings.Deldate);
    if (ActiveSettings.DelErase)
        PurgeHidden(dm_);
    FillLists(dicName, cateName);
}

QString TF1_Main::CurrentDicName() const
{
    return CB_DicList->currentIndex() >= 0 ? CB_DicList->currentText() : QString();
}

QString TF1_Main::CurrentCateName() const
{
    // The current row, not the selection: a mouse press reports the new row before it
    // is selected.
    const QListWidgetItem* item = LB_CateList->currentItem();
    return item ? item->text() : QString();
}

bool TF1_Main::PopularOrder() const
{
    return Sort88->isChecked();
}

bool TF1_Main::ReadingMode() const
{
    return LB_StrList->property("reading").toBool();
}

void TF1_Main::ApplyReadingColour(bool reading)
{
    LB_StrList->setProperty("reading", reading);
    LB_StrList->setStyleSheet(reading ? u"QListWidget { background: #FFE1FF; }"_s : u"QListWidget { background: white; }"_s);
}

void TF1_Main::LoadPhraseList(const ListQuery& query)
{
    ListWidgetTarget target(*LB_StrList, ListWidgetTarget::ShortenedPhrases);
    if (ReadingMode())
        LoadStrListYomi(dm_, query, target, StrListAutoNo);
    else
        LoadStrList(dm_, query, target, StrListAutoNo);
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
    ComboBoxTarget dics(*CB_DicList);
    LoadDicList(dm_, DicListQuery(), dics);
    QStringList dicRows;
    for (int i = 0; i < CB_DicList->count(); ++i)
        dicRows.append(CB_DicList->itemText(i));
    const int dicRow = FindRow(dicRows, dicName);
    CB_DicList->setCurrentIndex(dicRow >= 0 ? dicRow : 0);
    const QString d = CurrentDicName();

    ListWidgetTarget cates(*LB_CateList, ListWidgetTarget::WholeNames);
    LoadCateList(dm_, CateListQuery(d), cates);
    QString c = cateName;  // kept as given when the dictionary shows no categories
    if (LB_CateList->count() > 0) {
        const int cateRow = FindRow(Rows(*LB_CateList), cateName);
        SelectCategoryRow(cateRow >= 0 ? cateRow : 0);
        c = CurrentCateName();
    }
    ReloadStrList(d, c);
    NoteClosingState();
}

void TF1_Main::CB_DicListChange()
{
    const QString d = CurrentDicName();
    ListWidgetTarget cates(*LB_CateList, ListWidgetTarget::WholeNames);
    LoadCateList(dm_, CateListQuery(d), cates);
    if (LB_CateList->count() > 0)
        SelectCategoryRow(0);
    SortNo = StoredSortNo(d);
    for (size_t i = 0; i < Sort.size(); ++i)
        Sort[i]->setChecked(static_cast<int>(i) + 1 == SortNo);
    LoadPhraseList(StrListQuery(d, CurrentCateName(), SortNo));
}

void TF1_Main::LB_CateListClick()
{
    LoadPhraseList(StrListQuery(CurrentDicName(), CurrentCateName(), SortNo));
}

void TF1_Main::Sort01Click(int sortNo)
{
    SortNo = sortNo;
    for (size_t i = 0; i < Sort.size(); ++i)
        Sort[i]->setChecked(static_cast<int>(i) + 1 == SortNo);
    if (!PopularOrder())
        LoadPhraseList(StrListQuery(CurrentDicName(), CurrentCateName(), SortNo));
    StoreSortNo(CurrentDicName(), SortNo);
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
    const bool on = Sort88->isChecked();
    CB_DicList->setEnabled(!on);
    LB_CateList->setEnabled(!on);
    LoadPhraseList(on ? PopularQuery(100) : StrListQuery(CurrentDicName(), CurrentCateName(), SortNo));
}

void TF1_Main::LB_StrListContextPopup()
{
    const int selected = LB_StrList->currentRow();
    const int firstVisible = LB_StrList->verticalScrollBar()->value();
    ApplyReadingColour(!ReadingMode());
    ReloadStrList();
    LB_StrList->verticalScrollBar()->setValue(firstVisible);
    if (selected >= 0 && selected < LB_StrList->count())
        LB_StrList->setCurrentRow(selected);
}

void TF1_Main::SelectCategoryRow(int row)
{
    const QSignalBlocker quiet(LB_CateList);
    LB_CateList->setCurrentRow(row);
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
