// The one way to run cleanup on both paths: WithCleanup(body, cleanup) runs
// body, then cleanup, whether body returns or throws; body's exception passes
// on after cleanup, and body's result is returned. Unlike a destructor,
// cleanup may throw itself (it may raise the caller's events): its exception
// then is the one that leaves.
#pragma once

#include <type_traits>
#include <utility>

template <typename Body, typename Cleanup>
auto WithCleanup(Body&& body, Cleanup&& cleanup) -> decltype(body()) {
    using TResult = decltype(body());
    if constexpr (std::is_void_v<TResult>) {
        try {
            body();
        } catch (...) {
            cleanup();
            throw;
        }
        cleanup();
    } else {
        TResult result = [&]() -> TResult {
            try {
                return body();
            } catch (...) {
                cleanup();
                throw;
            }
        }();
        cleanup();
        return result;
    }
}
