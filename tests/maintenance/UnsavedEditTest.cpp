// The maintenance dialog keeps what was typed: leaving an edited row, page or the dialog
// asks 「変更を保存しますか？」, and moving about without typing asks nothing.
#include "tests/maintenance/DicMenteFixture.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Drives the four pages of the maintenance dialog with real clicks, keys and wheel events, and
// checks when the save question appears and what each answer does. A test opens a page on seeded
// rows, sets `answer`, edits a field and tries to leave; it then compares the recorded questions
// in `asked`, the state of the widgets and the rows in the database. Widgets are looked up by name
// at the moment of use, since the dialog is replaced between cases. Cases that store something or
// leave an edit behind end with startAgain(), which puts dialog and rows back. The last tests do
// the same for the buttons that start a new entry.
const QString kQuestion = u"変更を保存しますか？"_s;

// Holds the seeded rows and the helpers that act as the user would. Pages are numbered 0 phrases,
// 1 date phrases, 2 dictionaries and 3 categories, and that number is also part of most control
// names.
class UnsavedEditTest : public test::DicMenteFixture {
protected:
    UnsavedEditTest() { seed(); }

    // Kept apart from the constructor because startAgain() runs it again. The counts matter to the
    // tests: two date phrases and two categories give pages 1 and 3 a second row to move to, and
    // the highest numbers (phrase 4, category 2, dictionary 12) decide which number a new entry
    // gets.
    void seed()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, u"しごと"_s, false});
        InsertDic(dm, {u"12"_s, u"趣味"_s, QString(), false});
        InsertCate(dm, {u"11"_s, u"1"_s, u"挨拶"_s, u"あいさつ"_s, false});
        InsertCate(dm, {u"11"_s, u"2"_s, u"お礼"_s, QString(), false});
        phrase(u"11"_s, u"1"_s, 1, u"おはようございます"_s, u"おはよう"_s);
        phrase(u"11"_s, u"1"_s, 2, u"こんにちは"_s, u"ひる"_s);
        // Date phrases share the numbering of the plain ones, so row 0 of the date page is phrase
        // 3.
        phrase(u"11"_s, u"1"_s, 3, u"日,+,1,yyyy/mm/dd"_s, u"明日"_s, true);
        phrase(u"11"_s, u"1"_s, 4, u"月,-,2,yyyy年mm月"_s, u"二か月前"_s, true);
        phrase(u"11"_s, u"2"_s, 1, u"ありがとう"_s, QString());
    }
    // The dialog closed and the rows above as they were, for the next case.
    void startAgain()
    {
        // The dialog goes first, so that none is open on the rows while they are deleted. Phrases
        // are then removed before their categories, and categories before their dictionaries.
        // Limiting the deletes to 11 and 12 leaves other dictionaries in place.
        dialog.reset();
        dm.CloseAll();
        sql(u"DELETE FROM T_Str WHERE Cate1CD IN (11, 12)"_s);
        sql(u"DELETE FROM Tm_Cate2 WHERE Cate1CD IN (11, 12)"_s);
        sql(u"DELETE FROM Tm_Cate1 WHERE Cate1CD IN (11, 12)"_s);
        seed();
    }

    // The page shown with dictionary 仕事 and (on the phrase pages) category 挨拶 picked.
    void openOn(int page)
    {
        // Page 2 lists the dictionaries themselves and has nothing to pick. On the phrase pages
        // the dictionary is picked before the category, as 挨拶 belongs to 仕事.
        openPage(page);
        if (page == 0 || page == 1) {
            pick(list(page, "_CB_DicName"), u"仕事"_s);
            pick(list(page, "_CB_CateName"), u"挨拶"_s);
        } else if (page == 3) {
            pick(list(page, "_CB_DicName"), u"仕事"_s);
        }
    }
    QComboBox* list(int page, const char* suffix) const
    {
        // The QByteArray is a temporary that lasts to the end of the full expression, so the
        // pointer from constData() holds for the lookup but must not be kept.
        return control<QComboBox>(QByteArray("P" + QByteArray::number(page) + suffix).constData());
    }
    QTableView* grid(int page) const
    {
        // The grids' suffixes differ from page to page, so their names are listed instead of
        // composed. The page must be 0 to 3.
        const char* names[] = {"P0_DBG_Txt", "P1_DBG_Txt", "P2_DBG_Dic", "P3_DBG_Cate"};
        return control<QTableView>(names[page]);
    }
    QPushButton* save(int page) const
    {
        return control<QPushButton>(QByteArray("P" + QByteArray::number(page) + "_Bt_OK").constData());
    }
    QPushButton* cancel(int page) const
    {
        return control<QPushButton>(QByteArray("P" + QByteArray::number(page) + "_Bt_Can").constData());
    }
    QPlainTextEdit* text() const { return control<QPlainTextEdit>("P0_Me_StrTxt"); }
    QLineEdit* yomi() const { return control<QLineEdit>("P0_Ed_Yomi"); }
    QLabel* mode() const { return control<QLabel>("P0_Lb_Mode"); }

    // A user's click on a grid row, an arrow key in the grid, a wheel notch over it.
    void clickRow(int page, int row)
    {
        QTableView* g = grid(page);
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the table view around it.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
    }
    void clickTab(int page)
    {
        // QTabWidget keeps its tab bar as a child, and clicking there takes the user's route,
        // where setCurrentIndex() would not. ASSERT_NE returns without a value, so this helper has
        // to be void.
        auto* bar = tabs()->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    }
    void wheelNotch(int page)
    {
        QWidget* viewport = grid(page)->viewport();
        const QPointF at(40, 10);
        // An angle delta of -120 is one notch towards the user, which moves the selection one row
        // down. sendEvent() delivers at once and does not take ownership, so the event can live on
        // the stack.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    // Asks the native window to close, so the request reaches the dialog from outside, as from the
    // title bar.
    void closeBox() { dialog->windowHandle()->close(); }
    // A closed dialog is hidden but still exists until dialog.reset(), so its widgets can still be
    // read.
    bool closed() const { return !dialog->isVisible(); }

    // One string per phrase of 挨拶: number, text and reading, such as "1 おはようございます おはよう". An empty
    // reading leaves a trailing space.
    QStringList greetings()
    {
        return column(u"SELECT SeqNo || ' ' || StrTxt || ' ' || Yomi FROM T_Str WHERE Cate1CD = 11 AND Cate2CD = 1 ORDER BY SeqNo"_s);
    }
};

// Every way out of an edited phrase, answered each of the three ways.
TEST_F(UnsavedEditTest, EveryWayOutOfAnEditedPhraseAsksFirst)
{
    // A way out pairs the action with a check of its own effect. That check must be false after
    // キャンセル and true after the other two answers.
    struct Way {
        const char* what;
        std::function<void()> leave;
        std::function<bool()> left;  // the way's own effect is seen
    };
    // The lambdas find their widgets when they run. Pointers taken here would dangle after the
    // first startAgain().
    const Way ways[] = {
        {"a click on another row", [&] { clickRow(0, 1); },
         [&] { return currentRow(grid(0)) == 1 && text()->toPlainText() == u"こんにちは"_s; }},
        {"the down arrow in the grid", [&] { QTest::keyClick(grid(0), Qt::Key_Down); },
         [&] { return currentRow(grid(0)) == 1 && text()->toPlainText() == u"こんにちは"_s; }},
        {"Esc", [&] { QTest::keyClick(text(), Qt::Key_Escape); }, [&] { return closed(); }},
        {"閉じる", [&] { click(control<QPushButton>("BitBtn4")); }, [&] { return closed(); }},
        {"the close box", [&] { closeBox(); }, [&] { return closed(); }},
        {"another page", [&] { clickTab(2); }, [&] { return tabs()->currentIndex() == 2; }},
        {"another category", [&] { QTest::keyClick(list(0, "_CB_CateName"), Qt::Key_Down); },
         [&] { return control<QLineEdit>("P0_Ed_CateCD")->text() == u"2"_s; }},
        {"another dictionary", [&] { QTest::keyClick(list(0, "_CB_DicName"), Qt::Key_Down); },
         [&] { return control<QLineEdit>("P0_Ed_DicCD")->text() == u"12"_s; }},
    };
    const QStringList untouched = greetings();
    QStringList edited = untouched;
    // Only the text of phrase 1 changes; its number and reading stay as seeded.
    edited[0] = u"1 おはよう！ おはよう"_s;

    for (const Way& way : ways) {
        for (Answer a : {Answer::Cancel, Answer::No, Answer::Yes}) {
            SCOPED_TRACE(std::string(way.what) + " answered " + std::to_string(static_cast<int>(a)));
            openOn(0);
            // `asked` grows from pass to pass, and a cancelled pass adds two questions to it.
            // Clearing it lets the check below demand exactly one.
            asked.clear();
            answer = a;
            type(text(), u"おはよう！"_s);
            // An enabled save button shows that the dialog has noticed the edit. Without that, a
            // missing question would say nothing about the way out.
            ASSERT_TRUE(save(0)->isEnabled());
            way.leave();
            EXPECT_EQ(asked, QStringList{kQuestion});
            if (a == Answer::Cancel) {
                // The way must have had no effect at all: dialog open, same page, row and lists,
                // and nothing written.
                EXPECT_FALSE(way.left());
                EXPECT_FALSE(closed());
                EXPECT_EQ(tabs()->currentIndex(), 0);
                EXPECT_EQ(currentRow(grid(0)), 0);
                EXPECT_EQ(text()->toPlainText(), u"おはよう！"_s) << "the edit is intact";
                EXPECT_EQ(list(0, "_CB_DicName")->currentText(), u"仕事"_s);
                EXPECT_EQ(list(0, "_CB_CateName")->currentText(), u"挨拶"_s);
                EXPECT_TRUE(save(0)->isEnabled());
                EXPECT_EQ(greetings(), untouched);
                // Asked again, the edit can still be saved.
                answer = Answer::Yes;
                // The same way is tried a second time, so an answer of キャンセル must leave it working
                // and the edit still tied to phrase 1.
                way.leave();
                EXPECT_TRUE(way.left());
                EXPECT_EQ(greetings(), edited);
            } else {
                EXPECT_TRUE(way.left());
                EXPECT_EQ(greetings(), a == Answer::Yes ? edited : untouched);
                // A save plays one sound; a dropped edit plays none.
                EXPECT_EQ(sounds().size(), a == Answer::Yes ? 1 : 0);
            }
            EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
            startAgain();
        }
    }
}

// Each page's own editors, left by a click on another row.
TEST_F(UnsavedEditTest, EachPagesEditsAreAskedAboutWhenTheRowIsLeft)
{
    // The edit is made on fromRow, and a click on toRow is the attempt to leave it. `query` must
    // return a single row, since its result is compared with a list of one string.
    struct Case {
        const char* what;
        int page;
        int fromRow, toRow;
        std::function<void()> edit;
        QString query;  // the edited row as stored
        QString saved;  // … after はい
    };
    // Row and number differ by page: on page 0 row 1 is phrase 2, on page 1 row 0 is phrase 3, and
    // on page 2 row 1 is dictionary 11. The queries on T_Str name no dictionary, so a further
    // seeded dictionary with the same category and phrase numbers would add rows to their results.
    const Case cases[] = {
        {"a phrase's reading", 0, 1, 0, [&] { type(yomi(), u"こんにちわ"_s); },
         u"SELECT Yomi FROM T_Str WHERE Cate2CD = 1 AND SeqNo = 2"_s, u"こんにちわ"_s},
        {"a phrase's date flag", 0, 1, 2, [&] { QTest::mouseClick(control<QCheckBox>("P0_CB_TimeFlg"), Qt::LeftButton); },
         u"SELECT TimeFlg FROM T_Str WHERE Cate2CD = 1 AND SeqNo = 2"_s, u"1"_s},
        {"a date pattern", 1, 0, 1, [&] { type(control<QPlainTextEdit>("P1_Me_StrTxt"), u"yyyy-mm-dd"_s); },
         u"SELECT StrTxt FROM T_Str WHERE Cate2CD = 1 AND SeqNo = 3"_s, u"日,+,1,yyyy-mm-dd"_s},
        {"a date offset", 1, 0, 1, [&] { QTest::keyClick(control<QSpinBox>("P1_Ed_DCnt"), Qt::Key_Up); },
         u"SELECT StrTxt FROM T_Str WHERE Cate2CD = 1 AND SeqNo = 3"_s, u"日,+,2,yyyy/mm/dd"_s},
        {"a dictionary name", 2, 1, 2, [&] { type(control<QLineEdit>("P2_Ed_DicName"), u"仕事用"_s); },
         u"SELECT Cate1Name FROM Tm_Cate1 WHERE Cate1CD = 11"_s, u"仕事用"_s},
        {"a category name", 3, 0, 1, [&] { type(control<QLineEdit>("P3_Ed_CateName"), u"ごあいさつ"_s); },
         u"SELECT Cate2Name FROM Tm_Cate2 WHERE Cate1CD = 11 AND Cate2CD = 1"_s, u"ごあいさつ"_s},
    };
    for (const Case& c : cases) {
        for (Answer a : {Answer::Cancel, Answer::No, Answer::Yes}) {
            SCOPED_TRACE(std::string(c.what) + " answered " + std::to_string(static_cast<int>(a)));
            openOn(c.page);
            const QStringList before = column(c.query);
            // The row is chosen before anything is typed, so this move is no part of what is asked
            // about.
            clickRow(c.page, c.fromRow);
            ASSERT_EQ(currentRow(grid(c.page)), c.fromRow);
            asked.clear();
            answer = a;
            c.edit();
            ASSERT_TRUE(save(c.page)->isEnabled());
            clickRow(c.page, c.toRow);
            EXPECT_EQ(asked, QStringList{kQuestion});
            EXPECT_EQ(currentRow(grid(c.page)), a == Answer::Cancel ? c.fromRow : c.toRow);
            // After いいえ or はい the editors show the new row unchanged, which leaves nothing to
            // save.
            EXPECT_EQ(save(c.page)->isEnabled(), a == Answer::Cancel) << "only a kept edit can be saved";
            EXPECT_EQ(column(c.query), a == Answer::Yes ? QStringList{c.saved} : before);
            if (a == Answer::Cancel) {
                // Saving now must write to fromRow. If the click on toRow had moved the dialog's
                // idea of the current row, the edit would land in the wrong one.
                click(save(c.page));
                EXPECT_EQ(column(c.query), QStringList{c.saved}) << "the kept edit is the one saved";
            }
            EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
            startAgain();
        }
    }
}

// Selecting rows by click, arrow key or wheel changes nothing: save and cancel stay off and
// closing asks nothing (the fixture fails any question).
TEST_F(UnsavedEditTest, MovingAboutWithoutTypingIsNoEdit)
{
    // The rows visited are 1 by click, 0 by the up arrow and 1 again by the wheel, so two rows are
    // enough on a page. Nothing is stored, which is why the seeded rows serve all four pages
    // without startAgain().
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        openOn(page);
        // Both buttons have to be off; one of them left on would already mean that an edit was
        // seen.
        const auto off = [&] { return !save(page)->isEnabled() && !cancel(page)->isEnabled(); };
        EXPECT_TRUE(off());
        clickRow(page, 1);
        EXPECT_EQ(currentRow(grid(page)), 1);
        EXPECT_TRUE(off()) << "a click";
        grid(page)->setFocus();
        // Focus may arrive only after the window becomes active, so the test waits for it instead
        // of assuming it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid(page); }));
        QTest::keyClick(grid(page), Qt::Key_Up);
        EXPECT_EQ(currentRow(grid(page)), 0);
        EXPECT_TRUE(off()) << "an arrow key";
        wheelNotch(page);
        EXPECT_EQ(currentRow(grid(page)), 1);
        EXPECT_TRUE(off()) << "a wheel notch";
        // Page 3 wraps round to page 0.
        clickTab((page + 1) % 4);
        EXPECT_EQ(tabs()->currentIndex(), (page + 1) % 4);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(closed());
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    }
}

// Typing something back to what the row holds is no edit either.
TEST_F(UnsavedEditTest, AnEditTypedBackToTheRowIsNoEdit)
{
    openOn(0);
    // type() replaces the whole content, so the field holds おは and then おはよう again. Save turning
    // off at the second step shows that the editor's value is compared with the row's, and that
    // having typed is not enough to count as an edit.
    type(yomi(), u"おは"_s);
    EXPECT_TRUE(save(0)->isEnabled());
    type(yomi(), u"おはよう"_s);
    EXPECT_FALSE(save(0)->isEnabled());
    EXPECT_FALSE(cancel(0)->isEnabled());
    clickRow(0, 1);
    EXPECT_EQ(currentRow(grid(0)), 1);
    EXPECT_TRUE(asked.isEmpty());
}

// The question as the user sees it: the program's own box, answered by a click.
TEST_F(UnsavedEditTest, TheQuestionsBoxSpeaksJapaneseAndEachButtonDoesItsPart)
{
    // Puts back the program's own handler in place of the fixture's, so `answer` and `asked` play
    // no part in this test.
    Messages().askOrCancel = saved.askOrCancel;
    // The buttons are found by their Japanese captions, so going on without the texts would be
    // pointless.
    ASSERT_TRUE(InstallJapaneseQtTexts(*QCoreApplication::instance()));
    // Qt's captions carry their access key: "はい(&Y)".
    const auto caption = [](QString shown) { return shown.remove(QRegularExpression(u"\\(&.\\)"_s)).remove(u'&'); };
    struct Case {
        QString button;
        bool closes;
        QString stored;
    };
    const Case cases[] = {
        {u"キャンセル"_s, false, u"1 おはようございます おはよう"_s},
        {u"いいえ"_s, true, u"1 おはようございます おはよう"_s},
        {u"はい"_s, true, u"1 おはようございます よみ"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        openOn(0);
        type(yomi(), u"よみ"_s);
        // Inside this loop `text` is the box's message and hides the fixture's text().
        QString text, title;
        QStringList buttons;
        // Clicks the button once the box is up; it opens inside the Esc below.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            // Until the box is on screen, the timer just fires again 10 ms later.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before the click, so that no further tick can act on a box that is being
            // closed.
            watch.stop();
            text = box->text();
            title = box->windowTitle();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << caption(b->text());
                if (caption(b->text()) == c.button)
                    chosen = b;
            }
            if (chosen) {
                QTest::mouseClick(chosen, Qt::LeftButton);
            } else {
                ADD_FAILURE() << "no button " << c.button.toStdString();
                // Closes the box even when the wanted button is missing; otherwise keyClick()
                // would not return and the test would hang.
                box->done(QMessageBox::Cancel);
            }
        });
        watch.start(10);
        QTest::keyClick(yomi(), Qt::Key_Escape);
        EXPECT_EQ(text, kQuestion);
        EXPECT_EQ(title, u"Wakuran登録語メンテナンス"_s);
        // The order of the buttons depends on the platform's style, so both lists are sorted and
        // only the captions are compared.
        buttons.sort();
        QStringList expected{u"はい"_s, u"いいえ"_s, u"キャンセル"_s};
        expected.sort();
        EXPECT_EQ(buttons, expected);
        EXPECT_EQ(closed(), c.closes);
        EXPECT_EQ(greetings()[0], c.stored);
        if (!c.closes) {
            EXPECT_EQ(yomi()->text(), u"よみ"_s);
        }
        startAgain();
    }
}

// Answered, the arrow keys go on moving in the grid.
TEST_F(UnsavedEditTest, AfterTheAnswerTheArrowKeysGoOnInTheGrid)
{
    for (Answer a : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(static_cast<int>(a));
        openOn(0);
        answer = a;
        type(yomi(), u"あさ"_s);
        // The focus goes to the grid with the edit still open. The question is expected from the
        // arrow key that follows, which leaves row 0.
        grid(0)->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == grid(0); }));
        // The key is sent to whatever holds the focus, so the second press reaches the grid only
        // if the focus came back after the question.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(currentRow(grid(0)), 1);
        EXPECT_EQ(QApplication::focusWidget(), grid(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(currentRow(grid(0)), 2);
        // The first press asks and settles the edit; the second, from row 1 to row 2, has nothing
        // to ask about.
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(greetings()[0], a == Answer::Yes ? u"1 おはようございます あさ"_s : u"1 おはようございます おはよう"_s);
        startAgain();
        asked.clear();
    }
}

// Three steps: an untouched new entry, one kept by キャンセル, and that same entry saved by はい. The
// last step works on what the second one left in the dialog.
TEST_F(UnsavedEditTest, ANewEntryWithSomethingTypedAsksBeforeItIsLeft)
{
    // Nothing typed: closing asks nothing.
    openOn(0);
    click(control<QPushButton>("P0_Bt_CreTxt"));
    QTest::keyClick(text(), Qt::Key_Escape);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(asked.isEmpty());

    // Withdrawn: still the new entry, as typed.
    openOn(0);
    click(control<QPushButton>("P0_Bt_CreTxt"));
    type(text(), u"こんばんは"_s);
    answer = Answer::Cancel;
    QTest::keyClick(text(), Qt::Key_Escape);
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_FALSE(closed());
    EXPECT_EQ(mode()->text(), u"新規登録モード"_s);
    EXPECT_EQ(text()->toPlainText(), u"こんばんは"_s);

    // Saved, then left.
    answer = Answer::Yes;
    // Leaves by a tab this time, so that saving and then changing page are both seen.
    clickTab(1);
    EXPECT_EQ(tabs()->currentIndex(), 1);
    // Number 5 follows the four seeded phrases, and the trailing space comes from the empty
    // reading.
    EXPECT_EQ(greetings().last(), u"5 こんばんは "_s);
    // One question from Esc and one from the tab.
    EXPECT_EQ(asked.size(), 2);
}

// A refused save has to stop the leaving as well. Both halves check the message, the place the
// user is in and the content of the editor.
TEST_F(UnsavedEditTest, ASaveRefusedAfterYesKeepsTheUserWhereTheyWere)
{
    // A new phrase with only its reading: the text is missing.
    openOn(0);
    click(control<QPushButton>("P0_Bt_CreTxt"));
    type(yomi(), u"よみだけ"_s);
    answer = Answer::Yes;
    click(control<QPushButton>("BitBtn4"));
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_EQ(informed, QStringList{u"登録語が未入力です"_s});
    EXPECT_FALSE(closed());
    EXPECT_EQ(mode()->text(), u"新規登録モード"_s);
    EXPECT_EQ(yomi()->text(), u"よみだけ"_s);

    // A dictionary's name emptied, then another row clicked: the row stays, so does the edit.
    informed.clear();
    // `answer` is still はい, so the tab click tries the same incomplete entry again and must be
    // refused in the same way.
    clickTab(2);
    EXPECT_EQ(tabs()->currentIndex(), 0) << "the refused save keeps the page too";
    EXPECT_EQ(informed, QStringList{u"登録語が未入力です"_s});
    // Throws the dialog away with its unfinished entry, without going through closing and its
    // question.
    dialog.reset();

    openOn(2);
    informed.clear();
    clickRow(2, 1);
    type(control<QLineEdit>("P2_Ed_DicName"), QString());
    clickRow(2, 2);
    EXPECT_EQ(informed, QStringList{u"辞書名は必須入力です"_s});
    EXPECT_EQ(currentRow(grid(2)), 1);
    EXPECT_EQ(control<QLineEdit>("P2_Ed_DicName")->text(), QString());
    // The emptied name must not have reached the database.
    EXPECT_EQ(column(u"SELECT Cate1Name FROM Tm_Cate1 WHERE Cate1CD = 11"_s), QStringList{u"仕事"_s});
}

// The buttons that start a new entry (新規登録 on both phrase pages, 新辞書作成 and
// 新カテゴリ作成) ask first too: はい saves and starts it, いいえ drops the edit and starts
// it, キャンセル stays on the edited row.
class UnsavedEditNewEntryTest : public UnsavedEditTest {
protected:
    // `edited` is a function because the editor has to be read from the dialog open at that
    // moment. `query` follows the edited row, while codeBox and nextCode belong to the new entry.
    struct Case {
        const char* what;
        int page;
        int row;
        const char* button;
        std::function<QString()> edited;  // the editor that was typed in
        QString typed;
        QString query;  // the edited row as stored
        QString saved;  // … after はい
        const char* codeBox;
        QString nextCode;  // the new entry's number
        QString newMode;
    };
    // The expected numbers follow the seeded rows: phrase 5 after 4, dictionary 13 after 12,
    // category 3 after 2. Both phrase pages expect 5, as plain and date phrases are numbered
    // together. A change in seed() has to be carried over here.
    std::vector<Case> cases()
    {
        // Turns a control name into a function that reads that line edit when called. The returned
        // lambda keeps the bare pointer, so the name must outlive it, as a string literal does.
        const auto lineEdit = [this](const char* name) { return [this, name] { return control<QLineEdit>(name)->text(); }; };
        return {
            {"新規登録 on the phrase page", 0, 1, "P0_Bt_CreTxt", lineEdit("P0_Ed_Yomi"), u"こんにちわ"_s,
             u"SELECT Yomi FROM T_Str WHERE Cate1CD = 11 AND Cate2CD = 1 AND SeqNo = 2"_s, u"こんにちわ"_s,
             "P0_Ed_SeqNo", u"5"_s, kNewEntryModeCaption},
            {"新規登録 on the date page", 1, 0, "P1_Bt_CreTxt",
             [this] { return control<QPlainTextEdit>("P1_Me_StrTxt")->toPlainText(); }, u"yyyy-mm-dd"_s,
             u"SELECT StrTxt FROM T_Str WHERE Cate1CD = 11 AND Cate2CD = 1 AND SeqNo = 3"_s, u"日,+,1,yyyy-mm-dd"_s,
             "P1_Ed_SeqNo", u"5"_s, kNewEntryModeCaption},
            {"新辞書作成", 2, 1, "P2_Bt_CreDic", lineEdit("P2_Ed_DicName"), u"仕事用"_s,
             u"SELECT Cate1Name FROM Tm_Cate1 WHERE Cate1CD = 11"_s, u"仕事用"_s, "P2_Ed_DicCD", u"13"_s,
             kNewDicModeCaption},
            {"新カテゴリ作成", 3, 0, "P3_Bt_CreCate", lineEdit("P3_Ed_CateName"), u"ごあいさつ"_s,
             u"SELECT Cate2Name FROM Tm_Cate2 WHERE Cate1CD = 11 AND Cate2CD = 1"_s, u"ごあいさつ"_s,
             "P3_Ed_CateCD", u"3"_s, kNewCateModeCaption},
        };
    }
    QLabel* modeOf(int page) const
    {
        return control<QLabel>(QByteArray("P" + QByteArray::number(page) + "_Lb_Mode").constData());
    }
    // Types `typed` into the case's editor.
    void edit(const Case& c, const QString& typed)
    {
        switch (c.page) {
        case 0:
            type(yomi(), typed);
            break;
        case 1:
            type(control<QPlainTextEdit>("P1_Me_StrTxt"), typed);
            break;
        case 2:
            type(control<QLineEdit>("P2_Ed_DicName"), typed);
            break;
        default:
            type(control<QLineEdit>("P3_Ed_CateName"), typed);
            break;
        }
    }
    // The edited row, still current, its edit kept and savable.
    void expectStillOnTheEdit(const Case& c, const QString& typed)
    {
        EXPECT_EQ(modeOf(c.page)->text(), kEditModeCaption);
        EXPECT_EQ(currentRow(grid(c.page)), c.row);
        EXPECT_TRUE(grid(c.page)->isEnabled());
        EXPECT_EQ(c.edited(), typed) << "the edit is intact";
        EXPECT_TRUE(save(c.page)->isEnabled());
    }
};

TEST_F(UnsavedEditNewEntryTest, PressedOverAnEditTheyAskAndFollowTheAnswer)
{
    for (const Case& c : cases()) {
        for (Answer a : {Answer::Cancel, Answer::No, Answer::Yes}) {
            SCOPED_TRACE(std::string(c.what) + " answered " + std::to_string(static_cast<int>(a)));
            openOn(c.page);
            clickRow(c.page, c.row);
            ASSERT_EQ(currentRow(grid(c.page)), c.row);
            const QStringList before = column(c.query);
            asked.clear();
            answer = a;
            edit(c, c.typed);
            ASSERT_TRUE(save(c.page)->isEnabled());
            // The button must settle the old edit before it clears the editors for the new entry.
            click(control<QPushButton>(c.button));
            EXPECT_EQ(asked, QStringList{kQuestion});
            if (a == Answer::Cancel) {
                expectStillOnTheEdit(c, c.typed);
                EXPECT_EQ(column(c.query), before);
                // The kept edit is the one saved.
                click(save(c.page));
                EXPECT_EQ(column(c.query), QStringList{c.saved});
            } else {
                EXPECT_EQ(modeOf(c.page)->text(), c.newMode);
                EXPECT_EQ(control<QLineEdit>(c.codeBox)->text(), c.nextCode);
                // Neither a saved nor a dropped edit may be carried into the new entry's editor.
                EXPECT_EQ(c.edited(), QString()) << "the new entry starts blank";
                // While a new entry is open the grid is disabled, so no row can be picked.
                EXPECT_FALSE(grid(c.page)->isEnabled());
                // This reads the row that was edited; the new entry itself is not saved here.
                EXPECT_EQ(column(c.query), a == Answer::Yes ? QStringList{c.saved} : before);
                EXPECT_EQ(sounds().size(), a == Answer::Yes ? 1 : 0);
            }
            EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
            startAgain();
        }
    }
}

TEST_F(UnsavedEditNewEntryTest, ASaveRefusedAfterYesStaysOnTheEditedRow)
{
    // Indexed by page, so its order must stay that of the page numbers.
    const QString why[] = {u"登録語が未入力です"_s, u"登録語が未入力です"_s, u"辞書名は必須入力です"_s,
                           u"カテゴリ名は必須入力です"_s};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        openOn(c.page);
        clickRow(c.page, c.row);
        const QStringList before = column(c.query);
        informed.clear();
        answer = Answer::Yes;
        // The phrase pages refuse an empty text, the others an empty name.
        if (c.page == 0)
            type(text(), QString());
        else
            edit(c, QString());
        click(control<QPushButton>(c.button));
        // The message appears once, and the new entry must not start after it.
        EXPECT_EQ(informed, QStringList{why[c.page]});
        EXPECT_EQ(modeOf(c.page)->text(), kEditModeCaption);
        EXPECT_EQ(currentRow(grid(c.page)), c.row);
        EXPECT_TRUE(save(c.page)->isEnabled()) << "the edit is kept";
        EXPECT_EQ(column(c.query), before);
        EXPECT_TRUE(sounds().isEmpty());
        startAgain();
    }
}

// Nothing typed, a new entry starts without a question (the fixture fails any).
TEST_F(UnsavedEditNewEntryTest, WithoutAnEditTheyStartAtOnce)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        openOn(c.page);
        clickRow(c.page, c.row);
        click(control<QPushButton>(c.button));
        EXPECT_EQ(modeOf(c.page)->text(), c.newMode);
        EXPECT_EQ(control<QLineEdit>(c.codeBox)->text(), c.nextCode);
        EXPECT_TRUE(asked.isEmpty());
        startAgain();
    }
}

} // namespace
} // namespace wk
