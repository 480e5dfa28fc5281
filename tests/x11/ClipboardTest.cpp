/*
 * Tests clipboard writing, watching and reading against other real programs: xclip as an ordinary
 * owner and reader, and small helper programs as owners that misbehave. Notices from the desktop
 * are collected in changes, while reads go through one reader on a thread of their own. Ownership
 * moves between processes at its own pace, so the tests wait for a state to arrive before they
 * check what follows from it.
 */
#include "tests/x11/X11Support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

class Clipboard : public testing::Test {
protected:
    void SetUp() override
    {
        desktop.WatchClipboard([this](ClipboardChange change) { changes.append(change.ownWrite); });
    }
    void CopyElsewhere(const QByteArray& utf8)
    {
        // xclip leaves a process in the background that serves the text until another owner takes
        // the clipboard.
        RunProgram(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-i"_s}, utf8);
    }

    // As the program reads: on a thread of the reader's own, while this one answers for
    // the clipboard it owns.
    template <typename Result>
    Result OnReaderThread(std::function<Result(ClipboardReader&)> job)
    {
        // The job is captured by reference, which holds because get() below waits for the thread
        // before this function returns.
        auto result = std::async(std::launch::async, [&] { return job(*reader); });
        // A plain get() here would block this thread, and a read of text that this process owns
        // would wait for an answer that nobody gives.
        WaitUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 30s);
        return result.get();
    }
    ClipboardContent Read()
    {
        return OnReaderThread<ClipboardContent>([](ClipboardReader& r) { return r.Read(); });
    }
    QString Text() { return Read().text; }
    ClipboardStamp Stamp()
    {
        return OnReaderThread<ClipboardStamp>([](ClipboardReader& r) { return r.Stamp(); });
    }

    // Must stay above reader, whose initializer calls it.
    X11Desktop desktop;
    std::unique_ptr<ClipboardReader> reader = desktop.OpenClipboardReader();
    QList<bool> changes;  // ownWrite of each notice
};

TEST_F(Clipboard, OurTextIsReadByOthersAndAnnouncedAfterTheWrite)
{
    const QString text = u"定型文の貼り付け 😀\r\n2行目"_s;
    desktop.SetClipboardText(text);
    EXPECT_TRUE(changes.isEmpty()) << "never from inside the write";
    EXPECT_TRUE(WaitUntil([&] { return !changes.isEmpty(); }, 1s));
    // One write gives exactly one notice, marked as our own.
    EXPECT_EQ(changes, QList<bool>{true});
    // Compared as bytes, so the \r\n and the emoji must pass through unchanged.
    EXPECT_EQ(RunProgram(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}), text.toUtf8());
    const ClipboardContent read = Read();
    EXPECT_EQ(read.text, text);
    EXPECT_FALSE(read.secret) << "a Qt program's copy carries no secret mark";
}

TEST_F(Clipboard, TheStampTellsOneCopyFromTheNextWithoutTheText)
{
    desktop.SetClipboardText(u"first"_s);
    const ClipboardStamp first = Stamp();
    ASSERT_TRUE(first.Known()) << "Qt gives its TIMESTAMP";
    EXPECT_EQ(Stamp(), first);
    // A full read carries the same stamp as asking for the stamp alone, so the two can be compared
    // to see whether the text is still the one read before.
    EXPECT_EQ(Read().stamp, first);

    // Another owner's copy has another stamp.
    CopyElsewhere("from xclip");
    // The stamp is asked for only once the new text is there; earlier it could still be that of
    // "first".
    ASSERT_TRUE(WaitUntil([&] { return Text() == u"from xclip"_s; }, 10s));
    const ClipboardStamp other = Stamp();
    EXPECT_NE(other, first);
}

TEST_F(Clipboard, TextCopiedElsewhereIsAnnouncedAndRead)
{
    CopyElsewhere("クリップボード");
    ASSERT_TRUE(WaitUntil([&] { return !changes.isEmpty(); }, 2s));
    EXPECT_EQ(changes.constFirst(), false);
    EXPECT_EQ(Text(), u"クリップボード"_s);

    // Large texts travel in chunks.
    QByteArray large;
    // Each line is 26 bytes, five kana of three bytes and eleven of one, so the loop stops at 57
    // 693 lines or 1 500 018 bytes.
    while (large.size() < 1'500'000)
        large += "あいうえお1234567890\n";
    // xclip may return before its copy in the background owns the clipboard.
    CopyElsewhere(large);
    EXPECT_TRUE(WaitUntil([&] { return Text().toUtf8() == large; }, 10s));

    desktop.UnwatchClipboard();
    const qsizetype seen = changes.size();
    CopyElsewhere("later");
    // The condition is never true, so this simply lets 300 ms pass in which a late notice could
    // still arrive.
    WaitUntil([] { return false; }, 300ms);
    EXPECT_EQ(changes.size(), seen) << "no notices after unwatching";
}

TEST_F(Clipboard, ATextWhoseOwnerChangesOrWillNotSayIfItIsSecretCountsAsSecret)
{
    CopyElsewhere("an ordinary copy");
    ASSERT_TRUE(WaitUntil([&] { return Text() == u"an ordinary copy"_s; }, 10s));
    // The ordinary case first: a copy without a mark from a steady owner is not secret, so the
    // results below come from how the helpers behave.
    EXPECT_FALSE(Read().secret);

    QProcess hostile;
    hostile.start(QCoreApplication::applicationDirPath() + u"/wk_switching_owner"_s);
    // The helper's first output is taken as the sign that it owns the clipboard; reading earlier
    // could still give the xclip text.
    ASSERT_TRUE(hostile.waitForReadyRead(5000));
    const ClipboardContent read = Read();
    EXPECT_EQ(read.text, u"hunter2-switched"_s);
    EXPECT_TRUE(read.secret) << "the mark was asked of another owner than the text";
    // Ended before the next helper starts, so that the two do not compete for the clipboard.
    hostile.kill();
    hostile.waitForFinished(3000);

    // An owner that never says whether its text is secret has it treated as secret.
    QProcess silent;
    silent.start(QCoreApplication::applicationDirPath() + u"/wk_switching_owner"_s, {u"--silent-mark"_s});
    ASSERT_TRUE(silent.waitForReadyRead(5000));
    const ClipboardContent unsure = Read();
    EXPECT_EQ(unsure.text, u"hunter2-switched"_s);
    EXPECT_TRUE(unsure.secret);
    silent.kill();
    silent.waitForFinished(3000);
}

TEST_F(Clipboard, AnOwnerThatNeverAnswersGivesEmptyTextWithinASecond)
{
    QProcess mute;
    mute.start(QCoreApplication::applicationDirPath() + u"/wk_mute_owner"_s);
    ASSERT_TRUE(mute.waitForReadyRead(5000));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Text(), QString());
    // The 200 ms above the promised second leave room for starting the thread and for the waiting
    // loop.
    EXPECT_LT(timer.elapsed(), 1200);
    mute.kill();
    mute.waitForFinished();
}

} // namespace
} // namespace wk::test
