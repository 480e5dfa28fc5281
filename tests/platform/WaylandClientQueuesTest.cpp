/*
 * Measures how full the queue of a compositor's client connection is, using real unix sockets in
 * place of a desktop. The fixture plays both ends: it listens on a socket file in a temporary
 * folder, connects a client and accepts it. The main test then measures the idle queue, fills it
 * from the accepted end, measures, drains it from the client and measures again, comparing each
 * result with the idle one. The growth rule and the lookup of the socket's path are checked from
 * plain tables, without a socket.
 */
#include "platform/wayland/ClientQueues.h"

#include "tests/support/ScopedEnv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wk::wayland {
namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

// A listening socket with one client connected, as a compositor and a window are.
class ClientQueuesTest : public ::testing::Test {
protected:
    // The order matters: the socket must be bound and listening before the client connects. The
    // backlog completes the connection, so connect() returns before accept4() is called and one
    // thread can do both.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = QFile::encodeName(dir_.filePath(QStringLiteral("wayland-9")));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The address was zeroed and one byte is held back, so the copied path stays terminated
        // even if it were cut short.
        std::strncpy(address.sun_path, path_.constData(), sizeof address.sun_path - 1);
        // Bound with its terminating NUL, as the compositor's library does.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path_.size()) + 1);
        listening_.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(listening_.fd, reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
        ASSERT_EQ(listen(listening_.fd, 4), 0);
        client_.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(client_.fd, reinterpret_cast<sockaddr*>(&address), length), 0) << std::strerror(errno);
        // The accepted end alone is non-blocking. That lets the filling loop below stop with
        // EAGAIN instead of hanging once the queue is full.
        server_.fd = accept4(listening_.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        ASSERT_GE(server_.fd, 0);
    }

    QTemporaryDir dir_;
    QByteArray path_;
    Fd listening_;
    Fd client_;
    Fd server_;
};

TEST_F(ClientQueuesTest, AClientThatReadsNothingShowsAFullQueueAndOneThatReadsAnEmptyOne)
{
    const auto idle = ClientQueues(path_);
    ASSERT_TRUE(idle) << "the kernel tells nothing of unix sockets here";
    ASSERT_EQ(idle->size(), 1);  // the compositor's end only; the listening socket has no queue
    EXPECT_LT(idle->begin().value(), 0.05);

    // Small writes, as a compositor sends a few events at a time, until the kernel refuses.
    const char event[48] = {};
    while (write(server_.fd, event, sizeof event) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    const auto full = ClientQueues(path_);
    ASSERT_TRUE(full);
    // The key seen while idle finds the same connection in the later measurement.
    EXPECT_GT(full->value(idle->begin().key()), 0.9);
    EXPECT_GT(FullestGrowth(*idle, *full), 0.85);
    // Measured from the full queue, the same queue has not grown.
    EXPECT_LT(FullestGrowth(*full, *full), 0.01);
    // Another compositor's socket is not ours.
    const auto other = ClientQueues(path_ + "-other");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isEmpty());

    char buffer[65536];
    // A read shorter than the buffer means the queue has run empty, so the loop stops before the
    // blocking client socket would wait for more.
    while (read(client_.fd, buffer, sizeof buffer) == sizeof buffer) {
    }
    const auto drained = ClientQueues(path_);
    ASSERT_TRUE(drained);
    EXPECT_LT(FullestGrowth(*idle, *drained), 0.05);
}

TEST(ClientQueuesGrowthTest, OnlyWhatGrewCounts)
{
    // Growth is taken per connection and the largest one is the result. With connection 1 at 0.95
    // both times and connection 2 going from 0.0 to 0.4, the answer is 0.4. A connection missing
    // from the earlier measurement counts from zero, and one that shrank or closed adds nothing.
    struct Case {
        const char* name;
        ClientQueueShares before;
        ClientQueueShares now;
        double expected;
    } const cases[] = {
        {"nothing at all", {}, {}, 0},
        {"a new connection grew from nothing", {}, {{7, 0.3}}, 0.3},
        {"one stuck full, another growing", {{1, 0.95}, {2, 0.0}}, {{1, 0.95}, {2, 0.4}}, 0.4},
        {"a queue that drained", {{1, 0.5}}, {{1, 0.1}}, 0},
        {"a connection that closed", {{1, 0.5}}, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FullestGrowth(c.before, c.now), c.expected) << c.name;
}

TEST(DisplaySocketPathTest, ResolvesTheDisplayNameAsTheClientLibraryDoes)
{
    // An absolute name is used as it stands, even without a runtime folder. A relative one needs
    // the folder, and without it the path comes back empty.
    struct Case {
        const char* runtime;
        const char* waylandDisplay;
        const char* display;  // passed in; nullptr: the environment's
        QByteArray expected;
    } const cases[] = {
        {"/run/user/5", "wayland-1", nullptr, "/run/user/5/wayland-1"},
        {"/run/user/5", nullptr, nullptr, "/run/user/5/wayland-0"},
        {"/run/user/5", "wayland-1", "other", "/run/user/5/other"},
        {"/run/user/5", "/tmp/abs/wl", nullptr, "/tmp/abs/wl"},
        {nullptr, "wayland-1", nullptr, ""},
        {nullptr, "/tmp/abs/wl", nullptr, "/tmp/abs/wl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        test::ScopedEnv display("WAYLAND_DISPLAY", c.waylandDisplay);
        EXPECT_EQ(DisplaySocketPath(c.display), c.expected);
    }
}

} // namespace
} // namespace wk::wayland
