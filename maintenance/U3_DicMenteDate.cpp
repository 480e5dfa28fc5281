// Page 2 of the maintenance dialog: date-format phrases, whose offset is picked rather
// than typed.
#include "widgets/DialogLook.h"
#include "maintenance/EditorLength.h"
#include "maintenance/U3_DicMente.h"
#include "widgets/Messages.h"
#include "store/Data.h"
#include "store/datetext/DateText.h"
#include "ui_U3_DicMente.h"

using namespace Qt::StringLiterals;
using namespace wk::look;

namespace wk {
namespace {

// Edits phrases whose stored text has four comma-separated parts: unit, sign, count and pattern.
// Moving to a row parses that text into the controls, and every change composes it again from them
// for the preview, by the same routine that builds the text to save. p1Shown_ holds the controls'
// contents as last filled, and the buttons follow the difference from it. The mode label decides
// whether saving updates the current row or inserts a new phrase, and the dictionary, category and
// grid are locked during a new entry.
const QString kYears = u"年"_s;
const QString kMonths = u"月"_s;
const QString kDays = u"日"_s;

} // namespace

void TF3_DicMente::OpenDateWordGrid()
{
    OpenGrid(ADOConnection6, ADOQuery6, *ui->P1_DBG_Txt, *DataSource6,
             DateWordGridQuery(ui->P1_Ed_DicCD->text(), ui->P1_Ed_CateCD->text()), [this] { P1_DBE_SeqNoChange(); });
}

void TF3_DicMente::P1_InitMode()
{
    ui->P1_Lb_Mode->setText(kEditModeCaption);
    P1_EnableChoice(true);
    P1_EnableEditors(false);
    ui->P1_Bt_OK->setEnabled(false);
    ui->P1_Bt_Can->setEnabled(false);
}

void TF3_DicMente::P1_EnableChoice(bool enabled)
{
    ui->P1_CB_DicName->setEnabled(enabled);
    ui->P1_CB_CateName->setEnabled(enabled);
    ui->P1_DBG_Txt->setEnabled(enabled);
}

void TF3_DicMente::P1_EnableEditors(bool enabled)
{
    for (QWidget* editor : std::initializer_list<QWidget*>{ui->P1_CB_YMD, ui->P1_CB_AB, ui->P1_Ed_DCnt, ui->P1_Bt_CreTxt,
                                                            ui->P1_Me_StrTxt, ui->P1_Ed_Yomi})
        editor->setEnabled(enabled);
}

void TF3_DicMente::P1_CB_DicNameChange(const QString& picked)
{
    const QString code = LookUpDicCD(dm_, picked);
    if (!code.isEmpty()) {
        ui->P1_Ed_DicCD->setText(code);
        // The old category code belongs to the previous dictionary, so it is dropped before the
        // grid is read. P1_InitMode then keeps the editors disabled until a category is picked.
        ui->P1_Ed_CateCD->setText(u"-1"_s);
        ui->P1_CB_CateName->setCurrentIndex(-1);
        SetCateNameList(code);
    }
    OpenDateWordGrid();
    P1_InitMode();
}

void TF3_DicMente::P1_CB_CateNameChange(const QString& picked)
{
    const QString code = LookUpCateCD(dm_, picked);
    if (!code.isEmpty())
        ui->P1_Ed_CateCD->setText(code);
    OpenDateWordGrid();
    P1_EnableEditors(true);
    ui->P1_Bt_OK->setEnabled(false);
    ui->P1_Bt_Can->setEnabled(false);
    ui->P1_Me_StrTxt->setFocus();
}

// Gives an invalid QVariant when no row is current, so callers need no check of their own for an
// empty grid.
QVariant TF3_DicMente::P1_Field(const QString& name) const
{
    const int row = CurrentRow(*ui->P1_DBG_Txt);
    return row < 0 ? QVariant() : DataSource6->Field(row, name);
}

void TF3_DicMente::P1_DBE_SeqNoChange()
{
    ui->P1_Ed_SeqNo->setText(DbField(P1_Field(u"SeqNo"_s)).AsString());
    ui->P1_Ed_Yomi->setText(DbField(P1_Field(u"Yomi"_s)).AsString());
    const TDateRec parsed = ParseDateText(DbField(P1_Field(u"StrTxt"_s)).AsString());
    // The unit comes before the count because it sets the count's range. Coming from a 年 row,
    // whose limit is 99, a 日 row with count 150 would otherwise be cut to 99. A unit that is
    // neither 年 nor 月 is shown as 日.
    P1_SetUnit(parsed.DateYMD == kYears ? kYears : parsed.DateYMD == kMonths ? kMonths : kDays);
    ui->P1_CB_AB->setCurrentIndex(parsed.DateAB == u"+"_s ? 0 : 1);
    // A count past the unit's range (a prefix typed by hand) shows at the range's end.
    ui->P1_Ed_DCnt->setValue(static_cast<int>(std::clamp<qint64>(ReadIntText(parsed.DateDCnt).value_or(0), 0, 999)));
    // p1Text_ remembers the pattern alone, without the offset prefix; P1_ComposedText puts the
    // prefix back.
    ShowText(*ui->P1_Me_StrTxt, p1Text_, parsed.DateStr);
    P1_CountChars();
    P1_Preview(P1_ComposedText());
    // Read from the controls, not from the stored text, so a count cut to its range is no edit by
    // itself. A stored 年 count of 150 shows as 99, and 99 is what a later save of another change
    // writes.
    p1Shown_ = P1_EditorState();
    P1_EnableSave();
}

QStringList TF3_DicMente::P1_EditorState() const
{
    return {ui->P1_CB_YMD->currentText(), ui->P1_CB_AB->currentText(), QString::number(ui->P1_Ed_DCnt->value()),
            ui->P1_Me_StrTxt->toPlainText(), ui->P1_Ed_Yomi->text()};
}

void TF3_DicMente::P1_SetUnit(const QString& unit)
{
    ui->P1_CB_YMD->setCurrentText(unit);
    P1_SetCountRange();
}

void TF3_DicMente::P1_SetCountRange()
{
    // Narrowing the range also pulls the value in: with 250 days picked, switching to 年 leaves 99.
    ui->P1_Ed_DCnt->setRange(0, ui->P1_CB_YMD->currentText() == kYears ? 99 : 999);
}

void TF3_DicMente::P1_OffsetChange()
{
    P1_EnableSave();
    P1_SetCountRange();
    // Composed after the range is set, so the preview uses the count that a save would write.
    P1_Preview(P1_ComposedText());
}

void TF3_DicMente::P1_Me_StrTxtChange()
{
    P1_EnableSave();
    P1_CountChars();
    P1_Preview(P1_ComposedText());
}

void TF3_DicMente::P1_EnableSave()
{
    // Moving to a row refills the editors, which is no change; a new entry can always be
    // withdrawn.
    const bool changed = P1_EditorState() != p1Shown_;
    ui->P1_Bt_OK->setEnabled(changed);
    ui->P1_Bt_Can->setEnabled(changed || ui->P1_Lb_Mode->text() != kEditModeCaption);
}

// Counts the pattern without its offset prefix: 200 characters are still blue, 201 are red.
void TF3_DicMente::P1_CountChars()
{
    const qsizetype n = EditorLength(ui->P1_Me_StrTxt->toPlainText());
    ui->Lb_WdCnt->setText(QString::number(n) + u"文字"_s);
    SetTextColour(*ui->Lb_WdCnt, n > kRenderedChunk ? kRed : kBlue);
}

// For example, unit 日, count 3 and pattern P give 日, the sign, 3 and P, joined by commas. The
// pattern passes through TextToSave, so an untouched one keeps its stored form even where the
// editor could not show it exactly.
QString TF3_DicMente::P1_ComposedText() const
{
    return ui->P1_CB_YMD->currentText() + u',' + ui->P1_CB_AB->currentText() + u','
           + QString::number(ui->P1_Ed_DCnt->value()) + u',' + TextToSave(*ui->P1_Me_StrTxt, p1Text_);
}

void TF3_DicMente::P1_Preview(const QString& storedText)
{
    ui->P1_Me_Disp->setPlainText(RenderDateText(ParseDateText(storedText)));
}

void TF3_DicMente::P1_Bt_CreTxtClick()
{
    // Must precede the new mode label: a pending edit of the current row, saved from here, would
    // otherwise be taken for a new phrase.
    if (!MayLeaveEdit(kDatePage))
        return;
    ui->P1_Lb_Mode->setText(kNewEntryModeCaption);
    ui->P1_Ed_SeqNo->setText(NextSeqNo(dm_, ui->P1_Ed_DicCD->text(), ui->P1_Ed_CateCD->text()));
    P1_SetUnit(kDays);
    ui->P1_CB_AB->setCurrentIndex(0);
    ui->P1_Ed_DCnt->setValue(0);
    ShowText(*ui->P1_Me_StrTxt, p1Text_, QString());
    ui->P1_Ed_Yomi->clear();
    // The blank entry with its default offset is the starting point, so 日 and 0 do not count as a
    // change until the user alters something.
    p1Shown_ = P1_EditorState();
    ui->P1_Me_StrTxt->setFocus();
    P1_EnableChoice(false);
    ui->P1_Bt_OK->setEnabled(false);
    ui->P1_Bt_Can->setEnabled(true);
    ui->P1_DBG_Txt->viewport()->update();
}

bool TF3_DicMente::P1_Bt_OKClick()
{
    // Without both codes there is nowhere to store the phrase, so the save ends without a message.
    if (!IsChosen(ui->P1_Ed_DicCD->text()) || !IsChosen(ui->P1_Ed_CateCD->text()))
        return false;
    const auto refuse = [this](const QString& message) {
        Messages().inform(this, message, windowTitle());
        ui->P1_Me_StrTxt->setFocus();
        return false;
    };
    if (ui->P1_Ed_SeqNo->text().isEmpty())
        return refuse(kNothingToEdit);
    // Tests the pattern, not the composed text, which contains its commas even when the pattern is
    // empty.
    if (ui->P1_Me_StrTxt->toPlainText().isEmpty())
        return refuse(kTextRequired);

    // Composed before any reload, which would put another row's offset and pattern into the
    // controls.
    const QString stored = P1_ComposedText();
    P1_Preview(stored);
    TStrTxtRec rec;
    rec.AutoNo = RowAutoNo(P1_Field(u"AutoNo"_s));
    rec.DicCD = ui->P1_Ed_DicCD->text();
    rec.CateCD = ui->P1_Ed_CateCD->text();
    const bool newEntry = ui->P1_Lb_Mode->text() != kEditModeCaption;
    rec.SeqNo = newEntry ? NewSeqNo(*ui->P1_Ed_SeqNo, rec.DicCD, rec.CateCD) : ui->P1_Ed_SeqNo->text().toInt();
    rec.StrTxt = stored;
    rec.Yomi = ui->P1_Ed_Yomi->text();
    // This page has no controls for the two flags: whatever it saves is stored as a date-format
    // phrase that is not hidden.
    rec.TimeFlg = true;
    rec.DelFlg = false;

    if (newEntry) {
        InsertStrTxt(dm_, rec, splitMode_());
        AfterWrite();
        // The next phrase starts from this one's offset, not from the first row's.
        const QString unit = ui->P1_CB_YMD->currentText();
        const int sign = ui->P1_CB_AB->currentIndex();
        const int count = ui->P1_Ed_DCnt->value();
        OpenDateWordGrid();
        // The unit is restored before the count for the sake of the range: after a first row in 年,
        // a count of 120 days would be cut to 99.
        P1_SetUnit(unit);
        ui->P1_CB_AB->setCurrentIndex(sign);
        ui->P1_Ed_DCnt->setValue(count);
        ui->P1_Ed_SeqNo->setText(NextSeqNo(dm_, rec.DicCD, rec.CateCD));
        ShowText(*ui->P1_Me_StrTxt, p1Text_, QString());
        ui->P1_Ed_Yomi->clear();
        // The carried-over offset belongs to the snapshot, so P1_EnableSave leaves saving disabled
        // until something changes, while cancelling stays possible in this mode.
        p1Shown_ = P1_EditorState();
        P1_EnableSave();
    } else {
        // The reload makes the first row current, so the position is noted beforehand and restored
        // afterwards.
        const int row = CurrentRow(*ui->P1_DBG_Txt);
        UpdateStrTxt(dm_, rec);
        AfterWrite();
        OpenDateWordGrid();
        GoToRow(*ui->P1_DBG_Txt, row);
        ui->P1_Bt_OK->setEnabled(false);
        ui->P1_Bt_Can->setEnabled(false);
    }
    SaveFinished();
    ui->P1_Me_StrTxt->setFocus();
    return true;
}

void TF3_DicMente::P1_Bt_CanClick()
{
    ui->P1_Lb_Mode->setText(kEditModeCaption);
    // The whole row comes back: offset, pattern and preview with the number and reading.
    P1_DBE_SeqNoChange();
    P1_EnableChoice(true);
    ui->P1_Bt_OK->setEnabled(false);
    ui->P1_Bt_Can->setEnabled(false);
    ui->P1_Me_StrTxt->setFocus();
    ui->P1_DBG_Txt->viewport()->update();
}

// The hidden colour wins over the date-format colour when a row has both flags.
QColor TF3_DicMente::P1_DBG_TxtDrawColumnCell(int row) const
{
    if (DbField(DataSource6->Field(row, u"DelFlg"_s)).AsBoolean())
        return kHiddenText;
    return DbField(DataSource6->Field(row, u"TimeFlg"_s)).AsBoolean() ? kDateText : kGridText;
}

} // namespace wk
