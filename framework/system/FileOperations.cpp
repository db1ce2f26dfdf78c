// File: status queries, changes on the file system and whole-file input and output.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "framework/core/Random.h"
#include "framework/system/File.h"
#include "framework/system/FileInputStream.h"
#include "framework/system/FileOutputStream.h"
#include "framework/system/PendingFile.h"
#include "framework/system/WriteAll.h"
#include "framework/system/linux/NativeFiles.h"

namespace morvel {
namespace fs = std::filesystem;

namespace {

bool statOf(const String& path, struct stat& status) {
    return path.isNotEmpty() && ::stat(path.data(), &status) == 0;
}

bool lstatOf(const String& path, struct stat& status) {
    return path.isNotEmpty() && ::lstat(path.data(), &status) == 0;
}

// The system's text for errno, or for `fallback` when errno holds no error (or `useFallback`).
File::Outcome systemFailure(int fallback, bool useFallback = false) {
    const int code = errno != 0 && !useFallback ? errno : fallback;
    return File::Outcome::fail(String(std::error_code(code, std::generic_category()).message()));
}

// The path of the file that a path names once a symbolic link in its last component is
// followed (a relative one from the link's folder; the folder resolved as the system resolves
// it); the path itself when it is no link. Nothing, with errno ELOOP, for a chain longer than
// the system follows.
std::optional<fs::path> followLinks(const fs::path& path) {
    constexpr int kMaxLinks = 40;
    fs::path at = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat status;
        if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return at;
        std::error_code error;
        const fs::path link = fs::read_symlink(at, error);
        if (error)
            return at;
        const fs::path next = link.is_absolute() ? link : at.parent_path() / link;
        const fs::path folder = fs::canonical(next.has_parent_path() ? next.parent_path() : fs::path("."), error);
        at = error ? next : folder / next.filename();
    }
    errno = ELOOP;
    return std::nullopt;
}

// The entry is renamed onto the target. Where rename cannot replace the target by itself (a
// folder over a non-empty folder, or entries of different kinds), the target is first renamed
// aside and removed only once the entry is in place; on failure it is put back.
bool renameReplacing(const File& entry, const File& target) {
    if (::rename(entry.getFullPathName().data(), target.getFullPathName().data()) == 0)
        return true;
    const int error = errno;
    if (error != EEXIST && error != ENOTEMPTY && error != EISDIR && error != ENOTDIR)
        return false;
    struct stat status;
    if (::lstat(target.getFullPathName().data(), &status) != 0)
        return false;
    const File aside =
        target.getSiblingFile("." + target.getFileName() + "." +
                              String::toHexString(uint32_t(Random::getSystemRandom().nextInt64()), 8) + ".old");
    if (::rename(target.getFullPathName().data(), aside.getFullPathName().data()) != 0)
        return false;
    if (::rename(entry.getFullPathName().data(), target.getFullPathName().data()) != 0) {
        ::rename(aside.getFullPathName().data(), target.getFullPathName().data());
        return false;
    }
    aside.deleteRecursively();
    return true;
}

// A copy of a file or folder tree (symbolic links inside kept as links).
bool copyEntry(const File& source, const File& destination) {
    if (source.existsAsFile())
        return source.copyFileTo(destination);
    if (source.isDirectory())
        return source.copyDirectoryTo(destination);
    return false;
}

}  // namespace

bool File::exists() const {
    struct stat status;
    return statOf(path_, status);
}

bool File::existsAsFile() const {
    struct stat status;
    return statOf(path_, status) && S_ISREG(status.st_mode);
}

bool File::isDirectory() const {
    struct stat status;
    return statOf(path_, status) && S_ISDIR(status.st_mode);
}

bool File::isSymbolicLink() const {
    struct stat status;
    return lstatOf(path_, status) && S_ISLNK(status.st_mode);
}

bool File::isHidden() const {
    return path_.isNotEmpty() && platform::isHidden(path_.toStdString());
}

int64_t File::getSize() const {
    struct stat status;
    return statOf(path_, status) && S_ISREG(status.st_mode) ? int64_t(status.st_size) : 0;
}

Time File::getLastModificationTime() const {
    struct stat status;
    if (!statOf(path_, status))
        return Time();
    return Time(int64_t(status.st_mtim.tv_sec) * 1000 + int64_t(status.st_mtim.tv_nsec) / 1000000);
}

bool File::setLastModificationTime(Time time) const {
    if (path_.isEmpty())
        return false;
    const int64_t ms = time.toMilliseconds();
    int64_t seconds = ms / 1000, rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = long(rest * 1000000);
    return ::utimensat(AT_FDCWD, path_.data(), times, 0) == 0;
}

bool File::hasWriteAccess() const {
    if (path_.isEmpty())
        return false;
    struct stat status;
    if (::lstat(path_.data(), &status) == 0)
        return ::faccessat(AT_FDCWD, path_.data(), W_OK, AT_EACCESS) == 0;
    File parent = getParentDirectory();
    if (parent.path_.isEmpty())
        parent = File(Raw{}, ".");
    if (parent == *this)
        return false;
    return parent.hasWriteAccess();
}

uint64_t File::getBytesFreeOnVolume(const File& file) {
    File probe = file;
    while (probe.path_.isNotEmpty() && !probe.exists()) {
        File parent = probe.getParentDirectory();
        if (parent == probe)
            break;
        probe = parent;
    }
    if (probe.path_.isEmpty())
        probe = File(Raw{}, ".");
    struct statvfs volume;
    if (::statvfs(probe.path_.data(), &volume) != 0)
        return 0;
    return uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
}

File::Outcome File::create() const {
    if (path_.isEmpty())
        return Outcome::fail("cannot create ");
    if (existsAsFile())
        return Outcome::ok();
    Outcome folder = getParentDirectory().createDirectory();
    if (folder.failed())
        return folder;
    int fd = ::open(path_.data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return Outcome::fail("cannot create " + path_);
    ::close(fd);
    return Outcome::ok();
}

File::Outcome File::createDirectory() const {
    if (isDirectory())
        return Outcome::ok();
    if (path_.isEmpty())
        return Outcome::fail("empty path");
    std::error_code error;
    fs::create_directories(getPath(), error);
    if (!error || isDirectory())
        return Outcome::ok();
    return Outcome::fail(String(error.message()));
}

bool File::deleteFile() const {
    struct stat status;
    if (path_.isEmpty())
        return true;
    if (::lstat(path_.data(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return std::remove(path_.data()) == 0;
}

bool File::deleteRecursively() const {
    if (path_.isEmpty())
        return true;
    std::error_code error;
    fs::remove_all(getPath(), error);
    return !error;
}

File File::getNonexistentChildFile(const String& prefix, const String& suffix, bool putNumbersInBrackets) const {
    // Any entry takes the name, a dangling link too: writing through it would make its target.
    auto taken = [](const File& candidate) {
        struct stat status;
        return ::lstat(candidate.path_.data(), &status) == 0;
    };
    File candidate = getChildFile(prefix + suffix);
    if (candidate.path_.isEmpty() || !taken(candidate))
        return candidate;
    for (int number = 2; number <= kMaxNumberedName; ++number) {
        const String digits = String::fromNumber(number);
        candidate =
            getChildFile(putNumbersInBrackets ? prefix + " (" + digits + ")" + suffix : prefix + digits + suffix);
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

bool File::moveFileTo(const File& target) const {
    if (path_.isEmpty() || target.path_.isEmpty())
        return false;
    struct stat status;
    if (::lstat(path_.data(), &status) != 0)
        return false;
    if (target == *this)
        return true;
    // A folder cannot go inside itself; a copy would never end.
    if (target.isAChildOf(*this))
        return false;
    if (renameReplacing(*this, target))
        return true;

    // Another file system: copy beside the target, swap it in, then remove the source.
    const File staging =
        target.getSiblingFile("." + target.getFileName() + "." +
                              String::toHexString(uint32_t(Random::getSystemRandom().nextInt64()), 8) + ".moving");
    if (!copyEntry(*this, staging) || !renameReplacing(staging, target)) {
        staging.deleteRecursively();
        return false;
    }
    return deleteRecursively();
}

bool File::copyFileTo(const File& target) const {
    if (!existsAsFile() || target.path_.isEmpty())
        return false;
    target.getParentDirectory().createDirectory();
    std::error_code error;
    fs::copy_file(getPath(), target.getPath(), fs::copy_options::overwrite_existing, error);
    return !error;
}

bool File::copyDirectoryTo(const File& target) const {
    if (!isDirectory() || target.path_.isEmpty())
        return false;
    if (target == *this || target.isAChildOf(*this))
        return false;
    std::error_code error;
    fs::copy(getPath(), target.getPath(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
             error);
    return !error;
}

bool File::moveToTrash() const {
    struct stat status;
    if (path_.isEmpty() || ::lstat(path_.data(), &status) != 0)
        return true;
    if (platform::moveToTrash(path_.toStdString()))
        return true;
    return deleteRecursively();
}

bool File::revealToUser() const {
    return path_.isNotEmpty() && platform::revealToUser(path_.toStdString());
}

std::optional<std::vector<uint8_t>> File::loadFileAsData(uint64_t maxBytes) const {
    if (path_.isEmpty())
        return std::nullopt;
    // Not blocking at the open, and regular files only: a pipe or a device (a named pipe in a
    // media folder, /dev/zero) would otherwise hang the reader or fill the memory.
    int fd = ::open(path_.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || uint64_t(status.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bool complete = false;
    try {
        // A file larger than the memory left cannot be read either.
        if (status.st_size > 0)
            bytes.reserve(size_t(status.st_size));
        uint8_t buffer[65536];
        for (;;) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                complete = got == 0;
                break;
            }
            if (uint64_t(got) > maxBytes - bytes.size())
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
    } catch (const std::bad_alloc&) {
    }
    ::close(fd);
    if (!complete)
        return std::nullopt;
    return bytes;
}

std::optional<String> File::loadFileAsString(uint64_t maxBytes) const {
    auto bytes = loadFileAsData(maxBytes);
    if (!bytes)
        return std::nullopt;
    size_t skip = bytes->size() >= 3 && (*bytes)[0] == 0xEF && (*bytes)[1] == 0xBB && (*bytes)[2] == 0xBF ? 3 : 0;
    return String(reinterpret_cast<const char*>(bytes->data()) + skip, bytes->size() - skip);
}

StringArray File::readLines() const {
    auto text = loadFileAsString();
    return text ? StringArray::fromLines(*text) : StringArray();
}

File::Outcome File::replaceWithData(const void* bytes, size_t size) const {
    if (path_.isEmpty())
        return Outcome::fail("empty path");
    getParentDirectory().createDirectory();
    // Through a link, the file it names is replaced and the link stays.
    const std::optional<fs::path> resolved = followLinks(getPath());
    if (!resolved)
        return systemFailure(ELOOP);
    const File target = fromPath(*resolved);
    // A rename needs only the folder's permission; a file that may not be written (read-only
    // to everyone, or to this user) is not replaced either.
    struct stat status;
    if (::stat(target.path_.data(), &status) == 0 && S_ISREG(status.st_mode)) {
        if ((status.st_mode & 0222) == 0)
            return systemFailure(EACCES, true);
        if (::faccessat(AT_FDCWD, target.path_.data(), W_OK, AT_EACCESS) != 0)
            return systemFailure(EACCES);
    }
    PendingFile::Options options;
    options.sync = true;
    const Result<void> replaced =
        replaceFileContent(target, std::string_view(static_cast<const char*>(bytes), size), options);
    return replaced ? Outcome::ok() : Outcome::fail(replaced.getError());
}

File::Outcome File::replaceWithText(std::string_view text) const {
    return replaceWithData(text.data(), text.size());
}

bool File::appendData(const void* bytes, size_t size) const {
    if (path_.isEmpty())
        return false;
    getParentDirectory().createDirectory();
    int fd = ::open(path_.data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes, size);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

bool File::appendText(std::string_view text) const {
    return appendData(text.data(), text.size());
}

std::unique_ptr<FileInputStream> File::createInputStream() const {
    auto stream = std::make_unique<FileInputStream>(*this);
    return stream->isOpen() ? std::move(stream) : nullptr;
}

std::unique_ptr<FileOutputStream> File::createOutputStream() const {
    auto stream = std::make_unique<FileOutputStream>(*this, FileOutputStream::appendOnly);
    return stream->isOpen() ? std::move(stream) : nullptr;
}

}  // namespace morvel
