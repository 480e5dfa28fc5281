// The maintenance dialog's frame and its dictionary page.
#include "widgets/RowColours.h"
#include "tests/maintenance/DicMenteFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// How many descriptors of this process are open on the file.
int OpenDescriptorsOn(const QString& path)
{
    // The links in /proc/self/fd name the resolved file, so the path is resolved in the same way
    // before the two are compared.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // The folder has one entry for each open descriptor, so a file opened twice counts twice. This
    // works only where /proc exists, as on Linux.
    for (const QFileInfo& fd : QDir(u"/proc/self/fd"_s).entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() == target)
            ++count;
    }
    return count;
}

// Checks the dialog's frame and its dictionary page on dictionary 1, which comes with the
// template, and three added ones. In code order 1, 11, 12 and 14 are grid rows 0 to 3, and the
// tests address them by these positions. A test opens the page with openDicPage(), works the
// controls, then compares the editors, the table, the sounds and the pauses.
class DicMenteTest : public test::DicMenteFixture {
protected:
    DicMenteTest()
    {
        InsertDic(dm, {u"11"_s, u"仕事"_s, u"しごと"_s, false});
        InsertDic(dm, {u"12"_s, u"隠した辞書"_s, u"かくした"_s, false});
        // Dictionary 12 is hidden by a second write. Tests rely on it being row 2, with its box
        // ticked and its text grey.
        UpdateDic(dm, {u"12"_s, u"隠した辞書"_s, u"かくした"_s, true});
        InsertDic(dm, {u"14"_s, u"趣味"_s, QString(), false});
    }

    // The dialog shown, on its dictionary page.
    void openDicPage()
    {
        openDialog();
        tabs()->setCurrentIndex(2);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(tabs()->currentWidget()->objectName(), u"TS_Dic"_s);
    }

    QTableView* grid() const { return control<QTableView>("P2_DBG_Dic"); }
    QLineEdit* code() const { return control<QLineEdit>("P2_Ed_DicCD"); }
    QLineEdit* name() const { return control<QLineEdit>("P2_Ed_DicName"); }
    QLineEdit* yomi() const { return control<QLineEdit>("P2_Ed_Yomi"); }
    QCheckBox* hidden() const { return control<QCheckBox>("P2_CB_DELFlg"); }
    QLabel* mode() const { return control<QLabel>("P2_Lb_Mode"); }
    QPushButton* newDic() const { return control<QPushButton>("P2_Bt_CreDic"); }
    QPushButton* save() const { return control<QPushButton>("P2_Bt_OK"); }
    QPushButton* cancel() const { return control<QPushButton>("P2_Bt_Can"); }

    // These three hide the fixture's helpers of the same names, which take a grid as argument, and
    // work on this page's grid instead.
    int currentRow() const { return grid()->currentIndex().row(); }
    void goToRow(int row) { grid()->setCurrentIndex(grid()->model()->index(row, 0)); }
    QString shown(int row, int column) const { return grid()->model()->index(row, column).data().toString(); }
    using DicMenteFixture::type;

    QStringList editors() const
    {
        return {code()->text(), name()->text(), yomi()->text(), hidden()->isChecked() ? u"hidden"_s : u"shown"_s};
    }
    // Read from the table in code order, so at the start the index equals the grid row:
    // dictionaries()[3] is dictionary 14. A save with a higher code appends to the end.
    QStringList dictionaries() { return column(u"SELECT Cate1CD || ' ' || Cate1Name || ' ' || Yomi || ' ' || DELFlg FROM Tm_Cate1 ORDER BY Cate1CD"_s); }
};

TEST_F(DicMenteTest, TheFrameHasItsCaptionSizeAndPagesAndEveryPageCanBeVisited)
{
    openDialog();
    EXPECT_EQ(dialog->windowTitle(), u"Wakuran登録語メンテナンス"_s);
    EXPECT_EQ(dialog->size(), QSize(792, 566));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // Both centres are rounded to whole pixels, so each axis may be off by one; the limit of 2
    // below is the sum of both axes.
    const QPoint offCentre = dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << "centred on the screen";
    EXPECT_EQ(tabs()->currentIndex(), 0) << "every opening starts on page 1";
    const QStringList names = {u"TS_Word"_s, u"TS_Date"_s, u"TS_Dic"_s, u"TabSheet2"_s};
    const QStringList captions = {u"登録語の編集"_s, u"登録語の編集（日時形式）"_s, u"辞書名の編集"_s, u"カテゴリ名の編集"_s};
    ASSERT_EQ(tabs()->count(), 4);
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(tabs()->widget(page)->objectName(), names[page]);
        EXPECT_EQ(tabs()->tabText(page), captions[page]);
    }
    EXPECT_EQ(control<QPushButton>("BitBtn4")->text(), u"閉じる(&C)"_s);
    // Enters every page at least once, and page 2 from three different neighbours: from 1, from 0
    // and from 3. An error on any of these moves would be collected in errors.
    for (int page : {1, 2, 3, 0, 2, 3, 2})
        tabs()->setCurrentIndex(page);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // The close button closes the dialog.
    click(control<QPushButton>("BitBtn4"));
    // Closing only takes the dialog off the screen. The object still belongs to the fixture, so it
    // can be asked here.
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DicMenteTest, ThePageShowsItsControlsColumnsAndColours)
{
    openDicPage();
    const std::pair<const char*, QString> labels[] = {
        {"Label6", u"辞書一覧"_s}, {"Label7", u"辞書番号"_s}, {"Label8", u"辞書名（必須入力）"_s},
        {"Label9", u"読み方（または説明）"_s}, {"P2_Lb_Mode", u"修正モード"_s}};
    for (const auto& [label, text] : labels)
        EXPECT_EQ(control<QLabel>(label)->text(), text) << label;
    EXPECT_EQ(newDic()->text(), u"新辞書作成"_s);
    EXPECT_EQ(hidden()->text(), u"非表示設定"_s);
    EXPECT_EQ(save()->text(), u"更新"_s);
    EXPECT_EQ(cancel()->text(), u"キャンセル"_s);
    EXPECT_TRUE(code()->isReadOnly());
    EXPECT_FALSE(code()->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(grid()->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(code()->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(mode()->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_TRUE(mode()->font().bold());
    EXPECT_EQ(grid()->size(), QSize(529, 433));

    struct Column {
        QString title;
        int width;
        Qt::Alignment alignment;
    };
    const Column columns[] = {{u"No."_s, 32, Qt::AlignRight},
                              {u"辞書名"_s, 200, Qt::AlignLeft},
                              {u"読み方"_s, 200, Qt::AlignLeft},
                              {u"削除設定"_s, 56, Qt::AlignHCenter}};
    QAbstractItemModel* model = grid()->model();
    ASSERT_EQ(model->columnCount(), 4);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), columns[c].title);
        // All titles are centred here, whatever the alignment of the cells below them. The
        // category page differs: its first title is right-aligned.
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  Qt::AlignHCenter);
        EXPECT_EQ(grid()->columnWidth(c), columns[c].width);
        EXPECT_EQ(model->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  columns[c].alignment);
    }
    ASSERT_EQ(model->rowCount(), 4);
    // The flag column shows the words False and True, although the table stores 0 and 1.
    const QStringList rows[] = {{u"1"_s, u"クリップボード"_s, u""_s, u"False"_s},
                                {u"11"_s, u"仕事"_s, u"しごと"_s, u"False"_s},
                                {u"12"_s, u"隠した辞書"_s, u"かくした"_s, u"True"_s},
                                {u"14"_s, u"趣味"_s, u""_s, u"False"_s}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(shown(r, c), rows[r][c]) << r << "," << c;

    // A hidden dictionary stays listed, drawn in grey; the others in the grid's blue.
    auto* colours = qobject_cast<RowColours*>(grid()->itemDelegate());
    // The cast gives null when the grid has some other delegate, so the test must stop here before
    // using it.
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->TextColour(0), QColor(0, 0, 255));
    EXPECT_EQ(colours->TextColour(2), QColor(128, 128, 128));
}

TEST_F(DicMenteTest, EnteringThePageShowsTheClipboardDictionaryWithItsNameLocked)
{
    openDicPage();
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(editors(), QStringList({u"1"_s, u"クリップボード"_s, u""_s, u"shown"_s}));
    EXPECT_FALSE(name()->isEnabled());
    // The focus goes to the reading because the name, which otherwise gets it, is locked for
    // dictionary 1.
    EXPECT_EQ(dialog->focusWidget(), yomi());
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    EXPECT_TRUE(grid()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(cancel()->isEnabled());
    // The list needs its element type written out, since the three pointers have different types
    // and none could be deduced from them.
    for (QWidget* w : std::initializer_list<QWidget*>{yomi(), hidden(), newDic()})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(DicMenteTest, MovingInTheGridRefillsTheEditorsAndOnlyAChangeEnablesSaveAndCancel)
{
    openDicPage();
    goToRow(2);
    EXPECT_EQ(editors(), QStringList({u"12"_s, u"隠した辞書"_s, u"かくした"_s, u"hidden"_s}));
    EXPECT_TRUE(name()->isEnabled());
    // Filling an editor from code also makes Qt send change signals. The page must tell its own
    // filling from the user's typing, or each move in the grid would count as an edit.
    EXPECT_FALSE(save()->isEnabled()) << "the page's own refill is no change";
    EXPECT_FALSE(cancel()->isEnabled());
    goToRow(0);
    EXPECT_EQ(editors(), QStringList({u"1"_s, u"クリップボード"_s, u""_s, u"shown"_s}));
    EXPECT_FALSE(name()->isEnabled());

    // Typing enables them.
    EXPECT_FALSE(save()->isEnabled());
    type(yomi(), u"くりっぷ"_s);
    EXPECT_TRUE(save()->isEnabled());
    EXPECT_TRUE(cancel()->isEnabled());
    click(cancel());
    // The cancel before this switched save off again, so the check box alone has to enable it.
    hidden()->click();
    EXPECT_TRUE(save()->isEnabled());
}

TEST_F(DicMenteTest, NewDictionariesTakeTheNextCodeAndTheModeStaysForTheNextOne)
{
    openDicPage();
    click(newDic());
    EXPECT_EQ(mode()->text(), u"新辞書作成モード"_s);
    // The highest code is 14, hence 15; the free number 13 is not used.
    EXPECT_EQ(editors(), QStringList({u"15"_s, u""_s, u""_s, u"shown"_s}));
    EXPECT_TRUE(name()->isEnabled());
    EXPECT_EQ(dialog->focusWidget(), name());
    EXPECT_FALSE(grid()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_TRUE(cancel()->isEnabled());

    type(name(), u"料理"_s);
    type(yomi(), u"りょうり"_s);
    hidden()->click();  // a new dictionary is shown whatever the flag says
    ASSERT_TRUE(save()->isEnabled());
    click(save());
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The flag is stored as 0 although the box was ticked before saving.
    EXPECT_EQ(dictionaries().last(), u"15 料理 りょうり 0"_s);
    // The fixture records the wait instead of sitting through it, so the length can be checked
    // exactly and the test stays fast.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)});
    // Calls made while the dialog was opening are left out by the fixture, so this is the sound of
    // the save alone.
    EXPECT_EQ(sounds(), QStringList{u"PlaySound OK.wav"_s});
    EXPECT_EQ(grid()->model()->rowCount(), 5) << "the grid was read again";

    EXPECT_EQ(mode()->text(), u"新辞書作成モード"_s);
    EXPECT_EQ(editors(), QStringList({u"16"_s, u""_s, u""_s, u"shown"_s}));
    EXPECT_TRUE(name()->isEnabled()) << "also while the grid shows the clipboard dictionary";
    EXPECT_EQ(dialog->focusWidget(), name());
    EXPECT_FALSE(grid()->isEnabled());

    // Another at once, then a fresh start from the button.
    type(name(), u"旅行"_s);
    click(save());
    EXPECT_EQ(dictionaries().last(), u"16 旅行  0"_s);
    // Nothing has been typed since the last save, so this press must raise no question; no answer
    // is set, and the fixture would report one as a failure.
    click(newDic());
    EXPECT_EQ(editors(), QStringList({u"17"_s, u""_s, u""_s, u"shown"_s}));
    EXPECT_EQ(sounds().size(), 2);

    // Ticking the flag afterwards in edit mode and saving hides it.
    click(cancel());
    // The rows are now 1, 11, 12, 14, 15 and 16, so index 4 is the dictionary made first in this
    // test.
    goToRow(4);
    ASSERT_EQ(code()->text(), u"15"_s);
    hidden()->click();
    click(save());
    EXPECT_EQ(dictionaries()[4], u"15 料理 りょうり 1"_s);
}

TEST_F(DicMenteTest, RefusedNamesShowTheirMessageAndWriteNothing)
{
    struct Case {
        const char* what;
        bool newDictionary;
        // Read only for an existing dictionary; a new one ignores it.
        int row;
        QString name;
        QString message;  // empty: the save goes through
    };
    // The cases share one database, and the two that write come last, so each refused case starts
    // from the same rows. Those two also show that the reserved name is compared exactly: a
    // trailing space or half-width letters make it a different name.
    const Case cases[] = {
        {"a new dictionary with the reserved name", true, 0, u"クリップボード"_s, u"この辞書名は使えません"_s},
        {"another dictionary renamed to it", false, 1, u"クリップボード"_s, u"この辞書名は使えません"_s},
        {"an empty new name", true, 0, u""_s, u"辞書名は必須入力です"_s},
        {"an emptied name", false, 3, u""_s, u"辞書名は必須入力です"_s},
        {"the name with a space added", false, 1, u"クリップボード "_s, QString()},
        {"the name in half-width katakana", true, 0, u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞ"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new dialog, which also restarts the count of sounds. The messages and
        // pauses are kept by the fixture and have to be cleared by hand.
        openDicPage();
        informed.clear();
        pauses.clear();
        const QStringList before = dictionaries();
        if (c.newDictionary) {
            click(newDic());
        } else {
            goToRow(c.row);
        }
        type(name(), c.name);
        // For the empty new name this is the only real edit, and it is what makes the save button
        // usable so that the refusal can be reached.
        type(yomi(), u"よみ"_s);
        const QStringList shownBefore = editors();
        const QString modeBefore = mode()->text();
        save()->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(informed.isEmpty());
            EXPECT_NE(dictionaries(), before);
            EXPECT_EQ(sounds().size(), 1);
            continue;
        }
        EXPECT_EQ(informed, QStringList{c.message});
        EXPECT_EQ(dictionaries(), before);
        EXPECT_TRUE(sounds().isEmpty()) << "a refused save plays nothing";
        EXPECT_TRUE(pauses.empty());
        // A refusal keeps the typed text and the mode, so the user can correct the name and save
        // again.
        EXPECT_EQ(editors(), shownBefore);
        EXPECT_EQ(mode()->text(), modeBefore);
        EXPECT_EQ(dialog->focusWidget(), name());
    }
}

TEST_F(DicMenteTest, SavingAnEditKeepsTheRowAndTheClipboardDictionaryKeepsItsName)
{
    openDicPage();
    goToRow(3);
    type(name(), u"趣味と娯楽"_s);
    type(yomi(), u"しゅみ"_s);
    click(save());
    EXPECT_EQ(dictionaries()[3], u"14 趣味と娯楽 しゅみ 0"_s);
    EXPECT_EQ(currentRow(), 3);
    EXPECT_EQ(editors(), QStringList({u"14"_s, u"趣味と娯楽"_s, u"しゅみ"_s, u"shown"_s}));
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    // After a save the focus returns to the first editor that can be used: the name here, the
    // reading for dictionary 1 below.
    EXPECT_EQ(dialog->focusWidget(), name());
    EXPECT_EQ(sounds(), QStringList{u"PlaySound OK.wav"_s});
    EXPECT_EQ(pauses.size(), 1u);

    // Dictionary 1: its reading and hidden flag are saved, its name stays.
    goToRow(0);
    EXPECT_FALSE(name()->isEnabled());
    type(yomi(), u"こぴー"_s);
    hidden()->click();
    click(save());
    EXPECT_EQ(dictionaries()[0], u"1 クリップボード こぴー 1"_s);
    EXPECT_EQ(currentRow(), 0);
    EXPECT_FALSE(name()->isEnabled());
    EXPECT_EQ(dialog->focusWidget(), yomi());

    // Left in new-dictionary mode, the page comes back with the name locked again.
    click(newDic());
    // Nothing was typed for the new dictionary, so leaving the page asks no question.
    tabs()->setCurrentIndex(3);
    tabs()->setCurrentIndex(2);
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    EXPECT_FALSE(name()->isEnabled());
}

TEST_F(DicMenteTest, CancelAndLeavingThePageDropTheEdits)
{
    openDicPage();
    goToRow(1);
    type(name(), u"書きかけ"_s);
    hidden()->click();
    click(cancel());
    EXPECT_EQ(editors(), QStringList({u"11"_s, u"仕事"_s, u"しごと"_s, u"shown"_s}));
    EXPECT_EQ(dialog->focusWidget(), name());
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(cancel()->isEnabled());

    click(newDic());
    type(name(), u"書きかけ"_s);
    click(cancel());
    EXPECT_EQ(mode()->text(), u"修正モード"_s);
    // The grid kept row 1 as its current row while the new entry was open, so cancelling fills the
    // editors from dictionary 11 and not from the first row.
    EXPECT_EQ(editors(), QStringList({u"11"_s, u"仕事"_s, u"しごと"_s, u"shown"_s}));
    EXPECT_TRUE(grid()->isEnabled());
    EXPECT_FALSE(save()->isEnabled());

    // Away and back: the first dictionary, nothing being edited.
    goToRow(2);
    type(yomi(), u"書きかけ"_s);
    // Leaving with an unsaved reading asks whether to save it. No drops the edit and still lets
    // the page change.
    answer = Answer::No;
    tabs()->setCurrentIndex(0);
    EXPECT_EQ(asked, QStringList{u"変更を保存しますか？"_s});
    tabs()->setCurrentIndex(2);
    // Coming back starts at the first row, not at row 2 where the page was left.
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(editors(), QStringList({u"1"_s, u"クリップボード"_s, u""_s, u"shown"_s}));
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(cancel()->isEnabled());
    EXPECT_EQ(dictionaries()[2], u"12 隠した辞書 かくした 1"_s) << "nothing was written";
    EXPECT_TRUE(sounds().isEmpty());
}

TEST_F(DicMenteTest, OneWheelNotchMovesTheFocusedGridByOneRow)
{
    openDicPage();
    grid()->setFocus();
    // The focus may arrive only after pending events have run, so the test waits for it; the
    // notches below act on the focused control.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->focusWidget() == grid(); }));
    QWidget* viewport = grid()->viewport();
    // By default the wheel turns vertically by delta. A second argument replaces that with any
    // other direction. Qt counts in eighths of a degree, so 120 is the usual 15-degree notch.
    const auto notch = [&](int delta, QPoint angle = {}) {
        const QPointF at(40, 10);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), angle.isNull() ? QPoint(0, delta) : angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    };
    notch(-120);  // towards the user
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(code()->text(), u"11"_s);
    notch(-120);
    notch(-120);
    // Three notches in all, one row each, lead from row 0 to row 3.
    EXPECT_EQ(currentRow(), 3);
    notch(120);  // away from the user
    EXPECT_EQ(currentRow(), 2);
    EXPECT_EQ(code()->text(), u"12"_s);
    notch(0, QPoint(120, 0));  // a sideways wheel is no notch
    EXPECT_EQ(currentRow(), 2);

    // The notch goes to the control with the focus, wherever the pointer is.
    yomi()->setFocus();
    notch(-120);
    // The event was sent to the grid, but the reading has the focus, so the row stays.
    EXPECT_EQ(currentRow(), 2);
    grid()->setFocus();
    const QPointF at(5, 5);
    QWheelEvent overLabel(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to a label, yet the focused grid moves from row 2 to row 3.
    QApplication::sendEvent(control<QLabel>("Label7"), &overLabel);
    EXPECT_EQ(currentRow(), 3);
}

TEST_F(DicMenteTest, ADoubleClickOnSaveSavesOnce)
{
    openDicPage();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    const auto doubleClick = [&](QWidget* button) {
        // Sent to the window instead of the button, so that Qt finds the target itself as with
        // real input. The button's centre therefore has to be given in the dialog's coordinates.
        QTest::mouseDClick(dialog->windowHandle(), Qt::LeftButton, {}, button->mapTo(dialog.get(), button->rect().center()));
    };

    click(newDic());
    type(name(), u"一度だけ"_s);
    doubleClick(save());
    EXPECT_TRUE(informed.isEmpty()) << informed.join(u'\n').toStdString();
    // After the first save the page offers an empty new dictionary. A second save from the same
    // double click would show up as a message about the missing name, another pause or another
    // row.
    EXPECT_EQ(pauses.size(), 1u);
    EXPECT_EQ(sounds().size(), 1);
    EXPECT_EQ(dictionaries().filter(u"一度だけ"_s).size(), 1);

    click(cancel());
    goToRow(1);
    type(yomi(), u"いちど"_s);
    doubleClick(save());
    // The counts go on from the first half: one save there and one here.
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(sounds().size(), 2);
    EXPECT_EQ(dictionaries()[1], u"11 仕事 いちど 0"_s);

    // Two clicks apart are two saves.
    EXPECT_FALSE(save()->isEnabled()) << "nothing left to save";
    type(yomi(), u"にど"_s);
    click(save());
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(dictionaries()[1], u"11 仕事 にど 0"_s);
}

TEST_F(DicMenteTest, NamesAreSavedAsTypedWhateverCharactersTheyHold)
{
    const QString names[] = {
        u"O'Reilly"_s, u"\"引用\""_s, u"100% 完了"_s, u"a;b"_s, u"x'); DROP TABLE Tm_Cate1;--"_s,
        u"_%_"_s, u"😀絵文字"_s, u"  前後の空白  "_s,
    };
    openDicPage();
    click(newDic());
    // The mode stays on after each save, so one press of the new button serves all eight names,
    // which get the codes 15 to 22.
    for (const QString& text : names) {
        type(name(), text);
        type(yomi(), text);
        click(save());
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The codes above 14 are exactly the rows saved in the loop.
    QStringList stored = column(u"SELECT Cate1Name FROM Tm_Cate1 WHERE Cate1CD > 14 ORDER BY Cate1CD"_s);
    QStringList readings = column(u"SELECT Yomi FROM Tm_Cate1 WHERE Cate1CD > 14 ORDER BY Cate1CD"_s);
    // Both columns must match the list character for character, including the outer spaces, the
    // quotes and the emoji.
    EXPECT_EQ(stored, QStringList(std::begin(names), std::end(names)));
    EXPECT_EQ(readings, stored);
    EXPECT_EQ(grid()->model()->rowCount(), 4 + static_cast<int>(std::size(names)));

    // Renamed in edit mode, the same.
    click(cancel());
    goToRow(1);
    type(name(), names[4]);
    click(save());
    EXPECT_EQ(shown(1, 1), names[4]);
}

TEST_F(DicMenteTest, ADatabaseErrorIsReportedAndThePageStaysUsable)
{
    openDicPage();
    goToRow(1);
    type(yomi(), u"消えた"_s);
    // SQLite keeps its write-ahead log and shared memory in files with these endings. All three
    // go, so nothing of the database is left on disk.
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(dbPath + suffix);
    click(save());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_TRUE(sounds().isEmpty());
    EXPECT_EQ(editors()[2], u"消えた"_s) << "the edit is kept";

    // The edit that could not be saved is dropped for the new dictionary.
    answer = Answer::No;
    // The unsaved reading raises the question, and looking up the next code then fails on the
    // missing database, which makes the second error.
    click(newDic());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(errors.size(), 2) << "the next code cannot be read either";

    // With the database back, the same page saves.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WK_DB_TEMPLATE), dbPath));
    click(cancel());
    tabs()->setCurrentIndex(0);
    tabs()->setCurrentIndex(2);
    // The copied template does not have the dictionaries added by the constructor, so the test
    // uses dictionary 1, which comes with the template.
    goToRow(0);
    type(yomi(), u"戻った"_s);
    click(save());
    // The count still stands at the two earlier errors, so this save reported none.
    EXPECT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    EXPECT_EQ(dictionaries()[0], u"1 クリップボード 戻った 0"_s);
    EXPECT_EQ(sounds().size(), 1);
}

TEST_F(DicMenteTest, ClosingReleasesEveryConnectionOnTheDatabase)
{
    // Setting up the test has already used the database. Closing everything first gives a clean
    // starting count of descriptors.
    dm.CloseAll();
    const int before = OpenDescriptorsOn(dbPath);
    test::RecordingList list;
    FillDicLookup(dm, list);
    FillCateLookup(dm, u"11"_s, list);
    openDicPage();
    goToRow(1);
    type(yomi(), u"書いた"_s);
    click(save());
    // Makes sure that a connection is really open and holds the file, as otherwise the checks
    // after the reset would pass without showing anything.
    ASSERT_TRUE(dm.ADOConnection4.Connected());
    ASSERT_GT(OpenDescriptorsOn(dbPath), before);
    dm.ADOConnection1.Close();  // the work channel belongs to the main window
    // Destroying the dialog has to close connections 4 and 5, after which the descriptor count is
    // back at its start. The fixture's own reset later finds nothing left to destroy.
    dialog.reset();
    EXPECT_FALSE(dm.ADOConnection4.Connected());
    EXPECT_FALSE(dm.ADOConnection5.Connected());
    EXPECT_EQ(OpenDescriptorsOn(dbPath), before);
}

} // namespace
} // namespace wk
