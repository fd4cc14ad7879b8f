// Preloaded into a test's child process (LD_PRELOAD): every record lock fails with ENOLCK, as
// on a home folder on a network file system without a lock manager. Every other use of fcntl
// goes through.

#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>

extern "C" int fcntl(int fd, int command, ...)
{
    // Every command takes one argument or none; reading one where there is none is harmless.
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    const bool setsLock = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
    if (setsLock && argument != nullptr && static_cast<const struct flock*>(argument)->l_type != F_UNLCK)
    {
        errno = ENOLCK;
        return -1;
    }
    using Fcntl = int (*)(int, int, ...);
    static const auto next = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
    return next(fd, command, argument);
}
