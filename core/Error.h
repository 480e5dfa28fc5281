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

// "<path> に書き込めません": the text every refused file write reports, followed by the
// system's reason when `error` (an errno value) is known.
QString CannotWriteMessage(const QString& path, int error = 0);

// An error's text as the user reads it. The engine and the system speak English ("database
// is locked", "Permission denied"): such a text gets a Japanese sentence that says what
// could not be done and why, and keeps the original after it. Japanese texts pass as they are.
QString ForUser(const QString& message);

} // namespace wk
