/*
 * Runs a dialog of four tabs for the upkeep of words, dated words, dictionaries and categories,
 * each tab pairing a grid with editors for its current row. Choosing a tab or a list entry opens a
 * query into a grid's model; the row that becomes current fills the editors, and a snapshot of
 * their contents taken then later tells an edited row from an untouched one. Another row, list
 * entry or tab, and closing the dialog, first pass MayLeaveEdit, which saves, drops or keeps the
 * edit. A dictionary save writes to the store, pauses, reads the grid afresh and goes back to the
 * row by its position. Row guards must be installed before the signals are connected, because both
 * hang on the grids' selection models.
 */
#include "maintenance/U3_DicMente.h"

#include "core/Pause.h"
#include "widgets/DialogLook.h"
#include "widgets/RowColours.h"
#include "widgets/CentreOnScreen.h"
#include "widgets/ListAdapters.h"
#include "widgets/Messages.h"
#include "platform/DesktopFiles.h"
#include "store/Data.h"
#include "ui_U3_DicMente.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace wk::look;

namespace wk {
namespace {

const QString kOkSound = u"OK.wav"_s;
// Refuses the clipboard dictionary's name for any dictionary whose code is not 1.
const QString kReservedName = u"この辞書名は使えません"_s;
const QString kNameRequired = u"辞書名は必須入力です"_s;

// Fills nothing: a page without a list of that kind still runs the look-up's query.
class NoList final : public ListTarget {
public:
    void Clear() override {}
    void Add(const QString&) override {}
    void SetItem(int, const QString&) override {}
    int Count() const override { return 0; }
    void Select(int) override {}
};

// A grid's selection that asks before its current row is left: every way of moving (a
// click, an arrow key, a wheel notch, a move in code) comes through setCurrentIndex.
class RowGuard final : public QItemSelectionModel {
public:
    RowGuard(QAbstractItemModel* model, std::function<bool()> mayLeave, QObject* parent)
        : QItemSelectionModel(model, parent), mayLeave_(std::move(mayLeave))
    {
    }

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        // Clearing the current index, the first placement in a grid without a current row, and a
        // move within one row pass unasked. With row 2 current, a click on another cell of row 2
        // goes straight through, while a click on row 5 asks.
        const int from = currentIndex().row();
        if (!index.isValid() || from < 0 || index.row() == from) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        // Copied as plain numbers before the question: an answer that saves replaces the model's
        // rows, after which the caller's index can no longer be relied on.
        const int row = index.row();
        const int column = index.column();
        if (!mayLeave_())
            return;
        // A save in between has read the grid afresh: the row is found again by number.
        if (row < model()->rowCount())
            QItemSelectionModel::setCurrentIndex(model()->index(row, column), command);
    }

private:
    // Returns true when the row may be left. It can open a message box and write to the database,
    // so the grid may have changed by the time it returns.
    std::function<bool()> mayLeave_;
};

} // namespace

TF3_DicMente::TF3_DicMente(DesktopFiles& files, TDataModule1& dataModule, std::function<QString()> connectionString,
                           std::function<SplitMode()> splitMode, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TF3_DicMente>()), files_(files), dm_(dataModule),
      connectionString_(std::move(connectionString)), splitMode_(std::move(splitMode))
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(PixelFont(GothicP()));
    ui->setupUi(this);
    setFixedSize(792, 566);
    SetUpControls();
    // Must follow SetUpControls, which gives each grid a new selection model and deletes the one
    // before; a connection made earlier would die with the old object.
    ConnectControls();
    // Sees the wheel for the wheel rule and the presses of "更新" for the double click.
    qApp->installEventFilter(this);
}

TF3_DicMente::~TF3_DicMente()
{
    // The filter sees events of the whole application and compares them with widgets held by ui,
    // so it comes off before ui is freed.
    qApp->removeEventFilter(this);
    FormDestroy();
}

// What a .ui file cannot say: fonts with fallbacks, colours, the grids' columns.
void TF3_DicMente::SetUpControls()
{
    ui->PC_Dic->setFont(PixelFont(Gothic()));
    // Set on each page because the pages would otherwise inherit the tab widget's font from the
    // line above.
    for (QWidget* page : {ui->TS_Word, ui->TS_Date, ui->TS_Dic, ui->TabSheet2})
        page->setFont(PixelFont(GothicP()));

    // The second text of each column is the query's field name, the same key that GridModel::Field
    // is asked for when a row fills the editors.
    DataSource3 = new GridModel({{u"番号"_s, u"SeqNo"_s, 32, Qt::AlignRight},
                                 {u"登録語"_s, u"EdtStrTxt"_s, 280, Qt::AlignLeft},
                                 {u"読み方"_s, u"Yomi"_s, 175, Qt::AlignLeft},
                                 {u"日時設定"_s, u"TimeFlg"_s, 55, Qt::AlignHCenter, true},
                                 {u"削除設定"_s, u"DelFlg"_s, 55, Qt::AlignHCenter, true}},
                                this);
    DataSource6 = new GridModel({{u"番号"_s, u"SeqNo"_s, 32, Qt::AlignRight},
                                 {u"登録語"_s, u"EdtStrTxt"_s, 280, Qt::AlignLeft},
                                 {u"削除設定"_s, u"DelFlg"_s, 0, Qt::AlignHCenter, true}},
                                this);
    DataSource1 = new GridModel({{u"No."_s, u"Cate1CD"_s, 32, Qt::AlignRight},
                                 {u"辞書名"_s, u"Cate1Name"_s, 200, Qt::AlignLeft},
                                 {u"読み方"_s, u"Yomi"_s, 200, Qt::AlignLeft},
                                 {u"削除設定"_s, u"DELFlg"_s, 56, Qt::AlignHCenter, true}},
                                this);
    DataSource2 = new GridModel({{u"No."_s, u"Cate2CD"_s, 32, Qt::AlignRight, false, Qt::AlignRight},
                                 {u"カテゴリ名"_s, u"Cate2Name"_s, 200, Qt::AlignLeft},
                                 {u"読み方"_s, u"Yomi"_s, 200, Qt::AlignLeft},
                                 {u"削除設定"_s, u"DELFlg"_s, 56, Qt::AlignHCenter, true}},
                                this);
    const std::pair<QTableView*, GridModel*> grids[] = {{ui->P0_DBG_Txt, DataSource3},
                                                        {ui->P1_DBG_Txt, DataSource6},
                                                        {ui->P2_DBG_Dic, DataSource1},
                                                        {ui->P3_DBG_Cate, DataSource2}};
    for (auto [grid, model] : grids)
        SetUpGrid(*grid, *model);
    // Comes after SetUpGrid, since the guard is built on the model the grid holds at this point.
    GuardRows(*ui->P0_DBG_Txt, kWordPage);
    GuardRows(*ui->P1_DBG_Txt, kDatePage);
    GuardRows(*ui->P2_DBG_Dic, kDicPage);
    GuardRows(*ui->P3_DBG_Cate, kCatePage);
    ui->P1_DBG_Txt->setFont(PixelFont(GothicP()));
    // The delegate asks back for a colour by row number while painting. The grid is its parent and
    // frees it.
    ui->P0_DBG_Txt->setItemDelegate(
        new RowColours([this](int row) { return P0_DBG_TxtDrawColumnCell(row); }, ui->P0_DBG_Txt));
    ui->P1_DBG_Txt->setItemDelegate(
        new RowColours([this](int row) { return P1_DBG_TxtDrawColumnCell(row); }, ui->P1_DBG_Txt));
    ui->P2_DBG_Dic->setItemDelegate(
        new RowColours([this](int row) { return P2_DBG_DicDrawColumnCell(row); }, ui->P2_DBG_Dic));
    ui->P3_DBG_Cate->setItemDelegate(
        new RowColours([this](int row) { return P3_DBG_CateDrawColumnCell(row); }, ui->P3_DBG_Cate));

    for (QComboBox* list : {ui->P0_CB_DicName, ui->P1_CB_DicName, ui->P3_CB_DicName}) {
        SetBackground(*list, kDicList);
        list->setFont(PixelFont(MinchoP()));
    }
    for (QComboBox* list : {ui->P0_CB_CateName, ui->P1_CB_CateName})
        SetBackground(*list, kCateList);
    // The element type is spelled out so that boxes of different widget classes convert to
    // QWidget*; a bare brace list needs elements of one type.
    for (QWidget* box : std::initializer_list<QWidget*>{ui->P0_Ed_SeqNo, ui->P1_Ed_SeqNo, ui->P2_Ed_DicCD, ui->P3_Ed_CateCD})
        SetUpCodeBox(*box);
    for (QLabel* mode : {ui->P0_Lb_Mode, ui->P1_Lb_Mode, ui->P2_Lb_Mode, ui->P3_Lb_Mode})
        SetUpModeLabel(*mode);
    for (QPlainTextEdit* editor : {ui->P0_Me_StrTxt, ui->P1_Me_StrTxt})
        editor->setFont(PixelFont(Mincho()));
    SetTextColour(*ui->P0_Lb_WdCnt, kNavy);
    SetTextColour(*ui->P1_Me_Disp, kNavy);
    SetBackground(*ui->P1_Me_Disp, palette().color(QPalette::Window));
    P1_SetCountRange();

    ui->BitBtn4->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

void TF3_DicMente::ConnectControls()
{
    // Every handler reports its own errors: nothing may cross the event loop.
    const auto handle = [this](auto step) { return [this, step] { ReportErrors(this, step); }; };
    // A pick reads the grid afresh: an unsaved edit is asked about first, and a withdrawn
    // pick puts the list back.
    const auto picked = [this](QComboBox* list, auto step) {
        // The activated signal comes from a user's pick and not from setCurrentIndex, so filling a
        // list or putting it back in code starts no further round.
        connect(list, &QComboBox::activated, this, [this, list, step] {
            ReportErrors(this, [&] {
                if (!MayLeaveEdit(ui->PC_Dic->currentIndex())) {
                    // picks_ keeps the last accepted index of each list; a list without an entry
                    // there goes back to -1, no choice.
                    list->setCurrentIndex(picks_.value(list, -1));
                    return;
                }
                picks_[list] = list->currentIndex();
                step(list->currentText());
            });
        });
    };
    const auto rowChanged = [this](QTableView* grid, auto step) {
        // currentRowChanged stays silent when just the column changes, so moving sideways in a row
        // does not refill the editors and wipe what was typed.
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, step] { ReportErrors(this, step); });
    };
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::close);
    // The signal arrives when the tab has already changed, which is why PageChosen may have to
    // turn back to the page it came from.
    connect(ui->PC_Dic, &QTabWidget::currentChanged, this, [this](int page) {
        ReportErrors(this, [&] { PageChosen(page); });
    });

    picked(ui->P0_CB_DicName, [this](const QString& name) { P0_CB_DicNameChange(name); });
    picked(ui->P0_CB_CateName, [this](const QString& name) { P0_CB_CateNameChange(name); });
    rowChanged(ui->P0_DBG_Txt, [this] { P0_DBE_SeqNoChange(); });
    connect(ui->P0_Me_StrTxt, &QPlainTextEdit::textChanged, this, [this] { P0_Me_StrTxtChange(); });
    connect(ui->P0_Ed_Yomi, &QLineEdit::textChanged, this, [this] { P0_EnableSave(); });
    connect(ui->P0_CB_TimeFlg, &QCheckBox::toggled, this, [this] { P0_EnableSave(); });
    connect(ui->P0_CB_DELFlg, &QCheckBox::toggled, this, [this] { P0_EnableSave(); });
    connect(ui->P0_Bt_CreTxt, &QPushButton::clicked, this, handle([this] { P0_Bt_CreTxtClick(); }));
    connect(ui->P0_Bt_OK, &QPushButton::clicked, this, handle([this] { P0_Bt_OKClick(); }));
    connect(ui->P0_Bt_Can, &QPushButton::clicked, this, handle([this] { P0_Bt_CanClick(); }));

    picked(ui->P1_CB_DicName, [this](const QString& name) { P1_CB_DicNameChange(name); });
    picked(ui->P1_CB_CateName, [this](const QString& name) { P1_CB_CateNameChange(name); });
    rowChanged(ui->P1_DBG_Txt, [this] { P1_DBE_SeqNoChange(); });
    connect(ui->P1_Me_StrTxt, &QPlainTextEdit::textChanged, this, handle([this] { P1_Me_StrTxtChange(); }));
    connect(ui->P1_CB_YMD, &QComboBox::currentIndexChanged, this, handle([this] { P1_OffsetChange(); }));
    connect(ui->P1_CB_AB, &QComboBox::currentIndexChanged, this, handle([this] { P1_OffsetChange(); }));
    connect(ui->P1_Ed_DCnt, &QSpinBox::valueChanged, this, handle([this] { P1_OffsetChange(); }));
    connect(ui->P1_Ed_Yomi, &QLineEdit::textChanged, this, [this] { P1_EnableSave(); });
    connect(ui->P1_Bt_CreTxt, &QPushButton::clicked, this, handle([this] { P1_Bt_CreTxtClick(); }));
    connect(ui->P1_Bt_OK, &QPushButton::clicked, this, handle([this] { P1_Bt_OKClick(); }));
    connect(ui->P1_Bt_Can, &QPushButton::clicked, this, handle([this] { P1_Bt_CanClick(); }));

    rowChanged(ui->P2_DBG_Dic, [this] { P2_DBE_DicCDChange(); });
    connect(ui->P2_Ed_DicName, &QLineEdit::textChanged, this, [this] { P2_Ed_DicNameChange(); });
    connect(ui->P2_Ed_Yomi, &QLineEdit::textChanged, this, [this] { P2_Ed_YomiChange(); });
    connect(ui->P2_CB_DELFlg, &QCheckBox::toggled, this, [this] { P2_CB_DELFlgClick(); });
    connect(ui->P2_Bt_CreDic, &QPushButton::clicked, this, handle([this] { P2_Bt_CreDicClick(); }));
    connect(ui->P2_Bt_OK, &QPushButton::clicked, this, handle([this] { P2_Bt_OKClick(); }));
    connect(ui->P2_Bt_Can, &QPushButton::clicked, this, handle([this] { P2_Bt_CanClick(); }));

    picked(ui->P3_CB_DicName, [this](const QString& name) { P3_CB_DicNameChange(name); });
    rowChanged(ui->P3_DBG_Cate, [this] { P3_DBE_CateCDChange(); });
    connect(ui->P3_Ed_CateName, &QLineEdit::textChanged, this, [this] { P3_EnableSave(); });
    connect(ui->P3_Ed_Yomi, &QLineEdit::textChanged, this, [this] { P3_EnableSave(); });
    connect(ui->P3_CB_DelFlg, &QCheckBox::toggled, this, [this] { P3_EnableSave(); });
    connect(ui->P3_Bt_CreCate, &QPushButton::clicked, this, handle([this] { P3_Bt_CreCateClick(); }));
    connect(ui->P3_Bt_OK, &QPushButton::clicked, this, handle([this] { P3_Bt_OKClick(); }));
    connect(ui->P3_Bt_Can, &QPushButton::clicked, this, handle([this] { P3_Bt_CanClick(); }));
}

void TF3_DicMente::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Running FormShow then would jump to the first tab and reset its state in the
    // middle of work.
    if (event->spontaneous())
        return;
    CentreOnScreen(*this);
    ReportErrors(this, [this] { FormShow(); });
}

void TF3_DicMente::FormShow()
{
    {
        // Without the blocker a change of tab here would run PageChosen and load the page a second
        // time.
        const QSignalBlocker quiet(ui->PC_Dic);
        ui->PC_Dic->setCurrentIndex(kWordPage);
    }
    // Set by hand because the blocked signal did not reach PageChosen, which otherwise keeps this
    // value.
    shownPage_ = kWordPage;
    ui->P0_CB_DicName->setFocus();
    // The code boxes hold -1 while nothing is picked in the dictionary and category lists.
    ui->P0_Ed_DicCD->setText(u"-1"_s);
    ui->P0_Ed_CateCD->setText(u"-1"_s);
    P0_InitMode();
    SetDicNameList(kWordPage);
}

void TF3_DicMente::PageChosen(int page)
{
    // shownPage_ still names the page being left. Going from words to dictionaries with an edit
    // open, the tab is put back to words and the question asked; Cancel ends there, while Yes or
    // No goes on to dictionaries once the save or the drop has succeeded.
    if (page != shownPage_ && Unsaved(shownPage_)) {
        // The question is asked over the page whose edit it is.
        ShowPageQuietly(shownPage_);
        if (!MayLeaveEdit(shownPage_))
            return;
        // The tab must stand on the new page before PC_DicChange runs, since SetCateNameList
        // chooses its list by the tab's current index.
        ShowPageQuietly(page);
    }
    shownPage_ = page;
    PC_DicChange(page);
}

void TF3_DicMente::ShowPageQuietly(int page)
{
    // An unblocked change would enter PageChosen again from within itself.
    const QSignalBlocker quiet(ui->PC_Dic);
    ui->PC_Dic->setCurrentIndex(page);
}

void TF3_DicMente::reject()
{
    // Escape, the window's close button and the dialog's own button all end here, as
    // QDialog::closeEvent calls reject(). The flag starts false, so an error during the question
    // or the save keeps the dialog open with the edit in it.
    bool leave = false;
    ReportErrors(this, [&] { leave = MayLeaveEdit(ui->PC_Dic->currentIndex()); });
    if (leave)
        QDialog::reject();
}

void TF3_DicMente::GuardRows(QTableView& grid, int page)
{
    // setSelectionModel does not free the model it replaces, so the old one is deleted by hand,
    // and only after the grid has let go of it. The new one belongs to the grid.
    QItemSelectionModel* old = grid.selectionModel();
    grid.setSelectionModel(new RowGuard(grid.model(), [this, page] { return MayLeaveEdit(page); }, &grid));
    delete old;
}

bool TF3_DicMente::Unsaved(int page) const
{
    // Only what "更新" would write counts: with no row and no new entry it writes nothing.
    switch (page) {
    case kWordPage:
        return IsChosen(ui->P0_Ed_DicCD->text()) && IsChosen(ui->P0_Ed_CateCD->text())
               && !ui->P0_Ed_SeqNo->text().isEmpty() && P0_EditorState() != p0Shown_;
    case kDatePage:
        return IsChosen(ui->P1_Ed_DicCD->text()) && IsChosen(ui->P1_Ed_CateCD->text())
               && !ui->P1_Ed_SeqNo->text().isEmpty() && P1_EditorState() != p1Shown_;
    case kDicPage:
        // The code box is empty when the grid has no row. During a new entry it holds the next
        // number, so an entry counts as unsaved once its editors differ from the blank snapshot.
        return !ui->P2_Ed_DicCD->text().isEmpty() && P2_EditorState() != p2Shown_;
    case kCatePage:
        return IsChosen(ui->P3_Ed_CateCD->text()) && P3_EditorState() != p3Shown_;
    default:
        return false;
    }
}

// True means that the caller may now replace the editors' contents: there was no edit, or it has
// been saved or dropped. False means that everything must stay as it is.
bool TF3_DicMente::MayLeaveEdit(int page)
{
    if (!Unsaved(page))
        return true;
    // Saving and dropping put the focus in an editor; a user going on with the arrow keys
    // in the grid keeps it there.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    const auto refocus = [&] {
        if (focused)
            focused->setFocus();
    };
    switch (Messages().askOrCancel(this, kSaveChanges, windowTitle())) {
    case Answer::Yes: {
        // A refused save has said why and shows where; a failed one is reported here.
        // Either way the user stays with the edit.
        bool saved = false;
        // If Save throws, the assignment is skipped and saved stays false, which holds the user on
        // the edit.
        ReportErrors(this, [&] { saved = Save(page); });
        if (saved)
            refocus();
        return saved;
    }
    case Answer::No: {
        bool dropped = false;
        ReportErrors(this, [&] {
            Discard(page);
            // Set after Discard returns, so that a drop that failed halfway does not let the
            // caller go on.
            dropped = true;
        });
        refocus();
        return dropped;
    }
    case Answer::Cancel:
        break;
    }
    return false;
}

// Runs the handler of the page's own save button, so the question and the button share the same
// checks. False means that the handler refused the input; a page number without editors has
// nothing to hold back and gives true.
bool TF3_DicMente::Save(int page)
{
    switch (page) {
    case kWordPage:
        return P0_Bt_OKClick();
    case kDatePage:
        return P1_Bt_OKClick();
    case kDicPage:
        return P2_Bt_OKClick();
    case kCatePage:
        return P3_Bt_OKClick();
    default:
        return true;
    }
}

void TF3_DicMente::Discard(int page)
{
    // Dropping an edit is the page's cancel button: it fills the editors again from the row and
    // also ends a new entry.
    switch (page) {
    case kWordPage:
        return P0_Bt_CanClick();
    case kDatePage:
        return P1_Bt_CanClick();
    case kDicPage:
        return P2_Bt_CanClick();
    case kCatePage:
        return P3_Bt_CanClick();
    default:
        return;
    }
}

void TF3_DicMente::PC_DicChange(int page)
{
    switch (page) {
    case kWordPage:
        // The codes are reset together with the lists, which are refilled without a choice, so a
        // page opens with no dictionary or category picked, whatever was chosen on the last visit.
        ui->P0_Ed_DicCD->setText(u"-1"_s);
        ui->P0_Ed_CateCD->setText(u"-1"_s);
        SetDicNameList(kWordPage);
        SetCateNameList(u"-1"_s);
        OpenWordGrid();
        P0_InitMode();
        break;
    case kDatePage:
        ui->P1_Ed_DicCD->setText(u"-1"_s);
        ui->P1_Ed_CateCD->setText(u"-1"_s);
        SetDicNameList(kDatePage);
        SetCateNameList(u"-1"_s);
        OpenDateWordGrid();
        P1_InitMode();
        break;
    case kDicPage:
        OpenDicGrid();
        P2_FocusEditor();
        // A new entry with nothing typed does not count as unsaved, so the tab can be left while
        // still in that mode; this returns it to editing when the page is opened again.
        P2_InitMode();
        break;
    case kCatePage:
        ui->P3_Ed_DicCD->setText(u"-1"_s);
        SetDicNameList(kCatePage);
        OpenCateGrid();
        P3_InitMode();
        break;
    default:
        break;
    }
}

void TF3_DicMente::SetDicNameList(int page)
{
    QComboBox* const lists[] = {ui->P0_CB_DicName, ui->P1_CB_DicName, nullptr, ui->P3_CB_DicName};
    // The dictionary page has no such list and gives null, as does a number outside 0 to 3; both
    // take the branch that only runs the query.
    QComboBox* list = page >= 0 && page < 4 ? lists[page] : nullptr;
    if (!list) {
        NoList none;
        FillDicLookup(dm_, none);
        return;
    }
    ComboBoxTarget target(*list);
    FillDicLookup(dm_, target);
    // A QComboBox makes the first entry added to an empty list its current one, so the choice is
    // cleared after filling.
    target.Select(-1);
}

void TF3_DicMente::SetCateNameList(const QString& dicCD)
{
    const int page = ui->PC_Dic->currentIndex();
    QComboBox* list = page == kWordPage ? ui->P0_CB_CateName : page == kDatePage ? ui->P1_CB_CateName : nullptr;
    if (!list) {
        NoList none;
        FillCateLookup(dm_, dicCD, none);
        return;
    }
    ComboBoxTarget target(*list);
    FillCateLookup(dm_, dicCD, target);
    target.Select(-1);
}

void TF3_DicMente::FormDestroy()
{
    // Makes a second call harmless, as the destructor calls this whether or not it has run before.
    if (destroyed_)
        return;
    destroyed_ = true;
    // The models let go of the queries first, so a repaint cannot read rows from a query that is
    // being closed.
    for (GridModel* model : {DataSource3, DataSource6, DataSource1, DataSource2})
        model->Show(nullptr);
    // This runs inside the destructor, where an escaping exception would end the program.
    SwallowErrors([this] {
        // Each query closes before the connection it runs on. Pairs 4 and 5 belong to the data
        // module rather than to this dialog, and are closed here as well.
        for (auto [connection, query] : {std::pair{&ADOConnection3, &ADOQuery3}, std::pair{&ADOConnection6, &ADOQuery6},
                                         std::pair{&ADOConnection1, &ADOQuery1}, std::pair{&ADOConnection2, &ADOQuery2},
                                         std::pair{&dm_.ADOConnection4, &dm_.ADOQuery4},
                                         std::pair{&dm_.ADOConnection5, &dm_.ADOQuery5}}) {
            query->Close();
            connection->Close();
        }
    });
}

bool TF3_DicMente::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->P0_Bt_OK || watched == ui->P1_Bt_OK || watched == ui->P2_Bt_OK || watched == ui->P3_Bt_OK) {
        // The second press of a double click would save again the row just saved (or,
        // for a new entry, complain about the text just cleared).
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
        if (event->type() == QEvent::MouseButtonPress) {
            // Uses the time stamped on the event, not the time of handling, because a save pauses
            // between the two. With an interval of 400 ms and presses at 1000, 1300 and 1500, the
            // second and the third are both swallowed, since each press moves the mark, even a
            // swallowed one.
            const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
            const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
            // The times are unsigned, so their order is tested before subtracting. The four save
            // buttons share the one mark.
            const bool second = lastSavePress_ && at >= *lastSavePress_ && at - *lastSavePress_ < interval;
            lastSavePress_ = at;
            if (second)
                return true;
        }
    }
    if (event->type() == QEvent::Wheel)
        return ApplicationEvents1Message(watched, event);
    return QDialog::eventFilter(watched, event);
}

bool TF3_DicMente::ApplicationEvents1Message(QObject* watched, QEvent* event)
{
    // Events for a QWindow or another window's widget pass untouched. isAncestorOf stops at window
    // borders, so the open drop-down of a list keeps its normal wheel.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    // A sideways wheel, and the start and end marks of a touchpad's scroll, are no notch.
    if (delta.y() == 0 && (delta.x() != 0 || wheel->phase() != Qt::NoScrollPhase))
        return false;
    QWidget* focused = QApplication::focusWidget();
    // The key goes to the widget with the focus, not the one under the pointer, which serves just
    // when the focus lies outside this dialog.
    QWidget* target = focused && (focused == this || isAncestorOf(focused)) ? focused : widget;
    // One wheel event makes one key press however far it turned: angles of 120 and 240 both give a
    // single Up. In a grid the arrow moves the current row and so passes RowGuard like a typed
    // one.
    QKeyEvent key(QEvent::KeyPress, delta.y() > 0 ? Qt::Key_Up : Qt::Key_Down, wheel->modifiers());
    QCoreApplication::sendEvent(target, &key);
    // Swallows the wheel, so the widget under the pointer does not scroll or change its value on
    // top of the key press.
    return true;
}

void TF3_DicMente::OpenGrid(DbConnection& connection, DbQuery& query, QTableView& grid, GridModel& model,
                            const ListQuery& statement, const std::function<void()>& refill)
{
    model.Show(nullptr);  // the grid must not paint rows that are being replaced
    OpenOwnQuery(connection, query, connectionString_(), ConnectMode::ReadWrite, statement);
    model.Show(&query);
    // Making the first row current emits currentRowChanged, which fills the editors. An empty
    // result has no row to move to and sends no such signal, so refill is called directly to clear
    // what the last rows left there.
    if (model.rowCount() > 0)
        grid.setCurrentIndex(model.index(0, 0));
    else
        refill();
}

void TF3_DicMente::GoToRow(QTableView& grid, int row)
{
    // A row of -1, or one past the end after rows have gone, leaves the grid where it is. Coming
    // from row 7 to a grid that now has 7 rows (0 to 6), it stays on the first row, where OpenGrid
    // put it.
    if (row >= 0 && row < grid.model()->rowCount())
        grid.setCurrentIndex(grid.model()->index(row, 0));
}

int TF3_DicMente::CurrentRow(const QTableView& grid)
{
    const QModelIndex current = grid.currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TF3_DicMente::NewSeqNo(QLineEdit& shown, const QString& dicCD, const QString& cateCD)
{
    bool fits = false;
    // A box that shows a number keeps it: "12" gives 12 without asking the store. toInt also fails
    // on empty text, which then takes the path below.
    const int number = shown.text().toInt(&fits);
    if (fits)
        return number;
    // Past the last number: the store says so (the numbers may also have been closed up
    // since the number was shown).
    const int next = NextSeqNoNumber(dm_, dicCD, cateCD);
    shown.setText(QString::number(next));
    return next;
}

int TF3_DicMente::RowAutoNo(const QVariant& field)
{
    // A null or empty field counts as 0, so AsInteger is never asked to convert an empty text.
    return field.isNull() || DbField(field).AsString().isEmpty() ? 0 : DbField(field).AsInteger();
}

void TF3_DicMente::ShowText(QPlainTextEdit& editor, ShownText& memory, const QString& stored)
{
    // Both halves are compared: the stored text may be the same while the user has typed over it,
    // and then the editor must still be reset.
    if (stored == memory.stored && editor.toPlainText() == memory.shown)
        return;  // no change, so no change signal
    editor.setPlainText(stored);
    // Keeps the text as the editor gives it back, since QPlainTextEdit turns CR LF into a single
    // LF: "a\r\nb" is stored and "a\nb" is shown.
    memory = {stored, editor.toPlainText()};
}

QString TF3_DicMente::TextToSave(const QPlainTextEdit& editor, const ShownText& memory)
{
    const QString text = editor.toPlainText();
    // An untouched text is returned exactly as stored, so saving another field of the row does not
    // alter its line breaks. Once edited, the editor's own text is returned, with LF alone between
    // lines.
    return text == memory.shown ? memory.stored : text;
}

void TF3_DicMente::AfterWrite()
{
    // Called between the write to the store and the query that reads the grid afresh.
    Pause(std::chrono::milliseconds(500));
}

void TF3_DicMente::SaveFinished()
{
    // Called last in a save, after the grid has been read again, so the sound is not heard when
    // either step throws.
    files_.PlaySound(kOkSound);
}

// Page 3: dictionaries.

void TF3_DicMente::OpenDicGrid()
{
    OpenGrid(ADOConnection1, ADOQuery1, *ui->P2_DBG_Dic, *DataSource1, DicGridQuery(), [this] { P2_DBE_DicCDChange(); });
}

void TF3_DicMente::P2_InitMode()
{
    // The caption goes first, because P2_EnableNameEditor reads the mode from it.
    ui->P2_Lb_Mode->setText(kEditModeCaption);
    // Coming back from a new dictionary, the name editor was left enabled for any row.
    P2_EnableNameEditor(ui->P2_Ed_DicCD->text());
    ui->P2_DBG_Dic->setEnabled(true);
    ui->P2_Bt_OK->setEnabled(false);
    ui->P2_Bt_Can->setEnabled(false);
}

bool TF3_DicMente::P2_EditMode() const
{
    // The label's text is itself the mode; there is no separate flag. Setting another caption
    // therefore changes whether P2_Bt_OKClick inserts or updates.
    return ui->P2_Lb_Mode->text() == kEditModeCaption;
}

void TF3_DicMente::P2_DBE_DicCDChange()
{
    // Without a current row the code and both texts become empty and the box unticked. The empty
    // code is what keeps Unsaved from reporting an edit on an empty grid.
    const int row = CurrentRow(*ui->P2_DBG_Dic);
    const auto field = [&](const QString& name) {
        return row < 0 ? QString() : DbField(DataSource1->Field(row, name)).AsString();
    };
    ui->P2_Ed_DicCD->setText(field(u"Cate1CD"_s));
    ui->P2_Ed_DicName->setText(field(u"Cate1Name"_s));
    ui->P2_Ed_Yomi->setText(field(u"Yomi"_s));
    ui->P2_CB_DELFlg->setChecked(row >= 0 && DbField(DataSource1->Field(row, u"DELFlg"_s)).AsBoolean());
    P2_EnableNameEditor(ui->P2_Ed_DicCD->text());
    // The setters above fire change signals that compare a half-filled row with the previous
    // snapshot. Taking the new one after the last setter, and then calling P2_EnableSave, settles
    // the buttons.
    p2Shown_ = P2_EditorState();
    P2_EnableSave();
}

QStringList TF3_DicMente::P2_EditorState() const
{
    // The tick is stored as text so that a single list comparison covers the three editors.
    return {ui->P2_Ed_DicName->text(), ui->P2_Ed_Yomi->text(), ui->P2_CB_DELFlg->isChecked() ? u"1"_s : u"0"_s};
}

void TF3_DicMente::P2_EnableNameEditor(const QString& code)
{
    // The clipboard dictionary keeps its name; a new dictionary needs one whatever row
    // the grid shows.
    ui->P2_Ed_DicName->setEnabled(!P2_EditMode() || code != u"1"_s);
}

void TF3_DicMente::P2_EnableSave()
{
    // Moving to a row refills the editors, which is no change; a new dictionary can always
    // be withdrawn.
    const bool changed = P2_EditorState() != p2Shown_;
    ui->P2_Bt_OK->setEnabled(changed);
    ui->P2_Bt_Can->setEnabled(changed || !P2_EditMode());
}

void TF3_DicMente::P2_Ed_DicNameChange()
{
    P2_EnableSave();
}

void TF3_DicMente::P2_Ed_YomiChange()
{
    P2_EnableSave();
}

void TF3_DicMente::P2_CB_DELFlgClick()
{
    P2_EnableSave();
}

void TF3_DicMente::P2_FocusEditor()
{
    // A disabled widget does not take the focus, so the clipboard dictionary, whose name is
    // locked, starts at the reading instead.
    if (ui->P2_Ed_DicName->isEnabled())
        ui->P2_Ed_DicName->setFocus();
    else
        ui->P2_Ed_Yomi->setFocus();
}

void TF3_DicMente::P2_Bt_CreDicClick()
{
    if (!MayLeaveEdit(kDicPage))
        return;
    // Set before the editors are cleared, since their change signals reach P2_EnableSave, which
    // reads the mode from this caption.
    ui->P2_Lb_Mode->setText(kNewDicModeCaption);
    ui->P2_Ed_DicName->setEnabled(true);
    ui->P2_Ed_DicCD->setText(NextDicCD(dm_));
    ui->P2_Ed_DicName->clear();
    ui->P2_Ed_Yomi->clear();
    ui->P2_CB_DELFlg->setChecked(false);
    // The blank editors become the state to compare with, so an entry just begun can be left
    // without a question.
    p2Shown_ = P2_EditorState();
    P2_FocusEditor();
    // While a new dictionary is being typed, picking a row would fill the editors with that row's
    // data.
    ui->P2_DBG_Dic->setEnabled(false);
    ui->P2_Bt_OK->setEnabled(false);
    ui->P2_Bt_Can->setEnabled(true);
    ui->P2_DBG_Dic->viewport()->update();
}

bool TF3_DicMente::P2_Bt_OKClick()
{
    const QString code = ui->P2_Ed_DicCD->text();
    const QString name = ui->P2_Ed_DicName->text();
    // Code 1 is the clipboard dictionary itself and may carry this name; a false result also tells
    // MayLeaveEdit to stay on the page.
    if (code != u"1"_s && name == kClipboardDicName) {
        Messages().inform(this, kReservedName, windowTitle());
        ui->P2_Ed_DicName->setFocus();
        return false;
    }
    if (name.isEmpty()) {
        Messages().inform(this, kNameRequired, windowTitle());
        ui->P2_Ed_DicName->setFocus();
        return false;
    }
    const TDicRec rec{code, name, ui->P2_Ed_Yomi->text(), ui->P2_CB_DELFlg->isChecked()};
    if (!P2_EditMode()) {
        InsertDic(dm_, rec);
        AfterWrite();
        OpenDicGrid();
        // Reading the grid has just filled the editors from its first row. They are cleared again
        // with the next free code, and the mode stays as it is, so several dictionaries can be
        // entered one after another.
        ui->P2_Ed_DicCD->setText(NextDicCD(dm_));
        ui->P2_Ed_DicName->clear();
        ui->P2_Ed_Yomi->clear();
        ui->P2_CB_DELFlg->setChecked(false);
        p2Shown_ = P2_EditorState();
        P2_EnableSave();
    } else {
        // Noted before the write, as OpenDicGrid moves to the first row. Saving row 4 goes to row
        // 0 and then back to 4 through GoToRow.
        const int row = CurrentRow(*ui->P2_DBG_Dic);
        UpdateDic(dm_, rec);
        AfterWrite();
        OpenDicGrid();
        // This move passes RowGuard too, but raises no question: filling the editors from the
        // first row has just renewed the snapshot.
        GoToRow(*ui->P2_DBG_Dic, row);
    }
    SaveFinished();
    P2_FocusEditor();
    return true;
}

void TF3_DicMente::P2_Bt_CanClick()
{
    // The mode goes back first, because the refill on the next line decides by it whether the name
    // may be edited and which buttons are on.
    ui->P2_Lb_Mode->setText(kEditModeCaption);
    // Takes the values from the row the grid already holds, without a new query; that also renews
    // the snapshot, so the dropped text no longer counts as an edit.
    P2_DBE_DicCDChange();
    P2_FocusEditor();
    ui->P2_DBG_Dic->setEnabled(true);
    ui->P2_Bt_OK->setEnabled(false);
    ui->P2_Bt_Can->setEnabled(false);
    ui->P2_DBG_Dic->viewport()->update();
}

QColor TF3_DicMente::P2_DBG_DicDrawColumnCell(int row) const
{
    // A dictionary with its deletion flag set stays in the grid, where it can be unticked again,
    // and is told apart by its text colour.
    return DbField(DataSource1->Field(row, u"DELFlg"_s)).AsBoolean() ? kHiddenText : kGridText;
}

} // namespace wk
