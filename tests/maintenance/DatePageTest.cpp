// The maintenance dialog's date-format page: the offset picked with sign, count and unit,
// the stored text composed from them, the preview for today.
#include "core/Clock.h"
#include "widgets/RowColours.h"
#include "tests/maintenance/DicMenteFixture.h"

#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Tests how a stored text such as "年,+,2,yyyy年" is taken apart into unit, sign, count and pattern,
// and put together again on saving. The constructor stores five phrases in one category, and
// openFormats() then opens the page on them. Editors are compared through editors(), database rows
// through stored(), and the fixed clock makes the preview predictable.
class DatePageTest : public test::DicMenteFixture {
protected:
    DatePageTest()
    {
        InsertDic(dm, {u"11"_s, u"日付"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"1"_s, u"書式"_s, QString(), false});
        // The page shows phrases 1, 3, 4 and 5 as grid rows 0 to 3, so a row index is not a phrase
        // number.
        format(1, u"年,+,2,yyyy年"_s, u"再来年"_s);
        format(2, u"ふつうの言葉"_s, QString(), false);  // not listed on this page
        format(3, u"日,+,150,yyyy/mm/dd"_s, u"百五十日後"_s);
        format(4, u"月,-,3,yyyy/mm"_s, u"三か月前"_s, true, true);
        format(5, u"yyyy/mm/dd だけ"_s, u"前置きなし"_s);
    }

    // The time flag is on by default, unlike in phrase(), because this page lists only phrases
    // that have it.
    void format(int seqNo, const QString& text, const QString& yomi, bool timeFlg = true, bool delFlg = false)
    {
        phrase(u"11"_s, u"1"_s, seqNo, text, yomi, timeFlg, delFlg);
    }

    // The dictionary is picked before the category, since the category belongs to it.
    void openFormats()
    {
        openPage(1);
        pick(control<QComboBox>("P1_CB_DicName"), u"日付"_s);
        pick(control<QComboBox>("P1_CB_CateName"), u"書式"_s);
    }

    QTableView* grid() const { return control<QTableView>("P1_DBG_Txt"); }
    QLineEdit* seqNo() const { return control<QLineEdit>("P1_Ed_SeqNo"); }
    QComboBox* sign() const { return control<QComboBox>("P1_CB_AB"); }
    QSpinBox* count() const { return control<QSpinBox>("P1_Ed_DCnt"); }
    QComboBox* unit() const { return control<QComboBox>("P1_CB_YMD"); }
    QPlainTextEdit* pattern() const { return control<QPlainTextEdit>("P1_Me_StrTxt"); }
    QPlainTextEdit* preview() const { return control<QPlainTextEdit>("P1_Me_Disp"); }
    QLabel* counter() const { return control<QLabel>("Lb_WdCnt"); }
    QLineEdit* yomi() const { return control<QLineEdit>("P1_Ed_Yomi"); }
    QPushButton* newEntry() const { return control<QPushButton>("P1_Bt_CreTxt"); }
    QLabel* mode() const { return control<QLabel>("P1_Lb_Mode"); }
    QPushButton* save() const { return control<QPushButton>("P1_Bt_OK"); }
    QPushButton* cancel() const { return control<QPushButton>("P1_Bt_Can"); }

    // Number, offset as "sign count unit", pattern, reading, preview.
    QStringList editors() const
    {
        return {seqNo()->text(), sign()->currentText() + u' ' + QString::number(count()->value()) + u' ' + unit()->currentText(),
                pattern()->toPlainText(), yomi()->text(), preview()->toPlainText()};
    }
    // Every phrase of the table, also those this page does not list, so index 3 is phrase 4. The
    // last two digits are the date-format flag and the hidden flag: "10" is a shown date format,
    // "11" a hidden one.
    QStringList stored()
    {
        return column(u"SELECT SeqNo || ' ' || StrTxt || ' ' || Yomi || ' ' || TimeFlg || DELFlg FROM T_Str ORDER BY SeqNo"_s);
    }

    // Today is held at 15 December 2026; the expected previews are counted from that day.
    ScopedClock clock{QDateTime(QDate(2026, 12, 15), QTime(9, 30))};
};

TEST_F(DatePageTest, ThePageListsOnlyDateFormatPhrasesWithTheirPrefix)
{
    openPage(1);
    EXPECT_EQ(tabs()->currentWidget()->objectName(), u"TS_Date"_s);
    QStringList signs, units;
    for (int i = 0; i < sign()->count(); ++i)
        signs << sign()->itemText(i);
    for (int i = 0; i < unit()->count(); ++i)
        units << unit()->itemText(i);
    EXPECT_EQ(signs, QStringList({u"+"_s, u"-"_s}));
    EXPECT_EQ(units, QStringList({u"日"_s, u"月"_s, u"年"_s}));
    EXPECT_EQ(count()->value(), 0);
    EXPECT_FALSE(pattern()->isEnabled());
    EXPECT_FALSE(newEntry()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_TRUE(preview()->isReadOnly());
    EXPECT_EQ(grid()->model()->rowCount(), 0);

    pick(control<QComboBox>("P1_CB_DicName"), u"日付"_s);
    pick(control<QComboBox>("P1_CB_CateName"), u"書式"_s);
    EXPECT_TRUE(pattern()->isEnabled());
    EXPECT_TRUE(count()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_EQ(dialog->focusWidget(), pattern());
    // Four of the five phrases, as phrase 2 has no date-format flag.
    ASSERT_EQ(grid()->model()->rowCount(), 4);
    EXPECT_EQ(shown(grid(), 0, 1), u"年,+,2,yyyy年"_s);
    EXPECT_EQ(shown(grid(), 3, 1), u"yyyy/mm/dd だけ"_s);
    EXPECT_TRUE(grid()->isColumnHidden(2)) << "the hidden flag's column is not shown";
    EXPECT_EQ(grid()->columnWidth(0), 32);
    EXPECT_EQ(grid()->columnWidth(1), 280);
    auto* colours = qobject_cast<RowColours*>(grid()->itemDelegate());
    ASSERT_NE(colours, nullptr);
    // Ordinary rows are dark red here, where the dictionary and category grids use blue.
    EXPECT_EQ(colours->TextColour(0), QColor(128, 0, 0));
    EXPECT_EQ(colours->TextColour(2), QColor(128, 128, 128));
}

TEST_F(DatePageTest, EachRowIsTakenApartIntoOffsetAndPattern)
{
    openFormats();
    // Counted from 15 December 2026: two years on is 2028, and three months back is September. For
    // 150 days, 16 reach the end of December and January to April take 120 more, which leaves 14
    // and gives 14 May 2027.
    const QStringList rows[] = {
        {u"1"_s, u"+ 2 年"_s, u"yyyy年"_s, u"再来年"_s, u"2028年"_s},
        {u"3"_s, u"+ 150 日"_s, u"yyyy/mm/dd"_s, u"百五十日後"_s, u"2027/05/14"_s},
        {u"4"_s, u"- 3 月"_s, u"yyyy/mm"_s, u"三か月前"_s, u"2026/09"_s},
        // Without a prefix: the whole text is the pattern, with no offset.
        {u"5"_s, u"+ 0 日"_s, u"yyyy/mm/dd だけ"_s, u"前置きなし"_s, u"2026/12/15 だけ"_s},
    };
    // Each row from each other row: 150 days shows 150 even after a row counted in years.
    for (int from = 0; from < 4; ++from) {
        // Years allow at most 99, so a count of 150 set while the range still belonged to a row in
        // years would be cut to 99. The pairs with from equal to to check that choosing the
        // current row again changes nothing.
        for (int to = 0; to < 4; ++to) {
            SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to));
            goToRow(grid(), from);
            goToRow(grid(), to);
            EXPECT_EQ(editors(), rows[to]);
        }
    }
    // The loops end on row 3, whose text "yyyy/mm/dd だけ" has 10 + 1 + 2 characters.
    EXPECT_EQ(counter()->text(), u"13文字"_s);
}

TEST_F(DatePageTest, TheCountsRangeFollowsTheUnit)
{
    openFormats();
    goToRow(grid(), 1);
    unit()->setCurrentText(u"年"_s);
    EXPECT_EQ(count()->maximum(), 99);
    // Row 1 holds 150, which does not fit the range for years, so changing the unit lowers the
    // value to the new maximum.
    EXPECT_EQ(count()->value(), 99);
    unit()->setCurrentText(u"月"_s);
    EXPECT_EQ(count()->maximum(), 999);
    count()->setValue(999);
    EXPECT_EQ(count()->value(), 999);
    unit()->setCurrentText(u"日"_s);
    EXPECT_EQ(count()->maximum(), 999);
}

TEST_F(DatePageTest, ANewPhraseIsComposedFromTheOffsetAndThePattern)
{
    openFormats();
    // Row 2 has the offset "- 3 月", so the "+ 0 日" expected below shows that a new entry started
    // from a row does not take over its offset.
    goToRow(grid(), 2);
    click(newEntry());
    EXPECT_EQ(mode()->text(), u"新規登録モード"_s);
    EXPECT_EQ(editors(), QStringList({u"6"_s, u"+ 0 日"_s, u""_s, u""_s, u""_s}))
        << "numbered after every phrase of the category, date format or not";
    EXPECT_FALSE(grid()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_TRUE(cancel()->isEnabled());

    // The pattern has a comma of its own. In the stored "日,-,3,yyyy/mm/dd, 締切" only the first
    // three commas separate the prefix, so code that reads it must not split at the later ones.
    type(pattern(), u"yyyy/mm/dd, 締切"_s);
    EXPECT_EQ(preview()->toPlainText(), u"2026/12/15, 締切"_s) << "the preview follows at once";
    sign()->setCurrentText(u"-"_s);
    count()->setValue(3);
    // Three days before the 15th. Changing the offset updates the preview just as typing in the
    // pattern does.
    EXPECT_EQ(preview()->toPlainText(), u"2026/12/12, 締切"_s);
    type(yomi(), u"三日前"_s);
    click(save());
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
    EXPECT_EQ(stored().last(), u"6 日,-,3,yyyy/mm/dd, 締切 三日前 10"_s);
    EXPECT_EQ(sounds().size(), 1);
    EXPECT_EQ(pauses.size(), 1u);
    // The next phrase keeps the offset.
    EXPECT_EQ(editors(), QStringList({u"7"_s, u"- 3 日"_s, u""_s, u""_s, u""_s}));
    EXPECT_EQ(mode()->text(), u"新規登録モード"_s);
    EXPECT_FALSE(save()->isEnabled());

    // A line per phrase does not split a date-format text.
    split = {true, false};
    type(pattern(), u"yyyy\nmm"_s);
    click(save());
    // One row with the line break inside it. Had the text been split, the last phrase would be
    // number 8 with only "mm" in it.
    EXPECT_EQ(stored().last(), u"7 日,-,3,yyyy\nmm  10"_s);
}

TEST_F(DatePageTest, SavingAnEditShowsTheHiddenPhraseAgain)
{
    openFormats();
    goToRow(grid(), 2);
    count()->setValue(4);
    click(save());
    // Phrase 4 was stored with the flags "11"; saving an edit leaves "10", so the hidden flag is
    // cleared along with the change of count.
    EXPECT_EQ(stored()[3], u"4 月,-,4,yyyy/mm 三か月前 10"_s);
    EXPECT_EQ(currentRow(grid()), 2);
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_EQ(mode()->text(), u"修正モード"_s);

    // A text without a prefix is saved with one.
    goToRow(grid(), 3);
    type(yomi(), u"前置きを付けた"_s);
    click(save());
    // Only the reading was edited, yet the zero offset shown in the controls is written out as
    // "日,+,0," in front of the old text.
    EXPECT_EQ(stored()[4], u"5 日,+,0,yyyy/mm/dd だけ 前置きを付けた 10"_s);
}

TEST_F(DatePageTest, CancelBringsBackTheWholeRow)
{
    openFormats();
    goToRow(grid(), 1);
    const QStringList row = {u"3"_s, u"+ 150 日"_s, u"yyyy/mm/dd"_s, u"百五十日後"_s, u"2027/05/14"_s};
    ASSERT_EQ(editors(), row);

    // From a new entry with its own offset, pattern and reading …
    click(newEntry());
    // The pattern, sign, count, unit and reading all end up different from the row's, so
    // cancelling has to restore each one.
    type(pattern(), u"hh:nn"_s);
    sign()->setCurrentText(u"-"_s);
    count()->setValue(7);
    unit()->setCurrentText(u"月"_s);
    type(yomi(), u"時刻"_s);
    click(cancel());
    EXPECT_EQ(editors(), row);
    // Only the pattern "yyyy/mm/dd" is counted; the stored prefix "日,+,150," adds nothing.
    EXPECT_EQ(counter()->text(), u"10文字"_s);
    EXPECT_EQ(currentRow(grid()), 1);
    EXPECT_TRUE(grid()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_EQ(mode()->text(), u"修正モード"_s);

    // … and from an edit of the row itself.
    type(pattern(), u"mm/dd"_s);
    count()->setValue(3);
    click(cancel());
    // The preview belongs to the comparison too, so it must be worked out again from the restored
    // offset and pattern.
    EXPECT_EQ(editors(), row);

    // The row saves as it is, with only its reading changed.
    type(yomi(), u"五か月後"_s);
    click(save());
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
    EXPECT_EQ(stored()[2], u"3 日,+,150,yyyy/mm/dd 五か月後 10"_s);
}

TEST_F(DatePageTest, RefusalsAndTheCounter)
{
    openFormats();
    type(pattern(), QString(201, u'y'));
    // The count turns red above 200 characters; exactly 200 is still blue.
    EXPECT_EQ(counter()->text(), u"201文字"_s);
    EXPECT_EQ(counter()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    type(pattern(), QString(200, u'y'));
    EXPECT_EQ(counter()->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // The pattern typed above is dropped for the new entry.
    answer = Answer::No;
    // The typed pattern is unsaved, so the page asks first. The answer has to be set before the
    // click, because the fixture fails the test on a question without one.
    click(newEntry());
    EXPECT_EQ(asked.size(), 1);
    type(yomi(), u"よみだけ"_s);
    click(save());
    EXPECT_EQ(informed, QStringList{u"登録語が未入力です"_s});
    EXPECT_EQ(dialog->focusWidget(), pattern());
    // Still the five phrases of the constructor, so the refused save added none.
    EXPECT_EQ(stored().size(), 5);
    EXPECT_TRUE(sounds().isEmpty());
}

} // namespace
} // namespace wk
