#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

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

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

} // namespace wk::test
