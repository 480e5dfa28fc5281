#include "platform/DesktopFiles.h"
#include "platform/FileVersion.h"
#include "platform/InstanceLock.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

// Sets an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(FileVersion, TheBuildEmbedsTheProjectVersionInTheProgramFile)
{
    EXPECT_EQ(ReadFileVersion(u"/proc/self/exe"_s), (FileVersion{4, 4, 0, 1}));
    test::TempFolder dir;
    test::WriteBytes(dir.path(u"plain"_s), "not a program");
    EXPECT_EQ(ReadFileVersion(dir.path(u"plain"_s)), std::nullopt);
    EXPECT_EQ(ReadFileVersion(dir.path(u"missing"_s)), std::nullopt);
    EXPECT_EQ(ReadFileVersion(u"/bin/sh"_s), std::nullopt) << "a program without the record";
}

TEST(InstanceLock, HeldUntilTheHolderDiesHoweverItDies)
{
    test::TempFolder dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString name = u"WakuranTest"_s;
    EXPECT_EQ(InstanceLockPath(name), dir.path(u"WakuranTest.lock"_s));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const bool got = LockInstance(name, 0ms) == InstanceLock::Acquired;
        (void)!write(ready[1], got ? "1" : "0", 1);
        pause();
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, '1');
    EXPECT_EQ(LockInstance(name, 100ms), InstanceLock::HeldElsewhere);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(LockInstance(name, 0ms), InstanceLock::Acquired) << "the kernel let go of the dead holder's lock";
    EXPECT_EQ(LockInstance(name, 0ms), InstanceLock::Acquired) << "asking again in the same process";
    close(ready[0]);
    close(ready[1]);
}

TEST(InstanceLock, WithoutARuntimeFolderTheTempFolderCarriesTheUser)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(InstanceLockPath(u"Wakuran4"_s), QDir::tempPath() + u"/Wakuran4-"_s + QString::number(getuid()) + u".lock"_s);
}

TEST(Trash, AFolderGoesToTheTrashEvenWhenTheDataFolderIsMissing)
{
    test::TempFolder dir;
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.path(u"share"_s)));  // not created yet
    const QString folder = dir.path(u"Wakuran"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    test::WriteBytes(folder + u"/Wakuran.ini"_s, "[Window]\r\n");

    EXPECT_TRUE(MoveFolderToTrash(folder));
    EXPECT_FALSE(QFile::exists(folder));
    EXPECT_EQ(test::ReadBytes(dir.path(u"share/Trash/files/Wakuran/Wakuran.ini"_s)), "[Window]\r\n");
    EXPECT_FALSE(MoveFolderToTrash(folder)) << "nothing left to move";
    EXPECT_FALSE(MoveFolderToTrash(QString()));
}

TEST(DesktopFiles, BareNamesLieBesideTheProgram)
{
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(BesideProgram(u"OK.wav"_s), QCoreApplication::applicationDirPath() + u"/OK.wav"_s);
    EXPECT_EQ(BesideProgram(u"/usr/share/x.wav"_s), u"/usr/share/x.wav"_s);
    EXPECT_FALSE(OpenDocument(u"no-such-help.html"_s));
    PlaySoundFile(u"no-such-sound.wav"_s);  // returns at once, no widgets: nothing to beep with
}

} // namespace
} // namespace wk
