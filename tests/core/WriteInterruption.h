#pragma once

#include "core/TextFile.h"

#include <cerrno>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wk::test {

// Runs `write` in a child process that dies at `step`, exactly as a kill at that moment
// would leave things: no destructor, no clean-up. True when the child did die there.
// With `folderRefusesNewFiles`, the write finds no way to make a temporary file.
inline bool KilledAt(WriteStep step, const std::function<void()>& write, bool folderRefusesNewFiles = false)
{
    constexpr int kDiedAtStep = 42;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        SetWriteStepHookForTesting([step, folderRefusesNewFiles](WriteStep reached, const QString&) {
            if (reached == step)
                ::_exit(kDiedAtStep);
            return !(folderRefusesNewFiles && reached == WriteStep::CreateTemporary);
        });
        try {
            write();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == kDiedAtStep;
}

// Makes a step fail (or watches it) for as long as it lives.
class WriteStepHookScope {
public:
    explicit WriteStepHookScope(WriteStepHook hook) { SetWriteStepHookForTesting(std::move(hook)); }
    ~WriteStepHookScope() { SetWriteStepHookForTesting({}); }
    WriteStepHookScope(const WriteStepHookScope&) = delete;
    WriteStepHookScope& operator=(const WriteStepHookScope&) = delete;
};

} // namespace wk::test
