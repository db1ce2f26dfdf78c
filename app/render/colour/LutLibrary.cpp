// Loading LUT references: the process-wide cache of parsed tables under each file's
// modification time, and the folder of built-in LUTs. Each has one mutex, never held while a
// file is read or parsed.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <new>

#include "app/base/Language.h"
#include "app/render/colour/CubeLut.h"

namespace ardel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBuiltinPrefix = "builtin:";
// Past this many entries the cache starts afresh.
constexpr std::size_t kMaxCachedLuts = 16;
// The largest ".cube" file read: far beyond a 256³ table, and a bound for a crafted path.
constexpr std::uintmax_t kMaxLutFileBytes = std::uintmax_t(1) << 30;

struct CachedLut {
    // Compared for equality, not for being newer, so an older copy put back in place is parsed
    // again too.
    fs::file_time_type modified;
    std::shared_ptr<const CubeLut> lut;
};

// Keyed by the resolved path as text, so a built-in reference and a plain path that resolve to the
// same spelling share an entry. Failures are not kept: a bad file is read again at the next
// request.
struct LutCache {
    std::mutex mutex;
    std::map<std::string, CachedLut> entries;
};

LutCache& lutCache() {
    static LutCache cache;
    return cache;
}

struct BuiltinFolder {
    std::mutex mutex;
    fs::path dir;
};

BuiltinFolder& builtinFolder() {
    static BuiltinFolder folder;
    return folder;
}

std::shared_ptr<const CubeLut> fail(morvel::String* error, morvel::String message) {
    if (error != nullptr)
        *error = std::move(message);
    return nullptr;
}

std::shared_ptr<const CubeLut> readAndParse(const fs::path& resolved, morvel::String* error) {
    const std::string name = resolved.filename().string();
    std::error_code ec;
    // Only a regular file: a device or a pipe named by a project could be read for ever.
    if (!fs::is_regular_file(resolved, ec))
        return fail(error, trf("could not open file: {}", name));
    std::ifstream in(resolved, std::ios::binary);
    if (!in)
        return fail(error, trf("could not open file: {}", name));
    const std::uintmax_t bytes = fs::file_size(resolved, ec);
    if (ec || bytes > kMaxLutFileBytes)
        return fail(error, trf("could not read file: {}", name));
    std::string text(std::size_t(bytes), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A file that shrank since its size was taken gives fewer bytes; the cut keeps the leftover
    // zero bytes from the parser.
    text.resize(std::size_t(in.gcount()));
    return parseCubeLut(text, error);
}

}  // namespace

std::shared_ptr<const CubeLut> loadCubeLut(const fs::path& ref, morvel::String* error) {
    try {
        const fs::path resolved = resolveLutPath(ref.string());
        // An empty path is how resolveLutPath() refuses a built-in reference. An empty reference
        // resolves to one too, but goes on and fails at the modification time.
        if (resolved.empty() && !ref.empty())
            return fail(error, tr("not a built-in LUT"));
        std::error_code ec;
        // Taken before the file is read: if the file is rewritten during the parse, the entry
        // carries the old time and the next call parses again. Taken afterwards, it could mark old
        // contents as current.
        const fs::file_time_type modified = fs::last_write_time(resolved, ec);
        if (ec)
            return fail(error, trf("could not read file: {}", resolved.filename().string()));
        const std::string key = resolved.string();
        LutCache& cache = lutCache();
        {
            const std::lock_guard lock(cache.mutex);
            const auto found = cache.entries.find(key);
            if (found != cache.entries.end() && found->second.modified == modified)
                return found->second.lut;
        }
        // Two threads that miss the same key may both parse it; the later insert replaces the
        // earlier entry, and each caller still holds a complete table.
        auto lut = readAndParse(resolved, error);
        if (lut == nullptr)
            return nullptr;
        const std::lock_guard lock(cache.mutex);
        // Tested before the insert, so the map can reach 17 entries; the next table parsed clears
        // them and is stored alone. Tables in use live on through their callers' shared pointers.
        if (cache.entries.size() > kMaxCachedLuts)
            cache.entries.clear();
        cache.entries.insert_or_assign(key, CachedLut{modified, lut});
        return lut;
    } catch (const std::bad_alloc&) {
        return fail(error, tr("out of memory"));
    }
}

fs::path resolveLutPath(std::string_view ref) {
    if (!ref.starts_with(kBuiltinPrefix))
        return fs::path(ref);
    // Only "Camera/<file>" or "Creative/<file>", and the file (links resolved) inside the
    // folder: a project's "builtin:../../x" must not read any file it names.
    const fs::path rest = fs::path(ref.substr(kBuiltinPrefix.size())).lexically_normal();
    const auto first = rest.begin();
    // Dots are folded away by now: "Camera/../Creative/a.cube" has become "Creative/a.cube" and
    // passes, while "../x" keeps its leading ".." and is refused.
    if (first == rest.end() || (*first != "Camera" && *first != "Creative"))
        return {};
    // "Camera/sub/a.cube" leaves "sub/a.cube", which has a parent path, and "Camera" alone leaves
    // "."; both are refused.
    const fs::path file = rest.lexically_relative(*first);
    if (file.empty() || file.has_parent_path() || file == "." || file == "..")
        return {};
    const fs::path dir = builtinLutDir();
    const fs::path joined = dir / rest;
    if (dir.empty())
        return joined;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(dir, ec);
    // Skipped after a failure, since a second call that succeeds would clear ec and hide it.
    const fs::path target = ec ? fs::path() : fs::weakly_canonical(joined, ec);
    if (ec)
        return {};
    // With the root /luts, a link that leads to /etc/x gives "../etc/x" here and is refused.
    const fs::path inside = target.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..")
        return {};
    return joined;
}

void setBuiltinLutDir(const fs::path& dir) {
    BuiltinFolder& folder = builtinFolder();
    const std::lock_guard lock(folder.mutex);
    folder.dir = dir;
}

fs::path builtinLutDir() {
    // A non-empty variable wins over the folder given to setBuiltinLutDir(); it is read anew at
    // each call.
    if (const char* env = std::getenv("ARDEL_LUT_DIR"); env != nullptr && *env != '\0')
        return fs::path(env);
    BuiltinFolder& folder = builtinFolder();
    const std::lock_guard lock(folder.mutex);
    return folder.dir;
}

std::vector<BuiltinLut> builtinLuts() {
    const fs::path dir = builtinLutDir();
    std::vector<BuiltinLut> result;
    for (const char* group : {"Camera", "Creative"}) {
        std::vector<BuiltinLut> entries;
        std::error_code ec;
        // A missing group folder sets ec and adds nothing; an error midway ends the loop but keeps
        // the entries found so far.
        for (fs::directory_iterator it(dir / group, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& file = it->path();
            if (file.extension() == ".cube")
                entries.push_back({group, file.stem().string(),
                                   std::string(kBuiltinPrefix) + group + "/" + file.filename().string()});
        }
        // Directory order is unspecified, so each group is sorted by itself, and Camera stays
        // ahead of Creative.
        std::sort(entries.begin(), entries.end(),
                  [](const BuiltinLut& a, const BuiltinLut& b) { return a.name < b.name; });
        result.insert(result.end(), entries.begin(), entries.end());
    }
    return result;
}

std::string lutDisplayName(std::string_view ref) {
    if (ref.starts_with(kBuiltinPrefix))
        ref.remove_prefix(kBuiltinPrefix.size());
    return fs::path(ref).stem().string();
}

}  // namespace ardel
