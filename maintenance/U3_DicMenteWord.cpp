// Page 1 of the maintenance dialog: the phrases of one category.
#include "core/Pause.h"
#include "widgets/DialogLook.h"
#include "maintenance/EditorLength.h"
#include "maintenance/U3_DicMente.h"
#include "widgets/Messages.h"
#include "store/Data.h"
#include "ui_U3_DicMente.h"

using namespace Qt::StringLiterals;
using namespace wk::look;

namespace wk {


// Edits the phrases of one category, plain or date-format. Picking a dictionary drops the category
// and disables the editors; picking a category reads its phrases and enables them. The grid's
// current row fills the editors, and p0Shown_ keeps that state so that the buttons can follow the
// difference. Saving updates the current row or inserts a new phrase, as the mode label says;
// after an insert the page stays ready for the next phrase, after an update it returns to the same
// row.
void TF3_DicMente::OpenWordGrid()
{
    OpenGrid(ADOConnection3, ADOQuery3, *ui->P0_DBG_Txt, *DataSource3,
             WordGridQuery(ui->P0_Ed_DicCD->text(), ui->P0_Ed_CateCD->text()), [this] { P0_DBE_SeqNoChange(); });
}

void TF3_DicMente::P0_InitMode()
{
    ui->P0_Lb_Mode->setText(kEditModeCaption);
    P0_EnableChoice(true);
    P0_EnableEditors(false);
    ui->P0_Bt_OK->setEnabled(false);
    ui->P0_Bt_Can->setEnabled(false);
}

void TF3_DicMente::P0_EnableChoice(bool enabled)
{
    ui->P0_CB_DicName->setEnabled(enabled);
    ui->P0_CB_CateName->setEnabled(enabled);
    ui->P0_DBG_Txt->setEnabled(enabled);
}

// The button for a new phrase is in the list too, so none can be started before a category is
// picked.
void TF3_DicMente::P0_EnableEditors(bool enabled)
{
    for (QWidget* editor : std::initializer_list<QWidget*>{ui->P0_Bt_CreTxt, ui->P0_Me_StrTxt, ui->P0_Ed_Yomi,
                                                            ui->P0_CB_TimeFlg, ui->P0_CB_DELFlg})
        editor->setEnabled(enabled);
}

void TF3_DicMente::P0_CB_DicNameChange(const QString& picked)
{
    const QString code = LookUpDicCD(dm_, picked);
    if (!code.isEmpty()) {
        ui->P0_Ed_DicCD->setText(code);
        // Reset together with the dictionary, as the old category code would otherwise be queried
        // under the new dictionary.
        ui->P0_Ed_CateCD->setText(u"-1"_s);
        ui->P0_CB_CateName->setCurrentIndex(-1);
        SetCateNameList(code);
    }
    OpenWordGrid();
    P0_InitMode();
}

void TF3_DicMente::P0_CB_CateNameChange(const QString& picked)
{
    const QString code = LookUpCateCD(dm_, picked);
    // A name without a code leaves the previous category in place, and its phrases are read again.
    if (!code.isEmpty())
        ui->P0_Ed_CateCD->setText(code);
    OpenWordGrid();
    P0_EnableEditors(true);
    ui->P0_Bt_OK->setEnabled(false);
    ui->P0_Bt_Can->setEnabled(false);
    ui->P0_Me_StrTxt->setFocus();
}

QVariant TF3_DicMente::P0_Field(const QString& name) const
{
    const int row = CurrentRow(*ui->P0_DBG_Txt);
    return row < 0 ? QVariant() : DataSource3->Field(row, name);
}

void TF3_DicMente::P0_DBE_SeqNoChange()
{
    ui->P0_Ed_SeqNo->setText(DbField(P0_Field(u"SeqNo"_s)).AsString());
    // ShowText records the stored text in p0Text_ besides filling the editor; TextToSave needs
    // that record to give an untouched text back exactly.
    ShowText(*ui->P0_Me_StrTxt, p0Text_, DbField(P0_Field(u"StrTxt"_s)).AsString());
    ui->P0_Ed_Yomi->setText(DbField(P0_Field(u"Yomi"_s)).AsString());
    ui->P0_CB_TimeFlg->setChecked(DbField(P0_Field(u"TimeFlg"_s)).AsBoolean());
    ui->P0_CB_DELFlg->setChecked(DbField(P0_Field(u"DelFlg"_s)).AsBoolean());
    // Needs the date-format box already set, because the counter's colour depends on it.
    P0_CountChars();
    // Follows the last refill, so that moving to another row is not taken for an edit.
    p0Shown_ = P0_EditorState();
    P0_EnableSave();
}

QStringList TF3_DicMente::P0_EditorState() const
{
    // Compares what the editor shows, not the stored text, so a text that the editor cannot hold
    // exactly does not look edited as soon as it is displayed.
    return {ui->P0_Me_StrTxt->toPlainText(), ui->P0_Ed_Yomi->text(), ui->P0_CB_TimeFlg->isChecked() ? u"1"_s : u"0"_s,
            ui->P0_CB_DELFlg->isChecked() ? u"1"_s : u"0"_s};
}

void TF3_DicMente::P0_Me_StrTxtChange()
{
    P0_CountChars();
    P0_EnableSave();
}

void TF3_DicMente::P0_EnableSave()
{
    // Moving to a row refills the editors, which is no change; a new entry can always be
    // withdrawn.
    const bool changed = P0_EditorState() != p0Shown_;
    ui->P0_Bt_OK->setEnabled(changed);
    ui->P0_Bt_Can->setEnabled(changed || ui->P0_Lb_Mode->text() != kEditModeCaption);
}

// With the date-format box ticked, 200 characters are blue and 201 red; without it, 201 stay blue.
void TF3_DicMente::P0_CountChars()
{
    const qsizetype n = EditorLength(ui->P0_Me_StrTxt->toPlainText());
    ui->P0_Lb_WdCnt->setText(QString::number(n) + u"文字"_s);
    // Only a date-format text is cut into chunks of this length when it is rendered.
    SetTextColour(*ui->P0_Lb_WdCnt, n > kRenderedChunk && ui->P0_CB_TimeFlg->isChecked() ? kRed : kBlue);
}

void TF3_DicMente::P0_ClearEditors()
{
    // Goes through ShowText rather than clearing the editor directly, so that p0Text_ forgets the
    // previous row's text as well.
    ShowText(*ui->P0_Me_StrTxt, p0Text_, QString());
    ui->P0_Ed_Yomi->clear();
    ui->P0_CB_TimeFlg->setChecked(false);
    ui->P0_CB_DELFlg->setChecked(false);
}

void TF3_DicMente::P0_Bt_CreTxtClick()
{
    // Asked while the label still names the old mode, since P0_Bt_OKClick reads it to choose
    // between update and insert.
    if (!MayLeaveEdit(kWordPage))
        return;
    ui->P0_Lb_Mode->setText(kNewEntryModeCaption);
    ui->P0_Ed_SeqNo->setText(NextSeqNo(dm_, ui->P0_Ed_DicCD->text(), ui->P0_Ed_CateCD->text()));
    P0_ClearEditors();
    p0Shown_ = P0_EditorState();
    ui->P0_Me_StrTxt->setFocus();
    P0_EnableChoice(false);
    ui->P0_Bt_OK->setEnabled(false);
    // A new entry can be withdrawn before anything is typed; the choices locked above are released
    // by P0_Bt_CanClick.
    ui->P0_Bt_Can->setEnabled(true);
    ui->P0_DBG_Txt->viewport()->update();
}

bool TF3_DicMente::P0_Bt_OKClick()
{
    if (!IsChosen(ui->P0_Ed_DicCD->text()) || !IsChosen(ui->P0_Ed_CateCD->text()))
        return false;
    const auto refuse = [this](const QString& message) {
        Messages().inform(this, message, windowTitle());
        ui->P0_Me_StrTxt->setFocus();
        return false;
    };
    // In edit mode the number comes from the current row, so an empty one means there is no phrase
    // to change.
    if (ui->P0_Ed_SeqNo->text().isEmpty())
        return refuse(kNothingToEdit);
    if (ui->P0_Me_StrTxt->toPlainText().isEmpty())
        return refuse(kTextRequired);

    TStrTxtRec rec;
    rec.AutoNo = RowAutoNo(P0_Field(u"AutoNo"_s));
    rec.DicCD = ui->P0_Ed_DicCD->text();
    rec.CateCD = ui->P0_Ed_CateCD->text();
    const bool newEntry = ui->P0_Lb_Mode->text() != kEditModeCaption;
    // An existing phrase keeps its number; a new one gets its number from NewSeqNo, which may
    // refuse when the category has run out.
    rec.SeqNo = newEntry ? NewSeqNo(*ui->P0_Ed_SeqNo, rec.DicCD, rec.CateCD) : ui->P0_Ed_SeqNo->text().toInt();
    rec.StrTxt = TextToSave(*ui->P0_Me_StrTxt, p0Text_);
    rec.Yomi = ui->P0_Ed_Yomi->text();
    rec.TimeFlg = ui->P0_CB_TimeFlg->isChecked();
    rec.DelFlg = ui->P0_CB_DELFlg->isChecked();

    if (newEntry) {
        InsertStrTxt(dm_, rec, splitMode_());
        AfterWrite();
        OpenWordGrid();
        // Has to follow the reload, whose refill shows an existing row. The mode label is
        // untouched, so the next press of the save button inserts again.
        ui->P0_Ed_SeqNo->setText(NextSeqNo(dm_, rec.DicCD, rec.CateCD));
        P0_ClearEditors();
        p0Shown_ = P0_EditorState();
        P0_EnableSave();
    } else {
        // Read before the reload moves the grid to its first row; GoToRow then brings the saved
        // phrase's position back.
        const int row = CurrentRow(*ui->P0_DBG_Txt);
        UpdateStrTxt(dm_, rec);
        AfterWrite();
        OpenWordGrid();
        GoToRow(*ui->P0_DBG_Txt, row);
        // After the refills: the editors show what was just saved.
        ui->P0_Bt_OK->setEnabled(false);
        ui->P0_Bt_Can->setEnabled(false);
    }
    SaveFinished();
    ui->P0_Me_StrTxt->setFocus();
    return true;
}

void TF3_DicMente::P0_Bt_CanClick()
{
    ui->P0_Lb_Mode->setText(kEditModeCaption);
    // The row is still loaded, so its values return without a query. The label is already back in
    // edit mode, which P0_EnableSave consults at the end of the refill.
    P0_DBE_SeqNoChange();
    P0_EnableChoice(true);
    ui->P0_Bt_OK->setEnabled(false);
    ui->P0_Bt_Can->setEnabled(false);
    ui->P0_Me_StrTxt->setFocus();
    ui->P0_DBG_Txt->viewport()->update();
}

// A hidden date-format phrase gets the hidden colour, because that flag is tested first.
QColor TF3_DicMente::P0_DBG_TxtDrawColumnCell(int row) const
{
    if (DbField(DataSource3->Field(row, u"DelFlg"_s)).AsBoolean())
        return kHiddenText;
    return DbField(DataSource3->Field(row, u"TimeFlg"_s)).AsBoolean() ? kDateText : kGridText;
}

} // namespace wk
