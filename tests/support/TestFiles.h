#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include "tests/support/QtPrinters.h"

namespace wk::test {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    QString path(const QString& name = QString()) const;  // the folder, or a file in it

private:
    QTemporaryDir dir_;
};

// What `call` returns, or the message of the wk::Error it throws; nothing when it is still
// running after a generous cap, so a call that hangs (on a FIFO, say) fails the test
// instead of blocking it. A hung call is left behind on its own thread; the process's end
// takes it away.
std::optional<QString> WithinCap(std::function<QString()> call);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

} // namespace wk::test
