/*
 * Replaces the C library's file-opening functions for the whole program and keeps a list of the
 * paths asked for between start and stop. Each replacement first passes its path to note, which
 * records it and may refuse it, and then calls the next definition of the same function. The list
 * is shared by all threads under one lock.
 */
#include "opentrace.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Atomic because any thread may open a file while another starts or stops the trace.
std::atomic<bool> g_tracing = false;
std::mutex g_lock;
std::vector<std::string> g_opened;

// RTLD_NEXT finds the definition that comes after this one in the search order; a plain call by
// name would come back to the replacement and recurse.
template <class Fn>
Fn real(const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

std::string absolute(int dir, const char* path)
{
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    char base[4096];
    ssize_t n = -1;
    if (dir == AT_FDCWD) {
        if (::getcwd(base, sizeof base))
            n = ssize_t(std::char_traits<char>::length(base));
    } else {
        // A relative path given with a directory descriptor is resolved through /proc: descriptor
        // 5 open on /srv/a with b.txt gives /srv/a/b.txt. If the folder cannot be found the path
        // is kept as given.
        const std::string link = "/proc/self/fd/" + std::to_string(dir);
        n = ::readlink(link.c_str(), base, sizeof base - 1);
    }
    return n < 0 ? std::string(path) : std::string(base, size_t(n)) + '/' + path;
}

// Notes the path; false if it is a FIFO, which is then not opened.
bool note(int dir, const char* path)
{
    if (!g_tracing)
        return true;
    const std::string full = absolute(dir, path);
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        // Noted before the real call, so a path that then fails to open is in the list too.
        g_opened.push_back(full);
    }
    struct stat info {};
    // stat follows links, so a link to a FIFO is refused as well.
    if (::stat(full.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
        errno = ENXIO;
        return false;
    }
    return true;
}

mode_t modeArgument(int flags, va_list args)
{
    // The caller passes a mode only with these flags. O_TMPFILE has several bits, some shared with
    // O_DIRECTORY, so the whole mask is compared.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    return note(AT_FDCWD, path) ? next(path, flags, mode) : -1;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    return note(AT_FDCWD, path) ? next(path, flags, mode) : -1;
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    return note(dir, path) ? next(dir, path, flags, mode) : -1;
}

int openat64(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    return note(dir, path) ? next(dir, path, flags, mode) : -1;
}

FILE* fopen(const char* path, const char* how)
{
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen");
    return note(AT_FDCWD, path) ? next(path, how) : nullptr;
}

FILE* fopen64(const char* path, const char* how)
{
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen64");
    return note(AT_FDCWD, path) ? next(path, how) : nullptr;
}

} // extern "C"

namespace opentrace {

void start()
{
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        g_opened.clear();
    }
    g_tracing = true;
}

QStringList stop()
{
    // Tracing ends before the list is taken, so opens that begin after this are not noted.
    g_tracing = false;
    const std::lock_guard<std::mutex> hold(g_lock);
    QStringList paths;
    for (const std::string& path : g_opened)
        paths.append(QString::fromLocal8Bit(path.c_str()));
    g_opened.clear();
    return paths;
}

} // namespace opentrace
