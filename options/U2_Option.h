#pragma once

#include "options/OptionHost.h"
#include "settings/ConversionTable.h"

#include <QDialog>
#include <memory>

class QTableWidgetItem;

namespace Ui {
class TF2_Option;
}

namespace wk {

inline const QString kSaveQuestion = QStringLiteral("変更した内容が保存されていません。保存しますか？");
inline const QString kSaveQuestionCaption = QStringLiteral("保存確認");

// The options dialog: edits one environment at a time, and saving an environment makes it
// the one in effect. The enabled state of Bt_App is the record of unsaved changes.
//
// Its controls come from U2_Option.ui:
//   CB_OptNo, LE_OptName      the environment shown and its name
//   CB_WindowTop, CB_AutoHid, Edt_HidTime (its arrows are UpDown1), TB_AlphaBlend
//                             the window: on top, hiding after seconds, opacity
//   CB_1Line, CB_Bunkatsu     how a copy of several lines is split
//   CB_StrCnv, VLE_Cnv        the conversion table and its switch
//   CB_CrLf, CB_BefWord/Edt_BefWText/CB_BefWLine, CB_AftWord/Edt_AftWText/CB_AftWLine
//                             what is added when a phrase is sent
//   CB_ClipDel, Edt_DelDate (arrows UpDown2), CB_DelErase, CB_ClipSave, CB_ClipErr
//                             the clipboard history (environment 0 alone)
//   Bt_DicFolder, Bt_Bkup, Bt_Restore   the database file
//   BB_Ok, BB_Can, Bt_App, StatusBar1
class TF2_Option final : public QDialog {
    Q_OBJECT

public:
    explicit TF2_Option(OptionHost& host, QWidget* parent = nullptr);
    ~TF2_Option() override;

    void LoadEnvironment(int environment);
    void SaveEnvironment(int environment);

protected:
    void showEvent(QShowEvent* event) override;
    // Esc is the cancel button's key.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpControls();
    void ConnectControls();
    void FormCreate();
    void FormShow();
    void CB_OptNoChange();
    void EnableApply();
    void ShowDependents();
    void CB_1LineClick();
    void TB_AlphaBlendChange(int position);
    void VLE_CnvSetEditText(QTableWidgetItem* cell);
    void Bt_DicFolderClick();
    void Bt_BkupClick();
    void Bt_RestoreClick();
    void BB_OkClick();
    void Bt_AppClick();
    void BB_CanClick();
    void ShowDataPath(const QString& path);
    int SelectedEnvironment() const;
    // The database's password, as the connection string in effect carries it.
    QString Password() const;
    // The controls' values as a record of settings, the fields they do not show kept from `base`.
    TActiveSettings ControlValues(const TActiveSettings& base) const;
    void SetControls(const TActiveSettings& values);

    // The conversion-table editor.
    void LoadConversionRows(const QString& file);
    ConversionTable ConversionRows() const;
    void SetConversionRows(const ConversionTable& rows);
    // The refusal for a before-text in `row`, or nothing when it may stand.
    QString KeyRefusal(int row, const QString& key) const;
    void InsertConversionRow();
    void DeleteConversionRow();

    std::unique_ptr<Ui::TF2_Option> ui;
    OptionHost& host_;
    int LoadedEnvironment = 0;
    // The encoding and line end of the table shown, kept for its save.
    ConversionFileForm conversionForm_;
    bool loading_ = false;
};

} // namespace wk
