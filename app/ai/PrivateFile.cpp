#include "app/ai/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace ardel {
namespace {

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool writePrivateFile(const morvel::File& file, std::string_view text) {
    const std::string target = file.getFullPathName().toStdString();
    if (target.empty())
        return false;
    const std::string folder = file.getParentDirectory().getFullPathName().toStdString();
    if (!file.getParentDirectory().isDirectory()) {
        file.getParentDirectory().createDirectory();
        ::chmod(folder.c_str(), 0700);
    }
    std::string sibling = folder + "/." + file.getFileName().toStdString() + ".XXXXXX";
    // mkstemp makes the sibling 0600 whatever the umask.
    const int fd = ::mkstemp(sibling.data());
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(sibling.c_str(), target.c_str()) != 0) {
        ::unlink(sibling.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

}  // namespace ardel
