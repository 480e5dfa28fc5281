#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace wk {

// SIGTERM, SIGHUP and SIGINT (what a desktop sends at logout without a session manager,
// or a terminal's Ctrl+C) are turned into a call on the event loop, so the program can
// close as its close button does instead of dying with its state unsaved.
class TerminationSignals final : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

// Runs `write` once when the process ends through exit() without closing the window: the
// toolkit and Xlib end the program that way when the X connection is lost. `write` may
// run on another thread and must not touch the display. Cleared by ClearAbruptExitHandler.
void SetAbruptExitHandler(std::function<void()> write);
void ClearAbruptExitHandler();

} // namespace wk
