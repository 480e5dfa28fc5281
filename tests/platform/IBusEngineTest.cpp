/*
 * Checks how a running ibus-daemon is found and which of its engines stands for the current
 * keymap. The tests follow the search outwards: the name of the bus file for a display, the
 * address taken from a variable or that file, then a daemon found through its process, and last
 * the process that listens on an address. A made-up proc folder and real listening sockets take
 * the place of a daemon, so none has to run. The last tests cover telling fcitx5 from IBus,
 * choosing a keyboard engine by layout, and reading the keymap names that supply the layout.
 */
#include "platform/IBusEngine.h"
#include "platform/x11/KeymapNames.h"
#include "tests/support/TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// One row of inputs for IBusBusPlace with the file name they must give. An empty expected name
// means that no bus file can be named.
struct BusFileCase {
    const char* what;
    QByteArray addressFile;
    QString configHome;
    QString home;
    QByteArray machineId;
    QByteArray display;
    QString expected;
};

TEST(IBusBusFile, NamedAsIBusNamesItForTheDisplay)
{
    // The display splits into host, number and screen. "localhost:10.0" gives host localhost and
    // number 10, and drops screen 0, so the file ends in "localhost-10". Without a host the word
    // "unix" stands in its place. The config folder is used only when absolute, otherwise .config
    // under the home folder.
    const BusFileCase cases[] = {
        {"display number", {}, u"/c"_s, u"/h"_s, "abc", ":90", u"/c/ibus/bus/abc-unix-90"_s},
        {"screen dropped", {}, u"/c"_s, u"/h"_s, "abc", ":90.0", u"/c/ibus/bus/abc-unix-90"_s},
        {"host kept", {}, u"/c"_s, u"/h"_s, "abc", "localhost:10.0", u"/c/ibus/bus/abc-localhost-10"_s},
        {"no display means :0.0", {}, u"/c"_s, u"/h"_s, "abc", "", u"/c/ibus/bus/abc-unix-0"_s},
        {"config under home", {}, QString(), u"/h"_s, "abc", ":1", u"/h/.config/ibus/bus/abc-unix-1"_s},
        {"relative config ignored", {}, u"rel"_s, u"/h"_s, "abc", ":1", u"/h/.config/ibus/bus/abc-unix-1"_s},
        {"file named outright", "/x/bus", u"/c"_s, u"/h"_s, "abc", ":1", u"/x/bus"_s},
        {"no machine id", {}, u"/c"_s, u"/h"_s, "", ":1", QString()},
        {"no home at all", {}, QString(), QString(), "abc", ":1", QString()},
    };
    for (const BusFileCase& c : cases) {
        IBusBusPlace place;
        place.addressFile = c.addressFile;
        place.configHome = c.configHome;
        place.home = c.home;
        place.machineId = c.machineId;
        place.display = c.display;
        EXPECT_EQ(IBusBusFile(place), c.expected) << c.what;
    }
}

// The pid of a process that has ended.
qint64 GonePid()
{
    // The child must be reaped before its pid is handed out. Until then it is a zombie, and its
    // pid still counts as an existing process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(IBusAddress, TheVariableWinsThenTheDisplaysFileWhileItsDaemonLives)
{
    test::TempFolder dir;
    const QString busDir = dir.path(u"config/ibus/bus"_s);
    ASSERT_TRUE(QDir().mkpath(busDir));
    // The test's own pid plays the living daemon, as it surely exists while the test runs.
    const QByteArray ours = QByteArray::number(qint64(::getpid()));
    // Builds a bus file as the daemon lays it out, with a leading comment line that the reader has
    // to skip.
    auto busFile = [](const QByteArray& address, const QByteArray& pid) -> QByteArray {
        return "# This file is created by ibus-daemon, please do not modify it.\nIBUS_ADDRESS=" + address
            + "\nIBUS_DAEMON_PID=" + pid + "\n";
    };
    // Four displays, four states of the file: 90 has a living daemon, 91 a dead one, 92 no pid
    // line and 93 no usable line. Display 94 below has no file at all.
    test::WriteBytes(busDir + u"/mid-unix-90"_s, busFile("unix:abstract=/tmp/live,guid=1", ours));
    test::WriteBytes(busDir + u"/mid-unix-91"_s, busFile("unix:abstract=/tmp/stale,guid=2", QByteArray::number(GonePid())));
    test::WriteBytes(busDir + u"/mid-unix-92"_s, "IBUS_ADDRESS=unix:path=/tmp/nopid\n");
    test::WriteBytes(busDir + u"/mid-unix-93"_s, "garbage\n");

    // The variable wins even though display 90 has a good file. A file whose daemon is gone gives
    // an empty address, while one without a pid is believed, since there is nothing to check it
    // against.
    struct Case {
        const char* what;
        QByteArray variable;
        QByteArray display;
        QString expected;
    } cases[] = {
        {"variable set", "unix:path=/tmp/var", ":90", u"unix:path=/tmp/var"_s},
        {"file present", {}, ":90", u"unix:abstract=/tmp/live,guid=1"_s},
        {"file present, display with screen", {}, ":90.0", u"unix:abstract=/tmp/live,guid=1"_s},
        {"daemon gone", {}, ":91", QString()},
        {"no pid line", {}, ":92", u"unix:path=/tmp/nopid"_s},
        {"not a bus file", {}, ":93", QString()},
        {"file missing", {}, ":94", QString()},
    };
    for (const Case& c : cases) {
        IBusBusPlace place;
        place.addressVariable = c.variable;
        place.configHome = dir.path(u"config"_s);
        place.machineId = "mid";
        place.display = c.display;
        EXPECT_EQ(IBusAddress(place), c.expected) << c.what;
    }
}

// A unix socket that listens at a path until it goes.
class Listening {
public:
    // A failure is kept in ok_ and not reported here, so the user of the class must assert Ok()
    // before relying on the socket. No accept is needed: the kernel completes a connection to a
    // listening socket by itself, up to the backlog.
    explicit Listening(const QString& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The structure was zeroed above, so a NUL follows the copied path.
        std::copy(name.cbegin(), name.cend(), address.sun_path);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 4) == 0;
    }
    // Closing ends the listening, but the socket file stays at its path.
    ~Listening()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// A program started with another HOME or XDG_CONFIG_HOME than the user's ibus-daemon finds
// the daemon by its process: one of this user, whose own folders hold the bus file of our
// display, naming it, on a socket that listens.
TEST(FindRunningIBusDaemon, TheDaemonWhoseBusFileForTheDisplayNamesIt)
{
    test::TempFolder dir;
    const QString socket = dir.path(u"ibus.sock"_s);
    const Listening listening(socket);
    ASSERT_TRUE(listening.Ok());
    // Both addresses are well formed. They differ in that a socket listens at the first, while the
    // path of the second doesn't exist.
    const QByteArray live = "unix:path=" + QFile::encodeName(socket) + ",guid=0123";
    const QByteArray dead = "unix:path=" + QFile::encodeName(dir.path(u"nobody.sock"_s)) + ",guid=4567";

    // The first two rows are found, through the two ways a process can name its config folder.
    // Each later row spoils one condition: the display, the pid in the file, the process name or
    // the listening socket.
    struct Case {
        const char* what;
        QByteArray comm;
        QByteArray environ;      // separated by '|' here, by NULs in /proc
        QString fileUnder;       // the config folder the bus file is written to
        QByteArray fileDisplay;  // the display in the file's name
        QByteArray filePid;      // "self": the pid of the fake process
        QByteArray address;
        QByteArray ourDisplay;
        bool found;
    } cases[] = {
        {"its XDG_CONFIG_HOME", "ibus-daemon", "XDG_CONFIG_HOME=/CFG|HOME=/nowhere", u"CFG"_s, "90", "self", live, ":90", true},
        {"its HOME", "ibus-daemon", "HOME=/HOME", u"HOME/.config"_s, "90", "self", live, ":90.0", true},
        {"another display", "ibus-daemon", "XDG_CONFIG_HOME=/CFG", u"CFG"_s, "91", "self", live, ":90", false},
        {"the file names another daemon", "ibus-daemon", "XDG_CONFIG_HOME=/CFG", u"CFG"_s, "90", "1", live, ":90", false},
        {"not ibus-daemon", "ibus-daemonX", "XDG_CONFIG_HOME=/CFG", u"CFG"_s, "90", "self", live, ":90", false},
        {"nobody listens", "ibus-daemon", "XDG_CONFIG_HOME=/CFG", u"CFG"_s, "90", "self", dead, ":90", false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a root folder of its own, so a bus file or process from one row can't be
        // found in the next.
        const QString root = dir.path(u"case%1"_s.arg(serial++));
        const QString proc = root + u"/proc"_s;
        const QString pid = u"4242"_s;
        ASSERT_TRUE(QDir().mkpath(proc + u'/' + pid));
        QByteArray environ = c.environ;
        // Turns the readable row into what /proc holds, with the placeholders replaced by real
        // folders. The slash in "/HOME" matters: it keeps the variable names HOME and
        // XDG_CONFIG_HOME from being replaced too.
        environ.replace('|', '\0');
        environ.replace("/CFG", QFile::encodeName(root + u"/cfg"_s));
        environ.replace("/HOME", QFile::encodeName(root + u"/home"_s));
        test::WriteBytes(proc + u'/' + pid + u"/comm"_s, c.comm + "\n");
        // In /proc the last variable ends with a NUL as well, not only those before it.
        test::WriteBytes(proc + u'/' + pid + u"/environ"_s, environ + QByteArray(1, '\0'));
        // The same placeholders, written without a slash: "HOME/.config" becomes home/.config
        // under the root, the folder that the environment above points to.
        const QString config = root + u'/' + QString(c.fileUnder).replace(u"CFG"_s, u"cfg"_s).replace(u"HOME"_s, u"home"_s);
        ASSERT_TRUE(QDir().mkpath(config + u"/ibus/bus"_s));
        test::WriteBytes(config + u"/ibus/bus/mid-unix-"_s + QString::fromLatin1(c.fileDisplay),
                         "IBUS_ADDRESS=" + c.address + "\nIBUS_DAEMON_PID=" + (c.filePid == "self" ? pid.toLatin1() : c.filePid) + "\n");

        // Our own config folder and home are left unset, so the bus file can be reached only
        // through the environment of the process.
        IBusBusPlace place;
        place.machineId = "mid";
        place.display = c.ourDisplay;
        // The made-up folder is searched in place of /proc, where 4242 is the only process.
        const std::optional<IBusBus> bus = FindRunningIBusDaemon(place, proc);
        EXPECT_EQ(bus.has_value(), c.found);
        if (bus && c.found) {
            EXPECT_EQ(bus->address, QString::fromUtf8(live));
            EXPECT_EQ(bus->daemonPid, 4242);
        }
    }
}

// Asks who is at the other end of an address. The socket was opened by this process, so the answer
// must be its own pid and effective user.
TEST(UnixListener, TheListeningProcessOfAPathOrAbstractAddress)
{
    test::TempFolder dir;
    const QString socket = dir.path(u"listen.sock"_s);
    const Listening listening(socket);
    ASSERT_TRUE(listening.Ok());
    const auto path = UnixListener(u"unix:path="_s + socket + u",guid=1"_s);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->pid, qint64(::getpid()));
    EXPECT_EQ(path->uid, qint64(::geteuid()));
    // The first unix entry counts; escapes are undone.
    EXPECT_TRUE(UnixListener(u"tcp:host=localhost,port=1;unix:path="_s + QString(socket).replace(u"/"_s, u"%2f"_s)));
    // No listener at a path, none at an abstract name, an address without a unix entry, and an
    // empty address: each gives no result.
    EXPECT_FALSE(UnixListener(u"unix:path="_s + dir.path(u"none.sock"_s)));
    EXPECT_FALSE(UnixListener(u"unix:abstract=/wakuran-test-nobody-here"_s));
    EXPECT_FALSE(UnixListener(u"tcp:host=localhost,port=1"_s));
    EXPECT_FALSE(UnixListener(QString()));
}

// The extra key in the address is what gives fcitx5 away. Without it the answer is no, both with
// an unknown daemon pid (-1) and with that of a living process.
TEST(IsFcitx5Imitation, FcitxsBusFileIsNotIBus)
{
    // As fcitx5 writes it: the session bus with a key of its own.
    EXPECT_TRUE(IsFcitx5Imitation({u"unix:path=/tmp/dbus-X,guid=ab,fcitx_random_string=cd"_s, -1}));
    EXPECT_FALSE(IsFcitx5Imitation({u"unix:abstract=/home/u/.cache/ibus/dbus-X,guid=ab"_s, -1}));
    EXPECT_FALSE(IsFcitx5Imitation({u"unix:abstract=/home/u/.cache/ibus/dbus-X,guid=ab"_s, qint64(::getpid())}));
}

TEST(KeyboardEngineFor, TheKeyboardEngineOfTheKeymapsFirstLayout)
{
    // The list is made to mislead. The Hawaiian engine stands before the English one for "us" but
    // has the lower rank, 1 against 50. The m17n engine ranks highest for "us", at 100, yet is no
    // xkb engine and must not be chosen.
    const std::vector<IBusEngineInfo> engines{
        {u"anthy"_s, u"default"_s, QString(), 99},
        {u"xkb:us::haw"_s, u"us"_s, QString(), 1},
        {u"xkb:us::eng"_s, u"us"_s, QString(), 50},
        {u"xkb:us:dvorak:eng"_s, u"us"_s, u"dvorak"_s, 1},
        {u"xkb:jp::jpn"_s, u"jp"_s, QString(), 50},
        {u"xkb:gb::eng"_s, u"gb"_s, QString(), 50},
        {u"xkb:gb::gla"_s, u"gb"_s, QString(), 50},
        {u"m17n:us:fake"_s, u"us"_s, QString(), 100},
    };
    // Layout and variant are lists with one entry per group, and only the first entry counts:
    // "jp,us" with "," means jp without a variant. For "gb" both engines rank 50, so the name
    // decides and eng comes before gla. With no exact match there is no engine, not a near one.
    struct Case {
        QString layout, variant;
        std::optional<QString> expected;
    } cases[] = {
        {u"us"_s, QString(), u"xkb:us::eng"_s},          // ranked first
        {u"us"_s, u"dvorak"_s, u"xkb:us:dvorak:eng"_s},  // the variant counts
        {u"jp"_s, QString(), u"xkb:jp::jpn"_s},
        {u"gb"_s, QString(), u"xkb:gb::eng"_s},          // equal ranks: by name
        {u"jp,us"_s, u","_s, u"xkb:jp::jpn"_s},          // the first group
        {u"de"_s, QString(), std::nullopt},              // none: another would change the keymap
        {u"us"_s, u"colemak"_s, std::nullopt},
        {QString(), QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardEngineFor(engines, c.layout, c.variant), c.expected) << c.layout.toStdString() << "/"
                                                                              << c.variant.toStdString();
}

TEST(KeymapNames, ParsedFromTheRootWindowProperty)
{
    // The property holds five strings, each ended by a NUL. The literal adds one more NUL of its
    // own, which sizeof - 1 leaves out. The variant "," is two empty entries, one for each layout.
    const char full[] = "evdev\0pc105\0us,jp\0,\0grp:alt_shift_toggle\0";
    const auto names = x11::ParseKeymapNames(QByteArray(full, sizeof full - 1));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->rules, u"evdev"_s);
    EXPECT_EQ(names->model, u"pc105"_s);
    EXPECT_EQ(names->layout, u"us,jp"_s);
    EXPECT_EQ(names->variant, u","_s);
    EXPECT_EQ(names->options, u"grp:alt_shift_toggle"_s);

    // Here the data stops after the layout, without a closing NUL. What is there must still be
    // read, and the strings that didn't come are empty. Only a property with no data gives
    // nullopt.
    const char partial[] = "evdev\0pc105\0us";
    const auto shortOne = x11::ParseKeymapNames(QByteArray(partial, sizeof partial - 1));
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->layout, u"us"_s);
    EXPECT_EQ(shortOne->variant, QString());
    EXPECT_EQ(x11::ParseKeymapNames(QByteArray()), std::nullopt);
}

} // namespace
} // namespace wk
