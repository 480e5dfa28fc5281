// The maintenance dialog's phrase page: choosing a category, refilling, new entries,
// saving and cancelling, and texts of every kind saved as they are.
#include "widgets/RowColours.h"
#include "tests/maintenance/DicMenteFixture.h"

#include "store/db/Db.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Seeds the database before a dialog is opened and gives the tests short access to the page's
// controls. The tests drive those controls and then compare three views: editors() for what the
// page shows, states() for what can be used, and phrases() for what the database holds.
class WordPageTest : public test::DicMenteFixture {
protected:
    WordPageTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, u"しごと"_s, false});
        InsertDic(dm, {u"12"_s, u"同じ名前"_s, QString(), false});
        // Codes 12 and 13 share a name, and 13 is hidden. Categories are added to 13 but not to
        // 12, so the category list tells which of the two was taken.
        InsertDic(dm, {u"13"_s, u"同じ名前"_s, QString(), true});
        InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, QString(), false});
        // This category gets no phrase here. The tests of refused saves and of unusual texts rely
        // on it starting empty.
        InsertCate(dm, {u"11"_s, u"2"_s, u"空"_s, QString(), false});
        InsertCate(dm, {u"13"_s, u"1"_s, u"重複"_s, QString(), false});
        // Both categories of dictionary 13 have the same name as well, and the one phrase of that
        // dictionary is stored under number 3.
        InsertCate(dm, {u"13"_s, u"3"_s, u"重複"_s, QString(), true});
        // Inserted out of order: the grid lists them by number.
        phrase(u"11"_s, u"1"_s, 7, u"よろしくお願いします"_s, u"よろしく"_s);
        phrase(u"11"_s, u"1"_s, 2, u"お世話になっております"_s, u"おせわ"_s);
        // The two optional flags at the end are the date flag and the hidden flag. Phrase 5 sets
        // the first, phrase 6 both, and phrases 2 and 7 neither.
        phrase(u"11"_s, u"1"_s, 5, u"日,+,1,yyyy/mm/dd"_s, u"明日"_s, true);
        phrase(u"11"_s, u"1"_s, 6, u"古い挨拶"_s, QString(), true, true);
        phrase(u"13"_s, u"3"_s, 1, u"高い番号の重複"_s, QString());
    }

    // Page 1 on dictionary 仕事, category 挨拶.
    void openGreetings()
    {
        // The order is fixed: the category list stays empty until a dictionary is picked, so 挨拶
        // cannot be found before 仕事 is chosen.
        openDialog();
        pick(dicList(), u"仕事"_s);
        pick(cateList(), u"挨拶"_s);
    }

    QComboBox* dicList() const { return control<QComboBox>("P0_CB_DicName"); }
    QComboBox* cateList() const { return control<QComboBox>("P0_CB_CateName"); }
    QLineEdit* dicCode() const { return control<QLineEdit>("P0_Ed_DicCD"); }
    QLineEdit* cateCode() const { return control<QLineEdit>("P0_Ed_CateCD"); }
    QTableView* grid() const { return control<QTableView>("P0_DBG_Txt"); }
    QLineEdit* seqNo() const { return control<QLineEdit>("P0_Ed_SeqNo"); }
    QPlainTextEdit* text() const { return control<QPlainTextEdit>("P0_Me_StrTxt"); }
    QLabel* counter() const { return control<QLabel>("P0_Lb_WdCnt"); }
    QLineEdit* yomi() const { return control<QLineEdit>("P0_Ed_Yomi"); }
    QCheckBox* timeFlg() const { return control<QCheckBox>("P0_CB_TimeFlg"); }
    QCheckBox* delFlg() const { return control<QCheckBox>("P0_CB_DELFlg"); }
    QPushButton* newEntry() const { return control<QPushButton>("P0_Bt_CreTxt"); }
    QLabel* mode() const { return control<QLabel>("P0_Lb_Mode"); }
    QPushButton* save() const { return control<QPushButton>("P0_Bt_OK"); }
    QPushButton* cancel() const { return control<QPushButton>("P0_Bt_Can"); }

    // Number, text, reading, date flag and hidden flag, in that order, so that one comparison
    // covers the whole editing area. Cleared editors read as three empty strings, "-" and "shown".
    QStringList editors() const
    {
        return {seqNo()->text(), text()->toPlainText(), yomi()->text(), timeFlg()->isChecked() ? u"date"_s : u"-"_s,
                delFlg()->isChecked() ? u"hidden"_s : u"shown"_s};
    }
    // Which of the page's controls can be used: lists and grid, editors, save, cancel.
    QString states() const
    {
        const auto on = [](const QWidget* w) { return w->isEnabled() ? u"1"_s : u"0"_s; };
        // The middle group starts with the new-entry button, followed by text, reading, date flag
        // and hidden flag. "111 11111 00" is a loaded phrase without changes, and "000 11111 01" a
        // new entry that is still blank.
        return on(dicList()) + on(cateList()) + on(grid()) + u' ' + on(newEntry()) + on(text()) + on(yomi())
               + on(timeFlg()) + on(delFlg()) + u' ' + on(save()) + on(cancel());
    }
    QStringList phrases(const QString& where = u"Cate1CD = 11 AND Cate2CD = 1"_s)
    {
        // Joining with || gives NULL as soon as one part is NULL, so an empty reading has to be
        // stored as an empty text. Such a row then shows two blanks, as in "9 一行目  00", where the
        // last two digits are the date flag and the hidden flag.
        return column(u"SELECT SeqNo || ' ' || StrTxt || ' ' || Yomi || ' ' || TimeFlg || DELFlg FROM T_Str WHERE "_s
                      + where + u" ORDER BY SeqNo"_s);
    }
    QColor counterColour() const { return counter()->palette().color(QPalette::WindowText); }
};

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

TEST_F(WordPageTest, OpeningShowsPageOneWithTheDictionariesListedAndNothingChosen)
{
    openDialog();
    EXPECT_EQ(tabs()->currentWidget()->objectName(), u"TS_Word"_s);
    EXPECT_EQ(dialog->focusWidget(), dicList());
    EXPECT_EQ(items(dicList()), QStringList({u"クリップボード"_s, u"仕事"_s, u"同じ名前"_s, u"同じ名前"_s}))
        << "hidden dictionaries and the clipboard are listed";
    EXPECT_EQ(dicList()->currentIndex(), -1);
    EXPECT_EQ(cateList()->count(), 0);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    // The code boxes hold -1 while nothing is chosen. They are not visible to the user, but
    // through them a test can tell apart entries that have the same name.
    EXPECT_EQ(dicCode()->text(), u"-1"_s);
    EXPECT_EQ(cateCode()->text(), u"-1"_s);
    EXPECT_FALSE(dicCode()->isVisible());
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    EXPECT_EQ(states(), u"111 00000 00"_s);
    EXPECT_EQ(counter()->palette().color(QPalette::WindowText), QColor(0, 0, 128)) << "navy at start";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(WordPageTest, ThePageShowsItsControlsColumnsAndColours)
{
    // The rows of 挨拶 must be loaded first, because the alignment, text and colour checks below
    // read cells of the grid.
    openGreetings();
    const std::pair<const char*, QString> labels[] = {
        {"Label1", u"辞書名 選択"_s}, {"Label2", u"カテゴリ名 選択"_s}, {"Label3", u"登録語"_s},
        {"Label4", u"読み方（または説明）"_s}, {"Label5", u"登録番号"_s}};
    for (const auto& [label, caption] : labels)
        EXPECT_EQ(control<QLabel>(label)->text(), caption) << label;
    EXPECT_EQ(newEntry()->text(), u"新規登録"_s);
    EXPECT_EQ(timeFlg()->text(), u"日時表示タイプ"_s);
    EXPECT_EQ(delFlg()->text(), u"非表示設定"_s);
    EXPECT_FALSE(newEntry()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(seqNo()->isReadOnly());
    EXPECT_EQ(seqNo()->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(dicList()->palette().color(QPalette::Base), QColor(192, 220, 192));
    EXPECT_EQ(cateList()->palette().color(QPalette::Base), QColor(255, 251, 240));
    EXPECT_EQ(dicList()->maxVisibleItems(), 20);
    EXPECT_EQ(grid()->size(), QSize(337, 393));
    EXPECT_EQ(text()->size(), QSize(377, 145));
    EXPECT_FALSE(text()->tabChangesFocus()) << "Tab types a tab";

    struct Column {
        QString title;
        int width;
        Qt::Alignment alignment;
    };
    const Column columns[] = {{u"番号"_s, 32, Qt::AlignRight},
                              {u"登録語"_s, 280, Qt::AlignLeft},
                              {u"読み方"_s, 175, Qt::AlignLeft},
                              {u"日時設定"_s, 55, Qt::AlignHCenter},
                              {u"削除設定"_s, 55, Qt::AlignHCenter}};
    QAbstractItemModel* model = grid()->model();
    // The loop indexes the five expected columns, so a different count must end the test here. The
    // row count is asserted below for the same reason.
    ASSERT_EQ(model->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), columns[c].title);
        EXPECT_EQ(grid()->columnWidth(c), columns[c].width);
        // The mask drops the vertical part of the alignment, so a cell that is also centred
        // vertically still compares equal.
        EXPECT_EQ(model->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  columns[c].alignment);
    }
    // The phrases went in as 7, 2, 5, 6 and are expected as 2, 5, 6, 7.
    const QStringList rows[] = {{u"2"_s, u"お世話になっております"_s, u"おせわ"_s, u"False"_s, u"False"_s},
                                {u"5"_s, u"日,+,1,yyyy/mm/dd"_s, u"明日"_s, u"True"_s, u"False"_s},
                                {u"6"_s, u"古い挨拶"_s, u""_s, u"True"_s, u"True"_s},
                                {u"7"_s, u"よろしくお願いします"_s, u"よろしく"_s, u"False"_s, u"False"_s}};
    ASSERT_EQ(model->rowCount(), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(shown(grid(), r, c), rows[r][c]) << r << "," << c;

    // Date-format rows in maroon, hidden ones in grey (grey wins), the rest in blue.
    auto* colours = qobject_cast<RowColours*>(grid()->itemDelegate());
    // The cast gives null if the grid has some other delegate, and the colour checks would then
    // read through a null pointer.
    ASSERT_NE(colours, nullptr);
    // Row 0 is phrase 2 without flags, row 1 is phrase 5 with the date flag, and row 2 is phrase 6
    // with both flags, which is where grey has to win over maroon.
    EXPECT_EQ(colours->TextColour(0), kBlue);
    EXPECT_EQ(colours->TextColour(1), QColor(128, 0, 0));
    EXPECT_EQ(colours->TextColour(2), QColor(128, 128, 128));
}

TEST_F(WordPageTest, PickingADictionaryAndACategoryLoadsItsPhrasesInOrder)
{
    openDialog();
    pick(dicList(), u"仕事"_s);
    EXPECT_EQ(dicCode()->text(), u"11"_s);
    EXPECT_EQ(items(cateList()), QStringList({u"挨拶"_s, u"空"_s}));
    // Choosing a dictionary fills the categories but selects none of them, so the grid and the
    // editors have nothing to show yet.
    EXPECT_EQ(cateList()->currentIndex(), -1);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(states(), u"111 00000 00"_s);

    pick(cateList(), u"挨拶"_s);
    EXPECT_EQ(cateCode()->text(), u"1"_s);
    // Loading a category makes its first row current, and the editors are filled from that row
    // without a click on the grid.
    EXPECT_EQ(currentRow(grid()), 0);
    EXPECT_EQ(editors(), QStringList({u"2"_s, u"お世話になっております"_s, u"おせわ"_s, u"-"_s, u"shown"_s}));
    EXPECT_EQ(counter()->text(), u"11文字"_s);
    EXPECT_EQ(states(), u"111 11111 00"_s);
    EXPECT_EQ(dialog->focusWidget(), text());

    // Picking a dictionary again clears the category and empties the grid.
    pick(dicList(), u"仕事"_s);
    EXPECT_EQ(cateCode()->text(), u"-1"_s);
    EXPECT_EQ(cateList()->currentIndex(), -1);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(editors(), QStringList({u""_s, u""_s, u""_s, u"-"_s, u"shown"_s}));
    EXPECT_EQ(states(), u"111 00000 00"_s);
}

TEST_F(WordPageTest, OfEqualNamesTheHighestCodeIsChosen)
{
    openDialog();
    pick(dicList(), u"同じ名前"_s);
    // The names alone cannot decide between 12 and 13. The higher code is taken although that
    // dictionary is hidden, and the category below follows the same rule with 3 over 1.
    EXPECT_EQ(dicCode()->text(), u"13"_s);
    EXPECT_EQ(items(cateList()), QStringList({u"重複"_s, u"重複"_s}));
    pick(cateList(), u"重複"_s);
    EXPECT_EQ(cateCode()->text(), u"3"_s);
    EXPECT_EQ(editors()[1], u"高い番号の重複"_s);
}

TEST_F(WordPageTest, MovingRefillsTheEditorsAndOnlyAChangeEnablesSaveAndCancel)
{
    openGreetings();
    // Phrase 6 has both flags set, so editors left over from the first row could not pass for it.
    goToRow(grid(), 2);
    EXPECT_EQ(editors(), QStringList({u"6"_s, u"古い挨拶"_s, u""_s, u"date"_s, u"hidden"_s}));
    EXPECT_FALSE(save()->isEnabled()) << "the page's own refill is no change";
    EXPECT_FALSE(cancel()->isEnabled());

    // One change for each editor. They run separately so that each editor has to enable the
    // buttons by itself.
    const std::function<void()> changes[] = {
        [&] { type(text(), u"変えた"_s); }, [&] { type(yomi(), u"よみ"_s); }, [&] { timeFlg()->click(); },
        [&] { delFlg()->click(); }};
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // Undoes the change of the round before. On the first pass there is nothing to undo yet.
        click(cancel());
        ASSERT_FALSE(save()->isEnabled());
        changes[i]();
        EXPECT_TRUE(save()->isEnabled());
        EXPECT_TRUE(cancel()->isEnabled());
    }
    click(cancel());
    EXPECT_EQ(editors(), QStringList({u"6"_s, u"古い挨拶"_s, u""_s, u"date"_s, u"hidden"_s}));
    EXPECT_EQ(dialog->focusWidget(), text());
}

TEST_F(WordPageTest, TheCounterCountsLineBreaksTwiceAndWarnsOnlyForLongDateTexts)
{
    openGreetings();
    struct Case {
        QString text;
        bool dateFlag;
        QString caption;
        QColor colour;
    };
    // "abc\ndef" has seven characters and its break counts once more, which makes 8. The limit for
    // date texts is tested on both sides, 200 and 201. The emoji is one sign but two UTF-16 units,
    // and it counts as 2.
    const Case cases[] = {
        {u"abc\ndef"_s, false, u"8文字"_s, kBlue},
        {QString(200, u'あ'), true, u"200文字"_s, kBlue},
        {QString(201, u'あ'), true, u"201文字"_s, kRed},
        {QString(201, u'あ'), false, u"201文字"_s, kBlue},
        {u"😀"_s, false, u"2文字"_s, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // The flag is set before the text is typed, because the colour is decided when the text is
        // counted.
        timeFlg()->setChecked(c.dateFlag);
        type(text(), c.text);
        EXPECT_EQ(counter()->text(), c.caption);
        EXPECT_EQ(counterColour(), c.colour);
    }
    // Ticking the flag alone does not recount.
    type(text(), QString(201, u'あ'));
    // The last case left the flag off, so the 201 characters were counted in blue, and they stay
    // blue after the tick. Typing 202 characters brings the next count, which sees the flag.
    timeFlg()->setChecked(true);
    EXPECT_EQ(counterColour(), kBlue);
    type(text(), QString(202, u'あ'));
    EXPECT_EQ(counterColour(), kRed);
}

TEST_F(WordPageTest, NewEntriesAreNumberedOneAfterAnother)
{
    openGreetings();
    // Phrase 5 is current when the entry starts, yet the cancel at the end shows phrase 2: by then
    // the saves have filled the grid again.
    goToRow(grid(), 1);
    click(newEntry());
    EXPECT_EQ(mode()->text(), u"新規登録モード"_s);
    // The next number is the highest one plus one, here 7 + 1. The unused numbers 1, 3 and 4 are
    // not filled in.
    EXPECT_EQ(editors(), QStringList({u"8"_s, u""_s, u""_s, u"-"_s, u"shown"_s}));
    // The lists and the grid are locked while an entry is being written. Cancel can be used at
    // once, since it is the way back, but save waits for a change.
    EXPECT_EQ(states(), u"000 11111 01"_s);
    EXPECT_EQ(dialog->focusWidget(), text());

    type(text(), u"新しい挨拶"_s);
    type(yomi(), u"あたらしい"_s);
    delFlg()->click();
    EXPECT_TRUE(save()->isEnabled());
    click(save());
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
    EXPECT_EQ(phrases().last(), u"8 新しい挨拶 あたらしい 01"_s);
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)});
    EXPECT_EQ(sounds(), QStringList{u"PlaySound OK.wav"_s});
    // Saving does not leave the new-entry mode. The page is ready for the next phrase, with number
    // 9 and empty editors.
    EXPECT_EQ(mode()->text(), u"新規登録モード"_s);
    EXPECT_EQ(editors(), QStringList({u"9"_s, u""_s, u""_s, u"-"_s, u"shown"_s}));
    EXPECT_EQ(states(), u"000 11111 01"_s);
    EXPECT_EQ(grid()->model()->rowCount(), 5);
    EXPECT_EQ(dialog->focusWidget(), text());

    // Split into one phrase per line, the next number follows the last line's.
    split = {true, false};
    type(text(), u"一行目\n二行目\n三行目"_s);
    click(save());
    // mid(5) skips the four phrases of the constructor and phrase 8 saved above.
    EXPECT_EQ(phrases().mid(5), QStringList({u"9 一行目  00"_s, u"10 二行目  00"_s, u"11 三行目  00"_s}));
    EXPECT_EQ(seqNo()->text(), u"12"_s);

    // Cancel: back to editing, the current row shown again.
    type(text(), u"書きかけ"_s);
    click(cancel());
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    EXPECT_EQ(editors(), QStringList({u"2"_s, u"お世話になっております"_s, u"おせわ"_s, u"-"_s, u"shown"_s}));
    EXPECT_EQ(states(), u"111 11111 00"_s);
}

TEST_F(WordPageTest, SavingAnEditKeepsThePhraseCurrent)
{
    openGreetings();
    goToRow(grid(), 2);
    // The flags of phrase 6 are not touched here, so the saved row must still end in "11".
    type(text(), u"日,-,1,yyyy/mm/dd"_s);
    type(yomi(), u"昨日"_s);
    click(save());
    EXPECT_EQ(phrases()[2], u"6 日,-,1,yyyy/mm/dd 昨日 11"_s) << "a date-format phrase may be saved hidden here";
    EXPECT_EQ(currentRow(grid()), 2);
    EXPECT_EQ(editors(), QStringList({u"6"_s, u"日,-,1,yyyy/mm/dd"_s, u"昨日"_s, u"date"_s, u"hidden"_s}));
    EXPECT_EQ(shown(grid(), 2, 1), u"日,-,1,yyyy/mm/dd"_s);
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    EXPECT_EQ(states(), u"111 11111 00"_s);
    EXPECT_EQ(sounds().size(), 1);
    EXPECT_EQ(pauses.size(), 1u);
    EXPECT_EQ(dialog->focusWidget(), text());
    // The whole table is counted, so the rows inserted by the constructor need an update date as
    // well.
    EXPECT_EQ(column(u"SELECT COUNT(*) FROM T_Str WHERE UpdDate IS NULL"_s), QStringList{u"0"_s});
}

TEST_F(WordPageTest, RefusedSavesSayWhyAndWriteNothing)
{
    openDialog();
    pick(dicList(), u"仕事"_s);
    pick(cateList(), u"空"_s);
    EXPECT_EQ(editors(), QStringList({u""_s, u""_s, u""_s, u"-"_s, u"shown"_s}));
    // Text can be typed in an empty category although no phrase is current. The save then has no
    // row to change and is refused.
    type(text(), u"どこへ"_s);
    click(save());
    EXPECT_EQ(informed, QStringList{u"修正対象の登録語が選択されていません"_s});
    EXPECT_EQ(dialog->focusWidget(), text());

    click(newEntry());
    EXPECT_EQ(seqNo()->text(), u"1"_s) << "the first phrase of a category";
    // The reading alone is a change that enables save, but a phrase without text is still refused.
    type(yomi(), u"よみだけ"_s);
    click(save());
    EXPECT_EQ(informed.last(), u"登録語が未入力です"_s);
    EXPECT_EQ(yomi()->text(), u"よみだけ"_s) << "the editors keep what was typed";
    // Of the seeded dictionaries only 11 has a category 2, so the condition can do without the
    // dictionary code.
    EXPECT_TRUE(phrases(u"Cate2CD = 2"_s).isEmpty());
    EXPECT_TRUE(sounds().isEmpty());
    EXPECT_TRUE(pauses.empty());
}

TEST_F(WordPageTest, TextsOfEveryKindAreShownAndSavedUnchanged)
{
    // Each text is one that some step on the way could alter: its length, quotes and semicolons in
    // SQL, line breaks of two characters, tabs, half of a UTF-16 pair, or a prefix that looks like
    // a date rule.
    const QString texts[] = {
        QString(100000, u'長'),
        u"O'Reilly \"引用\" 100% a;b"_s,
        u"x'); DROP TABLE T_Str;--"_s,
        u"CR LF\r\n二行目\r\n"_s,
        u"\ttab\tで区切る"_s,
        u"a"_s + QChar(0xD800) + u"b"_s,  // a lone surrogate
        u"日,+,x,yyyy"_s,                  // a malformed date prefix
    };
    // The seven texts get the numbers 20 to 26. The query at the end uses this: whatever lies
    // above 26 was typed into the page.
    int seq = 20;
    for (const QString& t : texts)
        phrase(u"11"_s, u"2"_s, seq++, t, QString());
    openDialog();
    pick(dicList(), u"仕事"_s);
    pick(cateList(), u"空"_s);
    for (int row = 0; row < static_cast<int>(std::size(texts)); ++row) {
        SCOPED_TRACE(row);
        goToRow(grid(), row);
        EXPECT_EQ(shown(grid(), row, 1).size() <= 51, true) << "the grid shows a short text";
        // A plain text editor hands line breaks back as a single \n, so storing its content again
        // would change the CR LF text. A save that changes the reading must leave the stored text
        // as it was.
        type(yomi(), u"よみ%1"_s.arg(row));  // only the reading changes
        click(save());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(column(u"SELECT StrTxt FROM T_Str WHERE Cate2CD = 2 ORDER BY SeqNo"_s),
              QStringList(std::begin(texts), std::end(texts)));

    // Typed into a new entry, the same texts are stored as typed.
    click(newEntry());
    // No further click on the new-entry button is needed between the texts, because each save
    // leaves the page ready for the next entry.
    for (const QString& t : {texts[1], texts[2], texts[4]}) {
        type(text(), t);
        click(save());
    }
    EXPECT_EQ(column(u"SELECT StrTxt FROM T_Str WHERE Cate2CD = 2 AND SeqNo > 26 ORDER BY SeqNo"_s),
              QStringList({texts[1], texts[2], texts[4]}));
}

TEST_F(WordPageTest, ADatabaseErrorIsReportedAndThePageStaysUsable)
{
    openGreetings();
    type(text(), u"消える前"_s);
    // SQLite can keep a -wal and a -shm file beside the database. All three are removed so that
    // nothing of the old content is left.
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(dbPath + suffix);
    click(save());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(sounds().isEmpty());
    EXPECT_EQ(text()->toPlainText(), u"消える前"_s) << "the edit is kept";

    // The fresh database has none of the old rows. Dictionary 11 and category 1 are put back
    // because the page still has these codes chosen.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WK_DB_TEMPLATE), dbPath));
    InsertDic(dm, {u"11"_s, u"仕事"_s, QString(), false});
    InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, QString(), false});
    // The edit that could not be saved is dropped for the new entry.
    answer = Answer::No;
    click(newEntry());
    EXPECT_EQ(asked.size(), 1);
    type(text(), u"戻った"_s);
    click(save());
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    // The four phrases went with the old file, so numbering starts at 1 again.
    EXPECT_EQ(phrases(), QStringList{u"1 戻った  00"_s});
}

TEST_F(WordPageTest, ADatabaseLockedByAnotherProgramLeavesNothingHalfWritten)
{
    openGreetings();
    // Taken after the page has been loaded, so that it is the save that runs into the lock.
    test::HeldWriteLock lock(connectionString);

    split = {true, false};
    click(newEntry());
    type(text(), u"一行目\n二行目\n三行目"_s);
    click(save());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(sounds().isEmpty());
    EXPECT_EQ(text()->toPlainText(), u"一行目\n二行目\n三行目"_s) << "the text is kept to try again";
    EXPECT_EQ(mode()->text(), u"新規登録モード"_s);

    lock.Release();
    EXPECT_EQ(phrases().size(), 4) << "none of the lines was written";
    // The same text is saved again without retyping. It gets 8, 9 and 10, so the failed attempt
    // used up no numbers.
    click(save());
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_EQ(phrases().mid(4), QStringList({u"8 一行目  00"_s, u"9 二行目  00"_s, u"10 三行目  00"_s}));
}

TEST_F(WordPageTest, ADoubleClickOnSaveSavesOnce)
{
    openGreetings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    click(newEntry());
    type(text(), u"一度だけ"_s);
    // Sent to the window instead of the button, so that Qt itself delivers both presses to
    // whatever is under the pointer at that moment. The position therefore has to be mapped from
    // the button to the dialog.
    QTest::mouseDClick(dialog->windowHandle(), Qt::LeftButton, {}, save()->mapTo(dialog.get(), save()->rect().center()));
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
    // The page stays in new-entry mode after a save, so a second press that got through could have
    // met the save button again.
    EXPECT_EQ(phrases().filter(u"一度だけ"_s).size(), 1);
    EXPECT_EQ(sounds().size(), 1);
}

TEST_F(WordPageTest, LeavingThePageAndComingBackStartsItAfresh)
{
    openGreetings();
    type(text(), u"書きかけ"_s);
    // The answer must be set before the page is left, because the question is asked during the
    // switch.
    answer = Answer::No;
    tabs()->setCurrentIndex(2);
    EXPECT_EQ(asked, QStringList{u"変更を保存しますか？"_s});
    tabs()->setCurrentIndex(0);
    // From here on the page must look as it does when the dialog opens, with no dictionary,
    // category or phrase carried over.
    EXPECT_EQ(dicCode()->text(), u"-1"_s);
    EXPECT_EQ(cateCode()->text(), u"-1"_s);
    EXPECT_EQ(dicList()->currentIndex(), -1);
    EXPECT_EQ(cateList()->count(), 0);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(states(), u"111 00000 00"_s);
    EXPECT_EQ(phrases().filter(u"書きかけ"_s).size(), 0);
}

} // namespace
} // namespace wk
