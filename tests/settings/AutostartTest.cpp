// Start at login: the autostart entry in a temporary configuration folder, read back as
// the desktop reads it.
#include "settings/Autostart.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

class Autostart : public testing::Test {
protected:
    QString entry() const { return dir.path(u"config/autostart/org.wakuran.Wakuran.desktop"_s); }
    // Returns the first Exec line without its line end, or a null string when there is none, so
    // that a comparison fails instead of reading past the end.
    QString execLine() const
    {
        for (const QString& line : QString::fromUtf8(test::ReadBytes(entry())).split(u'\n'))
            if (line.startsWith(u"Exec="_s))
                return line;
        return QString();
    }

    // Declared before the variable that is set from its path. Destruction runs the other way, so
    // the environment is restored before the folder goes.
    test::TempFolder dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", QFile::encodeName(dir.path(u"config"_s))};
};

TEST_F(Autostart, OnWritesAnEntryTheDesktopAcceptsAndOffRemovesIt)
{
    EXPECT_EQ(AutostartEntryPath(), entry());
    EXPECT_FALSE(IsAutostartOn());
    SetAutostart(true, u"/usr/bin/wakuran"_s);  // the folder does not exist yet
    EXPECT_TRUE(IsAutostartOn());
    EXPECT_EQ(execLine(), u"Exec=\"/usr/bin/wakuran\""_s);
    QProcess validate;
    // Needs the desktop-file-validate program on the machine; if it cannot be started, the wait
    // returns false and the test stops there.
    validate.start(u"desktop-file-validate"_s, {entry()});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    SetAutostart(true, u"/usr/bin/wakuran"_s);  // again: still one entry, still on
    EXPECT_TRUE(IsAutostartOn());
    SetAutostart(false, u"/usr/bin/wakuran"_s);
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_FALSE(IsAutostartOn());
    // Removing an entry that is not there must pass quietly, as an exception would fail the test.
    SetAutostart(false, u"/usr/bin/wakuran"_s);  // already off
}

TEST_F(Autostart, ProgramPathsAreQuotedAsTheFormatReadsThem)
{
    // Two layers of escaping add up. Inside the quotes $ becomes \$, and the file format's own
    // string rule doubles that backslash, giving \\$ in the file. A single backslash therefore
    // ends up as four. A percent sign is doubled because the format reads it as the start of a
    // field code.
    const struct {
        QString program;
        QString exec;
    } cases[] = {
        {u"/opt/my apps/wakuran"_s, u"Exec=\"/opt/my apps/wakuran\""_s},
        {u"/home/u/$HOME/100%/wakuran"_s, u"Exec=\"/home/u/\\\\$HOME/100%%/wakuran\""_s},
        {u"/tmp/a\"b/wakuran"_s, u"Exec=\"/tmp/a\\\\\"b/wakuran\""_s},
        {u"/tmp/back\\slash/wakuran"_s, u"Exec=\"/tmp/back\\\\\\\\slash/wakuran\""_s},
        {u"/home/ユーザー/wakuran"_s, u"Exec=\"/home/ユーザー/wakuran\""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        SetAutostart(true, c.program);
        EXPECT_EQ(execLine(), c.exec);
    }
}

TEST_F(Autostart, AnEntryTheDesktopSwitchedOffCountsAsOff)
{
    SetAutostart(true, u"/usr/bin/wakuran"_s);
    // Hidden=true is how the desktop entry format marks an entry as deleted, so the file's
    // existence alone does not mean on.
    test::WriteBytes(entry(), test::ReadBytes(entry()) + "Hidden=true\n");
    EXPECT_FALSE(IsAutostartOn());
    SetAutostart(true, u"/usr/bin/wakuran"_s);
    EXPECT_TRUE(IsAutostartOn()) << "turning it on again writes a fresh entry";
}

TEST_F(Autostart, AFolderThatCannotBeMadeIsReported)
{
    // The parent has to exist first, so that a plain file can take the place where the autostart
    // folder would be made.
    QDir().mkpath(dir.path(u"config"_s));
    test::WriteBytes(dir.path(u"config/autostart"_s), "a file where the folder belongs");
    try {
        SetAutostart(true, u"/usr/bin/wakuran"_s);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains(dir.path(u"config/autostart"_s))) << e.Message().toStdString();
    }
    EXPECT_FALSE(IsAutostartOn());
}

} // namespace
} // namespace wk
