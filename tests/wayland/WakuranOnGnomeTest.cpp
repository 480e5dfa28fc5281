// Wakuran itself on a GNOME desktop (its compositor with Xwayland, headless): its windows
// run on Xwayland, the programs it types into run natively and keep the focus. The user's
// clicks come through the compositor's remote input. Run inside scripts/gnome-session.sh,
// with --ibus (the text goes through our IBus engine) or without (through the clipboard).
#include "platform/x11/X11Desktop.h"
#include "settings/ActiveSettings.h"
#include "settings/ProfileFile.h"
#include "store/Data.h"
#include "store/DataModule.h"
#include "tests/wayland/GnomeSupport.h"
#include "tests/wayland/WaylandSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland::test {
namespace {

const QString kBin = QStringLiteral(WK_BIN_DIR);
const QString kCategory = u"見本"_s;
// The first row of the phrase list, from the main window's corner (it has no frame here).
const QPoint kFirstPhrase(40, 62);
const QPoint kSendThroughClipboard(18, 35);  // 貼
// evdev's left button.
constexpr int kLeftButton = 0x110;

// Where an X window lies on the X screen, which Xwayland lays over the desktop as it is.
QPoint ScreenPosition(WindowId window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XCloseDisplay(display);
    return {x, y};
}

// The user's mouse, through the compositor's remote input: moved by relative steps from
// the top left corner, where a long move to the upper left leaves it.
class RemotePointer {
public:
    RemotePointer()
    {
        const QDBusMessage created = Call(u"/org/gnome/Mutter/RemoteDesktop"_s, u"org.gnome.Mutter.RemoteDesktop"_s,
                                          u"CreateSession"_s, {});
        if (created.arguments().isEmpty())
            return;
        session_ = created.arguments().constFirst().value<QDBusObjectPath>().path();
        ready_ = Session(u"Start"_s, {});
    }
    ~RemotePointer()
    {
        if (ready_)
            Session(u"Stop"_s, {});
    }
    bool IsReady() const { return ready_; }

    bool Click(QPoint at, int count = 1)
    {
        bool ok = Session(u"NotifyPointerMotionRelative"_s, {-10000.0, -10000.0})
                  && Session(u"NotifyPointerMotionRelative"_s, {double(at.x()), double(at.y())});
        for (int i = 0; i < count && ok; ++i)
            ok = Session(u"NotifyPointerButton"_s, {kLeftButton, true})
                 && Session(u"NotifyPointerButton"_s, {kLeftButton, false});
        return ok;
    }

private:
    static QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(u"org.gnome.Mutter.RemoteDesktop"_s, path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    }
    bool Session(const QString& method, const QVariantList& arguments)
    {
        return Call(session_, u"org.gnome.Mutter.RemoteDesktop.Session"_s, method, arguments).type()
               == QDBusMessage::ReplyMessage;
    }

    QString session_;
    bool ready_ = false;
};

class WakuranOnGnome : public testing::TestWithParam<GnomeWindow::Kind> {
protected:
    WakuranOnGnome()
    {
        QDir().mkpath(dataFolder());
        QFile::copy(kBin + u"/WKDB.dat", dataFolder() + u"Wakuran.wkd");
        QFile(dataFolder() + u"Wakuran.wkd").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    ~WakuranOnGnome() override
    {
        if (wakuran_.state() == QProcess::Running) {
            wakuran_.terminate();
            if (!wakuran_.waitForFinished(10000))
                wakuran_.kill();
        }
    }

    QString dataFolder() const { return dir_.path() + u"/data/Wakuran/"_s; }

    // A phrase in a category of its own, shown in the list when Wakuran starts.
    void addPhrase(const QString& text)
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

    // Started, its main window shown; 0 when it never showed.
    WindowId startWakuran()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

    QTemporaryDir dir_;
    QProcess wakuran_;
    X11Desktop x11_;
};

// Double-clicks the first phrase until something arrives in the target (Wakuran notices
// the target on its timer; until then a double-click sends nothing).
::testing::AssertionResult SendFirstPhrase(RemotePointer& pointer, WindowId main, const GnomeWindow& target)
{
    const QPoint row = ScreenPosition(main) + kFirstPhrase;
    const qsizetype before = target.Output().size();
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!pointer.Click(row, 2))
            return ::testing::AssertionFailure() << "the pointer could not click";
        if (WaitUntil([&] { return target.Output().size() > before; }, 3s))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing arrived";
}

TEST_P(WakuranOnGnome, ADoubleClickedPhraseArrivesExactlyAndTheTargetKeepsTheFocus)
{
    addPhrase(u"ab\tかな漢字😀\r\nxy"_s);
    MutterRemoteKeys keys;
    ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
    GnomeWindow target(GetParam());
    ASSERT_TRUE(target.Start(keys));
    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";
    RemotePointer pointer;
    ASSERT_TRUE(pointer.IsReady()) << "the desktop's remote input cannot be used";

    const QByteArray expected = "ab\tかな漢字😀\nxy";
    ASSERT_TRUE(SendFirstPhrase(pointer, main, target));
    EXPECT_TRUE(target.Holds(expected));
    // A second send goes to the same window: clicking Wakuran left it the focus.
    ASSERT_TRUE(pointer.Click(ScreenPosition(main) + kFirstPhrase, 2));
    EXPECT_TRUE(target.Holds(expected + expected));
}

// 貼: the phrase goes through the clipboard (Wakuran's, on Xwayland, which GNOME hands to
// native programs) and Ctrl+V.
TEST_P(WakuranOnGnome, APhraseIsPastedIntoANativeWindow)
{
    if (qgetenv("GTK_IM_MODULE") == "ibus")
        GTEST_SKIP() << "open: with IBus, Ctrl+V can come before Wakuran's copy reaches the desktop's clipboard";
    addPhrase(u"貼り付け 📋 text"_s);
    MutterRemoteKeys keys;
    ASSERT_TRUE(keys.IsReady()) << keys.Problem().toStdString();
    GnomeWindow target(GetParam());
    ASSERT_TRUE(target.Start(keys));
    const WindowId main = startWakuran();
    ASSERT_NE(main, 0u) << "Wakuran's window never showed";
    RemotePointer pointer;
    ASSERT_TRUE(pointer.IsReady());
    bool arrived = false;
    for (int attempt = 0; attempt < 10 && !arrived; ++attempt) {
        ASSERT_TRUE(pointer.Click(ScreenPosition(main) + kSendThroughClipboard));
        arrived = WaitUntil([&] { return !target.Output().isEmpty(); }, 3s);
    }
    ASSERT_TRUE(arrived) << "nothing was pasted";
    EXPECT_TRUE(target.Holds("貼り付け 📋 text"));
}

INSTANTIATE_TEST_SUITE_P(Targets, WakuranOnGnome, testing::Values(GnomeWindow::Kind::Gtk, GnomeWindow::Kind::Qt),
                         [](const testing::TestParamInfo<GnomeWindow::Kind>& param) {
                             return std::string(Name(param.param));
                         });

} // namespace
} // namespace wk::wayland::test

int main(int argc, char* argv[])
{
    // The D-Bus connections want an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
