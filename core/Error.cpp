#include "core/Error.h"

namespace wk {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString CannotWriteMessage(const QString& path)
{
    return QStringLiteral("%1 に書き込めません").arg(path);
}

} // namespace wk
