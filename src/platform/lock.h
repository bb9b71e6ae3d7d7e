// A recursive lock: the thread that holds it may take it again. Windows uses a
// critical section; other hosts use the standard recursive mutex, which on
// Windows would link a whole pthread emulation into the installer.
#pragma once

#include <memory>

class TRecursiveLock {
public:
    TRecursiveLock();
    ~TRecursiveLock();
    TRecursiveLock(const TRecursiveLock&) = delete;
    TRecursiveLock& operator=(const TRecursiveLock&) = delete;

    void Acquire();
    void Release();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};
