/*
 * Builds new file content under a name of its own, then renames it over the target. A PendingFile
 * owns an open descriptor and a path; bytes arrive through write or a stream over a duplicated
 * descriptor, and commit sets the mode, syncs if asked, renames and closes. When the rename is
 * refused for an existing target, writeInPlace copies the content into that target instead. The
 * owned_ flag decides whether discard, and so the destructor, removes the sibling, and it is
 * cleared as soon as the name is given away.
 */
#include "framework/system/PendingFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "framework/system/WriteAll.h"

namespace morvel {

namespace {

// Bounds the retries of createNamed, which draws again only when a name is already taken.
constexpr int kNameAttempts = 100;
constexpr std::size_t kCopyChunk = 1 << 16;

String systemText(int error) {
    return String(std::error_code(error, std::generic_category()).message());
}

template <typename T>
Result<T> systemFailure(int error) {
    return Result<T>::fail(systemText(error));
}

// Bits for file names only. If the kernel gives fewer than eight bytes, an address, the pid and
// the processor time are mixed instead; a repeated value costs just another attempt, because
// createNamed refuses names in use.
std::uint64_t randomBits() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != ssize_t(sizeof bits))
        bits = std::uint64_t(std::uintptr_t(&bits)) ^ (std::uint64_t(::getpid()) << 32) ^ std::uint64_t(clock());
    return bits;
}

// The process's umask, read without changing it (umask() itself would race other threads).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The kernel writes the value in octal after the label: "Umask: 0022" is cut after six
    // characters and read in base 8 as 022. Without such a line the common default 022 is
    // returned.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return mode_t(std::stoul(line.substr(6), nullptr, 8) & 0777);
    return 022;
}

// fsync of a folder, so that an entry renamed into it lasts; file systems that cannot sync a
// folder count as synced.
bool syncFolder(const File& folder) {
    const String path = folder.getFullPathName().isEmpty() ? String(".") : folder.getFullPathName();
    const int fd = ::open(path.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL is what a file system answers when it cannot sync a folder.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // Closing may change errno, and commit reads it after a false return to report the reason.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Whether something other than a regular file is at the path (a link is followed).
bool holdsOtherThanAFile(const File& target) {
    struct stat status;
    return ::stat(target.getFullPathName().data(), &status) == 0 && !S_ISREG(status.st_mode);
}

// Lower case only, matching the {:08x} format that beside uses for its names.
bool isHexDigits(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The pid in a sibling's name ".<stem>.<pid>-<8 hex><extension>"; 0 for any other name.
pid_t siblingPid(std::string_view name) {
    if (name.size() < 2 || name[0] != '.')
        return 0;
    // The extension is what follows the last dot, when that dot ends the part with the pid.
    for (std::string_view rest : {name.substr(0, name.rfind('.')), name}) {
        // Twelve is the shortest possible tail: two dots, one pid digit, the hyphen and eight hex
        // digits. In ".song.4242-0badf00d.wav" the first candidate, ".song.4242-0badf00d", passes;
        // a name without an extension passes as the second candidate, the whole name.
        if (rest.size() < 12 || !isHexDigits(rest.substr(rest.size() - 8)) || rest[rest.size() - 9] != '-')
            continue;
        const std::size_t dot = rest.rfind('.', rest.size() - 9);
        // The dot before the pid must not be the leading one, so ".4242-0badf00d" does not count
        // as a sibling.
        if (dot == 0 || dot == std::string_view::npos)
            continue;
        const std::string_view digits = rest.substr(dot + 1, rest.size() - 9 - dot - 1);
        // Nine digits at most keep the number within a 32-bit pid_t, so the conversion below
        // cannot overflow.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        return pid_t(std::stol(std::string(digits)));
    }
    return 0;
}

// Signal 0 only probes for existence. Just ESRCH proves that no such process exists; EPERM means
// it lives under another user. The pid 0 from siblingPid and this process's own pid never count as
// dead, so files still being written here stay.
bool isDead(pid_t pid) {
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Once a process per folder: the siblings that killed writers left there.
void removeStaleSiblings(const File& folder) {
    static std::mutex lock;
    static std::set<std::string> swept;
    const std::string path = folder.getFullPathName().toStdString();
    {
        // The lock covers only the set, not the slower folder scan. The path is entered before
        // scanning, so a second thread returns at once and a failed scan is not repeated.
        const std::lock_guard guard(lock);
        if (!swept.insert(path).second)
            return;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isDead(siblingPid(name)))
            continue;
        struct stat status;
        // lstat looks at the entry itself, so a link bearing a matching name is left alone, as is
        // another user's file.
        if (::lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            ::unlink(it->path().c_str());
    }
}

// The descriptor of a fresh file at one of the names drawn, and its path.
template <typename MakeName>
Result<std::pair<String, int>> createNamed(MakeName makeName) {
    // Starting with EEXIST lets the loop begin, and it is also the error reported when every
    // attempt met a taken name. Any other error ends the loop at once.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        String path = makeName(randomBits());
        // O_EXCL makes creation fail if the name exists, even as a dangling link. Mode 0600 keeps
        // the content private until commit chooses the final mode.
        const int fd = ::open(path.data(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return Result<std::pair<String, int>>::ok(std::pair{std::move(path), fd});
        error = errno;
    }
    return systemFailure<std::pair<String, int>>(error);
}

// Owns its descriptor and keeps its own position, because a duplicated descriptor shares the file
// offset with the original. pwrite leaves that shared offset alone, so a stream starts at byte 0
// whatever PendingFile::write has done.
class DescriptorStream final : public OutputStream {
public:
    explicit DescriptorStream(int fd) : fd_(fd) {}
    ~DescriptorStream() override { ::close(fd_); }
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

    bool write(const void* bytes, int64_t count) override {
        const auto* p = static_cast<const char*>(bytes);
        while (count > 0) {
            // A partial write is normal, so the loop goes on with the rest. After a failure
            // position_ tells how far the bytes got.
            const ssize_t n = ::pwrite(fd_, p, size_t(count), position_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            count -= n;
            position_ += n;
        }
        return true;
    }
    // Nothing is buffered here; each write has already reached the kernel.
    void flush() override {}
    int64_t getPosition() override { return position_; }
    bool setPosition(int64_t position) override {
        // A position beyond the end is accepted; a later write there leaves a gap that reads as
        // zeros.
        if (position < 0)
            return false;
        position_ = position;
        return true;
    }

private:
    int fd_;
    int64_t position_ = 0;
};

// Copies the whole of `from` over the start of `to` and cuts `to` there.
bool copyOver(int from, int to, off_t size) {
    char buffer[kCopyChunk];
    for (off_t at = 0; at < size;) {
        // Explicit offsets are used because the source's own offset stands wherever the last write
        // left it. A size of 150000 is copied in chunks of at most 65536, the last one 18928 if
        // the reads come back full.
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer + done, size_t(got - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        at += got;
    }
    // Cutting comes last, and matters when the old content was longer than the new.
    return ::ftruncate(to, size) == 0;
}

}  // namespace

Result<PendingFile> PendingFile::beside(const File& target, Options options) {
    if (target.getFullPathName().isEmpty())
        return Result<PendingFile>::fail(String("empty path"));
    if (holdsOtherThanAFile(target))
        return Result<PendingFile>::fail(String("not a regular file"));
    const File folder = target.getParentDirectory();
    removeStaleSiblings(folder);
    const std::string stem = target.getFileNameWithoutExtension().toStdString();
    const std::string extension = target.getFileExtension().toStdString();
    const pid_t pid = ::getpid();
    auto created = createNamed([&](std::uint64_t bits) {
        // The low 32 bits give exactly eight hex digits, the form siblingPid recognises when a
        // later process cleans up.
        return folder.getChildFile(fmt::format(".{}.{}-{:08x}{}", stem, pid, std::uint32_t(bits), extension))
            .getFullPathName();
    });
    if (created.failed())
        return Result<PendingFile>::fail(created.error());
    auto [path, fd] = created.takeValue();
    return Result<PendingFile>::ok(PendingFile(File(path), target, fd, options));
}

Result<PendingFile> PendingFile::temporary(std::string_view prefix, std::string_view suffix) {
    const File folder = File::getSpecialLocation(File::temp);
    auto created = createNamed([&](std::uint64_t bits) {
        return folder.getChildFile(fmt::format("{}{:016x}{}", prefix, bits, suffix)).getFullPathName();
    });
    if (created.failed())
        return Result<PendingFile>::fail(created.error());
    auto [path, fd] = created.takeValue();
    // The empty target makes commit refuse with "nothing to commit", so the destructor or discard
    // removes the file unless release is called.
    return Result<PendingFile>::ok(PendingFile(File(path), File(), fd, Options{true, false}));
}

PendingFile::~PendingFile() {
    discard();
}

// The source is left with no descriptor and no ownership, so its destructor neither closes the
// descriptor nor removes the file.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_(std::exchange(other.file_, {})),
      target_(std::exchange(other.target_, {})),
      fd_(std::exchange(other.fd_, -1)),
      options_(other.options_),
      owned_(std::exchange(other.owned_, false)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    // Without this check a self-assignment would discard the very file being kept.
    if (this != &other) {
        discard();
        file_ = std::exchange(other.file_, {});
        target_ = std::exchange(other.target_, {});
        fd_ = std::exchange(other.fd_, -1);
        options_ = other.options_;
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

void PendingFile::closeDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// A failed write is not remembered: the caller must check the result and not commit, as
// replaceFileContent does.
Result<void> PendingFile::write(std::string_view bytes) {
    if (fd_ < 0)
        return Result<void>::fail(String("nothing to write to"));
    return writeAll(fd_, bytes) ? Result<void>::ok() : systemFailure<void>(errno);
}

std::unique_ptr<OutputStream> PendingFile::takeStream() {
    // The duplicate lets the stream and this object close independently. Both refer to the same
    // file, so writing must be finished before commit, after which the bytes would land in the
    // target.
    const int fd = fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    return std::make_unique<DescriptorStream>(fd);
}

Result<void> PendingFile::commit() {
    if (!owned_ || fd_ < 0 || target_.getFullPathName().isEmpty())
        return Result<void>::fail(String("nothing to commit"));
    struct stat existing;
    // The target is looked at again because it may have changed since beside checked it.
    const bool replacing = ::stat(target_.getFullPathName().data(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) {
        discard();
        return Result<void>::fail(String("not a regular file"));
    }
    // Replacing a file of mode 0640 gives 0640; a new file under umask 022 gives 0666 & ~022 =
    // 0644.
    const mode_t mode = options_.ownerOnly ? 0600 : replacing ? existing.st_mode & 07777 : 0666 & ~currentUmask();
    // The sync follows the mode change and precedes the rename, so the new name never points to
    // unsynced bytes.
    if (::fchmod(fd_, mode) != 0 || (options_.sync && ::fsync(fd_) != 0)) {
        const int error = errno;
        discard();
        return systemFailure<void>(error);
    }
    Result<void> outcome = Result<void>::ok();
    if (std::rename(file_.getFullPathName().data(), target_.getFullPathName().data()) == 0) {
        // The sibling's name no longer exists, so discard must not unlink it. A failing folder
        // sync below is still reported, although the target already has the new content.
        owned_ = false;
        if (options_.sync && !syncFolder(target_.getParentDirectory()))
            outcome = systemFailure<void>(errno);
    } else {
        const int error = errno;
        const bool mayWriteInPlace = replacing && (error == EPERM || error == EACCES || error == EBUSY);
        outcome = mayWriteInPlace ? writeInPlace(error) : systemFailure<void>(error);
    }
    // Taking the descriptor out first keeps discard from closing it twice. A close can report a
    // delayed write error, which counts unless an earlier failure is already being returned.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && outcome.succeeded())
        outcome = systemFailure<void>(errno);
    discard();
    return outcome;
}

Result<void> PendingFile::writeInPlace(int renameError) {
    // No O_TRUNC, so the old content survives until space is reserved. O_NONBLOCK keeps the open
    // from hanging on a pipe that has taken the target's place; fstat then checks what was really
    // opened.
    const int out = ::open(target_.getFullPathName().data(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The rename's error is reported, since this attempt was only a substitute for it.
    if (out < 0)
        return systemFailure<void>(renameError);
    struct stat target, content;
    Result<void> outcome = Result<void>::ok();
    if (::fstat(out, &target) != 0 || !S_ISREG(target.st_mode)) {
        outcome = Result<void>::fail(String("not a regular file"));
    } else if (::fstat(fd_, &content) != 0) {
        // The next test skips empty content because fallocate rejects a length of zero.
        // FALLOC_FL_KEEP_SIZE reserves blocks without changing the size readers see.
        outcome = systemFailure<void>(errno);
    } else if (content.st_size > 0 && ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, content.st_size) != 0) {
        // Space that cannot be reserved ahead may run out halfway: the target stays as it is.
        outcome = systemFailure<void>(errno == EOPNOTSUPP ? renameError : errno);
    } else if (!copyOver(fd_, out, content.st_size) || (options_.sync && ::fsync(out) != 0)) {
        outcome = systemFailure<void>(errno);
    }
    if (::close(out) != 0 && outcome.succeeded())
        outcome = systemFailure<void>(errno);
    return outcome;
}

// Can be called repeatedly: the first call clears both the descriptor and the ownership.
void PendingFile::discard() {
    closeDescriptor();
    if (owned_ && file_.getFullPathName().isNotEmpty())
        ::unlink(file_.getFullPathName().data());
    owned_ = false;
}

// The file stays on disk under its sibling name, and a later commit or write fails.
void PendingFile::release() {
    closeDescriptor();
    owned_ = false;
}

Result<void> replaceFileContent(const File& target, std::string_view bytes, PendingFile::Options options) {
    auto pending = PendingFile::beside(target, options);
    if (pending.failed())
        return Result<void>::fail(pending.error());
    // Returning here destroys pending, which removes the incomplete sibling.
    if (const auto written = pending.getValue().write(bytes); written.failed())
        return written;
    return pending.getValue().commit();
}

}  // namespace morvel
