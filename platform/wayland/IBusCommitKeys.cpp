#include "platform/wayland/IBusCommitKeys.h"

#include "platform/IBusEngine.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace wk::wayland {

namespace {

constexpr int kTimeoutMs = 1500;
// From the switch to our engine until IBus has given it the focused input field.
constexpr auto kEngineCap = std::chrono::seconds(3);
const QString kService = u"org.freedesktop.IBus"_s;
const QString kPath = u"/org/freedesktop/IBus"_s;
const QString kInterface = u"org.freedesktop.IBus"_s;
const QString kEngineInterface = u"org.freedesktop.IBus.Engine"_s;
const QString kEnginePath = u"/org/freedesktop/IBus/Engine/Wakuran"_s;
const QString kFactoryPath = u"/org/freedesktop/IBus/Factory"_s;

// Keys as IBus describes them: keysym, evdev code, modifier state.
struct IBusKey {
    quint32 keysym;
    quint32 code;
    quint32 state;
};
constexpr quint32 kReleaseMask = 1u << 30;
constexpr quint32 kControlMask = 1u << 2;
constexpr IBusKey kTab{0xff09, 15, 0};
constexpr IBusKey kReturn{0xff0d, 28, 0};
constexpr IBusKey kPasteKey{0x76, 47, kControlMask};

// IBus's serialised objects: a type name and attachments ahead of their own fields.
QDBusArgument& BeginObject(QDBusArgument& arg, const QString& type)
{
    arg.beginStructure();
    arg << type << QVariantMap();
    return arg;
}

QDBusVariant SerialisedText(const QString& text)
{
    QDBusArgument attributes;
    BeginObject(attributes, u"IBusAttrList"_s);
    attributes.beginArray(QMetaType::fromType<QDBusVariant>());
    attributes.endArray();
    attributes.endStructure();
    QDBusArgument arg;
    BeginObject(arg, u"IBusText"_s);
    arg << text << QDBusVariant(QVariant::fromValue(attributes));
    arg.endStructure();
    return QDBusVariant(QVariant::fromValue(arg));
}

QDBusVariant SerialisedComponent()
{
    const QString name = QString::fromLatin1(IBusCommitKeys::kEngineName);
    QDBusArgument engine;
    BeginObject(engine, u"IBusEngineDesc"_s);
    // name, long name, description, language, license, author, icon, layout
    engine << name << u"Wakuran"_s << u"Wakuran の文字入力"_s << u"ja"_s << QString() << u"Wakuran"_s << QString()
           << u"default"_s;
    engine << quint32(0);  // rank: never chosen by IBus itself
    // hotkeys, symbol, setup, layout variant, layout option, version, text domain, icon key
    for (int i = 0; i < 8; ++i)
        engine << QString();
    engine.endStructure();

    QDBusArgument component;
    BeginObject(component, u"IBusComponent"_s);
    // name, description, version, license, author, homepage, command line, text domain
    component << u"org.wakuran.Typing"_s << u"Wakuran の文字入力"_s << u"1"_s << QString() << u"Wakuran"_s
              << QString() << QString() << QString();
    component.beginArray(QMetaType::fromType<QDBusVariant>());  // observed paths: none
    component.endArray();
    component.beginArray(QMetaType::fromType<QDBusVariant>());
    component << QDBusVariant(QVariant::fromValue(engine));
    component.endArray();
    component.endStructure();
    return QDBusVariant(QVariant::fromValue(component));
}

// What IBus has told the engines of ours it made, shared with the thread that answers it.
struct EngineState {
    std::mutex mutex;
    std::condition_variable changed;
    int made = 0;      // engines made so far
    QString current;   // the newest one's path, empty once destroyed
    bool focused = false;
    bool enabled = false;
};

// Answers IBus's calls to our factory and engines. Our engine takes no key: the user's
// keys pass through it as they are.
class EngineHost final : public QDBusVirtualObject {
public:
    explicit EngineHost(EngineState& state) : state_(state) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString member = message.member();
        QDBusMessage reply = message.createReply();
        {
            std::lock_guard lock(state_.mutex);
            if (message.path() == kFactoryPath && member == u"CreateEngine"_s) {
                const QString path = kEnginePath + u'/' + QString::number(++state_.made);
                state_.current = path;
                state_.focused = false;
                state_.enabled = false;
                reply = message.createReply(QVariant::fromValue(QDBusObjectPath(path)));
            } else if (message.path() == state_.current) {
                if (member == u"FocusIn"_s)
                    state_.focused = true;
                else if (member == u"FocusOut"_s)
                    state_.focused = false;
                else if (member == u"Enable"_s)
                    state_.enabled = true;
                else if (member == u"Disable"_s)
                    state_.enabled = false;
                else if (member == u"Destroy"_s)
                    state_.current.clear();
            }
            if (member == u"ProcessKeyEvent"_s)
                reply = message.createReply(QVariant(false));
        }
        state_.changed.notify_all();
        if (message.isReplyRequired())
            QDBusConnection(connection).send(reply);
        return true;
    }

private:
    EngineState& state_;
};

} // namespace

struct IBusCommitKeys::Impl {
    QString problem;
    QString connectionName;
    std::optional<QDBusConnection> bus;
    EngineState state;
    // The engine's calls are answered off the thread that types, which waits for them.
    QThread answering;
    EngineHost* host = nullptr;

    QDBusMessage Call(const QString& method, const QVariantList& arguments = {}, const QString& interface = kInterface)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        message.setArguments(arguments);
        return bus->call(message, QDBus::Block, kTimeoutMs);
    }

    bool Connected() const { return bus && bus->isConnected(); }

    std::optional<QString> GlobalEngine()
    {
        const QDBusMessage reply = Call(u"Get"_s, {kInterface, u"GlobalEngine"_s}, u"org.freedesktop.DBus.Properties"_s);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        QVariant value = reply.arguments().constFirst();
        while (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        if (value.metaType() != QMetaType::fromType<QDBusArgument>())
            return std::nullopt;
        const auto arg = value.value<QDBusArgument>();
        QString type, name;
        QVariantMap attachments;
        arg.beginStructure();
        arg >> type >> attachments >> name;
        return name.isEmpty() ? std::nullopt : std::optional(name);
    }

    bool SetGlobalEngine(const QString& name)
    {
        return Call(u"SetGlobalEngine"_s, {name}).type() == QDBusMessage::ReplyMessage;
    }

    // Our engine, made for the focused input field and handed its focus; empty when IBus
    // gave it none in time.
    QString SwitchToOurs()
    {
        int before = 0;
        {
            std::lock_guard lock(state.mutex);
            before = state.made;
        }
        if (!SetGlobalEngine(QString::fromLatin1(kEngineName)))
            return {};
        std::unique_lock lock(state.mutex);
        const bool ready = state.changed.wait_for(lock, kEngineCap, [&] {
            return state.made > before && !state.current.isEmpty() && state.focused && state.enabled;
        });
        return ready ? state.current : QString();
    }

    // Still the engine of the focused field, and the user chose no other meanwhile.
    bool StillOurs(const QString& engine)
    {
        {
            std::lock_guard lock(state.mutex);
            if (state.current != engine || !state.focused)
                return false;
        }
        return GlobalEngine() == QString::fromLatin1(kEngineName);
    }

    // Once IBus answers a call made after them, it has handled our signals before it and
    // passed their text on to the input field.
    bool Handled() { return GlobalEngine().has_value() || Connected(); }

    bool Commit(const QString& engine, const QString& text)
    {
        QDBusMessage signal = QDBusMessage::createSignal(engine, kEngineInterface, u"CommitText"_s);
        signal.setArguments({QVariant::fromValue(SerialisedText(text))});
        return bus->send(signal);
    }

    bool Forward(const QString& engine, IBusKey key)
    {
        for (quint32 release : {0u, kReleaseMask}) {
            QDBusMessage signal = QDBusMessage::createSignal(engine, kEngineInterface, u"ForwardKeyEvent"_s);
            signal.setArguments({key.keysym, key.code, key.state | release});
            if (!bus->send(signal))
                return false;
        }
        return true;
    }

    // The user's engine back, unless the user chose another while we typed.
    void GiveBack(const std::optional<QString>& users)
    {
        if (!users || *users == QString::fromLatin1(kEngineName))
            return;
        const std::optional<QString> now = GlobalEngine();
        if (!now || *now == QString::fromLatin1(kEngineName))
            SetGlobalEngine(*users);
    }
};

IBusCommitKeys::IBusCommitKeys(const QByteArray& display) : d_(std::make_unique<Impl>())
{
    const std::optional<IBusBus> located = LocateIBus(IBusBusPlace::FromEnvironment(display));
    if (!located || IsFcitx5Imitation(*located)) {
        d_->problem = u"IBus が動いていないため、IBus を通して文字を送れません。"_s;
        return;
    }
    static std::atomic<int> serial = 0;
    d_->connectionName = u"wakuran-ibus-commit-%1"_s.arg(serial++);
    d_->bus.emplace(QDBusConnection::connectToPeer(located->address, d_->connectionName));
    // IBus's bus wants a Hello, as any bus, within our time limit.
    const QDBusMessage hello = d_->bus->call(
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
                                       u"Hello"_s),
        QDBus::Block, kTimeoutMs);
    if (hello.type() != QDBusMessage::ReplyMessage) {
        d_->problem = u"IBus が応答しません: %1"_s.arg(hello.errorMessage());
        return;
    }
    d_->answering.setObjectName(u"IBus engine"_s);
    d_->answering.start();
    d_->host = new EngineHost(d_->state);
    // Registered first: the registration gives it a helper of the same thread.
    const bool hosted = d_->bus->registerVirtualObject(kPath, d_->host, QDBusConnection::SubPath);
    d_->host->moveToThread(&d_->answering);
    if (!hosted) {
        d_->problem = u"IBus 用の入力エンジンを用意できません。"_s;
        return;
    }
    const QDBusMessage registered = d_->Call(u"RegisterComponent"_s, {QVariant::fromValue(SerialisedComponent())});
    if (registered.type() != QDBusMessage::ReplyMessage)
        d_->problem = u"IBus が Wakuran の入力エンジンを受け付けません: %1"_s.arg(registered.errorMessage());
}

IBusCommitKeys::~IBusCommitKeys()
{
    if (d_->bus) {
        d_->bus->unregisterObject(kPath, QDBusConnection::UnregisterTree);
        d_->bus.reset();
        QDBusConnection::disconnectFromPeer(d_->connectionName);
    }
    if (d_->answering.isRunning()) {
        d_->answering.quit();
        d_->answering.wait();
    }
    delete d_->host;
}

bool IBusCommitKeys::IBusRuns(const QByteArray& display)
{
    const std::optional<IBusBus> located = LocateIBus(IBusBusPlace::FromEnvironment(display));
    return located && !IsFcitx5Imitation(*located);
}

bool IBusCommitKeys::IsReady() const
{
    return d_->problem.isEmpty() && d_->Connected();
}

QString IBusCommitKeys::Problem() const
{
    if (!d_->problem.isEmpty())
        return d_->problem;
    if (!d_->Connected())
        return u"IBus との接続が切れました。"_s;
    return {};
}

TypingResult IBusCommitKeys::Type(const QList<TypedChar>& chars, const Check& check)
{
    TypingResult result;
    if (!IsReady()) {
        result.stop = TypingResult::Stop::NoKeyboard;
        return result;
    }
    // Pieces that go out as one: a run of text up to a pause. Tab and Return are part of
    // the text: a GTK window takes key events forwarded by IBus only after the text
    // committed with them, so as keys they would arrive out of order.
    struct Piece {
        QString text;
        int count = 0;
        std::chrono::milliseconds pause{0};
    };
    std::vector<Piece> pieces;
    bool open = false;  // the last piece takes more text
    for (const TypedChar& c : chars) {
        const bool newline = c.ch == U'\r' || c.ch == U'\n';
        // Controls other than those make nothing in a text field; nor do lone surrogates.
        if (!newline && c.ch != U'\t'
            && (c.ch < 0x20 || c.ch == 0x7f || (c.ch >= 0xd800 && c.ch <= 0xdfff) || c.ch > 0x10ffff)) {
            ++result.skipped;
            continue;
        }
        if (!open)
            pieces.push_back({});
        Piece& piece = pieces.back();
        piece.text += newline ? QString(u'\n') : QString::fromUcs4(&c.ch, 1);
        ++piece.count;
        piece.pause = c.pause;
        open = c.pause.count() == 0;
    }
    if (pieces.empty())
        return result;

    const std::optional<QString> users = d_->GlobalEngine();
    const QString engine = d_->SwitchToOurs();
    if (engine.isEmpty()) {
        d_->GiveBack(users);
        result.stop = TypingResult::Stop::FocusLost;
        return result;
    }
    int handed = 0;  // sent, not yet known to be handled
    for (const Piece& piece : pieces) {
        std::optional<TypingResult::Stop> stop = check ? check() : std::nullopt;
        if (!stop && !d_->StillOurs(engine))
            stop = TypingResult::Stop::FocusLost;  // the field lost the focus, or the user switched
        if (stop) {
            result.stop = *stop;
            break;
        }
        if (!d_->Commit(engine, piece.text)) {
            result.stop = TypingResult::Stop::NoKeyboard;
            break;
        }
        handed += piece.count;
        if (piece.pause.count() > 0) {
            if (!d_->Handled()) {
                result.stop = TypingResult::Stop::NoKeyboard;
                handed = 0;
                break;
            }
            result.sent += handed;
            handed = 0;
            std::this_thread::sleep_for(piece.pause);
        }
    }
    if (handed > 0 && d_->Handled())
        result.sent += handed;
    else if (handed > 0)
        result.stop = TypingResult::Stop::NoKeyboard;
    d_->GiveBack(users);
    return result;
}

bool IBusCommitKeys::PressKey(SpecialKey key)
{
    if (!IsReady())
        return false;
    const IBusKey ibusKey = key == SpecialKey::Return ? kReturn : key == SpecialKey::Tab ? kTab : kPasteKey;
    const std::optional<QString> users = d_->GlobalEngine();
    const QString engine = d_->SwitchToOurs();
    bool sent = !engine.isEmpty() && d_->Forward(engine, ibusKey) && d_->Handled();
    d_->GiveBack(users);
    return sent;
}

} // namespace wk::wayland
