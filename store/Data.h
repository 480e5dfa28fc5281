#pragma once

#include "store/DataModule.h"
#include "store/Records.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace wk {

// A list of the main window as the store fills it; the store builds and is tested
// without widgets.
class ListTarget {
public:
    virtual ~ListTarget() = default;
    virtual void Clear() = 0;
    virtual void Add(const QString& item) = 0;
    virtual void SetItem(int index, const QString& item) = 0;
    virtual int Count() const = 0;
    virtual void Select(int index) = 0;
};

inline const QString kClipboardDicName = QStringLiteral("クリップボード");

// How a new phrase is split (settings 1Line and CommaWord, as they stand at the call).
struct SplitMode {
    bool OneLine = false;
    bool CommaWord = false;
};

// Dictionaries and categories
void InsertDic(TDataModule1& dm, const TDicRec& rec);
void UpdateDic(TDataModule1& dm, const TDicRec& rec);
void InsertCate(TDataModule1& dm, const TCateRec& rec);
void UpdateCate(TDataModule1& dm, const TCateRec& rec);
QString NextDicCD(TDataModule1& dm);
QString NextCateCD(TDataModule1& dm, const QString& dicCD);
// Throw wk::Error when no dictionary (category) bears the name.
QString FindDicCD(TDataModule1& dm, const QString& dicName);
QString FindCateCD(TDataModule1& dm, const QString& dicCD, const QString& cateName);
bool CateNameIsNew(TDataModule1& dm, const QString& dicCD, const QString& cateName);
ListQuery DicListQuery();
ListQuery CateListQuery(const QString& dicName);
void LoadDicList(TDataModule1& dm, const ListQuery& query, ListTarget& CB_DicList);
void LoadCateList(TDataModule1& dm, const ListQuery& query, ListTarget& LB_CateList);

// Phrases
// The text a stored phrase stands for: a date-format text (TimeFlg) rendered for the
// present moment, any other as it is.
QString RenderStrTxt(const QString& strTxt, bool timeFlg);
// The phrase's text as it is sent and hinted, rendered; nothing when no phrase bears the number.
std::optional<QString> LoadPhraseText(TDataModule1& dm, int autoNo);
// The phrases sent at least once, most sent first and the newer first among equals, at
// most `maxRows` of them, for the tray menu. Rows read before a failure stay in `rows`.
void LoadPopularRows(TDataModule1& dm, int maxRows, QList<PopularRow>& rows);
// Every phrase the lists can show (none hidden, nor in a hidden dictionary or category),
// as its list shows it, for the search. Phrases read before a failure stay in `phrases`.
void LoadSearchPhrases(TDataModule1& dm, std::vector<SearchPhrase>& phrases);
void InsertStrTxt(TDataModule1& dm, const TStrTxtRec& rec, SplitMode split);
void UpdateStrTxt(TDataModule1& dm, const TStrTxtRec& rec);
QString NextSeqNo(TDataModule1& dm, const QString& dicCD, const QString& cateCD);
// The same as a number; throws wk::Error when the category's numbers have run out.
int NextSeqNoNumber(TDataModule1& dm, const QString& dicCD, const QString& cateCD);
void IncFovCount(TDataModule1& dm, const QString& autoNo);
void ClearFovCount(TDataModule1& dm);
QString LoadClipbdMemo(TDataModule1& dm);
void SaveClipbdMemo(TDataModule1& dm, const QString& text);
// Hides the clipboard days that lie `deldate` days or more before now; categories whose
// names are no dates in the short date format are passed over.
void HideOldClipCates(TDataModule1& dm, int deldate);
void PurgeHidden(TDataModule1& dm);

// Phrase lists. `sortNo` 1 to 10; any other value leaves the engine's order.
ListQuery StrListQuery(const QString& dicName, const QString& cateName, int sortNo);

// The dialogs' drop-down lists of names, on the data module's look-up channels: every
// dictionary by code (hidden ones and the clipboard dictionary included), every category
// of one dictionary by code. The channel keeps its rows for the look-up by name that
// follows a pick; the code of the last row with that name wins (the highest code when
// names repeat), empty when no row has it.
void FillDicLookup(TDataModule1& dm, ListTarget& names);
void FillCateLookup(TDataModule1& dm, const QString& dicCD, ListTarget& names);
QString LookUpDicCD(TDataModule1& dm, const QString& dicName);
QString LookUpCateCD(TDataModule1& dm, const QString& cateName);

// The maintenance dialog's grids, every row of a page in the page's order, hidden rows
// included. Codes come as the dialog holds them, as text; "-1" (nothing chosen) lists
// nothing. EdtStrTxt is what a phrase grid shows of a text: its first 50 characters.
ListQuery WordGridQuery(const QString& dicCD, const QString& cateCD);      // every phrase
ListQuery DateWordGridQuery(const QString& dicCD, const QString& cateCD);  // date formats only
ListQuery DicGridQuery();
ListQuery CateGridQuery(const QString& dicCD);
ListQuery PopularQuery(int rowCount);

// A dialog's own query opened afresh on its own connection, which is closed first and so
// connects again to the database `connectionString` names now.
void OpenOwnQuery(DbConnection& connection, DbQuery& query, const QString& connectionString, ConnectMode mode,
                  const ListQuery& statement);

// The move dialog's grid: every phrase whose dictionary and category exist, hidden and
// date-format ones included, in order `sortNo` (1 by codes and number, 2/3 by entry,
// 4 by text, 5/6 by update date); AutoNo, the names, SeqNo, StrTxt, EdtStrTxt and more.
ListQuery MoveGridQuery(int sortNo);
// Moves the phrases into one dictionary and category with a fresh update date; their
// numbers stay. One change: all of them move, or, on a failure, none.
void MovePhrases(TDataModule1& dm, const QList<int>& autoNos, const QString& dicCD, const QString& cateCD);
// The renumbering dialog's list: the category's phrases by number (AutoNo, StrTxt,
// EdtStrTxt of 100 characters, Yomi).
ListQuery SeqListQuery(const QString& dicCD, const QString& cateCD);
// Numbers the phrases 1, 2, 3 … in the order given, update dates untouched. One change:
// a failure halfway leaves the old numbers.
void RenumberPhrases(TDataModule1& dm, const QList<int>& autoNosInOrder);
void LoadStrList(TDataModule1& dm, const ListQuery& query, ListTarget& LB_StrList, std::vector<int>& StrListAutoNo);
void LoadStrListYomi(TDataModule1& dm, const ListQuery& query, ListTarget& LB_StrList,
                     std::vector<int>& StrListAutoNo);
// Whether the list holds any date-format phrase.
bool RefreshDateStrs(TDataModule1& dm, const ListQuery& query, ListTarget& LB_StrList);

} // namespace wk
