// The recursive lock on Windows: a critical section.
#include <windows.h>

#include "platform/lock.h"

// Each lock owns one critical section, initialised in the constructor and deleted in the
// destructor; its owning thread may enter again, with one Release for each Acquire.
struct TRecursiveLock::TState {
    CRITICAL_SECTION section;
};

TRecursiveLock::TRecursiveLock() : state_(std::make_unique<TState>()) { InitializeCriticalSection(&state_->section); }

TRecursiveLock::~TRecursiveLock() { DeleteCriticalSection(&state_->section); }

void TRecursiveLock::Acquire() { EnterCriticalSection(&state_->section); }

void TRecursiveLock::Release() { LeaveCriticalSection(&state_->section); }
