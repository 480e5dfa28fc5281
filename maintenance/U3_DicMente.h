#pragma once

#include "widgets/GridModel.h"
#include "store/DataModule.h"
#include "store/Records.h"
#include "store/db/Db.h"

#include "store/Data.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace Ui {
class TF3_DicMente;
}

namespace wk {

class DesktopFiles;

inline const QString kEditModeCaption = QStringLiteral("修正モード");
inline const QString kNewEntryModeCaption = QStringLiteral("新規登録モード");
inline const QString kNewDicModeCaption = QStringLiteral("新辞書作成モード");
inline const QString kNewCateModeCaption = QStringLiteral("新ｶﾃｺﾞﾘ作成モード");
inline const QString kNothingToEdit = QStringLiteral("修正対象の登録語が選択されていません");
inline const QString kTextRequired = QStringLiteral("登録語が未入力です");
inline const QString kSaveChanges = QStringLiteral("変更を保存しますか？");
// Date-format texts are rendered in chunks of this length; the counters warn past it.
constexpr qsizetype kRenderedChunk = 200;

// Phrase maintenance: one page each for phrases, date-format phrases, dictionaries and
// categories. Each page reads its grid through a connection of its own and writes through
// the store routines; a page's state lives in its controls (its mode label says whether
// "更新" changes the current row or adds a new one).
//
// Its controls come from U3_DicMente.ui:
//   PC_Dic          the pages: TS_Word phrases, TS_Date date-format phrases, TS_Dic
//                   dictionaries, TabSheet2 categories
//   BitBtn4         close
//   page TS_Word    P0_CB_DicName, P0_CB_CateName the dictionary and category; P0_Ed_DicCD,
//                   P0_Ed_CateCD (hidden) their codes, "-1" for none; P0_DBG_Txt the phrases;
//                   P0_Ed_SeqNo the number being edited or made; P0_Bt_CreTxt start a new
//                   phrase; P0_Me_StrTxt, P0_Ed_Yomi, P0_CB_TimeFlg, P0_CB_DELFlg text,
//                   reading, date-format and hidden flags; P0_Lb_WdCnt the character counter;
//                   P0_Lb_Mode the mode; P0_Bt_OK save, P0_Bt_Can cancel
//   page TS_Date    the same with P1_ for date-format phrases, whose offset is picked with
//                   P1_CB_AB (sign), P1_Ed_DCnt (count, its arrows are UpDown1's) and
//                   P1_CB_YMD (unit); P1_Me_StrTxt the pattern, Lb_WdCnt its counter,
//                   P1_Me_Disp the pattern rendered for today
//   page TS_Dic     P2_DBG_Dic every dictionary; P2_Ed_DicCD the code being edited or made;
//                   P2_Bt_CreDic start a new dictionary; P2_Ed_DicName, P2_Ed_Yomi,
//                   P2_CB_DELFlg name, reading, hidden flag; P2_Lb_Mode the mode;
//                   P2_Bt_OK save, P2_Bt_Can cancel
//   page TabSheet2  P3_CB_DicName the dictionary, P3_Ed_DicCD (hidden) its code;
//                   P3_DBG_Cate its categories; P3_Ed_CateCD the code being edited or made;
//                   P3_Bt_CreCate start a new category; P3_Ed_CateName, P3_Ed_Yomi,
//                   P3_CB_DelFlg name, reading, hidden flag; P3_Lb_Mode, P3_Bt_OK, P3_Bt_Can
class TF3_DicMente final : public QDialog {
    Q_OBJECT

public:
    // `connectionString` is asked at every reload, so a grid always reads the database
    // in use; `splitMode` at every new phrase, as the settings stand then.
    TF3_DicMente(DesktopFiles& files, TDataModule1& dataModule, std::function<QString()> connectionString,
                 std::function<SplitMode()> splitMode, QWidget* parent = nullptr);
    // FormDestroy: every connection of the dialog, and the data module's look-ups, closed.
    ~TF3_DicMente() override;

    // Esc, 閉じる and the close box all end here: an unsaved edit is asked about first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Frame
    void SetUpControls();
    void ConnectControls();
    void FormShow();
    void FormDestroy();
    void PC_DicChange(int page);
    // A page picked on the tab bar; the page left may hold an unsaved edit.
    void PageChosen(int page);
    void ShowPageQuietly(int page);

    // Unsaved edits. A page remembers what its editors showed when a row (or a blank new
    // entry) was put in them; "更新" and "キャンセル" follow the difference, and leaving the
    // row, the page or the dialog asks whether to save it.
    bool Unsaved(int page) const;
    // Asks about an unsaved edit on `page`: true when the user may go on (saved or
    // dropped), false when the edit stays (withdrawn, or the save was refused or failed).
    bool MayLeaveEdit(int page);
    bool Save(int page);
    void Discard(int page);
    // Puts the grid's rows under a guard that asks before the current row is left.
    void GuardRows(QTableView& grid, int page);
    // The wheel rule: a notch becomes an arrow key for the focused control.
    bool ApplicationEvents1Message(QObject* watched, QEvent* event);
    // Runs a page's grid statement afresh on the page's own connection; the first row, if
    // any, becomes current, and `refill` runs for an empty grid.
    void OpenGrid(DbConnection& connection, DbQuery& query, QTableView& grid, GridModel& model,
                  const ListQuery& statement, const std::function<void()>& refill);
    void SetDicNameList(int page);
    void SetCateNameList(const QString& dicCD);
    // Makes `row` current again after a reload, when it is still there.
    static void GoToRow(QTableView& grid, int row);
    static int CurrentRow(const QTableView& grid);
    // The number a new phrase is saved under: the one shown, which a category whose
    // numbers ran out cannot give (then an error says so and nothing is saved).
    int NewSeqNo(QLineEdit& shown, const QString& dicCD, const QString& cateCD);
    // A phrase row's AutoNo, 0 for none (a new phrase).
    static int RowAutoNo(const QVariant& field);
    // The pages, in the tabs' order.
    static constexpr int kWordPage = 0;
    static constexpr int kDatePage = 1;
    static constexpr int kDicPage = 2;
    static constexpr int kCatePage = 3;
    static bool IsChosen(const QString& code) { return !code.isEmpty() && code != QStringLiteral("-1"); }
    // The save frame: the 500 ms wait, the sound.
    void AfterWrite();
    void SaveFinished();

    // Page 1, phrases
    void OpenWordGrid();
    void P0_InitMode();
    void P0_CB_DicNameChange(const QString& picked);
    void P0_CB_CateNameChange(const QString& picked);
    void P0_DBE_SeqNoChange();
    void P0_Me_StrTxtChange();
    void P0_EnableSave();
    void P0_Bt_CreTxtClick();
    bool P0_Bt_OKClick();
    void P0_Bt_CanClick();
    QStringList P0_EditorState() const;
    QColor P0_DBG_TxtDrawColumnCell(int row) const;
    void P0_CountChars();
    void P0_EnableEditors(bool enabled);
    void P0_EnableChoice(bool enabled);
    void P0_ClearEditors();
    QVariant P0_Field(const QString& name) const;

    // Page 2, date-format phrases
    void OpenDateWordGrid();
    void P1_InitMode();
    void P1_CB_DicNameChange(const QString& picked);
    void P1_CB_CateNameChange(const QString& picked);
    void P1_DBE_SeqNoChange();
    void P1_OffsetChange();
    void P1_Me_StrTxtChange();
    void P1_EnableSave();
    void P1_Bt_CreTxtClick();
    bool P1_Bt_OKClick();
    void P1_Bt_CanClick();
    QStringList P1_EditorState() const;
    QColor P1_DBG_TxtDrawColumnCell(int row) const;
    void P1_SetUnit(const QString& unit);
    void P1_SetCountRange();
    void P1_CountChars();
    // The stored text the offset controls and the pattern stand for.
    QString P1_ComposedText() const;
    void P1_Preview(const QString& storedText);
    void P1_EnableEditors(bool enabled);
    void P1_EnableChoice(bool enabled);
    QVariant P1_Field(const QString& name) const;

    // Page 3, dictionaries
    void OpenDicGrid();
    void P2_InitMode();
    void P2_DBE_DicCDChange();
    void P2_Ed_DicNameChange();
    void P2_Ed_YomiChange();
    void P2_CB_DELFlgClick();
    void P2_Bt_CreDicClick();
    bool P2_Bt_OKClick();
    void P2_Bt_CanClick();
    QStringList P2_EditorState() const;
    QColor P2_DBG_DicDrawColumnCell(int row) const;
    bool P2_EditMode() const;
    void P2_FocusEditor();
    void P2_EnableNameEditor(const QString& code);
    void P2_EnableSave();

    // Page 4, categories
    void OpenCateGrid();
    void P3_InitMode();
    void P3_CB_DicNameChange(const QString& picked);
    void P3_DBE_CateCDChange();
    void P3_EnableSave();
    void P3_Bt_CreCateClick();
    bool P3_Bt_OKClick();
    void P3_Bt_CanClick();
    QStringList P3_EditorState() const;
    QColor P3_DBG_CateDrawColumnCell(int row) const;
    void P3_EnableEditors(bool enabled);
    void P3_ClearEditors();

    std::unique_ptr<Ui::TF3_DicMente> ui;
    DesktopFiles& files_;
    TDataModule1& dm_;
    std::function<QString()> connectionString_;
    std::function<SplitMode()> splitMode_;

    // One connection and query per page grid: page 1 phrases, page 2 date formats,
    // page 3 dictionaries, page 4 categories.
    DbConnection ADOConnection3, ADOConnection6, ADOConnection1, ADOConnection2;
    DbQuery ADOQuery3, ADOQuery6, ADOQuery1, ADOQuery2;
    GridModel* DataSource3 = nullptr;  // page 1's grid over ADOQuery3
    GridModel* DataSource6 = nullptr;  // page 2's grid over ADOQuery6
    GridModel* DataSource1 = nullptr;  // page 3's grid over ADOQuery1
    GridModel* DataSource2 = nullptr;  // page 4's grid over ADOQuery2

    // A text editor shows what it can of a stored text (a lone surrogate, say, it cannot
    // hold); an unchanged editor saves the stored text itself, not the editor's version.
    struct ShownText {
        QString stored;
        QString shown;
    };
    static void ShowText(QPlainTextEdit& editor, ShownText& memory, const QString& stored);
    static QString TextToSave(const QPlainTextEdit& editor, const ShownText& memory);
    ShownText p0Text_, p1Text_;

    // What each page's editors showed when its row or blank new entry was put in them.
    QStringList p0Shown_, p1Shown_, p2Shown_, p3Shown_;
    // The page on show, and each list's last pick that went through (put back when a
    // pick is withdrawn).
    int shownPage_ = 0;
    QHash<const QComboBox*, int> picks_;

    // A second press of "更新" within a double click is no second save.
    std::optional<quint64> lastSavePress_;
    bool destroyed_ = false;
};

} // namespace wk
