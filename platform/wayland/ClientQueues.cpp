/*
 * Asks the kernel over a netlink socket how full the send buffers of a compositor's client
 * connections are. DisplaySocketPath finds the socket path, ClientQueues takes a snapshot of the
 * shares by inode, and FullestGrowth compares two snapshots, the earlier one first.
 */
#include "platform/wayland/ClientQueues.h"

#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wk::wayland {

std::optional<ClientQueueShares> ClientQueues(const QByteArray& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask = {};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // A dump lists every socket that fits the request, not a single one.
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    // The field is a bit mask of states. Asking for connected sockets alone leaves out the
    // listening socket, which bears the same name.
    ask.request.udiag_states = 1u << TCP_ESTABLISHED;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_MEMINFO;
    if (send(fd, &ask, sizeof ask, 0) != ssize_t(sizeof ask)) {
        close(fd);
        return std::nullopt;
    }
    // The compositor's ends of its connections carry the name of the socket they were
    // accepted on; the clients' ends carry none.
    ClientQueueShares shares;
    // Set only by the closing NLMSG_DONE. A receive that fails or an error message leaves it
    // false, and the partial list is dropped, since a missing connection would look like one that
    // is not filling up.
    bool complete = false;
    alignas(nlmsghdr) char buffer[32768];
    for (bool done = false; !done;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        int left = int(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                complete = h->nlmsg_type == NLMSG_DONE;
                done = true;
                break;
            }
            auto* message = static_cast<unix_diag_msg*>(NLMSG_DATA(h));
            int attributesLeft = int(h->nlmsg_len - NLMSG_LENGTH(sizeof *message));
            bool named = false;
            // -1 means the kernel gave no usable memory figures; such a socket is left out instead
            // of counting as empty.
            double share = -1;
            for (auto* a = reinterpret_cast<rtattr*>(message + 1); RTA_OK(a, attributesLeft); a = RTA_NEXT(a, attributesLeft)) {
                const auto* data = static_cast<const char*>(RTA_DATA(a));
                size_t length = RTA_PAYLOAD(a);
                if (a->rta_type == UNIX_DIAG_NAME) {
                    // The address as bound, often with its terminating NUL.
                    while (length > 0 && data[length - 1] == '\0')
                        --length;
                    // Compared by length and bytes, because the attribute is not sure to end in a
                    // NUL.
                    named = length == size_t(path.size()) && std::memcmp(data, path.constData(), length) == 0;
                }
                // At least this long, so a kernel that reports further values after these still
                // fits.
                if (a->rta_type == UNIX_DIAG_MEMINFO && length >= sizeof(quint32) * SK_MEMINFO_VARS) {
                    quint32 memory[SK_MEMINFO_VARS];
                    std::memcpy(memory, data, sizeof memory);
                    // For example, 53248 bytes in use of a 212992-byte buffer give 0.25. The test
                    // keeps a zero size from being divided by.
                    if (memory[SK_MEMINFO_SNDBUF] > 0)
                        share = double(memory[SK_MEMINFO_WMEM_ALLOC]) / double(memory[SK_MEMINFO_SNDBUF]);
                }
            }
            // Decided after the whole attribute list, as name and memory may come in either order.
            if (named && share >= 0)
                shares.insert(message->udiag_ino, share);
        }
    }
    close(fd);
    if (!complete)
        return std::nullopt;
    return shares;
}

double FullestGrowth(const ClientQueueShares& before, const ClientQueueShares& now)
{
    double fullest = 0;
    // Starting from 0, a shrinking queue never gives a negative result. With 0.5 before and 0.6
    // now on one connection, and a new one at 0.25, the answer is 0.25.
    for (auto i = now.cbegin(); i != now.cend(); ++i)
        fullest = std::max(fullest, i.value() - before.value(i.key(), 0));
    return fullest;
}

QByteArray DisplaySocketPath(const char* display)
{
    QByteArray name = display ? QByteArray(display) : qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    if (name.startsWith('/'))
        return name;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An empty path makes ClientQueues answer nothing without asking the kernel.
    return runtime.isEmpty() ? QByteArray() : runtime + '/' + name;
}

} // namespace wk::wayland
