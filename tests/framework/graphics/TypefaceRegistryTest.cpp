// The typeface registry over folders of crafted faces: generic chains, style matching,
// fallbacks of find, registration limits, family names, and per-character fallback.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <latch>
#include <thread>

#include "framework/graphics/fonts/TypefaceRegistry.h"
#include "tests/framework/graphics/FontTestSupport.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace fonttest;
using morvel::String;
using morvel::TypefaceRegistry;
using TypefacePtr = std::shared_ptr<const morvel::Typeface>;

struct FontFolder {
    void add(const std::string& file, const std::vector<uint8_t>& bytes) {
        ardel::test::writeFile(dir / file, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<String> folders() const { return {String(dir.path().string())}; }

    ardel::test::TempDir dir;
};

std::string familyOf(const TypefacePtr& t) {
    return t ? t->getFont().getFamilyName().toStdString() : "(none)";
}
std::string styleOf(const TypefacePtr& t) {
    return t ? t->getFont().getStyleName().toStdString() : "(none)";
}

TEST(TypefaceRegistry, GenericFamiliesFollowTheirChains) {
    FontFolder folder;
    folder.add("1.ttf", namedFace("DejaVu Sans", "Book", 400, false));
    folder.add("2.ttf", namedFace("Arial", "Regular", 400, false));
    folder.add("3.ttf", namedFace("Liberation Serif", "Regular", 400, false));
    folder.add("4.ttf", namedFace("Georgia", "Regular", 400, false));
    folder.add("5.ttf", namedFace("Consolas", "Regular", 400, false));
    TypefaceRegistry registry(folder.folders());
    const TypefacePtr sans = registry.find("", false, false);
    EXPECT_EQ(familyOf(sans), "Arial");
    EXPECT_EQ(registry.find("<Sans-Serif>", false, false), sans);
    EXPECT_EQ(familyOf(registry.find("<Serif>", false, false)), "Georgia");
    EXPECT_EQ(familyOf(registry.find("<Monospaced>", false, false)), "Consolas");
    // Names match whatever their letter case; each spelling is its own cache key.
    EXPECT_EQ(registry.find("aRiAl", false, false), sans);
    EXPECT_EQ(registry.find("ARIAL", false, false), sans);
    // A family that is not installed gets the first installed sans-serif chain family,
    // unless the monospaced or serif chain lists it: then that chain's installed family.
    EXPECT_EQ(registry.find("Helvetica", false, false), sans);
    EXPECT_EQ(familyOf(registry.find("Menlo", false, false)), "Consolas");
    EXPECT_EQ(familyOf(registry.find("times new roman", false, false)), "Georgia");
    EXPECT_EQ(registry.find("Missing Mono", false, false), sans);
    // Generic names are recognised exactly.
    EXPECT_EQ(familyOf(registry.find("<serif>", false, false)), "Arial");
}

TEST(TypefaceRegistry, WithoutChainFamiliesTheFirstFaceThatLoads) {
    FontFolder folder;
    folder.add("a.ttf", std::vector<uint8_t>(64, 'x'));  // ignored by the scan
    folder.add("b.ttf", namedFace("Zeta", "Regular", 400, false));
    folder.add("c.ttf", namedFace("Alpha", "Regular", 400, false));
    TypefaceRegistry registry(folder.folders());
    EXPECT_EQ(familyOf(registry.find("Missing", true, true)), "Zeta");
    EXPECT_EQ(familyOf(registry.find("", false, false)), "Zeta");
    TypefaceRegistry empty({});
    EXPECT_FALSE(empty.find("", false, false));
}

TEST(TypefaceRegistry, StyleMatch) {
    FontFolder folder;
    folder.add("01.ttf", namedFace("Weights", "Book", 400, false));
    folder.add("02.ttf", namedFace("Weights", "Bold", 700, false));
    folder.add("03.ttf", namedFace("Mixed", "Bold", 700, false));
    folder.add("04.ttf", namedFace("Mixed", "Italic", 400, true));
    folder.add("05.ttf", namedFace("Twins", "Book", 400, false));
    folder.add("06.ttf", namedFace("Twins", "Regular", 400, false));
    folder.add("07.ttf", namedFace("Other", "Regular", 400, false));
    folder.add("08.ttf", namedFace("Heavy", "Regular", 3000, false));
    TypefaceRegistry registry(folder.folders());
    struct Case {
        const char* family;
        bool bold, italic;
        const char* expectedFamily;
        const char* expectedStyle;
    } cases[] = {
        {"Weights", true, false, "Weights", "Bold"}, {"Weights", false, false, "Weights", "Book"},
        {"Mixed", true, true, "Mixed", "Italic"},  // 100 + 50 - 30 against 100
        {"Mixed", false, false, "Mixed", "Bold"},  // 120 against 100
        {"Twins", false, false, "Twins", "Regular"}, {"Twins", false, true, "Twins", "Book"},
        {"Heavy", false, false, "Weights", "Book"},  // below 0: as if not installed
    };
    for (const Case& c : cases) {
        const TypefacePtr t = registry.find(c.family, c.bold, c.italic);
        EXPECT_EQ(familyOf(t), c.expectedFamily) << c.family << c.bold << c.italic;
        EXPECT_EQ(styleOf(t), c.expectedStyle) << c.family << c.bold << c.italic;
    }
}

TEST(TypefaceRegistry, FailedLoadsAreNotCached) {
    FontFolder folder;
    const auto bytes = namedFace("Fleeting", "Regular", 400, false);
    folder.add("fleeting.ttf", bytes);
    TypefaceRegistry registry(folder.folders());
    EXPECT_EQ(registry.getFamilyNames(), std::vector<String>{"Fleeting"});  // scanned, nothing loaded
    std::filesystem::remove(folder.dir / "fleeting.ttf");
    EXPECT_FALSE(registry.find("Fleeting", false, false));
    folder.add("fleeting.ttf", bytes);
    EXPECT_EQ(familyOf(registry.find("Fleeting", false, false)), "Fleeting");
}

TEST(TypefaceRegistry, RegisteringFontData) {
    ardel::test::TempDir dir;
    TypefaceRegistry registry({});
    const auto file = [&dir](const std::string& name, const std::vector<uint8_t>& bytes) {
        ardel::test::writeFile(dir / name, std::string(bytes.begin(), bytes.end()));
        return String((dir / name).string());
    };
    EXPECT_FALSE(registry.registerFontFile(file("tiny.ttf", std::vector<uint8_t>(11, 0))));
    EXPECT_FALSE(registry.registerFontFile(String((dir / "missing.ttf").string())));
    const String huge = file("huge.ttf", {});
    ASSERT_EQ(truncate(huge.data(), 64 * 1024 * 1024 + 1), 0);
    EXPECT_FALSE(registry.registerFontFile(huge));
    EXPECT_TRUE(registry.getEntries().empty());

    // A collection registers each face that parses; the first one's typeface comes back.
    auto pair = collection(2, namedFace("Pair", "Regular", 400, false));
    const TypefacePtr first = registry.registerFontFile(file("pair.ttc", pair));
    ASSERT_TRUE(first);
    std::vector<TypefaceRegistry::Entry> entries = registry.getEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].typeface, first);
    EXPECT_EQ(entries[1].faceIndex, 1);
    EXPECT_TRUE(entries[1].path.isEmpty());

    // A collection claiming 300 members registers 256 of them.
    const auto many = collection(300, namedFace("Many", "Regular", 400, false));
    EXPECT_TRUE(registry.registerFont(many.data(), many.size()));
    EXPECT_EQ(registry.getEntries().size(), 2u + 256u);
    EXPECT_FALSE(registry.registerFont("garbage!!!!!!", 13));
}

TEST(TypefaceRegistry, FamilyNames) {
    FontFolder folder;
    folder.add("1.ttf", namedFace("beta", "Regular", 400, false));
    folder.add("2.ttf", namedFace("Beta", "Regular", 400, false));
    folder.add("3.ttf", namedFace("Alpha", "Regular", 400, false));
    folder.add("4.ttf", namedFace("Alpha", "Bold", 700, false));
    TypefaceRegistry registry(folder.folders());
    const auto gamma = namedFace("Gamma", "Regular", 400, false);
    registry.registerFont(gamma.data(), gamma.size());
    EXPECT_EQ(registry.getFamilyNames(), (std::vector<String>{"Alpha", "Beta", "Gamma", "beta"}));
}

TEST(TypefaceRegistry, PreloadScansInTheBackground) {
    FontFolder folder;
    folder.add("1.ttf", namedFace("Early", "Regular", 400, false));
    folder.add("2.ttf", namedFace("Arial", "Regular", 400, false));
    folder.add("3.ttf", namedFace("Arial", "Italic", 400, true));
    folder.add("4.ttf", namedFace("Arial", "Bold", 700, false));
    TypefaceRegistry registry(folder.folders());
    registry.preloadSystemFontsAsync();
    registry.preloadSystemFontsAsync();
    // Then the default family's plain and bold faces are loaded, and only those.
    const auto loaded = [&registry] {
        std::vector<std::string> styles;
        for (const TypefaceRegistry::Entry& entry : registry.getEntries())
            if (entry.typeface != nullptr)
                styles.push_back(entry.style.toStdString());
        return styles;
    };
    EXPECT_TRUE(ardel::test::waitUntil([&] { return loaded().size() == 2; }));
    EXPECT_EQ(loaded(), (std::vector<std::string>{"Regular", "Bold"}));
    EXPECT_EQ(registry.getEntries().size(), 4u);
}

// The walk held after its first file: an exact match of a family it has listed is answered at
// once; a request that the rest of the walk could answer better waits for its end.
TEST(TypefaceRegistry, RequestsDuringTheWalk) {
    FontFolder folder;
    folder.add("1.ttf", namedFace("Early", "Regular", 400, false));
    folder.add("2.ttf", namedFace("Early", "Bold", 700, false));
    folder.add("3.ttf", namedFace("Arial", "Regular", 400, false));
    ardel::test::Gate gate;
    TypefaceRegistry registry(folder.folders(), [&gate](const String& path) {
        if (path.endsWith("1.ttf"))
            gate.arrive();
    });
    registry.preloadSystemFontsAsync();
    ASSERT_TRUE(gate.waitForArrivals());

    const TypefacePtr early = registry.find("Early", false, false);
    EXPECT_EQ(styleOf(early), "Regular");
    EXPECT_EQ(registry.getEntries().size(), 1u) << "answered only after the walk went on";

    // Each request notes whether the gate was open when its answer came.
    std::latch asking(3);
    std::atomic<bool> opened = false;
    const auto ask = [&](const char* family, bool bold) {
        return std::async(std::launch::async, [&, family, bold] {
            asking.count_down();
            const TypefacePtr face = registry.find(family, bold, false);
            return std::pair(face, opened.load());
        });
    };
    auto bold = ask("Early", true);      // a bolder face may follow
    auto sans = ask("", false);          // its chain's first family may follow
    auto unknown = ask("Arial", false);  // not listed yet
    asking.wait();
    opened = true;
    gate.open();
    for (auto [answer, expected] : {std::pair(bold.get(), "Early Bold"), std::pair(sans.get(), "Arial Regular"),
                                    std::pair(unknown.get(), "Arial Regular")}) {
        EXPECT_TRUE(answer.second) << expected << " answered while the walk was held";
        EXPECT_EQ(familyOf(answer.first) + " " + styleOf(answer.first), expected);
    }
    EXPECT_EQ(registry.find("Early", false, false), early);
}

// A face is parsed off the lock: a request for another face is answered while that parse is held.
TEST(TypefaceRegistry, AParseHoldsUpNoOtherRequest) {
    FontFolder folder;
    folder.add("1.ttf", namedFace("Slow", "Regular", 400, false));
    folder.add("2.ttf", namedFace("Arial", "Regular", 400, false));
    ardel::test::Gate gate;
    std::atomic<bool> slowParsed = false;
    TypefaceRegistry registry(folder.folders(), {}, [&](const String& path) {
        if (path.endsWith("1.ttf")) {
            gate.arrive();
            slowParsed = true;
        }
    });
    auto slow = std::async(std::launch::async, [&] { return registry.find("Slow", false, false); });
    ASSERT_TRUE(gate.waitForArrivals());
    EXPECT_EQ(familyOf(registry.find("Arial", false, false)), "Arial");
    EXPECT_FALSE(slowParsed) << "answered only once the other parse went on";
    gate.open();
    const TypefacePtr answer = slow.get();
    EXPECT_EQ(familyOf(answer), "Slow");
    EXPECT_EQ(registry.find("Slow", false, false), answer);
}

// A request for a face another thread is parsing waits for that parse: the face is parsed once.
TEST(TypefaceRegistry, ARequestForAFaceBeingParsedWaitsForThatParse) {
    FontFolder folder;
    folder.add("1.ttf", namedFace("Slow", "Regular", 400, false));
    folder.add("2.ttf", namedFace("Arial", "Regular", 400, false));
    ardel::test::Gate gate;
    TypefaceRegistry registry(folder.folders(), {}, [&](const String& path) {
        if (path.endsWith("1.ttf"))
            gate.arrive();
    });
    auto first = std::async(std::launch::async, [&] { return registry.find("Slow", false, false); });
    ASSERT_TRUE(gate.waitForArrivals());
    auto second = std::async(std::launch::async, [&] { return registry.find("Slow", false, false); });
    EXPECT_EQ(familyOf(registry.find("Arial", false, false)), "Arial");  // the second has had its turn
    gate.open();
    const TypefacePtr answer = first.get();
    EXPECT_EQ(familyOf(answer), "Slow");
    EXPECT_EQ(second.get(), answer);
    EXPECT_EQ(gate.arrivals(), 1) << "the face was parsed again";
}

TEST(TypefaceRegistry, SystemFolders) {
    const char* saved = std::getenv("HOME");
    const std::string home = saved != nullptr ? saved : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(TypefaceRegistry::getSystemFontDirectories(),
              (std::vector<String>{"/usr/share/fonts", "/usr/local/share/fonts", "/home/someone/.local/share/fonts",
                                   "/home/someone/.fonts"}));
    unsetenv("HOME");
    EXPECT_EQ(TypefaceRegistry::getSystemFontDirectories(),
              (std::vector<String>{"/usr/share/fonts", "/usr/local/share/fonts"}));
    if (saved != nullptr)
        setenv("HOME", home.c_str(), 1);
}

// ---- Per-character fallback ----

class CharacterFallback : public testing::Test {
protected:
    void SetUp() override {
        folder.add("01.ttf", namedFace("Primary", "Regular", 400, false, {'A'}));
        folder.add("02.ttf", namedFace("Apple Symbols", "Regular", 400, false, {0x2600, 0x2604}));
        folder.add("03.ttf", namedFace("Helvetica Neue", "Regular", 400, false, {'A', 0x2600}));
        folder.add("04.ttf", namedFace("Helvetica Neue", "Light", 300, false, {0x2601, 0x2602}));
        folder.add("05.ttf", namedFace("Lucida Grande", "Semibold", 600, false, {0x2603}));
        folder.add("06.ttf", namedFace("Lucida Grande", "Italic", 400, true, {0x2603}));
        folder.add("07.ttf", namedFace("Menlo", "Regular", 400, false, {0x2601}));
        folder.add("08.ttf", namedFace("Arial Unicode MS", "Regular", 400, false, {0x2603}));
        folder.add("09.ttf", namedFace("Loaded", "Bold", 700, false, {0x2604}));
        folder.add("10.ttf", namedFace("Obscure", "Regular", 400, false, {0x2606}));
        primary = registry.find("Primary", false, false);
        ASSERT_EQ(familyOf(primary), "Primary");
    }

    FontFolder folder;
    TypefaceRegistry registry{folder.folders()};
    TypefacePtr primary;
};

TEST_F(CharacterFallback, SearchOrder) {
    EXPECT_EQ(registry.findForCharacter('A', primary), primary);
    EXPECT_EQ(familyOf(registry.findForCharacter(0x2600, primary)), "Apple Symbols");
    // Helvetica Neue's first upright face lacks U+2601: the next fallback family has it.
    EXPECT_EQ(familyOf(registry.findForCharacter(0x2601, primary)), "Menlo");
    // U+2602 only in that family's other face: found among the unloaded faces of all families.
    EXPECT_EQ(styleOf(registry.findForCharacter(0x2602, primary)), "Light");
    // Lucida Grande is passed over (too heavy upright, italic otherwise).
    EXPECT_EQ(familyOf(registry.findForCharacter(0x2603, primary)), "Arial Unicode MS");
    EXPECT_EQ(familyOf(registry.findForCharacter(0x2606, primary)), "Obscure");
}

TEST_F(CharacterFallback, LoadedFacesComeFirst) {
    const TypefacePtr loaded = registry.find("Loaded", true, false);
    EXPECT_EQ(registry.findForCharacter(0x2604, primary), loaded);
}

TEST_F(CharacterFallback, AnswersAreRemembered) {
    const TypefacePtr symbols = registry.findForCharacter(0x2600, primary);
    const TypefacePtr menlo = registry.find("Menlo", false, false);
    EXPECT_EQ(registry.findForCharacter(0x2600, menlo), symbols);
    EXPECT_EQ(registry.findForCharacter(0x2600, nullptr), symbols);
    // A primary that has the character wins over the remembered answer.
    const TypefacePtr helvetica = registry.find("Helvetica Neue", false, false);
    EXPECT_EQ(registry.findForCharacter(0x2600, helvetica), helvetica);
}

TEST_F(CharacterFallback, MissingCharactersUntilNewDataArrives) {
    EXPECT_EQ(registry.findForCharacter(0x2700, primary), primary);
    EXPECT_EQ(registry.findForCharacter(0x2700, primary), primary);
    EXPECT_EQ(registry.findForCharacter(0x2700, nullptr), nullptr);
    const auto dingbats = namedFace("Dingbats", "Regular", 400, false, {0x2700});
    const TypefacePtr registered = registry.registerFont(dingbats.data(), dingbats.size());
    EXPECT_EQ(registry.findForCharacter(0x2700, primary), registered);
}

}  // namespace
