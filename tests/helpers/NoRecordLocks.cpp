// Preloaded into a test's child process (LD_PRELOAD): every record lock fails with ENOLCK, as
// on a home folder on a network file system without a lock manager. Every other use of fcntl
// goes through. The process finds how many locks it asked for through
// quarzel_record_lock_attempts (dlsym).

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>

namespace
{
std::atomic<int> attempts{0};

// The next definition of `name` (the C library's): fcntl, or fcntl64 for code built with large
// file offsets.
int forward(const char* name, int fd, int command, void* argument)
{
    const bool setsLock = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
    if (setsLock && argument != nullptr && static_cast<const struct flock*>(argument)->l_type != F_UNLCK)
    {
        ++attempts;
        errno = ENOLCK;
        return -1;
    }
    using Fcntl = int (*)(int, int, ...);
    const auto next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name));
    return next(fd, command, argument);
}
} // namespace

extern "C" int quarzel_record_lock_attempts()
{
    return attempts.load();
}

// Every command takes one argument or none; reading one where there is none is harmless.
extern "C" int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return forward("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return forward("fcntl64", fd, command, argument);
}
