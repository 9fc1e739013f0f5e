// The monotonic clock module cores time their polls by, in milliseconds; tests hand a core their own.
#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

using TModuleClock = std::function<qint64()>;

inline qint64 SteadyMilliseconds() {
    return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}
