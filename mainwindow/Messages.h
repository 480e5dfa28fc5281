#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace wk {

// The program's message boxes, one function each, so tests can answer them.
struct MessageBoxes {
    std::function<void(QWidget* parent, const QString& text, const QString& caption)> inform;
    std::function<bool(QWidget* parent, const QString& text, const QString& caption)> confirm;  // OK / Cancel
    std::function<void(QWidget* parent, const QString& text)> error;
};
MessageBoxes& Messages();

// Runs a handler; the text of the error it ended with, or nothing. Never throws.
std::optional<QString> RunCatching(const std::function<void()>& handler);
// Runs a handler and shows any error in the general error report, so no exception ever
// reaches the event loop.
void ReportErrors(QWidget* parent, const std::function<void()>& handler);
// Runs a handler that must stay silent (the clipboard capture, the timer tick).
void SwallowErrors(const std::function<void()>& handler);

} // namespace wk
