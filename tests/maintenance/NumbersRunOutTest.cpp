// A category whose phrase numbers reached the top takes no new phrase from the maintenance
// dialog: it says why and stores nothing, rather than a phrase numbered 0.
#include "tests/maintenance/DicMenteFixture.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Fills two categories up to the end of the int range and drives the maintenance dialog against
// them, on the phrase page (0) and the date page (1). The constructor stores the rows. A test then
// opens a page with openOn, types and clicks through controls found by name, and compares the
// collected errors and the rows read back by stored() with what it expects. Category 満杯 has no
// number left and あと一つ has one, 2147483647, so a test that uses that number must delete its row
// before trying the next page.
constexpr int kTop = std::numeric_limits<int>::max();

class DicMenteNumbersTest : public test::DicMenteFixture {
protected:
    DicMenteNumbersTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"1"_s, u"満杯"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"2"_s, u"あと一つ"_s, QString(), false});
        // Each category has a date-format phrase, so both phrase pages list a row.
        phrase(u"11"_s, u"1"_s, 1, u"日,+,1,yyyy/mm/dd"_s, QString(), true);
        phrase(u"11"_s, u"1"_s, kTop, u"最後の番号"_s, QString());
        phrase(u"11"_s, u"2"_s, 1, u"日,+,1,yyyy/mm/dd"_s, QString(), true);
        // The highest number here is 2147483646, so one number is left. The gap from 2 upwards
        // does not count: a new phrase is numbered after the highest.
        phrase(u"11"_s, u"2"_s, kTop - 1, u"最後の一つ手前"_s, QString());
    }

    void openOn(int page, const QString& category)
    {
        openPage(page);
        pick(on<QComboBox>(page, "_CB_DicName"), u"仕事"_s);
        pick(on<QComboBox>(page, "_CB_CateName"), category);
    }
    // Builds a control's name from page and suffix: 0 and "_Bt_OK" give "P0_Bt_OK". on() passes on
    // a pointer into the returned temporary, which lasts until the control() call is over.
    static QByteArray name(int page, const char* suffix) { return "P" + QByteArray::number(page) + suffix; }
    template <class T>
    T* on(int page, const char* suffix) const
    {
        return control<T>(name(page, suffix).constData());
    }
    QPlainTextEdit* text(int page) const { return on<QPlainTextEdit>(page, "_Me_StrTxt"); }

    // One string per phrase of dictionary 11, number first, such as "2147483647 最後の番号". Ordering
    // by SeqNo makes last() the phrase with the highest number.
    QStringList stored(int cateCD)
    {
        return column(u"SELECT SeqNo || ' ' || StrTxt FROM T_Str WHERE Cate1CD = 11 AND Cate2CD = %1 ORDER BY SeqNo"_s.arg(cateCD));
    }
};

TEST_F(DicMenteNumbersTest, ANewPhraseInACategoryWhoseNumbersRanOutIsRefusedAndNothingStored)
{
    struct Way {
        const char* what;
        std::function<void(int page)> save;
    };
    const Way ways[] = {
        {"更新", [&](int page) { click(on<QPushButton>(page, "_Bt_OK")); }},
        {"はい to the question on 閉じる",
         [&](int) {
             // The answer has to be in place before the click, because the question is asked while
             // the click is being handled.
             answer = Answer::Yes;
             click(control<QPushButton>("BitBtn4"));
         }},
    };
    for (int page : {0, 1}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.what) + " on page " + std::to_string(page));
            openOn(page, u"満杯"_s);
            const QStringList before = stored(1);
            errors.clear();
            click(on<QPushButton>(page, "_Bt_CreTxt"));
            type(text(page), u"入らない"_s);
            way.save(page);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(u"カテゴリの番号が上限（2147483647）に達しました"_s))
                << errors[0].toStdString();
            EXPECT_EQ(stored(1), before);
            // Looks at the whole table, not just this category, so that a number wrapped round to
            // 0 or to a negative value is found wherever it was stored.
            EXPECT_EQ(column(u"SELECT COUNT(*) FROM T_Str WHERE SeqNo <= 0"_s), QStringList{u"0"_s});
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(on<QLabel>(page, "_Lb_Mode")->text(), kNewEntryModeCaption);
            EXPECT_EQ(text(page)->toPlainText(), u"入らない"_s) << "the typed text is kept";
            EXPECT_TRUE(on<QPushButton>(page, "_Bt_OK")->isEnabled());
            EXPECT_TRUE(sounds().isEmpty());
            EXPECT_TRUE(pauses.empty());
            // The 更新 way of the next round expects no question, so the prepared はい must not stay
            // behind.
            answer.reset();
            dialog.reset();
        }
    }
}

// The last number is still given; only the one past it is refused.
TEST_F(DicMenteNumbersTest, TheLastNumberIsGivenAndTheNextRefused)
{
    // The StrTxt expected in the database, indexed by page. On page 1 only the pattern yyyy is
    // typed, and the stored text gains the unit, sign and offset in front of it.
    const QString typed[] = {u"最後の一つ"_s, u"日,+,0,yyyy"_s};
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        openOn(page, u"あと一つ"_s);
        errors.clear();
        click(on<QPushButton>(page, "_Bt_CreTxt"));
        EXPECT_EQ(on<QLineEdit>(page, "_Ed_SeqNo")->text(), QString::number(kTop));
        // The date page composes its text from the offset and the pattern.
        type(text(page), page == 0 ? typed[0] : u"yyyy"_s);
        click(on<QPushButton>(page, "_Bt_OK"));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        EXPECT_EQ(stored(2).last(), QString::number(kTop) + u' ' + typed[page]);

        // Typed without pressing the new-phrase button again. The category is now full, so this
        // second save has no number to take.
        type(text(page), u"もう入らない"_s);
        click(on<QPushButton>(page, "_Bt_OK"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(u"カテゴリの番号が上限"_s)) << errors[0].toStdString();
        // The three rows are 1, 2147483646 and the 2147483647 just saved.
        EXPECT_EQ(stored(2).size(), 3);
        EXPECT_EQ(text(page)->toPlainText(), u"もう入らない"_s);
        EXPECT_EQ(column(u"SELECT COUNT(*) FROM T_Str WHERE SeqNo <= 0"_s), QStringList{u"0"_s});
        dialog.reset();
        // Frees the last number again; otherwise page 1 would find the category full at its first
        // save.
        sql(u"DELETE FROM T_Str WHERE Cate1CD = 11 AND Cate2CD = 2 AND SeqNo = %1"_s.arg(kTop));
    }
}

// Split one phrase a line, a text whose lines would run past the last number goes in not
// at all, not in part.
TEST_F(DicMenteNumbersTest, LinesThatWouldRunPastTheLastNumberAreNoneOfThemStored)
{
    split = {true, false};
    openOn(0, u"あと一つ"_s);
    const QStringList before = stored(2);
    click(on<QPushButton>(0, "_Bt_CreTxt"));
    ASSERT_EQ(on<QLineEdit>(0, "_Ed_SeqNo")->text(), QString::number(kTop));
    // Two lines need two numbers, 2147483647 and one beyond it. Storing the first line alone would
    // show as a third row in stored(2).
    type(text(0), u"一行目\n二行目"_s);
    click(on<QPushButton>(0, "_Bt_OK"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(stored(2), before);
    EXPECT_EQ(text(0)->toPlainText(), u"一行目\n二行目"_s);
    EXPECT_EQ(on<QLabel>(0, "_Lb_Mode")->text(), kNewEntryModeCaption);
    EXPECT_TRUE(sounds().isEmpty());
}

} // namespace
} // namespace wk
