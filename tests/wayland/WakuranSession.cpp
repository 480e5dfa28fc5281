/*
 * Gives each test a private data folder with a fresh copy of the database, starts the real program
 * on it and reads back what it stored. addPhrase writes to that database and to the ini beside it,
 * so it comes before startWakuran, whose child process finds the same folder through its
 * environment. The two free functions ask the X server for the places that the header's click
 * helpers compare.
 */
#include "tests/wayland/WakuranSession.h"

#include "settings/ActiveSettings.h"
#include "settings/ProfileFile.h"
#include "store/Data.h"
#include "store/DataModule.h"
#include "tests/support/LibraryRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <X11/Xlib.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland::test {
namespace {

const QString kBin = QStringLiteral(WK_BIN_DIR);
const QString kCategory = u"見本"_s;

} // namespace

QPoint ScreenPosition(WindowId window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // The window's own corner (0, 0) is translated to root coordinates, so the result holds
    // however deeply the window is nested under the root.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return {x, y};
}

std::pair<QPoint, WindowId> XPointer()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    ::Window root = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    // The child reported is the root's direct child under the pointer, or 0 over the bare root.
    // ClickOn's comparison therefore matches only a window that no frame window encloses.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    XCloseDisplay(display);
    return {QPoint(x, y), WindowId(child)};
}

WakuranSession::WakuranSession()
{
    if (!QCoreApplication::instance()) {
        // Static, because QCoreApplication keeps a reference to argc and the application outlives
        // this constructor, serving later tests too.
        static int argc = 1;
        static char name[] = "wakuran_wayland_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    QDir().mkpath(dataFolder());
    QFile::copy(kBin + u"/WKDB.dat", dataFolder() + u"Wakuran.wkd");
    // QFile::copy carries the source's permissions over, so a read-only source would leave a
    // database that cannot be written.
    QFile(dataFolder() + u"Wakuran.wkd").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

WakuranSession::~WakuranSession()
{
    if (wakuran_.state() == QProcess::Running) {
        wakuran_.terminate();
        if (!wakuran_.waitForFinished(10000))
            wakuran_.kill();
    }
}

QString WakuranSession::dataFolder() const
{
    return dir_.path() + u"/data/Wakuran/"_s;
}

QStringList WakuranSession::todaysPhrases() const
{
    return wk::test::TodaysClipboardPhrases(dataFolder() + u"Wakuran.wkd");
}

void WakuranSession::addPhrase(const QString& text)
{
    TDataModule1 dm([this] { return BuildConnectionString(dataFolder() + u"Wakuran.wkd", kDefaultDbPassword); });
    TStrTxtRec rec;
    rec.DicCD = FindDicCD(dm, kClipboardDicName);
    rec.CateCD = NextCateCD(dm, rec.DicCD);
    InsertCate(dm, {rec.DicCD, rec.CateCD, kCategory, kCategory, false});
    rec.SeqNo = NextSeqNoNumber(dm, rec.DicCD, rec.CateCD);
    rec.StrTxt = text;
    InsertStrTxt(dm, rec, {});
    dm.CloseAll();
    const ProfileFile ini(dataFolder() + u"Wakuran.ini");
    ini.WriteString(u"Config", u"DicPath", kClipboardDicName);
    ini.WriteString(u"Config", u"CatePath", kCategory);
}

WindowId WakuranSession::startWakuran()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // dataFolder() is this folder plus "/Wakuran/"; the two must change together, or the program
    // would not see what addPhrase wrote.
    env.insert(u"XDG_DATA_HOME"_s, dir_.path() + u"/data"_s);
    env.insert(u"HOME"_s, dir_.path());
    wakuran_.setProcessEnvironment(env);
    wakuran_.setProcessChannelMode(QProcess::ForwardedChannels);
    wakuran_.start(kBin + u"/wakuran"_s, {});
    if (!wakuran_.waitForStarted(10000))
        return 0;
    WindowId window = 0;
    WaitUntil(
        [&] {
            window = x11_.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s);
            return window != 0 && x11_.IsWindowVisible(window);
        },
        30s);
    return window;
}

} // namespace wk::wayland::test
