#include "platform/BusThreads.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <thread>

using namespace Qt::StringLiterals;

namespace wk {

namespace {

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(512) : QByteArray();
}

bool IsBusThread(const QByteArray& name)
{
    return name == "QDBusConnection" || name == "gdbus";
}

// The fields of /proc/<pid>/stat after the name in parentheses, which may itself hold
// spaces and parentheses: the state letter first, then the parent's pid.
QList<QByteArray> FieldsAfterName(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 ? stat.mid(close + 2).split(' ') : QList<QByteArray>();
}

char StateOf(const QByteArray& stat)
{
    const QList<QByteArray> fields = FieldsAfterName(stat);
    return !fields.isEmpty() && !fields.constFirst().isEmpty() ? fields.constFirst().at(0) : '?';
}

QStringList ThreadsOf(qint64 pid)
{
    return QDir(u"/proc/%1/task"_s.arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

bool HasWork(char state)
{
    // Running or runnable, in the disk wait, stopped by a signal or a tracer.
    return state == 'R' || state == 'D' || state == 'T' || state == 't';
}

template <typename Done>
bool PollUntil(std::chrono::milliseconds cap, int looksInARow, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + cap;
    int looks = 0;
    for (;;) {
        looks = done() ? looks + 1 : 0;
        if (looks >= looksInARow)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Idle for this many looks a millisecond apart: a process of the chain may sleep on a short
// timer with a key still to hand on, and one hand-over may fall between two looks.
constexpr int kIdleLooks = 30;

} // namespace

namespace {

// True when none of `pid`'s threads of the given kind is waiting to run.
template <typename Kind>
bool ThreadsIdle(qint64 pid, Kind isKind)
{
    if (pid <= 0)
        return true;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    for (const QString& tid : ThreadsOf(pid)) {
        const QString base = tasks + u'/' + tid;
        if (isKind(ReadSmallFile(base + u"/comm"_s).trimmed()) && StateOf(ReadSmallFile(base + u"/stat"_s)) == 'R')
            return false;
    }
    return true;
}

// Qt reads X events on a thread of its own and hands them to its main thread.
bool IsKeyThread(const QByteArray& name)
{
    return IsBusThread(name) || name == "QXcbEventQueue";
}

} // namespace

bool BusThreadsIdle(qint64 pid)
{
    return ThreadsIdle(pid, IsBusThread);
}

bool WaitUntilBusThreadsIdle(qint64 pid, std::chrono::milliseconds cap)
{
    return PollUntil(cap, 1, [pid] { return BusThreadsIdle(pid); });
}

bool ProcessesIdle(const std::vector<qint64>& servers, const std::vector<qint64>& clients)
{
    for (const qint64 pid : servers) {
        if (pid <= 0)
            continue;
        const QString tasks = u"/proc/%1/task"_s.arg(pid);
        for (const QString& tid : ThreadsOf(pid))
            if (HasWork(StateOf(ReadSmallFile(tasks + u'/' + tid + u"/stat"_s))))
                return false;
    }
    for (const qint64 pid : clients)
        if (pid > 0 && HasWork(StateOf(ReadSmallFile(u"/proc/%1/task/%1/stat"_s.arg(pid)))))
            return false;
    return true;
}

bool WaitUntilProcessesIdle(const std::vector<qint64>& servers, const std::vector<qint64>& clients,
                            std::chrono::milliseconds cap)
{
    auto known = [](const std::vector<qint64>& pids) {
        return std::any_of(pids.begin(), pids.end(), [](qint64 pid) { return pid > 0; });
    };
    if (!known(servers) && !known(clients))
        return true;
    return PollUntil(cap, kIdleLooks, [&] { return ProcessesIdle(servers, clients); });
}

bool HasBusThread(qint64 pid)
{
    if (pid <= 0)
        return false;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    const QStringList threads = ThreadsOf(pid);
    return std::any_of(threads.begin(), threads.end(), [&](const QString& tid) {
        return IsBusThread(ReadSmallFile(tasks + u'/' + tid + u"/comm"_s).trimmed());
    });
}

bool WaitUntilIdleLooks(const std::vector<qint64>& servers, const std::vector<qint64>& clients, int looks,
                        std::chrono::milliseconds cap)
{
    return PollUntil(cap, looks, [&] {
        return ProcessesIdle(servers, clients) &&
               std::all_of(clients.begin(), clients.end(), [](qint64 pid) { return ThreadsIdle(pid, IsKeyThread); });
    });
}

std::vector<qint64> ProcessTree(qint64 pid, const QByteArray& kin)
{
    if (pid <= 0 || !QFile::exists(u"/proc/%1"_s.arg(pid)))
        return {};
    // Parent and session of every process, read once.
    struct Entry {
        qint64 pid;
        qint64 parent;
        qint64 session;
    };
    std::vector<Entry> entries;
    qint64 session = -1;
    for (const QString& name : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 process = name.toLongLong(&number);
        if (!number)
            continue;
        // state, parent, group, session
        const QList<QByteArray> fields = FieldsAfterName(ReadSmallFile(u"/proc/"_s + name + u"/stat"_s));
        if (fields.size() < 4)
            continue;
        entries.push_back({process, fields[1].toLongLong(), fields[3].toLongLong()});
        if (process == pid)
            session = entries.back().session;
    }
    std::vector<qint64> tree{pid};
    auto add = [&tree](qint64 process) {
        if (std::find(tree.begin(), tree.end(), process) == tree.end())
            tree.push_back(process);
    };
    for (size_t i = 0; i < tree.size(); ++i)
        for (const Entry& e : entries)
            if (e.parent == tree[i])
                add(e.pid);
    // Session 0 is real too: in a container whose session leader lies outside its process
    // namespace, every process reads 0 there.
    if (!kin.isEmpty() && session >= 0)
        for (const Entry& e : entries)
            if (e.session == session && ReadSmallFile(u"/proc/%1/comm"_s.arg(e.pid)).startsWith(kin))
                add(e.pid);
    return tree;
}

} // namespace wk
