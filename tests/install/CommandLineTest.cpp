// The programs as commands, without any display: --help and --version in the ordinary
// form, an unknown option refused, a start without X a clear message and a non-zero end,
// and none of them touching the data folder.
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// What one run left behind: the exit code and both output streams as text. run() stores -1 for a
// process that crashed, so a test that expects 0 or 1 fails on a crash as well.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class CommandLine : public testing::Test {
protected:
    Outcome run(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these gone the child finds no X or Wayland display and no platform plugin chosen by
        // the caller, whatever desktop the tests run on.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // Home, data and config all lead into dir, so files a program made there would be found by
        // the check at the end of run().
        env.insert(u"HOME"_s, dir.path());
        env.insert(u"XDG_DATA_HOME"_s, dir.path(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.path(u"config"_s));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(WK_BIN_DIR) + u'/' + program, arguments);
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        Outcome r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
              QString::fromUtf8(p.readAllStandardError())};
        // Hidden is needed for isEmpty() to count dot entries such as a .config folder.
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "nothing made in the home: " << QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
        return r;
    }

    test::TempFolder dir;
};

TEST_F(CommandLine, HelpAndVersionPrintAndEndWithoutADisplay)
{
    for (const QString& program : {u"wakuran"_s, u"wakuran-clean"_s}) {
        SCOPED_TRACE(program.toStdString());
        const Outcome help = run(program, {u"--help"_s});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith(u"Usage: "_s)) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(u"--version"_s));
        for (const QString& option : {u"--version"_s, u"-v"_s}) {
            const Outcome version = run(program, {option});
            EXPECT_EQ(version.exitCode, 0);
            // Compared whole, so the version line has to be the only output: name, space, version,
            // one newline.
            EXPECT_EQ(version.out, program + u" 4.4.0.1\n"_s);
        }
        const Outcome unknown = run(program, {u"--no-such-option"_s});
        EXPECT_EQ(unknown.exitCode, 1);
        EXPECT_TRUE(unknown.err.contains(u"no-such-option"_s)) << unknown.err.toStdString();
    }
}

TEST_F(CommandLine, WithoutAnXDisplayTheProgramsSaySoAndEnd)
{
    for (const QString& program : {u"wakuran"_s, u"wakuran-clean"_s}) {
        SCOPED_TRACE(program.toStdString());
        const Outcome start = run(program, {});
        // An abort ends the process by a signal, which run() turns into -1. A 1 means the program
        // noticed the missing display itself and exited normally.
        EXPECT_EQ(start.exitCode, 1) << "not Qt's abort";
        EXPECT_TRUE(start.err.startsWith(program + u": cannot open the X display"_s)) << start.err.toStdString();
        EXPECT_FALSE(start.err.contains(u"qt.qpa"_s)) << start.err.toStdString();
    }
}

} // namespace
} // namespace wk
