#pragma once

namespace wk {

// The running input-method framework, as far as it can be switched from outside.
// fcitx5 answers on the session bus; without it (or without a session bus) every call
// does nothing. IBus keeps its open state per input context and offers no such switch.
class InputMethod {
public:
    // Closes the input method when it is open; true when it was, so Reopen() belongs.
    bool CloseIfOpen();
    void Reopen();
    // Close and reopen an open input method, dropping what it was composing.
    void Reset();
};

// Closes the input method for its lifetime.
class InputMethodClosed {
public:
    explicit InputMethodClosed(InputMethod& im) : im_(im), reopen_(im.CloseIfOpen()) {}
    ~InputMethodClosed()
    {
        if (reopen_)
            im_.Reopen();
    }
    InputMethodClosed(const InputMethodClosed&) = delete;
    InputMethodClosed& operator=(const InputMethodClosed&) = delete;

private:
    InputMethod& im_;
    bool reopen_;
};

} // namespace wk
