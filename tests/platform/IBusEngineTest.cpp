#include "platform/IBusEngine.h"
#include "platform/x11/KeymapNames.h"
#include "tests/support/TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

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
    const QByteArray ours = QByteArray::number(qint64(::getpid()));
    auto busFile = [](const QByteArray& address, const QByteArray& pid) -> QByteArray {
        return "# This file is created by ibus-daemon, please do not modify it.\nIBUS_ADDRESS=" + address
            + "\nIBUS_DAEMON_PID=" + pid + "\n";
    };
    test::WriteBytes(busDir + u"/mid-unix-90"_s, busFile("unix:abstract=/tmp/live,guid=1", ours));
    test::WriteBytes(busDir + u"/mid-unix-91"_s, busFile("unix:abstract=/tmp/stale,guid=2", QByteArray::number(GonePid())));
    test::WriteBytes(busDir + u"/mid-unix-92"_s, "IBUS_ADDRESS=unix:path=/tmp/nopid\n");
    test::WriteBytes(busDir + u"/mid-unix-93"_s, "garbage\n");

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

TEST(KeyboardEngineFor, TheKeyboardEngineOfTheKeymapsFirstLayout)
{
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
    const char full[] = "evdev\0pc105\0us,jp\0,\0grp:alt_shift_toggle\0";
    const auto names = x11::ParseKeymapNames(QByteArray(full, sizeof full - 1));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->rules, u"evdev"_s);
    EXPECT_EQ(names->model, u"pc105"_s);
    EXPECT_EQ(names->layout, u"us,jp"_s);
    EXPECT_EQ(names->variant, u","_s);
    EXPECT_EQ(names->options, u"grp:alt_shift_toggle"_s);

    const char partial[] = "evdev\0pc105\0us";
    const auto shortOne = x11::ParseKeymapNames(QByteArray(partial, sizeof partial - 1));
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(shortOne->layout, u"us"_s);
    EXPECT_EQ(shortOne->variant, QString());
    EXPECT_EQ(x11::ParseKeymapNames(QByteArray()), std::nullopt);
}

} // namespace
} // namespace wk
