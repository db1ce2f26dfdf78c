#include "framework/graphics/fonts/TypefaceRegistry.h"

#include <algorithm>
#include <cstdlib>

#include "framework/graphics/fonts/FontLimits.h"
#include "framework/graphics/fonts/SystemFontScanner.h"
#include "framework/system/File.h"

namespace morvel {

namespace {

constexpr const char* kSansSerif = "<Sans-Serif>";
constexpr const char* kSerif = "<Serif>";
constexpr const char* kMonospaced = "<Monospaced>";

constexpr std::array<const char*, 9> kSansSerifChain = {"Helvetica Neue", "Helvetica",   "Arial",
                                                        "Segoe UI",       "DejaVu Sans", "Liberation Sans",
                                                        "Noto Sans",      "Ubuntu",      "Cantarell"};
constexpr std::array<const char*, 8> kMonospacedChain = {
    "Menlo", "Monaco", "Consolas", "Courier New", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Hack"};
constexpr std::array<const char*, 6> kSerifChain = {"Times New Roman",  "Times",     "Georgia", "DejaVu Serif",
                                                    "Liberation Serif", "Noto Serif"};

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

template <std::size_t N>
bool inChain(const std::array<const char*, N>& chain, std::string_view family,
             bool (*matches)(std::string_view, std::string_view)) {
    return std::any_of(chain.begin(), chain.end(), [&](const char* member) { return matches(member, family); });
}

}  // namespace

const std::array<const char*, 13> TypefaceRegistry::kFallbacks = {
    "Apple Symbols", "Helvetica Neue",      "Lucida Grande",       "Menlo",     "Arial Unicode MS",
    "PingFang SC",   "Hiragino Sans",       "Apple SD Gothic Neo", "Geeza Pro", "Arial Hebrew",
    "Thonburi",      "Kohinoor Devanagari", "STIX Two Math"};

TypefaceRegistry& TypefaceRegistry::getInstance() {
    // Never destroyed: a preload thread may still hold it at exit, and typefaces are
    // identified by address in the glyph cache for the life of the process.
    static TypefaceRegistry* const instance = new TypefaceRegistry(getSystemFontDirectories());
    return *instance;
}

TypefaceRegistry::TypefaceRegistry(std::vector<String> fontDirectories, WalkObserver afterEachFile,
                                   WalkObserver beforeEachParse)
    : fontDirectories_(std::move(fontDirectories)),
      afterEachFile_(std::move(afterEachFile)),
      beforeEachParse_(std::move(beforeEachParse)) {}

TypefaceRegistry::~TypefaceRegistry() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads.swap(preloadThreads_);
    }
    for (std::thread& thread : threads)
        thread.join();
}

bool TypefaceRegistry::familyMatches(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::shared_ptr<const Typeface> TypefaceRegistry::registerFont(const void* data, size_t size) {
    if (data == nullptr && size > 0)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto shared = std::make_shared<const OpenTypeFont::Data>(bytes, bytes + size);
    const int count = std::min(OpenTypeFont::getNumFontsInFile(shared->bytes()), fontlimits::kMaxFacesPerFile);

    std::lock_guard<std::mutex> lock(mutex_);
    missingCharacters_.clear();
    characterCache_.clear();
    forgetFamilyAnswers();
    std::shared_ptr<const Typeface> first;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<const OpenTypeFont> face = OpenTypeFont::create(shared, i);
        if (face == nullptr)
            continue;
        Entry entry{face->getFamilyName(), face->getStyleName(), {}, i, face->getWeight(), face->isItalic(), {}};
        entry.typeface = Typeface::createFromFont(std::move(face));
        if (first == nullptr)
            first = entry.typeface;
        entries_.push_back(std::move(entry));
    }
    return first;
}

std::shared_ptr<const Typeface> TypefaceRegistry::registerFontFile(const String& path) {
    const File file(path);
    const int64_t size = file.getSize();
    if (size < fontlimits::kMinFontFileBytes || size > fontlimits::kMaxFontFileBytes)
        return nullptr;
    std::optional<std::vector<uint8_t>> content = file.loadFileAsData();
    if (!content.has_value() || int64_t(content->size()) > fontlimits::kMaxFontFileBytes)
        return nullptr;
    return registerFont(content->data(), content->size());
}

void TypefaceRegistry::beginWalk() {
    walk_ = Walk::running;
    // Answers given before the walk may not be the best once its faces are known.
    forgetFamilyAnswers();
}

void TypefaceRegistry::forgetFamilyAnswers() {
    familyCache_.clear();
    ++familyAnswersGeneration_;
}

void TypefaceRegistry::scanSystemFonts(std::unique_lock<std::mutex>& lock) {
    if (walk_ == Walk::notStarted) {
        beginWalk();
        lock.unlock();
        walkFolders();
        lock.lock();
        return;
    }
    walkEnded_.wait(lock, [this] { return walk_ == Walk::done; });
}

void TypefaceRegistry::walkFolders() {
    using Faces = std::vector<SystemFontScanner::FaceInfo>;
    SystemFontScanner::scanFolders(fontDirectories_, [this](const String& path, Faces& faces) {
        addWalkedFaces(path, faces);
        if (afterEachFile_)
            afterEachFile_(path);
    });
    {
        std::lock_guard<std::mutex> lock(mutex_);
        walk_ = Walk::done;
    }
    walkEnded_.notify_all();
}

void TypefaceRegistry::addWalkedFaces(const String& path, std::vector<SystemFontScanner::FaceInfo>& faces) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& face : faces)
        entries_.push_back(
            {std::move(face.family), std::move(face.style), path, face.faceIndex, face.weight, face.italic, {}});
}

std::shared_ptr<const Typeface> TypefaceRegistry::load(Entry& entry) {
    if (entry.typeface == nullptr && entry.path.isNotEmpty())
        entry.typeface = Typeface::createFromFile(entry.path, entry.faceIndex);
    return entry.typeface;
}

std::shared_ptr<const Typeface> TypefaceRegistry::loadOffLock(std::unique_lock<std::mutex>& lock, std::size_t index) {
    if (parsing_.contains(index)) {
        parseEnded_.wait(lock, [&] { return !parsing_.contains(index); });
        return entries_[index].typeface;
    }
    if (entries_[index].typeface != nullptr || entries_[index].path.isEmpty())
        return entries_[index].typeface;
    const String path = entries_[index].path;
    const int faceIndex = entries_[index].faceIndex;
    // The mark goes however the parse ends, so that no waiter is left behind.
    struct ParseMark {
        TypefaceRegistry& registry;
        std::unique_lock<std::mutex>& lock;
        std::size_t index;
        ~ParseMark() {
            lock.lock();
            registry.parsing_.erase(index);
            registry.parseEnded_.notify_all();
        }
    };
    std::shared_ptr<const Typeface> parsed;
    {
        parsing_.insert(index);
        const ParseMark mark{*this, lock, index};
        lock.unlock();
        if (beforeEachParse_)
            beforeEachParse_(path);
        parsed = Typeface::createFromFile(path, faceIndex);
    }
    Entry& entry = entries_[index];  // entries are only ever added
    if (entry.typeface == nullptr)
        entry.typeface = std::move(parsed);
    return entry.typeface;
}

bool TypefaceRegistry::hasFamily(std::string_view family) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [family](const Entry& e) { return familyMatches(e.family, family); });
}

const char* TypefaceRegistry::genericChainOf(std::string_view family) {
    if (inChain(kMonospacedChain, family, familyMatches))
        return kMonospaced;
    if (inChain(kSerifChain, family, familyMatches))
        return kSerif;
    return nullptr;  // the sans-serif chain is every other family's fallback anyway
}

String TypefaceRegistry::resolveFamily(const String& name) const {
    const auto firstKnown = [this](const auto& chain) -> String {
        for (const char* candidate : chain)
            if (hasFamily(candidate))
                return candidate;
        return {};
    };
    if (name.isEmpty() || name == kSansSerif)
        return firstKnown(kSansSerifChain);
    if (name == kSerif)
        return firstKnown(kSerifChain);
    if (name == kMonospaced)
        return firstKnown(kMonospacedChain);
    return name;
}

TypefaceRegistry::Entry* TypefaceRegistry::bestStyleMatch(const String& family, bool bold, bool italic, bool* settled) {
    const int64_t target = bold ? 700 : 400;
    const bool plain = !bold && !italic;
    Entry* best = nullptr;
    constexpr int64_t kFamilyScore = 100, kSlantScore = 50, kRegularScore = 5;
    int64_t bestScore = -1;
    for (Entry& entry : entries_) {
        if (!familyMatches(entry.family, family))
            continue;
        int64_t score = kFamilyScore;
        if (entry.italic == italic)
            score += kSlantScore;
        score -= std::abs(int64_t(entry.weight) - target) / 10;
        if (plain && familyMatches(entry.style, "regular"))
            score += kRegularScore;
        if (score > bestScore) {
            bestScore = score;
            best = &entry;
        }
    }
    // A later face replaces the best only with a higher score, and this one has the highest.
    if (settled != nullptr)
        *settled = bestScore == kFamilyScore + kSlantScore + (plain ? kRegularScore : 0);
    return best;
}

std::shared_ptr<const Typeface> TypefaceRegistry::find(const String& family, bool bold, bool italic) {
    std::unique_lock<std::mutex> lock(mutex_);
    thread_local std::string key;
    key.assign(family.toStringView());
    key += char('0' + (bold ? 1 : 0) + (italic ? 2 : 0));
    if (const auto it = familyCache_.find(key); it != familyCache_.end())
        return it->second;

    // Only a named family's exact match is settled: a generic name's choice depends on
    // which of its chain's families the rest of the walk finds.
    bool settled = false;
    const auto match = [&](const String& name) -> Entry* {
        const String resolved = resolveFamily(name);
        if (resolved.isEmpty())
            return nullptr;
        bool exact = false;
        Entry* entry = bestStyleMatch(resolved, bold, italic, &exact);
        settled = exact && resolved == name;
        return entry;
    };
    Entry* chosen = match(family);
    if ((chosen == nullptr && walk_ != Walk::done) || (walk_ == Walk::running && !settled)) {
        scanSystemFonts(lock);
        chosen = match(family);
    }
    // A missing family of a generic chain ("Menlo" on Linux) takes the chain's installed one,
    // so that a monospaced request stays monospaced.
    if (chosen == nullptr && family != kSansSerif)
        if (const char* generic = genericChainOf(family))
            chosen = match(generic);
    if (chosen == nullptr && family != kSansSerif)
        chosen = match(kSansSerif);

    if (chosen == nullptr) {
        for (Entry& entry : entries_)
            if (std::shared_ptr<const Typeface> typeface = load(entry)) {
                familyCache_.emplace(key, typeface);
                return typeface;
            }
        return nullptr;
    }
    // A walk begun or a font registered while the face was parsed may give a better one: then
    // the answer is not kept.
    const std::uint64_t generation = familyAnswersGeneration_;
    std::shared_ptr<const Typeface> typeface = loadOffLock(lock, std::size_t(chosen - entries_.data()));
    if (typeface != nullptr && familyAnswersGeneration_ == generation)
        familyCache_.emplace(key, typeface);
    return typeface;
}

std::vector<String> TypefaceRegistry::getFamilyNames() {
    std::unique_lock<std::mutex> lock(mutex_);
    scanSystemFonts(lock);
    std::vector<String> names;
    names.reserve(entries_.size());
    for (const Entry& entry : entries_)
        names.push_back(entry.family);
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return a.compare(b) < 0; });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void TypefaceRegistry::preloadSystemFontsAsync() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (walk_ != Walk::notStarted)
        return;
    beginWalk();
    preloadThreads_.emplace_back([this] {
        walkFolders();
        // Nearly every window's first text is in the default family, plain or bold: parsed here,
        // they are not parsed on the thread that paints it.
        find({}, false, false);
        find({}, true, false);
    });
}

std::vector<TypefaceRegistry::Entry> TypefaceRegistry::getEntries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

}  // namespace morvel
