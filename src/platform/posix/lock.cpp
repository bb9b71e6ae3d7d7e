// The recursive lock on POSIX hosts: the standard recursive mutex.
#include "platform/lock.h"

#include <mutex>

struct TRecursiveLock::TState {
    std::recursive_mutex mutex;
};

TRecursiveLock::TRecursiveLock() : state_(std::make_unique<TState>()) {}

TRecursiveLock::~TRecursiveLock() = default;

void TRecursiveLock::Acquire() { state_->mutex.lock(); }

void TRecursiveLock::Release() { state_->mutex.unlock(); }
