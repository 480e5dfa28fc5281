/*
 * Helpers that give tests a temporary folder, whole-file reads and writes, and a time limit on
 * calls; file trouble is recorded as a non-fatal test failure, so the test goes on.
 */
#include "tests/support/TestFiles.h"

#include "core/Error.h"

#include <future>
#include <thread>

#include <QFile>
#include <gtest/gtest.h>

namespace wk::test {

TempFolder::TempFolder()
{
    if (!dir_.isValid())
        ADD_FAILURE() << "cannot create a temporary folder";
}

QString TempFolder::path(const QString& name) const
{
    // The folder itself comes with a trailing slash, so a file name can be appended directly.
    return name.isEmpty() ? dir_.path() + u'/' : dir_.filePath(name);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    // After a failed open this yields empty bytes.
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

std::optional<QString> WithinCap(std::function<QString()> call)
{
    // Shared with the detached thread, so a call finishing after the cap still has a live promise
    // to set.
    auto done = std::make_shared<std::promise<QString>>();
    std::future<QString> result = done->get_future();
    std::thread([call = std::move(call), done] {
        try {
            done->set_value(call());
        } catch (const Error& e) {
            done->set_value(e.Message());
        } catch (const std::exception& e) {
            done->set_value(QStringLiteral("unexpected: ") + QString::fromLocal8Bit(e.what()));
        }
    }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

} // namespace wk::test
