// The conversion-table editor of the options dialog: loading, key checks, rows added and
// deleted, saving.
#include "settings/ConversionTable.h"
#include "tests/options/OptionFixture.h"

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Takes the conversion table through a whole round: a test writes an environment's file, opens the
// dialog on it, edits cells or presses keys, and compares the rows on screen, the recorded errors
// or the bytes saved. The file has to be written before open(), since the dialog loads it then.
// The helpers work on the table of the open dialog; rows() turns what is shown into the type the
// file functions use, so both sides compare directly.
class ConversionEditorTest : public test::OptionFixture {
protected:
    ConversionTable rows() const
    {
        ConversionTable shown;
        for (int r = 0; r < table()->rowCount(); ++r)
            shown.append({table()->item(r, 0)->text(), table()->item(r, 1)->text()});
        return shown;
    }
    // Sets the text on the item itself, with no cell editor, so the dialog's check of a key must
    // hang on the change of the item.
    void edit(int row, int column, const QString& text) { table()->item(row, column)->setText(text); }
    void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Insert can leave a cell editor open; taking the focus back ends that before the next key
        // goes to the table.
        table()->setFocus();
        QTest::keyClick(table(), pressed, modifiers);
    }
};

TEST_F(ConversionEditorTest, AFileIsShownInItsOrderAndSavedBackAsItWas)
{
    // "b" is an after-text and then a key, which is no clash; quotes, a comma and an empty row
    // must survive the file's format.
    const ConversionTable file = {{u"a"_s, u"b"_s}, {u"b"_s, u"c"_s}, {u"引用\"符\""_s, u"カンマ,入り"_s}, {QString(), QString()}};
    WriteConversionFile(ConversionFile(host.folders, 0), file);
    open();
    EXPECT_EQ(rows(), file);
    click(ok());
    EXPECT_EQ(ReadConversionFile(ConversionFile(host.folders, 0)), file);
}

TEST_F(ConversionEditorTest, AnEnvironmentWithoutATableKeepsTheRowsShownAndSavesThem)
{
    WriteConversionFile(ConversionFile(host.folders, 0), {{u"x"_s, u"y"_s}});
    QFile::remove(ConversionFile(host.folders, 1));
    open();
    pickEnvironment(1);
    EXPECT_EQ(rows(), (ConversionTable{{u"x"_s, u"y"_s}}));
    click(ok());
    EXPECT_EQ(ReadConversionFile(ConversionFile(host.folders, 1)), (ConversionTable{{u"x"_s, u"y"_s}}));
}

TEST_F(ConversionEditorTest, KeysWithAnEqualsSignOrTakenAlreadyAreRefused)
{
    WriteConversionFile(ConversionFile(host.folders, 0), {{u"abc"_s, u"1"_s}, {u"def"_s, u"2"_s}});
    open();
    struct Case {
        QString typed;
        QString message;
    };
    // An empty message marks a text that is accepted. "ABC" is refused because row 0 holds "abc":
    // keys are compared without regard to case.
    const Case cases[] = {
        {u"a=b"_s, u"キーは等号記号（“=”）を含めません。"_s},
        {u"ABC"_s, u"キー名 \"ABC\" はすでに存在します"_s},
        {u"ghi"_s, QString()},
        {QString(), QString()},
    };
    // The cases build on one another: row 1 stays "def" through two refusals, becomes "ghi" and
    // then empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        errors.clear();
        const QString before = table()->item(1, 0)->text();
        // Apply is cleared first, so finding it enabled afterwards is the work of this edit.
        click(apply());
        edit(1, 0, c.typed);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty());
            EXPECT_EQ(table()->item(1, 0)->text(), c.typed);
            EXPECT_TRUE(apply()->isEnabled());
        } else {
            EXPECT_EQ(errors, QStringList{c.message});
            EXPECT_EQ(table()->item(1, 0)->text(), before) << "the refused key is not kept";
        }
    }
    // An after-text may hold anything.
    click(apply());
    edit(0, 1, u"x=y"_s);
    EXPECT_TRUE(apply()->isEnabled());
}

TEST_F(ConversionEditorTest, AFileThatBreaksTheRulesStopsAtThatLine)
{
    WriteConversionFile(ConversionFile(host.folders, 0),
                        {{u"first"_s, u"1"_s}, {u"Same"_s, u"2"_s}, {u"same"_s, u"3"_s}, {u"last"_s, u"4"_s}});
    open();
    EXPECT_EQ(errors, QStringList{u"キー名 \"Same\" はすでに存在します"_s});
    // The outcome shows a load from the last row up: "last" and "same" go in, "Same" clashes with
    // "same" and ends it, and "first" is not reached.
    EXPECT_EQ(rows(), (ConversionTable{{u"same"_s, u"3"_s}, {u"last"_s, u"4"_s}})) << "the rows read before it stay";
}

TEST_F(ConversionEditorTest, InsertAddsARowAndCtrlDeleteRemovesOneButNeverTheLast)
{
    WriteConversionFile(ConversionFile(host.folders, 0), {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}});
    open();
    table()->setCurrentCell(1, 0);
    key(Qt::Key_Insert);
    // The empty row takes index 1, the current one, and pushes "b" down to 2.
    EXPECT_EQ(rows(), (ConversionTable{{u"a"_s, u"1"_s}, {}, {u"b"_s, u"2"_s}}));
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rows(), (ConversionTable{{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}));
    // Three presses against two rows: one removes a row, and the others leave the remaining one
    // empty.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(rows(), (ConversionTable{{}})) << "one empty row stays";
    click(ok());
    EXPECT_EQ(ReadConversionFile(ConversionFile(host.folders, 0)), (ConversionTable{{}}));
}

// What is typed lands in the cell clicked, whatever the pace: a click on the current cell
// once waited a double-click's time before editing, and keys typed meanwhile were lost or
// went into another cell.
TEST_F(ConversionEditorTest, TypingAfterAClickLandsInTheClickedCellAtAnyPace)
{
    // The pauses lie on both sides of Qt's usual double-click interval of 400 ms.
    for (const int pause : {0, 30, 250, 1000}) {
        SCOPED_TRACE(pause);
        // Written anew for each pass, as the pass before saved three rows to it.
        WriteConversionFile(ConversionFile(host.folders, 0), {{u"k1"_s, u"v1"_s}, {u"x"_s, u"y"_s}});
        open();
        QTableWidget* grid = table();
        const auto clickCell = [&](int row, int column) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
        };
        const auto press = [&](Qt::Key key) {
            // The focus may be in a cell editor or in the table, so the key goes where a user's
            // would.
            QTest::keyClick(QApplication::focusWidget(), key);
            QTest::qWait(pause);
        };
        grid->setFocus();
        clickCell(1, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->currentRow() == 1; }));
        press(Qt::Key_Insert);  // a new row above, its key cell being edited
        press(Qt::Key_Escape);  // leaves the editor, not the dialog
        ASSERT_TRUE(dialog->isVisible());
        clickCell(1, 0);
        QTest::qWait(pause);
        for (Qt::Key key : {Qt::Key_A, Qt::Key_Tab, Qt::Key_B, Qt::Key_Return})
            press(key);
        const ConversionTable typed{{u"k1"_s, u"v1"_s}, {u"a"_s, u"b"_s}, {u"x"_s, u"y"_s}};
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == typed; }, 5000));
        EXPECT_EQ(rows(), typed);
        click(ok());
        EXPECT_EQ(ReadConversionFile(ConversionFile(host.folders, 0)),
                  (ConversionTable{{u"k1"_s, u"v1"_s}, {u"a"_s, u"b"_s}, {u"x"_s, u"y"_s}}));
        // open() builds the new dialog before it lets go of the old one, so the old one is
        // destroyed here.
        dialog.reset();
    }
}

TEST_F(ConversionEditorTest, AFileKeepsItsEncodingAndWhatItCannotHoldIsRefused)
{
    const QString path = ConversionFile(host.folders, 0);
    const ConversionTable table = {{u"前"_s, u"後"_s}, {QString(100000, u'長'), u"長い行"_s}};
    WriteConversionFile(path, table, ConversionFileForm{ByteOrderMark::Utf16LE, u"\n"_s});
    const QByteArray before = test::ReadBytes(path);
    open();
    click(ok());
    EXPECT_EQ(test::ReadBytes(path), before) << "saved again byte for byte";

    // A lone surrogate cannot be written as UTF-8: refused, and nothing is saved.
    WriteConversionFile(path, table, ConversionFileForm{ByteOrderMark::Utf8, u"\r\n"_s});
    const QByteArray utf8 = test::ReadBytes(path);
    const QByteArray settings = test::ReadBytes(host.folders.IniPath);
    open();
    edit(0, 1, u"x"_s + QChar(0xD800));
    // A changed check box gives the save a settings key to write, so unchanged bytes in the
    // settings file prove that it stopped before them.
    control<QCheckBox>("CB_CrLf")->setChecked(!control<QCheckBox>("CB_CrLf")->isChecked());
    click(ok());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(test::ReadBytes(path), utf8);
    EXPECT_EQ(test::ReadBytes(host.folders.IniPath), settings) << "no key was written either";
}

} // namespace
} // namespace wk
