/*
 * Creates output files under random, unused names and moves them into place only when told to.
 * Both factories go through createNamed, which draws names until an exclusive open succeeds; the
 * PendingFile then holds the path, the open descriptor and the duty to remove the file. A writer
 * can take the descriptor once as a stream, and commit later renames the file over its target.
 * Without commit or release, destruction unlinks the file, so an early return in a caller removes
 * it too.
 */
#include "app/export/internal/OutputFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace ardel::exporting {

namespace {

constexpr int kNameAttempts = 100;

std::uint32_t randomWord() {
    std::uint32_t word = 0;
    if (getrandom(&word, sizeof word, 0) != ssize_t(sizeof word))
        word = std::uint32_t(std::uintptr_t(&word)) ^ std::uint32_t(::getpid()) ^ std::uint32_t(clock());
    return word;
}

morvel::String systemError(int error) {
    return morvel::String(std::strerror(error));
}

// The descriptor of a fresh file at the path, or -errno.
int createExclusive(const morvel::String& path, mode_t mode) {
    // With O_CREAT and O_EXCL the open fails with EEXIST if anything, even a dangling link, has
    // the name, so no existing file is written to.
    const int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    return fd >= 0 ? fd : -errno;
}

// Owns the descriptor and closes it on destruction; a copy would close it twice, hence the deleted
// copies.
class DescriptorStream final : public morvel::OutputStream {
public:
    explicit DescriptorStream(int fd) : fd_(fd) {}
    ~DescriptorStream() override { ::close(fd_); }
    DescriptorStream(const DescriptorStream&) = delete;
    DescriptorStream& operator=(const DescriptorStream&) = delete;

    bool write(const void* bytes, int64_t count) override {
        const auto* p = static_cast<const char*>(bytes);
        while (count > 0) {
            // pwrite takes its offset from position_, so setPosition needs no system call. One
            // call may write less than asked, and the loop goes on with the rest.
            const ssize_t n = ::pwrite(fd_, p, size_t(count), position_);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero bytes counts as failure too, or the loop might never end. position_ then stands
            // after the bytes already written.
            if (n <= 0)
                return false;
            p += n;
            count -= n;
            position_ += n;
        }
        return true;
    }
    void flush() override {}
    int64_t getPosition() override { return position_; }
    bool setPosition(int64_t position) override {
        if (position < 0)
            return false;
        position_ = position;
        return true;
    }

private:
    int fd_;
    int64_t position_ = 0;
};

template <typename MakeName>
morvel::Result<std::pair<morvel::String, int>> createNamed(mode_t mode, MakeName makeName) {
    // Starting at EEXIST lets the first attempt run. Only a taken name leads to another draw; an
    // error such as ENOENT ends the loop at once and is the one reported.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        morvel::String path = makeName(randomWord());
        const int fd = createExclusive(path, mode);
        if (fd >= 0)
            return morvel::Result<std::pair<morvel::String, int>>::ok(std::pair{std::move(path), fd});
        error = -fd;
    }
    return morvel::Result<std::pair<morvel::String, int>>::fail(systemError(error));
}

}  // namespace

morvel::Result<PendingFile> PendingFile::beside(const morvel::File& target) {
    const morvel::File folder = target.getParentDirectory();
    const std::string stem = target.getFileNameWithoutExtension().toStdString();
    const std::string extension = target.getFileExtension().toStdString();
    // No more open than the file it will replace (a private mix stays private); a new one as
    // any new file (0666 less the umask). The writers open it again by name: the owner may.
    struct stat existing {};
    const bool replacing = ::stat(target.getFullPathName().data(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A target of mode 0444 gives 0644 here, so the owner can write; commit puts 0444 back.
    const mode_t mode = replacing ? (existing.st_mode & 0777) | 0600 : 0666;
    auto created = createNamed(mode, [&](std::uint32_t word) {
        return folder.getChildFile(fmt::format(".{}.{:08x}{}", stem, word, extension)).getFullPathName();
    });
    if (created.failed())
        return morvel::Result<PendingFile>::fail(created.error());
    return morvel::Result<PendingFile>::ok(
        PendingFile(morvel::File(created.getValue().first), created.getValue().second));
}

morvel::Result<PendingFile> PendingFile::temporary(std::string_view prefix, std::int64_t tick,
                                                   std::string_view suffix) {
    const morvel::File folder = morvel::File::getSpecialLocation(morvel::File::temp);
    auto created = createNamed(0600, [&](std::uint32_t word) {
        return folder.getChildFile(fmt::format("{}{}-{:08x}{}", prefix, tick, word, suffix)).getFullPathName();
    });
    if (created.failed())
        return morvel::Result<PendingFile>::fail(created.error());
    return morvel::Result<PendingFile>::ok(
        PendingFile(morvel::File(created.getValue().first), created.getValue().second));
}

PendingFile::~PendingFile() {
    discard();
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : file_(std::exchange(other.file_, {})), fd_(std::exchange(other.fd_, -1)), owned_(other.owned_) {
    // The source must give up ownership, or its destructor would unlink the file this object now
    // holds.
    other.owned_ = false;
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        file_ = std::exchange(other.file_, {});
        fd_ = std::exchange(other.fd_, -1);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

void PendingFile::closeDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::unique_ptr<morvel::OutputStream> PendingFile::takeStream() {
    if (fd_ < 0)
        return nullptr;
    // The stream now closes the descriptor; with fd_ at -1, a second call returns null and
    // closeDescriptor does nothing.
    return std::make_unique<DescriptorStream>(std::exchange(fd_, -1));
}

morvel::Result<void> PendingFile::commit(const morvel::File& target) {
    // A default-constructed object has owned_ true but an empty path, so both are tested.
    if (!owned_ || file_.getFullPathName().isEmpty())
        return morvel::Result<void>::fail(morvel::String("nothing to commit"));
    closeDescriptor();
    struct stat existing {};
    // chmod ignores the umask: a 0664 target under umask 022 began as 0644 and becomes 0664 again.
    if (::stat(target.getFullPathName().data(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::chmod(file_.getFullPathName().data(), existing.st_mode & 07777);
    // On failure owned_ stays true, so the caller may try again and the destructor still removes
    // the file.
    if (std::rename(file_.getFullPathName().data(), target.getFullPathName().data()) != 0)
        return morvel::Result<void>::fail(systemError(errno));
    owned_ = false;
    return morvel::Result<void>::ok();
}

void PendingFile::discard() {
    closeDescriptor();
    if (owned_ && file_.getFullPathName().isNotEmpty())
        ::unlink(file_.getFullPathName().data());
    // Makes a second discard, or the destructor after one, do nothing.
    owned_ = false;
}

void PendingFile::release() {
    closeDescriptor();
    owned_ = false;
}

}  // namespace ardel::exporting
