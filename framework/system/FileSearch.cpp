// File: folder listings. Entries come in the file system's order while walking; the lists are
// sorted in natural order of their full paths. Unreadable folders and entries that vanish
// meanwhile just give fewer entries.
#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "framework/core/AsciiCase.h"
#include "framework/system/File.h"

namespace morvel {
namespace fs = std::filesystem;

namespace {

// The ";"-separated wildcard patterns, trimmed and lower-cased once as code points.
class PatternSet {
public:
    explicit PatternSet(std::string_view patterns) {
        if (patterns.empty())
            return;
        for (const String& token : StringArray::fromTokens(patterns, ";", ""))
            patterns_.push_back(token.trim().toLowerCase().toUTF32());
    }

    bool matches(const std::string& name) const {
        if (patterns_.empty())
            return true;
        // Most names are ASCII: lowered in place, with no String made for them.
        if (std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; })) {
            lowered_.resize(name.size());
            std::transform(name.begin(), name.end(), lowered_.begin(),
                           [](char c) { return char32_t(toLowerAscii(c)); });
        } else {
            lowered_ = String(name).toLowerCase().toUTF32();
        }
        for (const auto& pattern : patterns_)
            if (wildcardMatch(lowered_, pattern))
                return true;
        return false;
    }

private:
    std::vector<std::u32string> patterns_;
    mutable std::u32string lowered_;
};

bool isHiddenName(const std::string& name) {
    return !name.empty() && name.front() == '.';
}

// Applies the kind and pattern tests to one entry and visits the entry's File, made only for an
// entry that passes; true to go on walking.
template <typename MakeFile>
bool visitEntry(const fs::directory_entry& entry, MakeFile&& makeFile, int whatToFind, const PatternSet& patterns,
                const File::Visitor& visitor) {
    std::error_code error;
    const bool folderEntry = entry.is_directory(error);
    const bool wanted = folderEntry ? (whatToFind & File::directories) != 0 : (whatToFind & File::files) != 0;
    if (!wanted)
        return true;
    if (!patterns.matches(entry.path().filename().native()))
        return true;
    return visitor(makeFile());
}

void sortNaturally(std::vector<File>& list) {
    std::sort(list.begin(), list.end(),
              [](const File& a, const File& b) { return a.getFullPathName().compareNatural(b.getFullPathName()) < 0; });
}

}  // namespace

void File::forEachChild(const Visitor& visitor, int whatToFind, bool recursive, std::string_view patterns) const {
    if (path_.isEmpty())
        return;
    const PatternSet patternSet(patterns);
    const bool skipHiddenEntries = (whatToFind & skipHidden) != 0;
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;

    if (!recursive) {
        fs::directory_iterator it(getPath(), options, error);
        for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
            if (skipHiddenEntries && isHiddenName(it->path().filename().string()))
                continue;
            const auto child = [&] { return getChildFile(pathString(it->path().filename())); };
            if (!visitEntry(*it, child, whatToFind, patternSet, visitor))
                return;
        }
        return;
    }

    fs::recursive_directory_iterator it(getPath(), options, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (skipHiddenEntries && isHiddenName(it->path().filename().string())) {
            it.disable_recursion_pending();
            continue;
        }
        const auto descendant = [&] { return getChildFile(pathString(it->path().lexically_relative(getPath()))); };
        if (!visitEntry(*it, descendant, whatToFind, patternSet, visitor))
            return;
    }
}

std::vector<File> File::findChildFiles(int whatToFind, bool recursive, std::string_view patterns) const {
    std::vector<File> result;
    forEachChild(
        [&result](const File& file) {
            result.push_back(file);
            return true;
        },
        whatToFind, recursive, patterns);
    sortNaturally(result);
    return result;
}

std::vector<File> File::findChildFiles(int whatToFind, bool recursive, std::string_view patterns,
                                       FollowSymlinks followSymlinks) const {
    if (!recursive)
        return findChildFiles(whatToFind, false, patterns);
    std::vector<File> result;
    std::vector<std::string> chain;  // canonical paths of the folders being visited

    std::function<void(const File&, int)> visit = [&](const File& folder, int depth) {
        std::error_code error;
        std::string canonical = fs::weakly_canonical(folder.getPath(), error).string();
        if (error)
            canonical = folder.getFullPathName().toStdString();
        if (depth > kMaxSearchDepth)
            return;
        if (followSymlinks == FollowSymlinks::avoidCycles &&
            std::find(chain.begin(), chain.end(), canonical) != chain.end())
            return;
        chain.push_back(canonical);
        folder.forEachChild(
            [&result](const File& file) {
                result.push_back(file);
                return true;
            },
            whatToFind, false, patterns);
        folder.forEachChild(
            [&](const File& subfolder) {
                if (followSymlinks == FollowSymlinks::never && subfolder.isSymbolicLink())
                    return true;
                visit(subfolder, depth + 1);
                return true;
            },
            (whatToFind & skipHidden) | directories, false, "*");
        chain.pop_back();
    };
    visit(*this, 0);
    sortNaturally(result);
    return result;
}

int File::getNumberOfChildFiles(int whatToFind, std::string_view patterns) const {
    int count = 0;
    forEachChild(
        [&count](const File&) {
            ++count;
            return true;
        },
        whatToFind, false, patterns);
    return count;
}

}  // namespace morvel
