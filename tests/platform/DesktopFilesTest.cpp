/*
 * Checks the file version reader, the single-instance lock, the trash and the lookup of files
 * beside the program against the real file system and real processes. The lock tests point
 * XDG_RUNTIME_DIR and XDG_DATA_HOME into a temporary folder, then ask where the lock lies, take it
 * and look at the modes left behind. Where a second holder is needed they fork, since a process
 * that asks again for its own lock gets it. Parent and child talk over pipes, so the order of
 * events rests on blocking reads and not on sleeps.
 */
#include "platform/FileVersion.h"
#include "platform/FreedesktopFiles.h"
#include "platform/InstanceLock.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

using test::ScopedEnv;

// The version comes from the program file itself, here the running test program, so the expected
// numbers must change together with the project version. A file that is no program, a missing file
// and a program without the record give the same nullopt, so a caller can't tell these cases
// apart.
TEST(FileVersion, TheBuildEmbedsTheProjectVersionInTheProgramFile)
{
    EXPECT_EQ(ReadFileVersion(u"/proc/self/exe"_s), (FileVersion{4, 4, 0, 1}));
    EXPECT_EQ(FreedesktopFiles().ProgramFileVersion(), (FileVersion{4, 4, 0, 1}));
    test::TempFolder dir;
    test::WriteBytes(dir.path(u"plain"_s), "not a program");
    EXPECT_EQ(ReadFileVersion(dir.path(u"plain"_s)), std::nullopt);
    EXPECT_EQ(ReadFileVersion(dir.path(u"missing"_s)), std::nullopt);
    EXPECT_EQ(ReadFileVersion(u"/bin/sh"_s), std::nullopt) << "a program without the record";
}

TEST(InstanceLock, HeldUntilTheHolderDiesHoweverItDies)
{
    test::TempFolder dir;
    // The runtime folder must pass the checks that the fallback test below goes through, or the
    // lock path would move to the data folder and the first expectation would fail.
    ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString name = u"WakuranTest"_s;
    EXPECT_EQ(InstanceLockPath(name), dir.path(u"WakuranTest.lock"_s));
    EXPECT_FALSE(IsInstanceLockHeld(name));
    EXPECT_FALSE(QFile::exists(InstanceLockPath(name))) << "looking makes nothing";

    // The child writes one byte here once it has tried for the lock. The parent's read blocks
    // until then, so it can't look at the lock too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const bool got = LockInstance(name, 0ms) == InstanceLock::Acquired;
        (void)!write(ready[1], got ? "1" : "0", 1);
        // The child has to stay alive, because its lock goes when it dies. Should pause return,
        // _exit ends the child without running the destructors and the rest of the tests it
        // inherited from the parent.
        pause();
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, '1');
    // The holder keeps the lock for the whole 100 ms wait, so the wait must end in HeldElsewhere
    // rather than go on.
    EXPECT_EQ(LockInstance(name, 100ms), InstanceLock::HeldElsewhere);
    EXPECT_TRUE(IsInstanceLockHeld(name));
    EXPECT_TRUE(FreedesktopFiles().IsSingleInstanceHeld(name));
    // SIGKILL can't be caught, so no code of the holder gets to release anything. The waitpid
    // makes sure that the process is gone before the lock is looked at again.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(IsInstanceLockHeld(name)) << "the holder is dead";
    EXPECT_EQ(LockInstance(name, 0ms), InstanceLock::Acquired) << "the kernel let go of the dead holder's lock";
    EXPECT_EQ(LockInstance(name, 0ms), InstanceLock::Acquired) << "asking again in the same process";
    close(ready[0]);
    close(ready[1]);
}

constexpr uid_t kOtherUser = 65534;  // nobody

// Gives the permission bits together with the set-id and sticky bits, or -1 when stat fails. A
// missing file can't pass for a private one: -1 & 077 is 077, not 0.
int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST(InstanceLock, ARuntimeFolderOthersCouldWriteIntoIsPassedOverForTheDataFolder)
{
    test::TempFolder dir;
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.path(u"share"_s)));  // not created yet
    const QString inDataFolder = dir.path(u"share/Wakuran/WakuranFallback.lock"_s);
    const QString shared = dir.path(u"shared"_s);
    ASSERT_TRUE(QDir().mkpath(shared));
    // The mode is set by chmod because the umask would take bits away from what mkpath creates.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);

    // Each runtime value is unfit for a different reason, and each must lead to the same path in
    // the data folder. That folder doesn't exist yet, so the path has to be worked out without it.
    struct Case { const char* why; QByteArray runtime; };
    const Case cases[] = {
        {"unset", QByteArray()},
        {"relative", "run/user"},
        {"missing", QFile::encodeName(dir.path(u"missing"_s))},
        {"open to everyone", QFile::encodeName(shared)},
    };
    for (const Case& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        // An empty variable and an absent one are different things to getenv, so the "unset" case
        // removes it outright.
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(InstanceLockPath(u"WakuranFallback"_s), inDataFolder) << c.why;
    }

    // From here on the lock is really taken, with no runtime folder to go to. A file left in the
    // shared temporary folder by an earlier run is removed first, or the last check would blame
    // this run for it.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString oldPlace = QDir::tempPath() + u"/WakuranFallback-"_s + QString::number(getuid()) + u".lock"_s;
    QFile::remove(oldPlace);
    EXPECT_EQ(LockInstance(u"WakuranFallback"_s, 0ms), InstanceLock::Acquired);
    EXPECT_TRUE(QFile::exists(inDataFolder));
    EXPECT_EQ(Mode(dir.path(u"share/Wakuran"_s)), 0700) << "the data folder is made private";
    EXPECT_EQ(Mode(inDataFolder) & 077, 0);
    EXPECT_FALSE(QFile::exists(oldPlace)) << "nothing in the shared temporary folder";
}

// The folder exists beforehand with mode 0777. Taking the lock must succeed and leave it at 0700,
// so an existing folder is tightened and not merely accepted or refused.
TEST(InstanceLock, AnOpenDataFolderIsClosedBeforeTheLockGoesInIt)
{
    test::TempFolder dir;
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.path(u"share"_s)));
    ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir().mkpath(dir.path(u"share/Wakuran"_s)));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path(u"share/Wakuran"_s)).constData(), 0777), 0);
    EXPECT_EQ(LockInstance(u"WakuranOpenFolder"_s, 0ms), InstanceLock::Acquired);
    EXPECT_EQ(Mode(dir.path(u"share/Wakuran"_s)), 0700);
}

TEST(InstanceLock, WhatAnotherUserMadeIsNotTrusted)
{
    // Giving a file to another user with chown needs root, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another user";
    test::TempFolder dir;
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.path(u"share"_s)));
    const QString runtimeDir = dir.path(u"run"_s);
    ASSERT_TRUE(QDir().mkpath(runtimeDir));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeDir).constData(), 0700), 0);
    ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));

    // A lock file another user put into the runtime folder: not taken, not held against us.
    const QString planted = runtimeDir + u"/WakuranPlanted.lock"_s;
    test::WriteBytes(planted, "");
    ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), kOtherUser, kOtherUser), 0);
    // The folder itself is fine at this point, so the path still names it. Only taking the lock
    // fails, and it says Unavailable, not HeldElsewhere: a foreign file doesn't count as a running
    // instance.
    EXPECT_EQ(InstanceLockPath(u"WakuranPlanted"_s), planted);
    EXPECT_EQ(LockInstance(u"WakuranPlanted"_s, 0ms), InstanceLock::Unavailable);

    // A runtime folder of another user is passed over, though it is closed to others.
    ASSERT_EQ(::chown(QFile::encodeName(runtimeDir).constData(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(InstanceLockPath(u"WakuranPlanted"_s), dir.path(u"share/Wakuran/WakuranPlanted.lock"_s));

    // A data folder of another user takes no lock.
    ASSERT_TRUE(QDir().mkpath(dir.path(u"share/Wakuran"_s)));
    ASSERT_EQ(::chown(QFile::encodeName(dir.path(u"share/Wakuran"_s)).constData(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(LockInstance(u"WakuranOthersFolder"_s, 0ms), InstanceLock::Unavailable);
    // The refusal must come before the lock file is created, so no file is left in the foreign
    // folder.
    EXPECT_FALSE(QFile::exists(dir.path(u"share/Wakuran/WakuranOthersFolder.lock"_s)));
}

TEST(InstanceLock, OfTenProcessesStartingAtOnceExactlyOneGetsTheLock)
{
    test::TempFolder dir;
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.path(u"share"_s)));  // made by the racers
    const QString runtimeDir = dir.path(u"run"_s);
    ASSERT_TRUE(QDir().mkpath(runtimeDir));
    ASSERT_EQ(::chmod(QFile::encodeName(runtimeDir).constData(), 0700), 0);

    // In the second case the data folder is missing as well, so the ten processes also race to
    // create it. Losing that race must not turn into Unavailable. Each case has its own lock name.
    struct Case { const char* where; QByteArray runtime; QString name; };
    const Case cases[] = {
        {"runtime folder", QFile::encodeName(runtimeDir), u"WakuranRaceRuntime"_s},
        {"data folder, not there yet", QByteArray(), u"WakuranRaceData"_s},
    };
    for (const Case& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        // The racers block on "go" until all have been forked, and report on "results".
        int go[2];
        int results[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(results), 0);
        constexpr int kRacers = 10;
        pid_t racers[kRacers];
        for (pid_t& racer : racers) {
            racer = fork();
            if (racer == 0) {
                char start = 0;
                (void)!read(go[0], &start, 1);
                const InstanceLock got = LockInstance(c.name, 0ms);
                // A for acquired, H for held elsewhere, U for unavailable. One byte per racer
                // keeps the answers whole however the writes interleave.
                const char answer = got == InstanceLock::Acquired ? 'A' : got == InstanceLock::HeldElsewhere ? 'H' : 'U';
                (void)!write(results[1], &answer, 1);
                close(results[1]);  // once every racer has answered or died, the test reads the end
                pause();  // a winner keeps the lock until the test has heard everyone
                _exit(0);
            }
            ASSERT_GT(racer, 0);
        }
        // The parent must give up its own writing end, or the read below would not see the end of
        // the pipe when a racer dies without an answer.
        close(results[1]);
        // Each racer reads one byte, so ten bytes release ten racers.
        ASSERT_EQ(write(go[1], "gggggggggg", kRacers), kRacers);  // all start together
        QByteArray answers;
        // One read may bring several answers, so it asks only for those still due. An early end or
        // an error leaves the loop, and the counts below then fail instead of the test hanging.
        while (answers.size() < kRacers) {
            char answer[kRacers];
            const ssize_t n = read(results[0], answer, static_cast<size_t>(kRacers - answers.size()));
            if (n <= 0)
                break;
            answers.append(answer, n);
        }
        // The racers are killed only after the answers are in. A winner that died sooner would
        // free the lock, and a slower racer could take it as a second winner.
        for (const pid_t racer : racers) {
            kill(racer, SIGKILL);
            waitpid(racer, nullptr, 0);
        }
        for (int fd : {go[0], go[1], results[0]})
            close(fd);
        EXPECT_EQ(answers.count('A'), 1) << c.where << ": " << answers.toStdString();
        // With one A, nine H leave no room for a U or a lost answer.
        EXPECT_EQ(answers.count('H'), kRacers - 1) << c.where << ": " << answers.toStdString();
    }
}

// The trash lies under XDG_DATA_HOME, in Trash/files, and has to be created on the way. The folder
// moves with its contents, and the bytes of the file inside stay as they were.
TEST(Trash, AFolderGoesToTheTrashEvenWhenTheDataFolderIsMissing)
{
    test::TempFolder dir;
    ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.path(u"share"_s)));  // not created yet
    const QString folder = dir.path(u"Wakuran"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    test::WriteBytes(folder + u"/Wakuran.ini"_s, "[Window]\r\n");

    FreedesktopFiles files;
    EXPECT_TRUE(files.MoveFolderToTrash(folder));
    EXPECT_FALSE(QFile::exists(folder));
    EXPECT_EQ(test::ReadBytes(dir.path(u"share/Trash/files/Wakuran/Wakuran.ini"_s)), "[Window]\r\n");
    EXPECT_FALSE(files.MoveFolderToTrash(folder)) << "nothing left to move";
    // An empty path must be refused and not be taken for some default folder.
    EXPECT_FALSE(files.MoveFolderToTrash(QString()));
}

TEST(DesktopFiles, BareNamesLieBesideTheProgram)
{
    // applicationDirPath needs a QCoreApplication. Qt keeps using argc and argv, so they are
    // locals declared before app and outlive it.
    int argc = 1;
    char name[] = "platform_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(BesideProgram(u"OK.wav"_s), QCoreApplication::applicationDirPath() + u"/OK.wav"_s);
    EXPECT_EQ(BesideProgram(u"/usr/share/x.wav"_s), u"/usr/share/x.wav"_s);
    FreedesktopFiles files;
    // The path is filled in even when the file is missing, so the caller can say where it looked.
    const HelpOpening missing = files.OpenHelp(u"no-such-help.html"_s);
    EXPECT_EQ(missing.problem, HelpOpening::Missing);
    EXPECT_TRUE(missing.path.endsWith(u"/no-such-help.html"_s)) << missing.path.toStdString();
    files.PlaySound(u"no-such-sound.wav"_s);  // returns at once, no widgets: nothing to beep with
}

} // namespace
} // namespace wk
