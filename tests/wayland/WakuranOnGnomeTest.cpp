// Wakuran itself on a GNOME desktop (its compositor with Xwayland, headless): its windows
// run on Xwayland, the programs it types into run natively and keep the focus. The user's
// clicks come through the compositor's remote input. Run inside scripts/gnome-session.sh,
// with --ibus (the text goes through our IBus engine) or without (through the clipboard).
#include "tests/wayland/GnomeSupport.h"
#include "tests/wayland/WakuranSession.h"
#include "tests/wayland/WaylandSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland::test {
namespace {

// evdev's left button.
constexpr int kLeftButton = 0x110;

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

    // The first move starts from the corner; later ones go straight from the last place (a
    // move to where it is already wiggles, so that the desktop looks again at what is under
    // it).
    bool MoveTo(QPoint at)
    {
        if (!at_) {
            if (!Session(u"NotifyPointerMotionRelative"_s, {-10000.0, -10000.0}))
                return false;
            at_ = QPoint();
        }
        const QPoint step = at - *at_;
        at_.reset();
        const bool moved = step.isNull() ? Step(QPoint(1, 0)) && Step(QPoint(-1, 0)) : Step(step);
        if (moved)
            at_ = at;
        return moved;
    }
    bool Press(int count = 1)
    {
        bool ok = true;
        for (int i = 0; i < count && ok; ++i)
            ok = Session(u"NotifyPointerButton"_s, {kLeftButton, true})
                 && Session(u"NotifyPointerButton"_s, {kLeftButton, false});
        return ok;
    }

private:
    bool Step(QPoint step)
    {
        return Session(u"NotifyPointerMotionRelative"_s, {double(step.x()), double(step.y())});
    }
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
    std::optional<QPoint> at_;
};

class WakuranOnGnome : public WakuranSession, public testing::WithParamInterface<GnomeWindow::Kind> {
protected:
    // `phrase` listed, a window of the test's kind with the focus, Wakuran's window shown,
    // and the user's pointer.
    void startWith(const QString& phrase)
    {
        addPhrase(phrase);
        ASSERT_TRUE(keys_.IsReady()) << keys_.Problem().toStdString();
        target_.emplace(GetParam());
        ASSERT_TRUE(target_->Start(keys_));
        main_ = startWakuran();
        ASSERT_NE(main_, 0u) << "Wakuran's window never showed";
        pointer_.emplace();
        ASSERT_TRUE(pointer_->IsReady()) << "the desktop's remote input cannot be used";
    }

    MutterRemoteKeys keys_;
    std::optional<GnomeWindow> target_;
    WindowId main_ = 0;
    std::optional<RemotePointer> pointer_;
};

TEST_P(WakuranOnGnome, ADoubleClickedPhraseArrivesExactlyAndTheTargetKeepsTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(startWith(u"ab\tかな漢字😀\r\nxy"_s));
    const QByteArray expected = "ab\tかな漢字😀\nxy";
    const auto grown = [&, before = target_->Output().size()] { return target_->Output().size() > before; };
    ASSERT_TRUE(ClickUntil(*pointer_, main_, kFirstPhrase, 2, grown));
    EXPECT_TRUE(target_->Holds(expected));
    // A second send goes to the same window: clicking Wakuran left it the focus.
    ASSERT_TRUE(ClickOn(*pointer_, main_, kFirstPhrase, 2));
    EXPECT_TRUE(target_->Holds(expected + expected));
}

// 貼: the phrase goes through the clipboard (Wakuran's, on Xwayland, which GNOME hands to
// native programs) and Ctrl+V.
TEST_P(WakuranOnGnome, APhraseIsPastedIntoANativeWindow)
{
    ASSERT_NO_FATAL_FAILURE(startWith(u"貼り付け 📋 text"_s));
    ASSERT_TRUE(ClickUntil(*pointer_, main_, kSendThroughClipboard, 1, [&] { return !target_->Output().isEmpty(); }))
        << "nothing was pasted";
    EXPECT_TRUE(target_->Holds("貼り付け 📋 text"));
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
