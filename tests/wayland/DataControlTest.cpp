// The clipboard of a wlroots desktop through data-control. DataControlTest runs inside
// scripts/wayland-session.sh (a headless sway desktop) with native GTK3 and Qt 6 windows
// copying and pasting; DataControlRefusalTest runs a small compositor of its own.
#include "platform/wayland/DataControl.h"
#include "platform/wayland/WaylandTyping.h"
#include "tests/wayland/WaylandSupport.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <wayland-client.h>
#include <wayland-server-core.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland {
namespace {

using test::Target;
using test::Visible;

constexpr auto kChangeCap = 30s;  // a copy reaching the watch on a loaded machine
constexpr auto kReadCap = 60s;    // a read, whatever its size

// Runs the event loop until `done`, at most `cap`.
bool LoopUntil(const std::function<bool()>& done, std::chrono::milliseconds cap)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;  // so that the loop looks at `done` now and then
    wake.start(10);
    while (!done()) {
        if (timer.elapsed() > cap.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Reads on a thread of its own, as the program's capture does, while the event loop runs
// (our own copies are served from it).
ClipboardContent ReadAside(ClipboardReader& reader, std::chrono::milliseconds* took = nullptr)
{
    std::atomic<bool> done{false};
    ClipboardContent content;
    QElapsedTimer timer;
    timer.start();
    std::thread thread([&] {
        content = reader.Read();
        done = true;
    });
    const bool finished = LoopUntil([&] { return done.load(); }, kReadCap);
    thread.join();  // a read that never ends hangs here, and the test's own cap ends it
    EXPECT_TRUE(finished) << "the read took longer than " << kReadCap.count() << " s";
    if (took)
        *took = std::chrono::milliseconds(timer.elapsed());
    return content;
}

std::string Shown(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return bytes.size() > 200 ? Visible(bytes.left(200)) + "... (" + std::to_string(bytes.size()) + " bytes)"
                              : Visible(bytes);
}

// Notices of the watch, in order.
struct Changes {
    std::vector<bool> own;  // ownWrite of each
    std::function<void(ClipboardChange)> Sink()
    {
        return [this](ClipboardChange change) { own.push_back(change.ownWrite); };
    }
    bool WaitFor(size_t count) { return LoopUntil([&] { return own.size() >= count; }, kChangeCap); }
};

// A client of our own that takes the clipboard with a text it never gives (or gives only in
// part), or asks for the clipboard's text and then never reads it: programs that hang or
// misbehave.
class RawClient {
public:
    RawClient()
    {
        display_ = wl_display_connect(nullptr);
        if (!display_)
            return;
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        wl_display_roundtrip(display_);
        if (manager_ && seat_) {
            device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
            zwlr_data_control_device_v1_add_listener(device_, &kDeviceListener, this);
            wl_display_roundtrip(display_);
        }
    }
    ~RawClient()
    {
        stop_ = true;
        if (serving_.joinable())
            serving_.join();
        for (int fd : held_)
            close(fd);
        if (display_)
            wl_display_disconnect(display_);  // the compositor drops what we held
    }
    bool Ready() const { return device_ != nullptr; }

    // Takes the clipboard and, never reading the compositor again, never answers.
    void TakeAndGoMute()
    {
        auto* source = zwlr_data_control_manager_v1_create_data_source(manager_);
        for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING"})
            zwlr_data_control_source_v1_offer(source, type);
        zwlr_data_control_device_v1_set_selection(device_, source);
        wl_display_flush(display_);
    }

    enum class Behaviour {
        MuteMark,         // marks its text secret but never says so when asked
        ChangeWhenAsked,  // asked for its text, copies another first, then answers
    };
    // Takes the clipboard with `text` and answers from a thread of its own as `behaviour` says.
    void TakeAndServe(const QByteArray& text, Behaviour behaviour)
    {
        text_ = text;
        behaviour_ = behaviour;
        Offer({"UTF8_STRING", "text/plain;charset=utf-8", "x-kde-passwordManagerHint"});
        wl_display_roundtrip(display_);
        serving_ = std::thread([this] {
            const int fd = wl_display_get_fd(display_);
            while (!stop_) {
                while (wl_display_prepare_read(display_) != 0)
                    wl_display_dispatch_pending(display_);
                wl_display_flush(display_);
                pollfd in{fd, POLLIN, 0};
                if (poll(&in, 1, 20) > 0)
                    wl_display_read_events(display_);
                else
                    wl_display_cancel_read(display_);
                wl_display_dispatch_pending(display_);
            }
        });
    }

    // Asks the current owner for its text into a pipe whose reading end it returns.
    int Ask()
    {
        wl_display_roundtrip(display_);
        if (!selection_)
            return -1;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        zwlr_data_control_offer_v1_receive(selection_, "UTF8_STRING", fds[1]);
        wl_display_roundtrip(display_);
        close(fds[1]);
        return fds[0];
    }

private:
    void Offer(std::initializer_list<const char*> types)
    {
        auto* source = zwlr_data_control_manager_v1_create_data_source(manager_);
        zwlr_data_control_source_v1_add_listener(source, &kSourceListener, this);
        for (const char* type : types)
            zwlr_data_control_source_v1_offer(source, type);
        zwlr_data_control_device_v1_set_selection(device_, source);
    }
    static void Send(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd)
    {
        auto* self = static_cast<RawClient*>(data);
        if (std::strcmp(type, "x-kde-passwordManagerHint") == 0) {
            if (self->behaviour_ == Behaviour::MuteMark) {
                self->held_.push_back(fd);
                return;
            }
            Give(fd, "secret");
            return;
        }
        if (self->behaviour_ == Behaviour::ChangeWhenAsked && !self->changed_) {
            self->changed_ = true;
            self->Offer({"UTF8_STRING"});
            // Answers once the compositor has made the new copy the clipboard's.
            self->answerLater_ = fd;
            wl_callback* done = wl_display_sync(self->display_);
            wl_callback_add_listener(done, &kAnswerListener, self);
            return;
        }
        Give(fd, self->text_);
    }
    static void AnswerNow(void* data, wl_callback* callback, uint32_t)
    {
        auto* self = static_cast<RawClient*>(data);
        wl_callback_destroy(callback);
        Give(self->answerLater_, self->text_);
    }
    static void Give(int fd, const QByteArray& bytes)
    {
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t n = write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        close(fd);
    }
    static void Cancelled(void*, zwlr_data_control_source_v1*) {}
    static constexpr zwlr_data_control_source_v1_listener kSourceListener{&Send, &Cancelled};
    static constexpr wl_callback_listener kAnswerListener{&AnswerNow};

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<RawClient*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_)
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !self->manager_)
            self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};
    static void DataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
    static void Selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        static_cast<RawClient*>(data)->selection_ = offer;
    }
    static void Finished(void*, zwlr_data_control_device_v1*) {}
    static void Primary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
    static constexpr zwlr_data_control_device_v1_listener kDeviceListener{&DataOffer, &Selection, &Finished, &Primary};

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    zwlr_data_control_offer_v1* selection_ = nullptr;
    QByteArray text_;
    Behaviour behaviour_ = Behaviour::MuteMark;
    bool changed_ = false;
    int answerLater_ = -1;
    std::vector<int> held_;
    std::thread serving_;
    std::atomic<bool> stop_{false};
};

// Reads a pipe to its end.
QByteArray Drain(int fd)
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    close(fd);
    return all;
}

QString Huge()
{
    // Some megabytes of mixed lines, so that a loss or a shift anywhere shows.
    QString text;
    for (int i = 0; text.size() < 2'000'000; ++i)
        text += u"%1 行目: あいうえお漢字カナ😀 abc\n"_s.arg(i);
    return text;
}

class DataControlTest : public ::testing::Test {
protected:
    // The headless desktop has no keyboard of its own; without one the windows get no
    // keyboard focus, and the desktop takes copies only from windows that had some input.
    static void SetUpTestSuite()
    {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            seatKeyboard_ = std::make_unique<WaylandTyping>();
    }
    static void TearDownTestSuite() { seatKeyboard_.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "no Wayland desktop: run this program through scripts/wayland-session.sh";
        ASSERT_TRUE(seatKeyboard_ && seatKeyboard_->IsReady()) << seatKeyboard_->Problem().toStdString();
        ASSERT_TRUE(clipboard_.IsReady()) << clipboard_.Problem().toStdString();
        EXPECT_TRUE(clipboard_.Problem().isEmpty());
        clipboard_.Watch(changes_.Sink());
    }

    // Starts a window that copies and waits until the watch has seen its copy.
    ::testing::AssertionResult CopyIn(Target& window)
    {
        const size_t before = changes_.own.size();
        if (auto started = window.Start(); !started)
            return started;
        // The key a Qt window copies at; a GTK window has copied already.
        if (!seatKeyboard_->PressKey(SpecialKey::Return))
            return ::testing::AssertionFailure() << "no key: " << seatKeyboard_->Problem().toStdString();
        if (!changes_.WaitFor(before + 1))
            return ::testing::AssertionFailure() << "the watch never saw the window's copy";
        if (changes_.own.back())
            return ::testing::AssertionFailure() << "another program's copy was reported as our own";
        return ::testing::AssertionSuccess();
    }

    static inline std::unique_ptr<WaylandTyping> seatKeyboard_;
    DataControlClipboard clipboard_;
    Changes changes_;
};

struct Sample {
    const char* name;
    QString text;
};

const Sample kSamples[] = {
    {"ASCII", u"Hello, world! ~\\{}"_s},
    {"kana and kanji", u"あいうえお　カタカナ　漢字交じり文"_s},
    {"emoji", u"😀👍🏽 family: 👨‍👩‍👧"_s},
    {"line breaks", u"line 1\nline 2\n\n\tindented\nlast"_s},
};

TEST_F(DataControlTest, CopiesInNativeWindowsAreSeenAndReadByteForByte)
{
    const auto reader = clipboard_.OpenReader();
    ClipboardStamp last = reader->Stamp();
    for (Target::Kind kind : {Target::Kind::Gtk, Target::Kind::Qt}) {
        for (const Sample& sample : kSamples) {
            SCOPED_TRACE(std::string(kind == Target::Kind::Gtk ? "GTK " : "Qt ") + sample.name);
            Target window(kind, Target::Copy{sample.text.toUtf8()});
            ASSERT_TRUE(CopyIn(window));
            const ClipboardContent content = ReadAside(*reader);
            EXPECT_EQ(Shown(content.text), Shown(sample.text));
            EXPECT_FALSE(content.secret);
            EXPECT_TRUE(content.stamp.Known());
            // The stamp stays while the copy does, and tells it from the last one.
            EXPECT_EQ(reader->Stamp(), content.stamp);
            EXPECT_NE(content.stamp, last);
            last = content.stamp;
        }
    }
}

TEST_F(DataControlTest, AMultiMegabyteCopyIsReadWhole)
{
    const QString text = Huge();
    Target window(Target::Kind::Gtk, Target::Copy{text.toUtf8()});
    ASSERT_TRUE(CopyIn(window));
    const auto reader = clipboard_.OpenReader();
    std::chrono::milliseconds took{};
    const ClipboardContent content = ReadAside(*reader, &took);
    EXPECT_EQ(content.text.size(), text.size());
    EXPECT_TRUE(content.text == text) << "the text differs from the copy";
    EXPECT_FALSE(content.secret);
    std::printf("a copy of %lld bytes read in %lld ms\n", static_cast<long long>(text.toUtf8().size()),
                static_cast<long long>(took.count()));
}

TEST_F(DataControlTest, ACopyMarkedSecretReadsAsSecret)
{
    const auto reader = clipboard_.OpenReader();
    for (Target::Kind kind : {Target::Kind::Gtk, Target::Kind::Qt}) {
        SCOPED_TRACE(kind == Target::Kind::Gtk ? "GTK" : "Qt");
        Target window(kind, Target::Copy{"hunter2 パスワード", true});
        ASSERT_TRUE(CopyIn(window));
        const ClipboardContent content = ReadAside(*reader);
        EXPECT_EQ(Shown(content.text), Shown(u"hunter2 パスワード"_s));
        EXPECT_TRUE(content.secret);
    }
}

// Waits, running the event loop (which serves our copies), until the window holds `expected`.
::testing::AssertionResult HoldsServed(const Target& window, const QByteArray& expected)
{
    if (!LoopUntil([&] { return window.Output() == expected; }, kChangeCap))
        return ::testing::AssertionFailure() << "the window holds \"" << Visible(window.Output()) << "\"\n  instead of \""
                                             << Visible(expected) << "\"";
    return ::testing::AssertionSuccess();
}

// Whether a copy is secret must come from its own owner in time; otherwise it counts as secret.
TEST_F(DataControlTest, ACopyWhoseMarkIsLateOrWhoseOwnerChangedMeanwhileReadsAsSecret)
{
    const auto reader = clipboard_.OpenReader();
    const struct {
        const char* name;
        RawClient::Behaviour behaviour;
    } cases[] = {
        {"the mark never comes", RawClient::Behaviour::MuteMark},
        {"another copy came while the text was read", RawClient::Behaviour::ChangeWhenAsked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient owner;
        ASSERT_TRUE(owner.Ready());
        const size_t before = changes_.own.size();
        owner.TakeAndServe("not so plain", c.behaviour);
        ASSERT_TRUE(changes_.WaitFor(before + 1));
        const ClipboardContent content = ReadAside(*reader);
        EXPECT_EQ(Shown(content.text), "not so plain");
        EXPECT_TRUE(content.secret);
    }
}

TEST_F(DataControlTest, OurTextIsPastedExactlyAndOnlyOurCopiesAreReportedOwn)
{
    const QString text = u"貼り付け😀 test\n二行目\tタブ"_s;
    const size_t before = changes_.own.size();
    clipboard_.SetText(text);
    EXPECT_EQ(changes_.own.size(), before) << "a notice came while the clipboard was being set";
    ASSERT_TRUE(changes_.WaitFor(before + 1));
    EXPECT_TRUE(changes_.own.back()) << "our own copy was reported as another's";

    for (Target::Kind kind : {Target::Kind::Gtk, Target::Kind::Qt}) {
        SCOPED_TRACE(kind == Target::Kind::Gtk ? "GTK" : "Qt");
        Target paste(kind);
        ASSERT_TRUE(paste.Start());
        ASSERT_TRUE(seatKeyboard_->PressKey(SpecialKey::Paste));
        EXPECT_TRUE(HoldsServed(paste, text.toUtf8()));
    }
    // Our own reader gets it too, unmarked.
    const auto reader = clipboard_.OpenReader();
    const ClipboardContent content = ReadAside(*reader);
    EXPECT_EQ(Shown(content.text), Shown(text));
    EXPECT_FALSE(content.secret);

    // Two at once: each reported as ours, none as another's.
    clipboard_.SetText(u"one"_s);
    clipboard_.SetText(u"two"_s);
    ASSERT_TRUE(changes_.WaitFor(before + 3));
    EXPECT_EQ(changes_.own, (std::vector<bool>(before + 3, true)));
    EXPECT_EQ(Shown(ReadAside(*reader).text), "two");

    // Another program's copy after ours.
    Target other(Target::Kind::Qt, Target::Copy{"theirs"});
    ASSERT_TRUE(CopyIn(other));
    EXPECT_EQ(Shown(ReadAside(*reader).text), "theirs");
    EXPECT_EQ(changes_.own.size(), before + 4);

    // Once unwatched, nothing more is reported.
    clipboard_.Unwatch();
    clipboard_.SetText(u"unwatched"_s);
    EXPECT_EQ(Shown(ReadAside(*reader).text), "unwatched");
    EXPECT_EQ(changes_.own.size(), before + 4);
}

TEST_F(DataControlTest, AnOwnerThatNeverAnswersGivesAnEmptyReadWithinItsCap)
{
    RawClient mute;
    ASSERT_TRUE(mute.Ready());
    const size_t before = changes_.own.size();
    mute.TakeAndGoMute();
    ASSERT_TRUE(changes_.WaitFor(before + 1));
    EXPECT_FALSE(changes_.own.back());

    const auto reader = clipboard_.OpenReader();
    std::chrono::milliseconds took{};
    const ClipboardContent content = ReadAside(*reader, &took);
    EXPECT_TRUE(content.text.isEmpty()) << Shown(content.text);
    EXPECT_GE(took, 900ms);  // it was given its second
    EXPECT_LT(took, 10s);
    // Asking who holds the clipboard does not ask the owner.
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(reader->Stamp().Known());
    EXPECT_LT(timer.elapsed(), 900);
}

TEST_F(DataControlTest, AReaderThatHoldsOurTextUnreadNeverStopsTheEventLoop)
{
    const QString text = Huge();
    clipboard_.SetText(text);
    const size_t before = changes_.own.size();
    ASSERT_TRUE(changes_.WaitFor(before + 1));

    RawClient stuck;
    ASSERT_TRUE(stuck.Ready());
    const int held = stuck.Ask();
    ASSERT_GE(held, 0);

    // Meanwhile the loop keeps turning and serves other readers.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] { ++ticks; });
    tick.start(10);
    // Should the loop hang in a write, this drains the pipe after a while so that the test
    // fails instead of hanging.
    std::atomic<bool> loopAlive{false};
    std::atomic<bool> drained{false};
    QByteArray late;
    std::thread rescue([&] {
        const auto give = std::chrono::steady_clock::now() + 20s;
        while (!loopAlive && std::chrono::steady_clock::now() < give)
            std::this_thread::sleep_for(10ms);
        late = Drain(held);
        drained = true;
    });
    const auto reader = clipboard_.OpenReader();
    const ClipboardContent content = ReadAside(*reader);
    EXPECT_TRUE(content.text == text) << "another reader got " << content.text.size() << " of " << text.size()
                                      << " characters";
    EXPECT_TRUE(LoopUntil([&] { return ticks >= 50; }, 15s)) << "the event loop turned " << ticks << " times";
    loopAlive = ticks >= 50 && !drained;
    const bool loopRanFirst = loopAlive;
    loopAlive = true;
    EXPECT_TRUE(LoopUntil([&] { return drained.load(); }, kReadCap));
    rescue.join();
    EXPECT_TRUE(loopRanFirst) << "the event loop stood still while a reader held the pipe";
    // The held reader gets the whole text once it reads.
    EXPECT_EQ(late.size(), text.toUtf8().size());
    EXPECT_TRUE(late == text.toUtf8());
}

// A reader that goes away halfway (a pipe closed unread) must not end our program, as the
// signal of a write to a closed pipe would.
TEST_F(DataControlTest, AReaderThatGoesAwayHalfwayIsShrugged)
{
    const QString text = Huge();
    clipboard_.SetText(text);
    const size_t before = changes_.own.size();
    ASSERT_TRUE(changes_.WaitFor(before + 1));
    RawClient quitter;
    ASSERT_TRUE(quitter.Ready());
    for (int i = 0; i < 3; ++i) {
        const int fd = quitter.Ask();
        ASSERT_GE(fd, 0);
        fcntl(fd, F_SETFL, O_NONBLOCK);  // our own loop fills it
        char some[1000];
        ASSERT_TRUE(LoopUntil([&] { return read(fd, some, sizeof some) > 0; }, kChangeCap));
        close(fd);
    }
    // Still serving, whole.
    const auto reader = clipboard_.OpenReader();
    const ClipboardContent content = ReadAside(*reader);
    EXPECT_TRUE(content.text == text) << "got " << content.text.size() << " of " << text.size() << " characters";
    EXPECT_TRUE(clipboard_.IsReady()) << clipboard_.Problem().toStdString();
}

// What the user is told where the clipboard cannot be watched: a small compositor of our own,
// in a thread, offers only some of what is needed, or goes away.
class TinyCompositor {
public:
    struct Offers {
        bool seat = false;
        bool dataControl = false;
    };
    explicit TinyCompositor(Offers offers)
    {
        display_ = wl_display_create();
        socket_ = wl_display_add_socket_auto(display_);
        if (offers.seat)
            wl_global_create(display_, &wl_seat_interface, 1, this, &BindSeat);
        if (offers.dataControl)
            wl_global_create(display_, &zwlr_data_control_manager_v1_interface, 2, this, &BindManager);
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                wl_event_loop_dispatch(loop, 20);
                wl_display_flush_clients(display_);
                if (dropClients_.exchange(false))
                    wl_display_destroy_clients(display_);
            }
        });
    }
    ~TinyCompositor()
    {
        stop_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    const char* Socket() const { return socket_; }
    // Ends every connection, as a compositor that quits does.
    void DropClients() { dropClients_ = true; }

private:
    static void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
    {
        wl_resource_create(client, &wl_seat_interface, int(version), id);
    }
    static void BindManager(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* manager = wl_resource_create(client, &zwlr_data_control_manager_v1_interface, int(version), id);
        static const void* const kManager[] = {reinterpret_cast<const void*>(&CreateSource),
                                               reinterpret_cast<const void*>(&GetDevice),
                                               reinterpret_cast<const void*>(&Destroy)};
        wl_resource_set_implementation(manager, kManager, data, nullptr);
    }
    static void CreateSource(wl_client* client, wl_resource* manager, uint32_t id)
    {
        wl_resource* source = wl_resource_create(client, &zwlr_data_control_source_v1_interface,
                                                 wl_resource_get_version(manager), id);
        static const void* const kSource[] = {reinterpret_cast<const void*>(&IgnoreOffer),
                                              reinterpret_cast<const void*>(&Destroy)};
        wl_resource_set_implementation(source, kSource, nullptr, nullptr);
    }
    static void GetDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
    {
        wl_resource* device = wl_resource_create(client, &zwlr_data_control_device_v1_interface,
                                                 wl_resource_get_version(manager), id);
        static const void* const kDevice[] = {reinterpret_cast<const void*>(&IgnoreSelection),
                                              reinterpret_cast<const void*>(&Destroy),
                                              reinterpret_cast<const void*>(&IgnoreSelection)};
        wl_resource_set_implementation(device, kDevice, nullptr, nullptr);
    }
    static void IgnoreOffer(wl_client*, wl_resource*, const char*) {}
    static void IgnoreSelection(wl_client*, wl_resource*, wl_resource*) {}
    static void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    wl_display* display_ = nullptr;
    const char* socket_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dropClients_{false};
};

class DataControlRefusalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", oldRuntime_); }

    QTemporaryDir runtime_;
    QByteArray oldRuntime_;
};

TEST_F(DataControlRefusalTest, EachMissingPieceIsNamedToTheUser)
{
    struct Case {
        const char* name;
        TinyCompositor::Offers offers;
        const char16_t* told;  // part of the message
    } const cases[] = {
        {"nothing", {false, false}, u"クリップボードの監視（data-control）に対応していません"},
        {"a seat only", {true, false}, u"クリップボードの監視（data-control）に対応していません"},
        {"data-control without a seat", {false, true}, u"seat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinyCompositor compositor(c.offers);
        ASSERT_NE(compositor.Socket(), nullptr);
        DataControlClipboard clipboard(compositor.Socket());
        EXPECT_FALSE(clipboard.IsReady());
        EXPECT_TRUE(clipboard.Problem().contains(QString::fromUtf16(c.told))) << clipboard.Problem().toStdString();
        // Nothing of it fails louder than that.
        clipboard.Watch([](ClipboardChange) {});
        clipboard.SetText(u"x"_s);
        const auto reader = clipboard.OpenReader();
        EXPECT_TRUE(reader->Read().text.isEmpty());
        EXPECT_FALSE(reader->Stamp().Known());
    }

    DataControlClipboard nowhere("wk-no-such-display");
    EXPECT_FALSE(nowhere.IsReady());
    EXPECT_TRUE(nowhere.Problem().contains(u"接続できません"_s)) << nowhere.Problem().toStdString();
}

TEST_F(DataControlRefusalTest, ADesktopThatGoesAwayIsReportedNotFatal)
{
    TinyCompositor compositor({true, true});
    DataControlClipboard clipboard(compositor.Socket());
    ASSERT_TRUE(clipboard.IsReady()) << clipboard.Problem().toStdString();
    EXPECT_TRUE(clipboard.Problem().isEmpty());
    const auto reader = clipboard.OpenReader();
    EXPECT_FALSE(reader->Stamp().Known());  // nothing copied yet
    clipboard.SetText(u"ours"_s);

    compositor.DropClients();
    EXPECT_TRUE(LoopUntil([&] { return !clipboard.IsReady(); }, 30s));
    EXPECT_TRUE(clipboard.Problem().contains(u"接続が切れました"_s)) << clipboard.Problem().toStdString();
    clipboard.SetText(u"after"_s);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(reader->Read().text.isEmpty());
    EXPECT_FALSE(reader->Stamp().Known());
    EXPECT_LT(timer.elapsed(), 10'000);
}

} // namespace
} // namespace wk::wayland

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
