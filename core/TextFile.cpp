#include "core/TextFile.h"

#include "core/Error.h"

#include <QFile>
#include <QSaveFile>

namespace wk {

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const bool existed = QFile::exists(path);
    QSaveFile file(path);
    // A file the user may write in a folder they may not still gets written, in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(CannotWriteMessage(path));
    if (!existed)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace wk
