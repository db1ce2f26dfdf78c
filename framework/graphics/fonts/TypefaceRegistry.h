#pragma once
// The process-wide catalogue of font faces: every face of the system font folders, listed from
// their headers without being parsed, and every face registered from data. It turns a family
// name and a bold/italic request into a shared Typeface, maps the generic names "<Sans-Serif>",
// "<Serif>" and "<Monospaced>" to installed families through fixed preference chains, and
// finds a face for a character that a run's own face lacks.
//
// One mutex guards the catalogue and is held for whole operations, including the parsing of a
// face, but not while the folders are walked: the walk reads each file's headers off the lock
// and adds that file's faces under it, so a request whose answer is already settled (a face
// of the named family that matches the request exactly) never waits for the rest of the walk.
// Every other request made during a walk waits for its end, so no answer depends on how far
// the walk has got. Every member may be called from any thread. The folders are walked only
// when a request cannot be met from the faces already known, and faces are parsed only when a
// request selects them.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/String.h"
#include "framework/graphics/fonts/SystemFontScanner.h"
#include "framework/graphics/fonts/Typeface.h"

namespace morvel {

class TypefaceRegistry {
public:
    struct Entry {
        String family;
        String style;
        String path;  // empty for a face registered from data
        int faceIndex = 0;
        int weight = 400;
        bool italic = false;
        std::shared_ptr<const Typeface> typeface;  // empty until loaded
    };

    // Families tried, in order, for a character no loaded face has.
    static const std::array<const char*, 13> kFallbacks;

    // The process-wide registry over getSystemFontDirectories(); it is never destroyed, so
    // typefaces it hands out (and the glyphs cached for them) stay valid until the process ends.
    static TypefaceRegistry& getInstance();
    // The folders the system scan walks (the platform's font folders).
    static std::vector<String> getSystemFontDirectories();

    // Called off the lock with a font file's path: by the walk after it has added the faces of
    // each file, and by find before it parses the face it chose.
    using WalkObserver = std::function<void(const String& path)>;

    // A registry whose system scan walks the given folders instead.
    explicit TypefaceRegistry(std::vector<String> fontDirectories, WalkObserver afterEachFile = {},
                              WalkObserver beforeEachParse = {});
    // Waits for preload threads still scanning.
    ~TypefaceRegistry();
    TypefaceRegistry(const TypefaceRegistry&) = delete;
    TypefaceRegistry& operator=(const TypefaceRegistry&) = delete;

    // Registers every face of the data (a font or a collection of up to 256 faces) that parses
    // and returns the first one's typeface, or null. Empties the lookup caches.
    std::shared_ptr<const Typeface> registerFont(const void* data, size_t size);
    // registerFont of a file of 12 bytes to 64 MiB; null for anything else.
    std::shared_ptr<const Typeface> registerFontFile(const String& path);

    // The best face of the family for the request; generic names follow their chains, a
    // missing family that one of the chains lists follows that chain, other unknown families
    // fall back to the sans-serif chain, then to any face that loads. Null only when
    // the chosen face cannot be loaded or no face at all can.
    std::shared_ptr<const Typeface> find(const String& family, bool bold, bool italic);
    // A typeface that has the code point: the primary itself when it has it, else a loaded
    // face, a fallback family, or one face of any other family; the primary when none has it.
    std::shared_ptr<const Typeface> findForCharacter(uint32_t codePoint,
                                                     const std::shared_ptr<const Typeface>& primary);
    // Family names of all known faces after the system scan, byte-wise sorted, no duplicates.
    std::vector<String> getFamilyNames();
    // Starts the system scan on a background thread unless it has begun; that thread then loads
    // the default family's plain and bold faces.
    void preloadSystemFontsAsync();
    // A copy of the entries in registration order.
    std::vector<Entry> getEntries();

private:
    enum class Walk { notStarted, running, done };

    // Walks the folders unless a walk has ended; returns once one has. Expects the lock held
    // and releases it meanwhile.
    void scanSystemFonts(std::unique_lock<std::mutex>& lock);
    // Marks the walk begun; expects the lock held.
    void beginWalk();
    // Drops the answers by family, expecting the lock held; a parse under way keeps none.
    void forgetFamilyAnswers();
    // The walk itself, on the thread that set walk_ to running; expects the lock not held.
    void walkFolders();
    // Adds one walked file's faces; expects the lock not held.
    void addWalkedFaces(const String& path, std::vector<SystemFontScanner::FaceInfo>& faces);
    // The entry's typeface, its face parsed off the lock if need be, so that a request for
    // another face never waits for the parse; a request for a face that another thread is
    // parsing waits for that parse instead of parsing it again. Expects the lock held, and holds
    // it again on return.
    std::shared_ptr<const Typeface> loadOffLock(std::unique_lock<std::mutex>& lock, std::size_t index);
    // The following expect the mutex held.
    std::shared_ptr<const Typeface> load(Entry& entry);
    String resolveFamily(const String& name) const;
    // The best face of the family and whether no face the walk may still add could beat it.
    Entry* bestStyleMatch(const String& family, bool bold, bool italic, bool* settled = nullptr);
    bool hasFamily(std::string_view family) const;
    // The generic name ("<Monospaced>", ...) whose chain lists the family, or null.
    static const char* genericChainOf(std::string_view family);
    // Family names compare ignoring ASCII letter case.
    static bool familyMatches(std::string_view a, std::string_view b);

    std::mutex mutex_;
    std::condition_variable walkEnded_;
    std::condition_variable parseEnded_;
    const std::vector<String> fontDirectories_;
    const WalkObserver afterEachFile_;
    const WalkObserver beforeEachParse_;
    std::vector<Entry> entries_;
    std::unordered_set<std::size_t> parsing_;  // entries whose face a thread is parsing
    Walk walk_ = Walk::notStarted;
    std::unordered_set<uint32_t> missingCharacters_;
    std::unordered_map<uint32_t, std::shared_ptr<const Typeface>> characterCache_;
    std::unordered_map<std::string, std::shared_ptr<const Typeface>> familyCache_;
    std::uint64_t familyAnswersGeneration_ = 0;  // counts the clears of familyCache_
    std::vector<std::thread> preloadThreads_;
};

}  // namespace morvel
