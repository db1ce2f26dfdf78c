// Moving to the trash as freedesktop.org's Trash standard lays it out, in the user's home trash
// ($XDG_DATA_HOME/Trash): the name is reserved by creating info/NAME.trashinfo exclusively,
// the entry is then renamed to files/NAME, or copied and deleted when it lies on another file
// system. A failure undoes what was made and leaves the entry where it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "framework/system/WriteAll.h"
#include "framework/system/linux/NativeFiles.h"

namespace morvel::platform {
namespace {

namespace fs = std::filesystem;

// Tries per name before giving up; a trash holding this many items of one name is unusual.
constexpr int kMaxNameAttempts = 10000;
// The longest name most Linux file systems hold, and what an info file adds to it.
constexpr size_t kMaxNameBytes = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";

std::string homeTrashFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        std::string home = homeFolder();
        if (home.empty())
            return {};
        base = home + "/.local/share";
    }
    if (base.back() != '/')
        base += '/';
    return base + "Trash";
}

// Creates every missing folder of the path with mode 0700; true when it is a folder now.
bool makePrivateFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder && !makePrivateFolder(folder.parent_path()))
        return false;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return fs::is_directory(folder, error);
}

std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, length);
}

// "name", then "stem.2.ext", "stem.3.ext", ...; the stem is shortened (at a character
// boundary) where the info file's name would grow past the file system's limit.
std::string candidateName(const fs::path& name, int attempt) {
    std::string stem = attempt == 1 ? name.string() : name.stem().string();
    const std::string tail = attempt == 1 ? std::string() : "." + std::to_string(attempt) + name.extension().string();
    const size_t room = kMaxNameBytes - kInfoSuffix.size();
    if (stem.size() + tail.size() > room) {
        size_t keep = tail.size() < room ? room - tail.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
            --keep;
        stem.resize(keep);
    }
    return stem + tail;
}

// Reserves a name by creating its info file exclusively and writes the record into it.
// Returns the name, or empty when no name could be reserved or the record not written.
std::string reserveTrashName(const fs::path& trash, const std::string& original) {
    const fs::path name = fs::path(original).filename();
    const std::string record =
        "[Trash Info]\nPath=" + percentEncodePath(original) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        std::string candidate = candidateName(name, attempt);
        fs::path info = trash / "info" / (candidate + std::string(kInfoSuffix));
        int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        struct stat existing;
        bool nameTaken = lstat((trash / "files" / candidate).c_str(), &existing) == 0;
        bool written = !nameTaken && writeAll(fd, record);
        bool closed = close(fd) == 0;
        if (!nameTaken && written && closed)
            return candidate;
        unlink(info.c_str());
        if (!nameTaken)
            return {};
    }
    return {};
}

// A copy that keeps symbolic links as links, for moves across file systems.
bool copyTree(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

}  // namespace

bool moveToTrash(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code error;
    fs::path item = fs::absolute(fs::path(path), error).lexically_normal();
    if (error)
        return false;
    if (!item.has_filename())
        item = item.parent_path();  // a trailing separator
    struct stat status;
    if (!item.has_filename() || lstat(item.c_str(), &status) != 0)
        return false;

    const std::string trashText = homeTrashFolder();
    if (trashText.empty())
        return false;
    const fs::path trash(trashText);
    // The trash itself, or a folder that holds it, cannot move into it.
    auto relative = fs::path(trash).lexically_normal().lexically_relative(item);
    if (!relative.empty() && *relative.begin() != "..")
        return false;
    if (!makePrivateFolder(trash / "files") || !makePrivateFolder(trash / "info"))
        return false;

    const std::string name = reserveTrashName(trash, item.string());
    if (name.empty())
        return false;
    const fs::path info = trash / "info" / (name + std::string(kInfoSuffix));
    const fs::path destination = trash / "files" / name;

    if (rename(item.c_str(), destination.c_str()) == 0)
        return true;
    if (errno == EXDEV && copyTree(item, destination)) {
        fs::remove_all(item, error);
        return !error;
    }
    fs::remove_all(destination, error);
    unlink(info.c_str());
    return false;
}

}  // namespace morvel::platform
