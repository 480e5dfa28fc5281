// The version dialog: the file version, the log's end shown and the log trimmed to it.
#include "platform/fake/FakeFiles.h"
#include "tests/movenumber/DialogFixture.h"
#include "version/U8_About.h"
#include "tests/support/FindControl.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Opens the version dialog on a fake file service and a log path in the test's directory. A test
// sets the version or writes the log first, then calls open().
class AboutTest : public test::DialogFixture {
protected:
    // Each call replaces the dialog of the call before, so one test can look at several starting
    // states.
    void open()
    {
        dialog = std::make_unique<TF8_About>(files, log, QIcon());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    template <class T>
    T* control(const char* name) const
    {
        return test::FindControl<T>(*dialog, name);
    }
    void clickPicture() { QTest::mouseClick(control<QLabel>("ProgramIcon"), Qt::LeftButton); }
    // Both ends are included, and every line ends in CR LF, so the result can be compared byte for
    // byte with the trimmed file.
    static QByteArray Lines(int from, int to)
    {
        QByteArray bytes;
        for (int i = from; i <= to; ++i)
            bytes += "2026/12/15 9:00:00：起動 " + QByteArray::number(i) + "\r\n";
        return bytes;
    }

    // Declared before the dialog, which is given a reference to it, so that it is destroyed after
    // the dialog.
    FakeFiles files;
    QString log = dir.path(u"Wakuran.Log"_s);
    std::unique_ptr<TF8_About> dialog;
};

TEST_F(AboutTest, ShowsTheNameAndTheProgramFilesVersion)
{
    files.version = FileVersion{4, 4, 0, 1};
    open();
    EXPECT_EQ(dialog->windowTitle(), u"Wakuranバージョン情報"_s);
    EXPECT_EQ(control<QLabel>("ProductName")->text(), u"Wakuran 4"_s);
    EXPECT_EQ(control<QLabel>("Version")->text(), u"4.4.0.1"_s);
    EXPECT_FALSE(control<QPlainTextEdit>("Memo2")->isVisible());

    // The dialog is opened anew after the record is taken away; the label then shows a plain word
    // in place of the number.
    files.version.reset();
    open();
    EXPECT_EQ(control<QLabel>("Version")->text(), u"バージョン"_s) << "without a version record";
}

TEST_F(AboutTest, ThePictureShowsTheLogsLastHundredLinesAndTrimsTheLogToThem)
{
    struct Case {
        QByteArray log;
        QByteArray kept;
    };
    // Of 250 lines the last hundred are 151 to 250. A log of 40 is under the limit and must stay
    // whole.
    const Case cases[] = {{Lines(1, 250), Lines(151, 250)}, {Lines(1, 40), Lines(1, 40)}};
    for (const Case& c : cases) {
        test::WriteBytes(log, c.log);
        open();
        clickPicture();
        QPlainTextEdit* memo = control<QPlainTextEdit>("Memo2");
        EXPECT_TRUE(memo->isVisible());
        // The memo's text has LF breaks and none after the last line, so one is added here and the
        // file's CR LF are reduced to LF.
        EXPECT_EQ(memo->toPlainText() + u"\n"_s, QString::fromUtf8(c.kept).replace(u"\r\n"_s, u"\n"_s));
        EXPECT_EQ(test::ReadBytes(log), c.kept);
        // A second click shows the same and leaves the file so.
        const QString first = memo->toPlainText();
        clickPicture();
        EXPECT_EQ(memo->toPlainText(), first);
        EXPECT_EQ(test::ReadBytes(log), c.kept);
    }
}

TEST_F(AboutTest, AMissingLogIsReportedAndTheDialogStaysUsable)
{
    // No log was written in this test, so the click finds no file to read.
    open();
    clickPicture();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(control<QPlainTextEdit>("Memo2")->isVisible());
    // Looking for the log must not create an empty one.
    EXPECT_FALSE(QFile::exists(log));
    QTest::mouseClick(control<QPushButton>("BitBtn1"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
} // namespace wk
