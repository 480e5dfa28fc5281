#pragma once

#include "maintenance/GridModel.h"
#include "store/DataModule.h"
#include "store/Records.h"
#include "store/db/Db.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TF3_DicMente;
}

namespace wk {

class DesktopFiles;

inline const QString kEditModeCaption = QStringLiteral("修正モード");
inline const QString kNewDicModeCaption = QStringLiteral("新辞書作成モード");

// Phrase maintenance: one page each for phrases, date-format phrases, dictionaries and
// categories. Each page reads its grid through a connection of its own and writes through
// the store routines; a page's state lives in its controls (its mode label says whether
// "更新" changes the current row or adds a new one).
//
// Its controls come from U3_DicMente.ui:
//   PC_Dic          the pages: TS_Word phrases, TS_Date date-format phrases, TS_Dic
//                   dictionaries, TabSheet2 categories
//   BitBtn4         close
//   page TS_Dic     P2_DBG_Dic every dictionary; P2_Ed_DicCD the code being edited or made;
//                   P2_Bt_CreDic start a new dictionary; P2_Ed_DicName, P2_Ed_Yomi,
//                   P2_CB_DELFlg name, reading, hidden flag; P2_Lb_Mode the mode;
//                   P2_Bt_OK save, P2_Bt_Can cancel
class TF3_DicMente final : public QDialog {
    Q_OBJECT

public:
    // `connectionString` is asked at every reload, so a grid always reads the database
    // in use.
    TF3_DicMente(DesktopFiles& files, TDataModule1& dataModule, std::function<QString()> connectionString,
                 QWidget* parent = nullptr);
    // FormDestroy: every connection of the dialog, and the data module's look-ups, closed.
    ~TF3_DicMente() override;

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
    // The wheel rule: a notch becomes an arrow key for the focused control.
    bool ApplicationEvents1Message(QObject* watched, QEvent* event);
    // Runs a page's grid statement afresh on the page's own connection.
    void OpenGrid(DbConnection& connection, DbQuery& query, GridModel& model, const ListQuery& statement);
    // The save frame: the 500 ms wait, the sound.
    void AfterWrite();
    void SaveFinished();

    // Page 3, dictionaries
    void OpenDicGrid();
    void P2_InitMode();
    void P2_DBE_DicCDChange();
    void P2_Ed_DicNameChange();
    void P2_Ed_YomiChange();
    void P2_CB_DELFlgClick();
    void P2_Bt_CreDicClick();
    void P2_Bt_OKClick();
    void P2_Bt_CanClick();
    QColor P2_DBG_DicDrawColumnCell(int row) const;
    bool P2_EditMode() const;
    int P2_CurrentRow() const;
    void P2_FocusEditor();
    void P2_EnableNameEditor(const QString& code);
    void P2_EnableSave();

    std::unique_ptr<Ui::TF3_DicMente> ui;
    DesktopFiles& files_;
    TDataModule1& dm_;
    std::function<QString()> connectionString_;

    // One connection and query per page grid: page 1 phrases, page 2 date formats,
    // page 3 dictionaries, page 4 categories.
    DbConnection ADOConnection3, ADOConnection6, ADOConnection1, ADOConnection2;
    DbQuery ADOQuery3, ADOQuery6, ADOQuery1, ADOQuery2;
    GridModel* DataSource1 = nullptr;  // page 3's grid over ADOQuery1

    // A second press of "更新" within a double click is no second save.
    std::optional<quint64> lastSavePress_;
    bool destroyed_ = false;
};

} // namespace wk
