/*
 * Builds and runs the SQL for dictionaries (Tm_Cate1), categories (Tm_Cate2), phrases (T_Str) and
 * the clipboard memo (Tw_Clipbd). Most statements share the data module's ADOQuery1 through
 * Statement, which closes the previous result, so a caller must take what it needs from one query
 * before it starts the next. The dialogs' look-ups keep their rows in ADOQuery4 and ADOQuery5,
 * where a fill function must run before the matching look-up. Functions that return a ListQuery
 * touch no database; they hand over SQL and parameters for a load function or OpenOwnQuery to run.
 * Inserting split items, moving and renumbering each use one transaction and one prepared
 * statement.
 */
#include "store/Data.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "store/datetext/DateText.h"
#include "store/datetext/RegionalSettings.h"
#include "store/TextSplit.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Codes stand in statements as integer literals; only a whole number may get there.
QString CodeLiteral(const QString& code)
{
    // The number is parsed and printed anew, so none of the caller's own characters reach the SQL:
    // " 007 " becomes 7. Empty text, words and numbers beyond the range of int throw.
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    if (!ok)
        throw Error(u"コード '" + code + u"' は整数ではありません");
    return QString::number(value);
}

// SQLite reads True and False as 1 and 0, so rows written with these words also match conditions
// such as DELFlg = 0.
QString BoolLiteral(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

// Every call hands back the same ADOQuery1, so a reference kept from an earlier call now shows the
// new statement. The old text and parameters are cleared first, or they would mix with the new
// ones.
DbQuery& Statement(TDataModule1& dm, const QString& openMode, const QString& sql,
                   const std::map<QString, QVariant>& params = {})
{
    dm.PrepareWorkQuery(openMode);
    DbQuery& q = dm.ADOQuery1;
    q.Close();
    q.SQL.clear();
    q.ClearParameters();
    q.SQL.append(sql);
    for (const auto& [name, value] : params)
        q.SetParam(name, value);
    return q;
}

void Execute(TDataModule1& dm, const QString& sql, const std::map<QString, QVariant>& params = {})
{
    Statement(dm, u"RW"_s, sql, params).ExecSQL();
}

// Leaves the query on its first row. Without rows Eof is true, which callers test before they read
// a field.
DbQuery& OpenFirst(TDataModule1& dm, const QString& openMode, const QString& sql,
                   const std::map<QString, QVariant>& params = {})
{
    DbQuery& q = Statement(dm, openMode, sql, params);
    q.Open();
    q.First();
    return q;
}

// The first column of the first row plus one, or `none` without a row. The queries ask for
// one row only: a query reads all its rows at once, and a category may hold a day of copies.
QString NextCode(DbQuery& q, int none)
{
    if (q.Eof())
        return QString::number(none);
    // Widened before the addition, so 2147483647 gives 2147483648 instead of overflowing. That
    // text no longer fits an int, and CodeLiteral and NextSeqNoNumber refuse it.
    return QString::number(static_cast<qint64>(q.Fields(0).AsInteger()) + 1);
}

QString RenderedText(const DbQuery& q)
{
    return RenderStrTxt(q.FieldByName(u"StrTxt"_s).AsString(), q.FieldByName(u"TimeFlg"_s).AsBoolean());
}



// The list is cleared only after the query has opened, so if the query throws, the old entries
// remain. Only the first column is read, so the name must come first in the SELECT.
void LoadNames(TDataModule1& dm, const ListQuery& query, ListTarget& list)
{
    DbQuery& q = OpenFirst(dm, u"R"_s, query.sql, query.params);
    list.Clear();
    for (; !q.Eof(); q.Next())
        list.Add(q.Fields(0).AsString());
}

// The lists read a date format whole, for it is rendered whole; of any other text only its
// start, enough for a row or a menu item (they show at most 1 000 characters), read apart
// from the statement. A copy of megabytes would otherwise be read whole at every reload.
const QString kDateTxt = u"CASE WHEN T_Str.TimeFlg THEN T_Str.StrTxt END AS DateTxt"_s;
// One more than the 1 000 characters shown, so a text cut here is still longer than what a row
// displays.
constexpr qsizetype kListedCharacters = 1001;

// Reads what a list shows of each row of a list statement on the work channel.
class ListedTexts {
public:
    // Each user of this class prepares its list query first and then builds this object on the
    // same connection.
    explicit ListedTexts(TDataModule1& dm) : starts_(dm.ADOConnection1, "T_Str", "StrTxt", kListedCharacters) {}
    QString Of(const DbQuery& q)
    {
        // The statement must deliver TimeFlg, DateTxt and AutoNo. DateTxt is null for ordinary
        // text, as the CASE has no ELSE; the start of such a text is fetched by AutoNo instead.
        if (q.FieldByName(u"TimeFlg"_s).AsBoolean())
            return RenderStrTxt(q.FieldByName(u"DateTxt"_s).AsString(), true);
        return starts_.Read(q.FieldByName(u"AutoNo"_s).AsInteger());
    }

private:
    DbTextStarts starts_;
};

// Fills the list and autoNos side by side: autoNos[i] is the AutoNo of list row i, which is how a
// selected row leads back to its phrase. Rows must therefore not be skipped or sorted in only one
// of the two.
template <typename ItemOf>
void LoadPhrases(TDataModule1& dm, const ListQuery& query, ListTarget& list, std::vector<int>& autoNos, ItemOf itemOf)
{
    DbQuery& q = Statement(dm, u"R"_s, query.sql, query.params);
    q.Open();
    ListedTexts texts(dm);
    // Sized before the walk because the loop assigns by index; RecordCount must equal the number
    // of rows the loop visits.
    autoNos.assign(static_cast<size_t>(q.RecordCount()), 0);
    q.First();
    list.Clear();
    for (size_t i = 0; !q.Eof(); ++i, q.Next()) {
        list.Add(itemOf(texts, q));
        autoNos[i] = q.FieldByName(u"AutoNo"_s).AsInteger();
    }
    // An empty list has no row 0 to select.
    if (list.Count() > 0)
        list.Select(0);
}

// Category codes are counted separately in each dictionary (see NextCateCD), so a category is
// matched by both codes; Cate2CD alone would also pair a phrase with other dictionaries'
// categories. The inner joins leave out phrases whose dictionary or category row is missing. The
// trailing blank lets callers append WHERE directly.
const QString kPhraseJoin =
    u"FROM (T_Str INNER JOIN Tm_Cate1 ON T_Str.Cate1CD = Tm_Cate1.Cate1CD) "
    u"INNER JOIN Tm_Cate2 ON (T_Str.Cate1CD = Tm_Cate2.Cate1CD) AND (T_Str.Cate2CD = Tm_Cate2.Cate2CD) "_s;

} // namespace

// Names, readings and phrase texts compare and sort without regard to letter case, so
// every statement that compares or orders them names the collation WKTEXT. The columns
// carry none of their own, so that SQLite tools without WKTEXT can query the file; on a
// database whose columns do carry it the statements give the same results.

// ---- Dictionaries and categories ----

void InsertDic(TDataModule1& dm, const TDicRec& rec)
{
    // DELFlg is left to its default: a new dictionary is always visible.
    Execute(dm, u"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, Yomi) VALUES (" + CodeLiteral(rec.DicCD) + u", :Para, :Para2)",
            {{u"Para"_s, rec.DicName}, {u"Para2"_s, rec.Yomi}});
}

// The row is found by its code, so the name may change freely while the code stays as it is.
void UpdateDic(TDataModule1& dm, const TDicRec& rec)
{
    Execute(dm, u"UPDATE Tm_Cate1 SET Cate1Name = :Para, Yomi = :Para2, DELFlg = " + BoolLiteral(rec.DicDel)
                    + u" WHERE Cate1CD = " + CodeLiteral(rec.DicCD),
            {{u"Para"_s, rec.DicName}, {u"Para2"_s, rec.Yomi}});
}

// Unlike InsertDic this writes DELFlg from the record, so a category can be created hidden.
void InsertCate(TDataModule1& dm, const TCateRec& rec)
{
    Execute(dm, u"INSERT INTO Tm_Cate2 (Cate1CD, Cate2CD, Cate2Name, Yomi, DELFlg) VALUES (" + CodeLiteral(rec.DicCD)
                    + u", " + CodeLiteral(rec.CateCD) + u", :Para, :Para2, " + BoolLiteral(rec.CateDel) + u')',
            {{u"Para"_s, rec.CateName}, {u"Para2"_s, rec.Yomi}});
}

// Both codes are needed in the condition, since the same Cate2CD may occur in several
// dictionaries.
void UpdateCate(TDataModule1& dm, const TCateRec& rec)
{
    Execute(dm, u"UPDATE Tm_Cate2 SET Cate2Name = :Para, Yomi = :Para2, DELFlg = " + BoolLiteral(rec.CateDel)
                    + u" WHERE (Cate1CD = " + CodeLiteral(rec.DicCD) + u") AND (Cate2CD = " + CodeLiteral(rec.CateCD) + u')',
            {{u"Para"_s, rec.CateName}, {u"Para2"_s, rec.Yomi}});
}

// Takes the highest code plus one and does not fill gaps: 11, 12 and 14 give 15. Hidden
// dictionaries count too, so their codes are not handed out a second time.
QString NextDicCD(TDataModule1& dm)
{
    // Codes up to 10 are kept for the program's own dictionaries.
    return NextCode(OpenFirst(dm, u"R"_s, u"SELECT Cate1CD FROM Tm_Cate1 ORDER BY Cate1CD DESC LIMIT 1;"_s), 11);
}

// Counts within one dictionary only: a highest code of 7 gives 8, and a dictionary without
// categories starts at 1.
QString NextCateCD(TDataModule1& dm, const QString& dicCD)
{
    return NextCode(OpenFirst(dm, u"RW"_s, u"SELECT Cate2CD FROM Tm_Cate2 WHERE Cate1CD = " + CodeLiteral(dicCD)
                                               + u" ORDER BY Cate2CD DESC LIMIT 1;"),
                    1);
}

// Ignores letter case and also finds hidden dictionaries, as DELFlg is not tested. An unknown name
// throws instead of returning an empty code.
QString FindDicCD(TDataModule1& dm, const QString& dicName)
{
    DbQuery& q = OpenFirst(dm, u"R"_s, u"SELECT Cate1CD FROM Tm_Cate1 WHERE Cate1Name COLLATE WKTEXT = :Para"_s,
                           {{u"Para"_s, dicName}});
    if (q.Eof())
        throw Error(u"辞書 \"" + dicName + u"\" が見つかりません");
    return QString::number(q.Fields(0).AsInteger());
}

// Searches only the given dictionary and throws when the name is missing; CateNameIsNew answers
// the same question without an exception.
QString FindCateCD(TDataModule1& dm, const QString& dicCD, const QString& cateName)
{
    DbQuery& q = OpenFirst(dm, u"R"_s,
                           u"SELECT Cate2CD FROM Tm_Cate2 WHERE (Cate1CD = " + CodeLiteral(dicCD)
                               + u") AND (Cate2Name COLLATE WKTEXT = :Para)",
                           {{u"Para"_s, cateName}});
    if (q.Eof())
        throw Error(u"カテゴリ \"" + cateName + u"\" が見つかりません");
    return QString::number(q.Fields(0).AsInteger());
}

// A hidden category still occupies its name, and so does one that differs only in letter case.
bool CateNameIsNew(TDataModule1& dm, const QString& dicCD, const QString& cateName)
{
    return OpenFirst(dm, u"R"_s,
                     u"SELECT Cate1CD, Cate2Name FROM Tm_Cate2 WHERE (Cate1CD = " + CodeLiteral(dicCD)
                         + u") AND (Cate2Name COLLATE WKTEXT = :Para)",
                     {{u"Para"_s, cateName}})
        .Eof();
}

// Dictionaries with equal readings fall back to their code, which keeps the order stable between
// reloads.
ListQuery DicListQuery()
{
    return {u"SELECT Cate1Name FROM Tm_Cate1 WHERE DELFlg = 0 ORDER BY Yomi COLLATE WKTEXT, Cate1CD;"_s, {}};
}

ListQuery CateListQuery(const QString& dicName)
{
    // The clipboard's categories are named and read by their date: newest day first.
    const QString yomiOrder = dicName == kClipboardDicName ? u"DESC"_s : u"ASC"_s;
    // The sort direction is one of two fixed words and may be joined into the text, while the
    // dictionary name is bound. Cate2Name has to stay the first column, for LoadNames reads column
    // 0.
    return {u"SELECT Tm_Cate2.Cate2Name, Tm_Cate1.Cate1Name FROM Tm_Cate2 INNER JOIN Tm_Cate1 ON Tm_Cate2.Cate1CD = Tm_Cate1.Cate1CD "
            u"WHERE (Tm_Cate1.Cate1Name COLLATE WKTEXT = :Para) AND (Tm_Cate2.DELFlg = 0) "
            u"ORDER BY Tm_Cate2.Yomi COLLATE WKTEXT "
                + yomiOrder + u", Tm_Cate2.Cate2CD ASC;",
            {{u"Para"_s, dicName}}};
}

void LoadDicList(TDataModule1& dm, const ListQuery& query, ListTarget& CB_DicList)
{
    LoadNames(dm, query, CB_DicList);
}

void LoadCateList(TDataModule1& dm, const ListQuery& query, ListTarget& LB_CateList)
{
    LoadNames(dm, query, LB_CateList);
}

// ---- Phrases ----

QString RenderStrTxt(const QString& strTxt, bool timeFlg)
{
    // With timeFlg set the stored text is a format that is parsed and rendered afresh on every
    // call; otherwise the text is returned unchanged.
    return timeFlg ? RenderDateText(ParseDateText(strTxt)) : strTxt;
}

// Reads the whole text, unlike the lists, which read only its start. No value means there is no
// such phrase, which differs from a phrase whose text is empty.
std::optional<QString> LoadPhraseText(TDataModule1& dm, int autoNo)
{
    const DbQuery& q = OpenFirst(dm, u"R"_s, u"SELECT AutoNo, StrTxt, TimeFlg FROM T_Str WHERE (AutoNo = "_s
                                                 + QString::number(autoNo) + u");");
    if (q.Eof())
        return std::nullopt;
    return RenderedText(q);
}

void LoadPopularRows(TDataModule1& dm, int maxRows, QList<PopularRow>& rows)
{
    DbQuery& q = OpenFirst(dm, u"R"_s,
                           u"SELECT AutoNo, " + kDateTxt + u", FovCount, TimeFlg, UpdDate FROM T_Str WHERE (FovCount > 0 ) "
                               u"ORDER BY FovCount DESC, UpdDate DESC;");
    ListedTexts texts(dm);
    // Rows are appended, and those already in the list count toward the limit: with 3 present and
    // maxRows 10, at most 7 are added. Texts are fetched one row at a time, so rows past the limit
    // cost no text read.
    for (; !q.Eof() && rows.size() < maxRows; q.Next())
        rows.append({q.FieldByName(u"AutoNo"_s).AsInteger(), q.FieldByName(u"FovCount"_s).AsInteger(), texts.Of(q)});
}

// A phrase is offered only if it, its dictionary and its category are all visible. Results are
// added to whatever phrases already holds.
void LoadSearchPhrases(TDataModule1& dm, std::vector<SearchPhrase>& phrases)
{
    DbQuery& q = OpenFirst(dm, u"R"_s,
                           u"SELECT T_Str.AutoNo, " + kDateTxt
                               + u", T_Str.Yomi, T_Str.TimeFlg, T_Str.FovCount, Tm_Cate1.Cate1Name, Tm_Cate2.Cate2Name "
                               + kPhraseJoin
                               + u"WHERE (T_Str.DELFlg = 0) AND (Tm_Cate1.DELFlg = 0) AND (Tm_Cate2.DELFlg = 0) "
                                 u"ORDER BY T_Str.AutoNo;");
    ListedTexts texts(dm);
    // The count is held at 0 or more because a negative number cast to size_t would ask for an
    // enormous reservation.
    phrases.reserve(phrases.size() + size_t(std::max(q.RecordCount(), 0)));
    for (; !q.Eof(); q.Next())
        phrases.push_back({.autoNo = q.FieldByName(u"AutoNo"_s).AsInteger(),
                           .text = texts.Of(q),
                           .reading = q.FieldByName(u"Yomi"_s).AsString(),
                           .useCount = q.FieldByName(u"FovCount"_s).AsInteger(),
                           .dicName = q.FieldByName(u"Cate1Name"_s).AsString(),
                           .cateName = q.FieldByName(u"Cate2Name"_s).AsString()});
}

// Stores the text as one phrase or, with OneLine, as one phrase per item. All items share the
// reading, the flags and the date; only SeqNo and the text differ.
void InsertStrTxt(TDataModule1& dm, const TStrTxtRec& rec, SplitMode split)
{
    const QString sql = u"INSERT INTO T_Str (Cate1CD, Cate2CD, SeqNo, StrTxt, Yomi, TimeFlg, DELFlg, UpdDate) VALUES ("
                        + CodeLiteral(rec.DicCD) + u", " + CodeLiteral(rec.CateCD) + u", :SeqNo, :Para, :Yomi, "
                        + BoolLiteral(rec.TimeFlg) + u", " + BoolLiteral(rec.DelFlg) + u", :Para2)";
    // The date as the column's text, formatted once for all the items.
    std::map<QString, QVariant> params{{u"Yomi"_s, rec.Yomi}, {u"Para2"_s, DbDateTimeText(Now())}};
    // A date format is stored whole even when OneLine is set, since its pieces could not be
    // rendered as one format.
    if (!split.OneLine || rec.TimeFlg) {
        params[u"SeqNo"_s] = static_cast<qlonglong>(rec.SeqNo);
        params[u"Para"_s] = rec.StrTxt;
        Execute(dm, sql, params);
        return;
    }
    const QStringList items = split.CommaWord ? SplitCommaList(rec.StrTxt) : SplitLines(rec.StrTxt);
    // One capture is one change: a text of a million lines goes in at once, and a failure
    // on any line (a number past the column's range) leaves none of them behind.
    dm.PrepareWorkQuery(u"RW"_s);
    // The connection is prepared before the transaction begins on it, and the statement is
    // prepared once and then run for each item. Leaving this function by an exception skips
    // Commit.
    DbTransaction transaction(dm.ADOConnection1);
    DbStatement insert(dm.ADOConnection1, sql);
    // An empty item still uses up its number, so the numbering keeps the gap.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].isEmpty())
            continue;
        // Items a, empty and c with a starting SeqNo of 5 are stored under 5 and 7.
        params[u"SeqNo"_s] = static_cast<qlonglong>(rec.SeqNo + i);
        params[u"Para"_s] = items[i];
        insert.Exec(params);
    }
    transaction.Commit();
}

// Every save stamps UpdDate, so an edited phrase changes place in lists ordered by date. FovCount
// is left alone, so the use count survives an edit.
void UpdateStrTxt(TDataModule1& dm, const TStrTxtRec& rec)
{
    Execute(dm, u"UPDATE T_Str SET Cate1CD = " + CodeLiteral(rec.DicCD) + u", Cate2CD = " + CodeLiteral(rec.CateCD)
                    + u", SeqNo = " + QString::number(rec.SeqNo) + u", StrTxt = :Para, Yomi = :Yomi, TimeFlg = "
                    + BoolLiteral(rec.TimeFlg) + u", DELFlg = " + BoolLiteral(rec.DelFlg)
                    + u", UpdDate = :Para2 WHERE AutoNo = " + QString::number(rec.AutoNo),
            {{u"Para"_s, rec.StrTxt}, {u"Yomi"_s, rec.Yomi}, {u"Para2"_s, Now()}});
}

// Hidden phrases count too, so a new phrase does not share a number with one that is only hidden.
// The result may lie one past the range of int; NextSeqNoNumber deals with that case.
QString NextSeqNo(TDataModule1& dm, const QString& dicCD, const QString& cateCD)
{
    return NextCode(OpenFirst(dm, u"R"_s, u"SELECT SeqNo FROM T_Str WHERE (Cate1CD = " + CodeLiteral(dicCD)
                                              + u") AND (Cate2CD = " + CodeLiteral(cateCD) + u") ORDER BY SeqNo DESC LIMIT 1;"),
                    1);
}

int NextSeqNoNumber(TDataModule1& dm, const QString& dicCD, const QString& cateCD)
{
    const QString next = NextSeqNo(dm, dicCD, cateCD);
    bool ok = false;
    // A highest number of 2147483647 makes NextSeqNo return 2147483648, which toInt rejects. The
    // error asks the user to renumber, and RenumberPhrases then closes the gaps.
    const int number = next.toInt(&ok);
    if (!ok)
        throw Error(u"カテゴリの番号が上限（%1）に達しました。番号順並べ替えで番号を詰めてください"_s.arg(
            std::numeric_limits<int>::max()));
    return number;
}

// The database adds the one itself, so no count has to be read beforehand. UpdDate stays as it is:
// sending a phrase is not an edit.
void IncFovCount(TDataModule1& dm, const QString& autoNo)
{
    Execute(dm, u"UPDATE T_Str SET FovCount = [FovCount]+1 WHERE (AutoNo = " + CodeLiteral(autoNo) + u");");
}

void ClearFovCount(TDataModule1& dm)
{
    // The condition spares rows already at 0 a needless write.
    Execute(dm, u"UPDATE T_Str SET FovCount = 0 WHERE (FovCount > 0);"_s);
}

// Both memo functions rely on the row with ID 1 being present: this one reads it directly and
// SaveClipbdMemo only updates it.
QString LoadClipbdMemo(TDataModule1& dm)
{
    return OpenFirst(dm, u"RW"_s, u"SELECT ClipbdMemo FROM Tw_Clipbd WHERE ID = 1"_s).Fields(0).AsString();
}

void SaveClipbdMemo(TDataModule1& dm, const QString& text)
{
    Execute(dm, u"UPDATE Tw_Clipbd SET ClipbdMemo = :Para WHERE ID = 1"_s, {{u"Para"_s, text}});
}

// Flags old categories of dictionary 1 as hidden and deletes nothing; PurgeHidden removes them
// later.
void HideOldClipCates(TDataModule1& dm, int deldate)
{
    DbQuery& q = OpenFirst(dm, u"RW"_s,
                           u"SELECT Cate2Name, DELFlg FROM Tm_Cate2 WHERE (Cate1CD = 1) AND (DelFlg = False);"_s);
    // The cast makes the product 64-bit, so a large deldate cannot overflow int. With deldate 10
    // at 15:00 on 20 March the limit is 15:00 on 10 March: the category of 10 March counts from
    // midnight and is hidden, that of 11 March stays.
    const QDateTime limit = Now().addSecs(-static_cast<qint64>(deldate) * 24 * 3600);
    const RegionalSettings& regional = CurrentRegionalSettings();
    for (; !q.Eof(); q.Next()) {
        // A name that does not parse as a short date in the current regional settings gives no
        // day, and its category stays visible.
        const std::optional<QDate> day = ParseShortDate(q.FieldByName(u"Cate2Name"_s).AsString(), regional);
        if (day && QDateTime(*day, QTime(0, 0)) < limit)
            q.SetFieldValue(u"DELFlg"_s, true);
    }
    q.Close();
}

void PurgeHidden(TDataModule1& dm)
{
    // Phrases first, then categories, then dictionaries: each statement finds its rows
    // through the owners the next one removes. Dictionary 1 itself always stays.
    Execute(dm, u"DELETE FROM T_Str WHERE EXISTS (SELECT 1 FROM Tm_Cate1 INNER JOIN Tm_Cate2 ON Tm_Cate2.Cate1CD = Tm_Cate1.Cate1CD "
                u"WHERE Tm_Cate1.Cate1CD = T_Str.Cate1CD AND Tm_Cate2.Cate2CD = T_Str.Cate2CD "
                u"AND (T_Str.DelFlg = True OR Tm_Cate1.DELFlg = True OR Tm_Cate2.DELFlg = True));"_s);
    // A category goes when either it or its dictionary is hidden. Dictionary 1 has no exception
    // here: if it is flagged, its categories and phrases are removed and only its own row remains.
    Execute(dm, u"DELETE FROM Tm_Cate2 WHERE EXISTS (SELECT 1 FROM Tm_Cate1 WHERE Tm_Cate1.Cate1CD = Tm_Cate2.Cate1CD "
                u"AND (Tm_Cate1.DELFlg = True OR Tm_Cate2.DELFlg = True));"_s);
    Execute(dm, u"DELETE FROM Tm_Cate1 WHERE (DELFlg = True) AND (Cate1CD <> 1)"_s);
}

// ---- Phrase lists ----

ListQuery StrListQuery(const QString& dicName, const QString& cateName, int sortNo)
{
    // A stored sort number is a position in this array counted from 1, so reordering the entries
    // would change the meaning of saved settings. The table's default of 5 selects SeqNo
    // ascending.
    static const QString kOrders[] = {
        u"ORDER BY Left16([StrTxt],200) COLLATE WKTEXT ASC, T_Str.AutoNo ASC;"_s,
        u"ORDER BY Left16([StrTxt],200) COLLATE WKTEXT DESC, T_Str.AutoNo ASC;"_s,
        u"ORDER BY T_Str.Yomi COLLATE WKTEXT ASC, T_Str.AutoNo ASC;"_s,
        u"ORDER BY T_Str.Yomi COLLATE WKTEXT DESC, T_Str.AutoNo ASC;"_s,
        u"ORDER BY T_Str.SeqNo ASC;"_s,
        u"ORDER BY T_Str.SeqNo DESC;"_s,
        u"ORDER BY T_Str.UpdDate ASC, T_Str.AutoNo ASC;"_s,
        u"ORDER BY T_Str.UpdDate DESC, T_Str.AutoNo ASC;"_s,
        // "+" keeps the engine from walking the whole table in key order to save a sort.
        u"ORDER BY +T_Str.AutoNo ASC;"_s,
        u"ORDER BY +T_Str.AutoNo DESC;"_s,
    };
    // The range is tested before indexing because ReadSortNo returns any number unchanged; 0 or 11
    // gives an empty order.
    const QString order = sortNo >= 1 && sortNo <= 10 ? kOrders[sortNo - 1] : QString();
    return {u"SELECT T_Str.AutoNo, " + kDateTxt + u", T_Str.Yomi, T_Str.TimeFlg " + kPhraseJoin
                + u"WHERE (Tm_Cate1.Cate1Name COLLATE WKTEXT = :Para) AND (Tm_Cate2.Cate2Name COLLATE WKTEXT = :Para2) "
                  u"AND (T_Str.DELFlg = 0) "
                + order,
            {{u"Para"_s, dicName}, {u"Para2"_s, cateName}}};
}

// ---- The dialogs' look-ups ----

namespace {

// Leaves the query open on purpose: LookUp later searches these same rows. The names are added in
// row order from nameColumn.
void FillLookup(DbQuery& q, const QString& sql, const std::map<QString, QVariant>& params, int nameColumn,
                ListTarget& names)
{
    q.Close();
    q.SQL = QStringList{sql};
    q.ClearParameters();
    for (const auto& [name, value] : params)
        q.SetParam(name, value);
    q.Open();
    names.Clear();
    for (q.First(); !q.Eof(); q.Next())
        names.Add(q.Fields(nameColumn).AsString());
}

// Walks the rows a fill function left open and runs no SQL. The comparison is exact in letter
// case, unlike the WKTEXT statements.
QString LookUp(DbQuery& q, int codeColumn, int nameColumn, const QString& name)
{
    QString code;
    // There is no early exit, so the last row of that name wins: codes 3 and 8 under one name give
    // 8. Without a match the code stays empty.
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.Fields(nameColumn).AsString() == name)
            code = q.Fields(codeColumn).AsString();
    }
    return code;
}

} // namespace

// Hidden dictionaries are listed as well. The column number 1 passed here, and the 0 and 1 in
// LookUpDicCD, follow the order of the SELECT and must change with it.
void FillDicLookup(TDataModule1& dm, ListTarget& names)
{
    dm.PrepareDicLookup(u"R"_s);
    FillLookup(dm.ADOQuery4, u"SELECT Cate1CD, Cate1name FROM Tm_Cate1 ORDER BY Cate1CD;"_s, {}, 1, names);
}

void FillCateLookup(TDataModule1& dm, const QString& dicCD, ListTarget& names)
{
    dm.PrepareCateLookup(u"R"_s);
    // Bound, not written into the statement: a code is only ever a number.
    FillLookup(dm.ADOQuery5, u"SELECT Cate1CD, Cate2CD, Cate2Name FROM Tm_Cate2 WHERE (Cate1CD = :Dic) ORDER BY Cate2CD;"_s,
               {{u"Dic"_s, dicCD}}, 2, names);
}

// Call FillDicLookup first; a dictionary added after that is not found until it is filled again.
QString LookUpDicCD(TDataModule1& dm, const QString& dicName)
{
    return LookUp(dm.ADOQuery4, 0, 1, dicName);
}

// Searches only the dictionary last given to FillCateLookup, so the look-up must be refilled
// whenever the chosen dictionary changes.
QString LookUpCateCD(TDataModule1& dm, const QString& cateName)
{
    return LookUp(dm.ADOQuery5, 1, 2, cateName);
}

// ---- The maintenance dialog's grids ----

namespace {

// The codes are bound rather than written into the statement: a code is only ever a
// number, and text of any other kind then simply matches nothing.
ListQuery PhraseGridQuery(const QString& dicCD, const QString& cateCD, const QString& onlyDates)
{
    // onlyDates is joined in before the closing parenthesis, so it must be empty or begin with "
    // AND", and must be fixed text, never user input. StrTxt comes whole next to its shortened
    // form EdtStrTxt.
    return {u"SELECT AutoNo, Cate1CD, Cate2CD, SeqNo, StrTxt, Yomi, TimeFlg, DelFlg, Left16([StrTxt],50) AS EdtStrTxt "
            u"FROM T_Str WHERE ((Cate1CD = :Dic) AND (Cate2CD = :Cate)"_s
                + onlyDates + u") ORDER BY SeqNo;",
            {{u"Dic"_s, dicCD}, {u"Cate"_s, cateCD}}};
}

} // namespace

ListQuery WordGridQuery(const QString& dicCD, const QString& cateCD)
{
    return PhraseGridQuery(dicCD, cateCD, QString());
}

ListQuery DateWordGridQuery(const QString& dicCD, const QString& cateCD)
{
    return PhraseGridQuery(dicCD, cateCD, u" AND (TimeFlg = True)"_s);
}

ListQuery DicGridQuery()
{
    return {u"SELECT Cate1CD, Cate1Name, Yomi, DELFlg FROM Tm_Cate1 ORDER BY Cate1CD;"_s, {}};
}

ListQuery CateGridQuery(const QString& dicCD)
{
    return {u"SELECT Cate1CD, Cate2CD, Cate2Name, Yomi, DELFlg FROM Tm_Cate2 WHERE (Cate1CD = :Dic) ORDER BY Cate2CD;"_s,
            {{u"Dic"_s, dicCD}}};
}

ListQuery PopularQuery(int rowCount)
{
    // The n most sent phrases, and every phrase tied with the n-th on both keys: all rows
    // at or above the n-th row's place, or all of them when there are fewer than n.
    const QString n = QString::number(rowCount);
    // Uses the same joins as kPhraseJoin so that only phrases the outer query can return take a
    // place in the ranking. The aliases S, D and C keep these tables apart from the outer ones.
    const QString ranked =
        u"FROM (T_Str AS S INNER JOIN Tm_Cate1 AS D ON S.Cate1CD = D.Cate1CD) "
        u"INNER JOIN Tm_Cate2 AS C ON (S.Cate1CD = C.Cate1CD) AND (S.Cate2CD = C.Cate2CD) WHERE (S.FovCount > 0) "_s;
    // The pair is compared by count first, then by date. With n = 3 and counts 9, 7, 5, 5, the
    // last two of equal date, OFFSET 2 finds the first 5 and all four rows are listed. With fewer
    // than n rows that subquery is empty and the comparison null, so the count test is what lets
    // the rows through. The max keeps the offset from going negative.
    return {u"SELECT T_Str.AutoNo, " + kDateTxt + u", T_Str.Yomi, T_Str.TimeFlg " + kPhraseJoin + u"WHERE (FovCount > 0) AND ("
                + u"(SELECT count(*) FROM (SELECT 1 " + ranked + u"LIMIT " + n + u")) < " + n
                + u" OR (T_Str.FovCount, T_Str.UpdDate) >= (SELECT S.FovCount, S.UpdDate " + ranked
                + u"ORDER BY S.FovCount DESC, S.UpdDate DESC LIMIT 1 OFFSET " + QString::number(std::max(rowCount, 1) - 1)
                + u")) ORDER BY FovCount DESC, UpdDate DESC;",
            {}};
}

void LoadStrList(TDataModule1& dm, const ListQuery& query, ListTarget& LB_StrList, std::vector<int>& StrListAutoNo)
{
    // Every line, not only the first: a row marks the line breaks a send would type as Enter.
    LoadPhrases(dm, query, LB_StrList, StrListAutoNo, [](ListedTexts& texts, const DbQuery& q) { return texts.Of(q); });
}

void LoadStrListYomi(TDataModule1& dm, const ListQuery& query, ListTarget& LB_StrList,
                     std::vector<int>& StrListAutoNo)
{
    LoadPhrases(dm, query, LB_StrList, StrListAutoNo, [](ListedTexts& texts, const DbQuery& q) {
        const QString yomi = q.FieldByName(u"Yomi"_s).AsString();
        // The text is read only for phrases without a reading, which saves the extra fetch for all
        // the others.
        return yomi.isEmpty() ? texts.Of(q) : yomi;
    });
}

// Renders the date rows of a loaded list anew and leaves the other items alone. The result tells
// whether the list holds a date row at all.
bool RefreshDateStrs(TDataModule1& dm, const ListQuery& query, ListTarget& LB_StrList)
{
    DbQuery& q = OpenFirst(dm, u"R"_s, query.sql, query.params);
    ListedTexts texts(dm);
    bool dated = false;
    // Rows and items are matched by position, not by AutoNo, so pass the query the list was loaded
    // with. The walk ends at the shorter of the two.
    for (int i = 0; !q.Eof() && i < LB_StrList.Count(); ++i, q.Next()) {
        if (q.FieldByName(u"TimeFlg"_s).AsBoolean()) {
            LB_StrList.SetItem(i, texts.Of(q));
            dated = true;
        }
    }
    return dated;
}

// ---- Moving and renumbering ----

void OpenOwnQuery(DbConnection& connection, DbQuery& query, const QString& connectionString, ConnectMode mode,
                  const ListQuery& statement)
{
    // The query is closed before the connection it reads from, and both are closed before the
    // connection string and mode change, so the same pair can be used again.
    query.Close();
    connection.Close();
    connection.ConnectionString = connectionString;
    connection.Mode = mode;
    connection.LoginPrompt = false;
    // The query holds a pointer to the connection, so the connection must outlive it.
    query.Connection = &connection;
    query.SQL = QStringList{statement.sql};
    query.ClearParameters();
    for (const auto& [name, value] : statement.params)
        query.SetParam(name, value);
    query.Open();
}

ListQuery MoveGridQuery(int sortNo)
{
    // These positions are separate from those in StrListQuery: 2 means AutoNo here but text
    // descending there, so a sort number must not pass from one to the other.
    static const QString kOrders[] = {
        u"ORDER BY T_Str.Cate1CD, T_Str.Cate2CD, T_Str.SeqNo;"_s,
        u"ORDER BY T_Str.AutoNo;"_s,
        u"ORDER BY T_Str.AutoNo DESC;"_s,
        u"ORDER BY Left16([StrTxt],200) COLLATE WKTEXT, T_Str.SeqNo;"_s,
        u"ORDER BY T_Str.UpdDate, T_Str.SeqNo;"_s,
        u"ORDER BY T_Str.UpdDate DESC, T_Str.SeqNo;"_s,
    };
    // No DELFlg is tested, so hidden phrases, categories and dictionaries appear in this grid too.
    // A sortNo outside 1 to 6 adds no ORDER BY.
    return {u"SELECT T_Str.AutoNo, T_Str.Cate1CD, Tm_Cate1.Cate1Name, T_Str.Cate2CD, Tm_Cate2.Cate2Name, T_Str.SeqNo, "
            u"T_Str.StrTxt, T_Str.TimeFlg, T_Str.UpdDate, Left16([StrTxt],50) AS EdtStrTxt "
            u"FROM (Tm_Cate1 INNER JOIN T_Str ON Tm_Cate1.Cate1CD = T_Str.Cate1CD) INNER JOIN Tm_Cate2 "
            u"ON (T_Str.Cate2CD = Tm_Cate2.Cate2CD) AND (T_Str.Cate1CD = Tm_Cate2.Cate1CD) "_s
                + (sortNo >= 1 && sortNo <= 6 ? kOrders[sortNo - 1] : QString()),
            {}};
}

void MovePhrases(TDataModule1& dm, const QList<int>& autoNos, const QString& dicCD, const QString& cateCD)
{
    dm.PrepareWorkQuery(u"RW"_s);
    DbTransaction transaction(dm.ADOConnection1);
    // SeqNo goes along unchanged, so a moved phrase may carry the same number as one already in
    // the target category.
    DbStatement move(dm.ADOConnection1, u"UPDATE T_Str SET Cate1CD = :Dic, Cate2CD = :Cate, UpdDate = :Para "
                                        u"WHERE AutoNo = :AutoNo;"_s);
    // The time is taken once, so all phrases of one move get the same UpdDate; only AutoNo changes
    // from row to row.
    std::map<QString, QVariant> params{
        {u"Dic"_s, dicCD}, {u"Cate"_s, cateCD}, {u"Para"_s, DbDateTimeText(Now())}};
    for (int autoNo : autoNos) {
        params[u"AutoNo"_s] = static_cast<qlonglong>(autoNo);
        move.Exec(params);
    }
    transaction.Commit();
}

// Delivers the phrases in their present order, hidden ones included.
ListQuery SeqListQuery(const QString& dicCD, const QString& cateCD)
{
    return {u"SELECT AutoNo, StrTxt, Left16([StrTxt],100) AS EdtStrTxt, Yomi FROM T_Str "
            u"WHERE (Cate1CD = :Dic) AND (Cate2CD = :Cate) ORDER BY SeqNo;"_s,
            {{u"Dic"_s, dicCD}, {u"Cate"_s, cateCD}}};
}

// Gives each phrase its place in the list as its SeqNo: AutoNo 42, 7 and 19 become 1, 2 and 3.
// Phrases not in the list keep their old numbers, so pass the whole category or numbers may occur
// twice.
void RenumberPhrases(TDataModule1& dm, const QList<int>& autoNosInOrder)
{
    dm.PrepareWorkQuery(u"RW"_s);
    // One transaction for all rows, because a category renumbered halfway would mix old and new
    // numbers.
    DbTransaction transaction(dm.ADOConnection1);
    DbStatement number(dm.ADOConnection1, u"UPDATE T_Str SET SeqNo = :SeqNo WHERE AutoNo = :AutoNo;"_s);
    for (qsizetype place = 0; place < autoNosInOrder.size(); ++place)
        number.Exec({{u"SeqNo"_s, static_cast<qlonglong>(place + 1)},
                     {u"AutoNo"_s, static_cast<qlonglong>(autoNosInOrder[place])}});
    transaction.Commit();
}

} // namespace wk
