#pragma once

#include <mutex>

// The preset library's lock as the browser's parts hold it: taken only when one is set.
using OptionalLock = std::unique_lock<std::recursive_mutex>;

inline OptionalLock lockIfSet(std::recursive_mutex* mutex)
{
    return mutex != nullptr ? OptionalLock(*mutex) : OptionalLock();
}
