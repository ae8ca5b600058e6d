/*
 * Keeps descriptors from reaching started programs: close_range handles every descriptor from 3
 * upward in one call, and when that call fails, the descriptors listed in /proc/self/fd are
 * handled one by one. Standard input, output and error are never touched.
 */
#include "platform/core/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// The descriptors open now, without the one that lists them.
std::vector<int> OpenDescriptors() {
    std::vector<int> fds;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir) return fds;
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Only names that are whole numbers count, which skips "." and ".."; the directory's own
        // descriptor is skipped because closedir releases it.
        if (end != entry->d_name && *end == '\0' && fd > 2 && fd != own) fds.push_back(int(fd));
    }
    ::closedir(dir);
    return fds;
}

}  // namespace

void MarkDescriptorsCloseOnExec() {
    // ~0U as the upper bound covers every descriptor number from 3 up.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // An older kernel: one by one.
    for (const int fd : OpenDescriptors()) {
        const int flags = ::fcntl(fd, F_GETFD);
        // The other flags are kept, and the flag is set only where it is missing.
        if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

void CloseInheritedDescriptors() {
    if (::close_range(3, ~0U, 0) == 0) return;
    for (const int fd : OpenDescriptors()) ::close(fd);
}
