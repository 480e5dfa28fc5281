// The template's tables: readable by other SQLite tools, the program's look-ups and orders
// the same on databases made by the earlier template, and whole numbers kept to 32 bits.
#include "core/Error.h"
#include "store/db/DbPassword.h"
#include "store/db/SqlFunctions.h"
#include "tests/store/StoreFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

using test::RecordingList;
using test::StoreTest;

// The tables as the earlier template declared them: WKTEXT on the text columns.
constexpr char kEarlierSchema[] = R"sql(
CREATE TABLE Tm_Cate1 (
    Cate1CD   INTEGER NOT NULL PRIMARY KEY CHECK (Cate1CD BETWEEN -2147483648 AND 2147483647),
    Cate1Name TEXT    NOT NULL DEFAULT '' COLLATE WKTEXT,
    Yomi      TEXT    NOT NULL DEFAULT '' COLLATE WKTEXT,
    DELFlg    INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE Tm_Cate2 (
    Cate1CD   INTEGER NOT NULL CHECK (Cate1CD BETWEEN -2147483648 AND 2147483647),
    Cate2CD   INTEGER NOT NULL CHECK (Cate2CD BETWEEN -2147483648 AND 2147483647),
    Cate2Name TEXT    NOT NULL DEFAULT '' COLLATE WKTEXT,
    Yomi      TEXT    NOT NULL DEFAULT '' COLLATE WKTEXT,
    DELFlg    INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (Cate1CD, Cate2CD)
);
CREATE TABLE T_Str (
    AutoNo   INTEGER PRIMARY KEY AUTOINCREMENT CHECK (AutoNo <= 2147483647),
    Cate1CD  INTEGER NOT NULL,
    Cate2CD  INTEGER NOT NULL,
    SeqNo    INTEGER NOT NULL DEFAULT 0,
    StrTxt   TEXT    NOT NULL DEFAULT '' COLLATE WKTEXT,
    Yomi     TEXT    NOT NULL DEFAULT '' COLLATE WKTEXT,
    TimeFlg  INTEGER NOT NULL DEFAULT 0,
    DELFlg   INTEGER NOT NULL DEFAULT 0,
    UpdDate  TEXT,
    FovCount INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX T_Str_ByCategory ON T_Str (Cate1CD, Cate2CD, SeqNo);
CREATE INDEX T_Str_ByUse ON T_Str (FovCount DESC, UpdDate DESC);
CREATE TABLE Tw_Clipbd (ID INTEGER NOT NULL PRIMARY KEY, ClipbdMemo TEXT);
CREATE TABLE Wk_Password (Salt BLOB NOT NULL, Iterations INTEGER NOT NULL, Verifier BLOB NOT NULL);
INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, Yomi, DELFlg) VALUES (1, 'クリップボード', '', 0);
INSERT INTO Tw_Clipbd (ID, ClipbdMemo) VALUES (1, '');
ANALYZE;
DELETE FROM sqlite_stat1;
INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES
    ('Tm_Cate1', NULL, '20'),
    ('Tm_Cate2', 'sqlite_autoindex_Tm_Cate2_1', '200 10 1'),
    ('T_Str', 'T_Str_ByCategory', '100000 5000 500 2'),
    ('T_Str', 'T_Str_ByUse', '100000 10000 2'),
    ('Tw_Clipbd', NULL, '1');
)sql";

// Makes a database as the earlier template's generator did, with the default password.
bool MakeEarlierDatabase(const QString& path)
{
    // The fixture has already put a copy of the shipped template at this path. Without the removal
    // the tables would already exist and CREATE TABLE would fail.
    QFile::remove(path);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands out a handle even when the open fails, so it is owned before rc is
    // looked at and gets closed on every return.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(handle, &sqlite3_close_v2);
    auto exec = [&](const char* sql) {
        if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        ADD_FAILURE() << sqlite3_errmsg(db.get());
        return false;
    };
    // The order matters. WKTEXT has to be registered before the schema names it, because SQLite
    // refuses a table with an unknown collation. The encoding can only be chosen while the
    // database is still empty. The first step that fails stops the rest.
    if (rc != SQLITE_OK || !RegisterSqlFunctions(db.get()) || !exec("PRAGMA encoding = 'UTF-16le';")
        || !exec(kEarlierSchema))
        return false;
    // Made from the password that the fixture puts into connectionString, so dm can open this
    // database just like the shipped one.
    const PasswordVerifier v = MakePasswordVerifier(kDefaultDbPassword);
    sqlite3_stmt* stmt = nullptr;
    // Each step runs only if the one before succeeded, so nothing is bound to a statement that was
    // not prepared. SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
    const bool stored =
        sqlite3_prepare_v2(db.get(), "INSERT INTO Wk_Password VALUES (?, ?, ?)", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_bind_blob(stmt, 1, v.salt.constData(), static_cast<int>(v.salt.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_bind_int(stmt, 2, v.iterations) == SQLITE_OK
        && sqlite3_bind_blob(stmt, 3, v.hash.constData(), static_cast<int>(v.hash.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_DONE;
    // Runs on success and on failure; finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    // WAL mode is recorded in the database file, so connections opened later use it without asking
    // for it.
    return stored && exec("PRAGMA journal_mode = WAL;");
}

// Chooses the database that a test of EitherSchema runs on.
enum class Schema { Current, Earlier };

// GoogleTest finds this by its name and argument type, and prints the words instead of raw bytes
// when a case fails.
void PrintTo(Schema schema, std::ostream* out)
{
    *out << (schema == Schema::Current ? "current template" : "earlier template");
}

// The same cases on a copy of the shipped template and on a database of the earlier one.
class EitherSchema : public StoreTest, public testing::WithParamInterface<Schema> {
protected:
    // The StoreTest constructor has run by now and left the shipped template at dbPath, which is
    // all that Current needs. For Earlier the file is replaced here, before the test body makes dm
    // open it.
    EitherSchema()
    {
        if (GetParam() == Schema::Earlier && !MakeEarlierDatabase(dbPath))
            ADD_FAILURE() << "cannot make a database of the earlier template";
    }

    // Loads a list as the program does and gives back only the shown texts. LoadStrList also fills
    // in the AutoNo of the rows, which these tests do not compare.
    QStringList phrases(const ListQuery& query)
    {
        RecordingList list;
        std::vector<int> autoNos;
        LoadStrList(dm, query, list, autoNos);
        return list.items;
    }
};

INSTANTIATE_TEST_SUITE_P(Template, EitherSchema, testing::Values(Schema::Current, Schema::Earlier),
                         [](const testing::TestParamInfo<Schema>& param) {
                             // Gives readable test names ending in Current or Earlier instead of
                             // /0 and /1. GoogleTest allows only letters, digits and underscores
                             // here, so the words of PrintTo, with their space, would not do.
                             return param.param == Schema::Current ? "Current" : "Earlier";
                         });

TEST_P(EitherSchema, OnlyTheEarlierTablesNameTheCollation)
{
    // sqlite_master keeps the text of each CREATE statement, so the search finds the tables that
    // name the collation. The two indexes do not repeat it in their own text, and the memo and
    // password tables have no column that uses it.
    const QStringList declaring = column(u"SELECT name FROM sqlite_master WHERE sql LIKE '%WKTEXT%' ORDER BY name"_s);
    if (GetParam() == Schema::Current)
        EXPECT_EQ(declaring, QStringList());
    else
        EXPECT_EQ(declaring, QStringList({u"T_Str"_s, u"Tm_Cate1"_s, u"Tm_Cate2"_s}));
}

TEST_P(EitherSchema, NameLookUpsIgnoreLetterCase)
{
    InsertDic(dm, {u"11"_s, u"Work Ärger"_s, u"w"_s, false});
    InsertCate(dm, {u"11"_s, u"1"_s, u"Mail Ölfeld"_s, u"m"_s, false});
    InsertStrTxt(dm, {0, u"11"_s, u"1"_s, 1, u"Dear"_s, QString(), false, false}, {});

    // One flag serves both names, so a row has to spell the dictionary and the category equally
    // right or equally wrong. The wrong ones are a missing last letter, a plain A or O in place of
    // Ä or Ö, and a trailing space: only letter case is forgiven.
    struct Case { QString dic; QString cate; bool found; };
    const Case cases[] = {
        {u"Work Ärger"_s, u"Mail Ölfeld"_s, true},
        {u"WORK ÄRGER"_s, u"MAIL ÖLFELD"_s, true},
        {u"work ärger"_s, u"mail ölfeld"_s, true},
        {u"Work Ärge"_s, u"Mail Ölfel"_s, false},
        {u"Work Arger"_s, u"Mail Olfeld"_s, false},
        {u"Work Ärger "_s, u"Mail Ölfeld "_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dic.toStdString());
        // Looking up a code by an unknown name is an error, while the list queries further down
        // simply load nothing.
        if (c.found) {
            EXPECT_EQ(FindDicCD(dm, c.dic), u"11"_s);
            EXPECT_EQ(FindCateCD(dm, u"11"_s, c.cate), u"1"_s);
        } else {
            EXPECT_THROW(FindDicCD(dm, c.dic), Error);
            EXPECT_THROW(FindCateCD(dm, u"11"_s, c.cate), Error);
        }
        // The check for a new name has to agree with the look-up. If it ignored less than the
        // look-up does, a category could be added under a name that then finds two rows.
        EXPECT_EQ(CateNameIsNew(dm, u"11"_s, c.cate), !c.found);
        RecordingList cates;
        LoadCateList(dm, CateListQuery(c.dic), cates);
        EXPECT_EQ(cates.items, c.found ? QStringList{u"Mail Ölfeld"_s} : QStringList());
        EXPECT_EQ(phrases(StrListQuery(c.dic, c.cate, 5)), c.found ? QStringList{u"Dear"_s} : QStringList());
    }
}

// Readings and texts chosen so that letter case decides: SQLite's own order would put
// every capital before every small letter.
TEST_P(EitherSchema, ListOrdersIgnoreLetterCase)
{
    // The codes are chosen to break ties: A is 12 and a is 13, and they count as equal when case
    // is ignored. Each name also serves as the reading.
    const std::pair<QString, QString> named[] = {{u"11"_s, u"b"_s}, {u"12"_s, u"A"_s}, {u"13"_s, u"a"_s}, {u"14"_s, u"C"_s}};
    for (const auto& [code, name] : named) {
        InsertDic(dm, {code, name, name, false});
        InsertCate(dm, {u"11"_s, code, name, name, false});
        // The same categories again in dictionary 1, because the clipboard's list has an order of
        // its own.
        InsertCate(dm, {u"1"_s, code, name, name, false});
    }
    // Its reading "~" sorts after the letters, so P comes last in the list of dictionary 11. It
    // also holds the phrases of the sort cases below.
    InsertCate(dm, {u"11"_s, u"20"_s, u"P"_s, u"~"_s, false});
    // Pairs of text and reading, numbered 1 to 4 in this order. Sorting by text and sorting by
    // reading give different results, so a mix-up between the two would show.
    const std::pair<QString, QString> texts[] = {{u"b"_s, u"Y"_s}, {u"A"_s, u"x"_s}, {u"a"_s, u"z"_s}, {u"C"_s, u"X"_s}};
    int seqNo = 0;
    for (const auto& [text, yomi] : texts)
        InsertStrTxt(dm, {0, u"11"_s, u"20"_s, ++seqNo, text, yomi, false, false}, {});

    RecordingList dics;
    LoadDicList(dm, DicListQuery(), dics);
    // SQLite's byte order would give A, C, a, b. Ignoring case puts C last, and the equal readings
    // A and a follow their codes 12 and 13.
    EXPECT_EQ(dics.items, QStringList({u"クリップボード"_s, u"A"_s, u"a"_s, u"b"_s, u"C"_s})) << "equal readings by code";
    RecordingList cates;
    LoadCateList(dm, CateListQuery(u"B"_s), cates);
    // The dictionary is stored as b and asked for as B, so its name is matched without regard to
    // case too.
    EXPECT_EQ(cates.items, QStringList({u"A"_s, u"a"_s, u"b"_s, u"C"_s, u"P"_s}));
    LoadCateList(dm, CateListQuery(kClipboardDicName), cates);
    // Only the readings run backwards. A still comes before a, so the code that settles ties stays
    // ascending; simply reversing the other list would swap the two.
    EXPECT_EQ(cates.items, QStringList({u"C"_s, u"b"_s, u"A"_s, u"a"_s})) << "descending, equal readings by code";

    struct Case { int sortNo; QStringList items; };
    // Sorts 1 and 2 go by text, up and down, and 3 and 4 by reading. Equal values keep the order
    // of entry in both directions: A (2) before a (3) in sort 2, and x before X, that is A before
    // C, in sort 4.
    const Case cases[] = {
        {1, {u"A"_s, u"a"_s, u"b"_s, u"C"_s}},
        {2, {u"C"_s, u"b"_s, u"A"_s, u"a"_s}},
        {3, {u"A"_s, u"C"_s, u"b"_s, u"a"_s}},  // x, X, Y, z
        {4, {u"a"_s, u"b"_s, u"A"_s, u"C"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phrases(StrListQuery(u"b"_s, u"p"_s, c.sortNo)), c.items) << "sort " << c.sortNo;
}

// No list walks the whole phrase table: each finds its rows through an index.
TEST_P(EitherSchema, ListsReachPhrasesThroughTheirIndexes)
{
    struct Case { ListQuery query; QString index; };
    std::vector<Case> cases;
    // Sort numbers 0 to 10 must all reach the phrases through the category index, whatever order
    // they ask for.
    for (int sortNo = 0; sortNo <= 10; ++sortNo)
        cases.push_back({StrListQuery(u"辞書"_s, u"分類"_s, sortNo), u"T_Str_ByCategory"_s});
    cases.push_back({PopularQuery(100), u"T_Str_ByUse"_s});
    // Matches a plan step that walks the phrase table under its own name or as S. It also matches
    // "SCAN S USING INDEX ...", so it is not enough for an index to supply the order: it has to
    // narrow the rows down.
    static const QRegularExpression wholeTable(u"^SCAN (T_Str|S)\\b"_s);
    for (const Case& c : cases) {
        dm.PrepareWorkQuery(u"R"_s);
        DbQuery& q = dm.ADOQuery1;
        // EXPLAIN QUERY PLAN reports how SQLite would run the query without running it, so the
        // dictionary and category named above need not exist.
        q.SQL = {u"EXPLAIN QUERY PLAN "_s + c.query.sql};
        // The same query object serves every case, and the phrase lists and the popular list do
        // not have to use the same parameters.
        q.ClearParameters();
        for (const auto& [name, value] : c.query.params)
            q.SetParam(name, value);
        q.Open();
        QStringList plan;
        // The plan has one row for each step, described in its "detail" column. The steps are
        // collected separately, so that the pattern can test the start of each one.
        for (q.First(); !q.Eof(); q.Next())
            plan.append(q.FieldByName(u"detail"_s).AsString());
        const QString text = plan.join(u" / ");
        // Finding the index name is not enough by itself, since another step could still walk the
        // table; the next check rules that out.
        EXPECT_TRUE(text.contains(u"INDEX " + c.index)) << c.query.sql.toStdString() << "\n" << text.toStdString();
        EXPECT_TRUE(plan.filter(wholeTable).isEmpty())
            << c.query.sql.toStdString() << "\n" << text.toStdString();
    }
}

// The standard sqlite3 tool queries, sorts and writes a fresh copy of the template, and the
// program reads what it wrote.
TEST_F(StoreTest, SqliteToolWorksOnTheTemplate)
{
    // The cases run in order on one database, and later ones read what earlier ones inserted, so
    // they cannot be reordered. The tool knows nothing of WKTEXT: these statements work only
    // because the current tables do not name it.
    struct Case { const char* sql; QString output; };
    const Case cases[] = {
        {"INSERT INTO Tm_Cate1 (Cate1CD, Cate1Name, Yomi) VALUES (11, 'b', 'b'), (12, 'A', 'a');", QString()},
        {"SELECT Cate1Name FROM Tm_Cate1 ORDER BY Cate1Name;", u"A\nb\nクリップボード\n"_s},
        {"SELECT Cate1CD FROM Tm_Cate1 WHERE Cate1Name = 'クリップボード';", u"1\n"_s},
        {"SELECT Cate1CD FROM Tm_Cate1 WHERE Cate1Name IN ('A', 'b') ORDER BY Yomi DESC;", u"11\n12\n"_s},
        {"INSERT INTO Tm_Cate2 VALUES (11, 1, 'Mail', 'm', 0), (11, 2, 'mail', 'm', 0);", QString()},
        {"SELECT Cate2Name FROM Tm_Cate2 WHERE Cate2Name <> 'x' ORDER BY Yomi, Cate2Name;", u"Mail\nmail\n"_s},
        {"SELECT DISTINCT Yomi FROM Tm_Cate2;", u"m\n"_s},
        {"INSERT INTO T_Str (Cate1CD, Cate2CD, SeqNo, StrTxt, Yomi) VALUES (11, 1, 1, 'b', 'y'), (11, 1, 2, 'B', 'y'), "
         "(11, 1, 3, 'a', 'x');",
         QString()},
        {"SELECT StrTxt FROM T_Str ORDER BY StrTxt;", u"B\na\nb\n"_s},
        {"SELECT Yomi, count(*) FROM T_Str GROUP BY Yomi ORDER BY Yomi;", u"x|1\ny|2\n"_s},
        {"UPDATE T_Str SET StrTxt = 'c' WHERE StrTxt = 'a';", QString()},
        {"PRAGMA integrity_check;", u"ok\n"_s},
    };
    for (const Case& c : cases) {
        QProcess tool;
        // An empty init file keeps the user's own sqlite3 settings from changing the output, and
        // -bail stops at the first error, so that it shows in the exit code.
        tool.start(u"sqlite3"_s, {u"-init"_s, u"/dev/null"_s, u"-batch"_s, u"-bail"_s, dbPath, QString::fromUtf8(c.sql)});
        ASSERT_TRUE(tool.waitForFinished(60000)) << "the sqlite3 tool did not run";
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 0) << c.sql;
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()), QString()) << c.sql;
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()), c.output) << c.sql;
    }
    // The tool stored 'A' under code 12. The program finds it as 'a', because it brings its own
    // comparison instead of relying on the table's.
    EXPECT_EQ(FindDicCD(dm, u"a"_s), u"12"_s);
    RecordingList list;
    std::vector<int> autoNos;
    LoadStrList(dm, StrListQuery(u"B"_s, u"MAIL"_s, 1), list, autoNos);
    // The same rows in two orders: the tool, comparing bytes, listed B before b, while for the
    // program the two are equal and stay in the order of entry. The c is the phrase 'a' that the
    // tool rewrote.
    EXPECT_EQ(list.items, QStringList({u"b"_s, u"B"_s, u"c"_s}));
}

// The program reads every whole number as 32 bits; the table refuses anything wider, with
// the engine's message naming the column.
TEST_F(StoreTest, PhraseNumbersBeyond32BitsAreRefused)
{
    // The first row of a fresh table gets AutoNo 1, which the UPDATE below relies on.
    sql(u"INSERT INTO T_Str (Cate1CD, Cate2CD) VALUES (1, 1)"_s);
    // The values lie at both ends of the 32-bit range, one step outside it, and at the 64-bit
    // limit. A text of digits and a whole-valued real number are turned into integers by the
    // column and must be refused in the same way.
    struct Case { QVariant value; bool accepted; };
    const Case cases[] = {
        {qlonglong(2147483647), true},
        {qlonglong(-2147483648LL), true},
        {qlonglong(2147483648LL), false},
        {qlonglong(-2147483649LL), false},
        {qlonglong(std::numeric_limits<qint64>::max()), false},
        {u"2147483648"_s, false},
        {1e10, false},
    };
    for (const QString& columnName : {u"Cate1CD"_s, u"Cate2CD"_s, u"SeqNo"_s, u"FovCount"_s}) {
        // Built anew for each column, so the other three hold ordinary values and a refusal can
        // only come from the column under test.
        std::map<QString, QVariant> values = {{u"Cate1CD"_s, 1}, {u"Cate2CD"_s, 1}, {u"SeqNo"_s, 1}, {u"FovCount"_s, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(columnName.toStdString() + " = " + c.value.toString().toStdString());
            values[columnName] = c.value;
            // Taken anew for each case, because accepted inserts add rows. Count and highest value
            // together would show an added row or a raised number after a refusal.
            const QStringList before = column(u"SELECT count(*) || '/' || max(" + columnName + u") FROM T_Str");
            const QString statements[] = {
                u"INSERT INTO T_Str (Cate1CD, Cate2CD, SeqNo, FovCount) VALUES (:Cate1CD, :Cate2CD, :SeqNo, :FovCount)"_s,
                u"UPDATE T_Str SET " + columnName + u" = :" + columnName + u" WHERE AutoNo = 1",
            };
            for (const QString& statement : statements) {
                if (c.accepted) {
                    // The limits themselves belong to the range and must go in by INSERT and by
                    // UPDATE.
                    EXPECT_NO_THROW(sql(statement, values));
                    continue;
                }
                try {
                    sql(statement, values);
                    ADD_FAILURE() << "stored: " << statement.toStdString();
                } catch (const Error& e) {
                    // SQLite ends this message with the name or the expression of the failed
                    // constraint, so either one has to begin with the column for the user to learn
                    // which number was wrong.
                    EXPECT_TRUE(e.Message().startsWith(u"CHECK constraint failed: " + columnName)) << e.Message().toStdString();
                }
                EXPECT_EQ(column(u"SELECT count(*) || '/' || max(" + columnName + u") FROM T_Str"), before);
            }
        }
    }
}

TEST_F(StoreTest, StoreRoutinesReportNumbersBeyond32Bits)
{
    InsertDic(dm, {u"11"_s, u"辞書"_s, QString(), false});
    InsertCate(dm, {u"11"_s, u"1"_s, u"分類"_s, QString(), false});

    // A split text numbers its items on from the given number; the item past the range is
    // refused, and with it the whole text: one capture is stored whole or not at all.
    try {
        // The items would be numbered 2147483646, 2147483647 and 2147483648, so the first two fit
        // and only c fails.
        InsertStrTxt(dm, {0, u"11"_s, u"1"_s, 2147483646, u"a\nb\nc"_s, QString(), false, false}, {true, false});
        ADD_FAILURE() << "a number past 32 bits was stored";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"SeqNo"_s)) << e.Message().toStdString();
    }
    EXPECT_EQ(column(u"SELECT StrTxt || SeqNo FROM T_Str ORDER BY SeqNo"_s), QStringList());
    // Without the third line the last item lands exactly on the limit and is stored, so the
    // refusal above was not one number too early.
    InsertStrTxt(dm, {0, u"11"_s, u"1"_s, 2147483646, u"a\nb"_s, QString(), false, false}, {true, false});
    EXPECT_EQ(column(u"SELECT StrTxt || SeqNo FROM T_Str ORDER BY SeqNo"_s),
              QStringList({u"a2147483646"_s, u"b2147483647"_s}));

    // Sets the count to the limit directly, since reaching it through IncFovCount would take two
    // billion calls.
    sql(u"UPDATE T_Str SET FovCount = 2147483647 WHERE StrTxt = 'b'"_s);
    const QString autoNo = column(u"SELECT AutoNo FROM T_Str WHERE StrTxt = 'b'"_s).value(0);
    try {
        // One more use would make 2147483648. The count must not wrap round to a negative number,
        // which would send the most used phrase to the end of the popular list.
        IncFovCount(dm, autoNo);
        ADD_FAILURE() << "a use count past 32 bits was stored";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(u"FovCount"_s)) << e.Message().toStdString();
    }
    RecordingList popular;
    std::vector<int> autoNos;
    LoadStrList(dm, PopularQuery(10), popular, autoNos);
    // Only b is listed: a was never counted, and its 0 keeps it out of the popular list.
    EXPECT_EQ(popular.items, QStringList{u"b"_s}) << "the list still loads";
    // The refused step left the count at the limit instead of clearing or lowering it.
    EXPECT_EQ(column(u"SELECT FovCount FROM T_Str WHERE StrTxt = 'b'"_s), QStringList{u"2147483647"_s});
}

} // namespace
} // namespace wk
