#include "tests/x11/X11Support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace wk::test {

namespace {

// How long a program may take to show its window: a busy machine starts an xterm or a Qt
// program in well over the five seconds that an idle one never comes near.
constexpr std::chrono::seconds kStartCap(30);

// Every x11 test program gets a real QApplication on the test display.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "platform_x11_tests";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        qputenv("QT_QPA_PLATFORM", "xcb");
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (done())
            return true;
        if (timer.elapsed() > timeout.count())
            return false;
        // Between two looks the event loop keeps answering (clipboard requests, say).
        QEventLoop pause;
        QTimer::singleShot(5, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

Client::~Client()
{
    Kill();
}

void Client::Kill()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

QByteArray Client::Output() const
{
    QFile file(outFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<Client> StartXterm(Desktop& desktop, const TempFolder& dir, const QString& className,
                                   const QString& title, const QString& display)
{
    auto client = std::make_unique<Client>();
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        client->Process().setProcessEnvironment(env);
    }
    client->outFile = dir.path(className + u".out"_s);
    const QString shell = u"stty raw -echo; exec cat > '"_s + client->outFile + u"'"_s;
    client->Process().start(u"xterm"_s, {u"-u8"_s, u"-class"_s, className, u"-T"_s, title, u"-e"_s, u"sh"_s,
                                         u"-c"_s, shell});
    // The file appears once the shell has set the terminal up.
    WaitUntil([&] {
        client->window = desktop.FindTopLevelWindow(className, title);
        return client->window && QFile::exists(client->outFile);
    }, kStartCap);
    return client;
}

std::unique_ptr<Client> StartPeer(Desktop& desktop, const TempFolder& dir, const QString& className,
                                  const QString& title, const QStringList& extra)
{
    auto client = std::make_unique<Client>();
    client->outFile = dir.path(className + u".out"_s);
    QStringList arguments{u"--out"_s, client->outFile, u"--wm-class"_s, className, u"--window-title"_s, title};
    client->Process().start(QCoreApplication::applicationDirPath() + u"/wk_text_peer"_s, arguments + extra);
    WaitUntil([&] {
        client->window = desktop.FindTopLevelWindow(className, title);
        return client->window != 0;
    }, kStartCap);
    if (!extra.contains(u"--hidden"_s))
        WaitUntil([&] { return desktop.IsWindowVisible(client->window); }, kStartCap);
    return client;
}

std::unique_ptr<Client> StartGtkPeer(Desktop& desktop, const TempFolder& dir, const QString& className,
                                     const QString& title)
{
    auto client = std::make_unique<Client>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"GDK_BACKEND"_s, u"x11"_s);
    env.insert(u"NO_AT_BRIDGE"_s, u"1"_s);  // no accessibility bus on the test display
    client->Process().setProcessEnvironment(env);
    client->outFile = dir.path(className + u".out"_s);
    client->Process().start(QCoreApplication::applicationDirPath() + u"/wk_gtk_peer"_s,
                            {u"--out"_s, client->outFile, u"--wm-class"_s, className, u"--window-title"_s, title});
    WaitUntil([&] {
        client->window = desktop.FindTopLevelWindow(className, title);
        return client->window && desktop.IsWindowVisible(client->window);
    }, kStartCap);
    return client;
}

std::unique_ptr<Client> StartQt5Peer(Desktop& desktop, const TempFolder& dir, const QString& title)
{
    auto client = std::make_unique<Client>();
    client->outFile = dir.path(u"qt5.out"_s);
    client->Process().start(QCoreApplication::applicationDirPath() + u"/wk_qt5_peer"_s, {client->outFile, title});
    WaitUntil([&] {
        client->window = desktop.FindTopLevelWindow(QString(), title);
        return client->window && desktop.IsWindowVisible(client->window);
    }, kStartCap);
    return client;
}

WindowId Focus(Desktop& desktop, WindowId window)
{
    // The window manager may still be moving the focus away from a window that a test
    // closed a moment ago, and refuse the first request.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (desktop.BringToFront(window, std::chrono::milliseconds(1000)))
            if (const WindowId focus = desktop.FocusedWindow())
                return focus;
    return 0;
}

QByteArray RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    // Our own event loop may have to answer the program (a clipboard request, say).
    WaitUntil([&] { return process.state() == QProcess::NotRunning; });
    return process.readAllStandardOutput();
}

QList<TypedChar> Chars(const QString& text, std::chrono::milliseconds pause)
{
    QList<TypedChar> chars;
    for (char32_t ch : text.toUcs4())
        chars.append({ch, pause});
    return chars;
}

} // namespace wk::test
