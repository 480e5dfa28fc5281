#pragma once

#include <QString>
#include <stdexcept>

namespace wk {

// The one exception the program's own code throws; the text is what the user sees.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    const QString& Message() const noexcept { return message_; }

private:
    QString message_;
};

// "<path> に書き込めません": the text every refused file write reports.
QString CannotWriteMessage(const QString& path);

} // namespace wk
