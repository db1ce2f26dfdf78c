// The Turkish catalogue as data: its keys against the list kept in tests/data/base, and every
// row's Turkish text against the rules that let tr and trf use it in place of the English text.
#include "app/base/Language.h"
#include "app/base/TurkishCatalogue.h"
#include "framework/core/JSON.h"

#include "tests/support/ForeignKeyNames.h"
#include "tests/support/TestSupport.h"

#include <fmt/args.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ardel {
namespace {

struct Fixture {
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> given;
};

const Fixture& fixture() {
    static const Fixture loaded = [] {
        Fixture f;
        auto parsed = morvel::JSON::parse(test::readFile(test::dataDir() / "base" / "catalogue_keys.json"));
        EXPECT_TRUE(parsed.succeeded()) << parsed.getError().toStdString();
        if (!parsed)
            return f;
        const morvel::Var& root = parsed.getValue();
        for (size_t i = 0; i < root["keys"].size(); ++i)
            f.keys.push_back(root["keys"][i].toString().toStdString());
        for (size_t i = 0; i < root["given"].size(); ++i)
            f.given.emplace_back(root["given"][i][0].toString().toStdString(),
                                 root["given"][i][1].toString().toStdString());
        return f;
    }();
    return loaded;
}

// The replacement fields of a pattern, as written ("{}", "{:.1f}", ...).
std::vector<std::string> placeholders(std::string_view text) {
    static const std::regex field(R"(\{[^{}]*\})");
    std::vector<std::string> found;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), field); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

size_t leadingSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? text.size() : first;
}

size_t count(std::string_view text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(TurkishCatalogue, DistinctKeysAreTheListedTextsInOrder) {
    const auto rows = turkishCatalogueRows();
    ASSERT_EQ(rows.size(), kTurkishCatalogueRows);
    std::vector<std::string> distinct;
    std::set<std::string_view> seen;
    for (const CatalogueRow& row : rows)
        if (seen.insert(row.english).second)
            distinct.emplace_back(row.english);
    ASSERT_EQ(fixture().keys.size(), kTurkishCatalogueTexts);
    ASSERT_EQ(distinct.size(), fixture().keys.size());
    for (size_t i = 0; i < distinct.size(); ++i)
        ASSERT_EQ(distinct[i], fixture().keys[i]) << "key " << i + 1;
    EXPECT_EQ(turkishCatalogueSize(), kTurkishCatalogueTexts);
}

TEST(TurkishCatalogue, FixedRowsHaveTheirTurkishText) {
    ASSERT_FALSE(fixture().given.empty());
    std::map<std::string_view, std::string_view> table;
    for (const CatalogueRow& row : turkishCatalogueRows())
        table.emplace(row.english, row.turkish);
    for (const auto& [english, turkish] : fixture().given) {
        ASSERT_TRUE(table.count(english)) << english;
        EXPECT_EQ(table[english], turkish) << english;
    }
}

// Both sides of every row name the keys and programs of this system (Ctrl, Alt, Super, the file
// manager): an English text changed without its row leaves the old one shown in Turkish.
TEST(TurkishCatalogue, NoRowNamesAnotherSystemsKeysOrPrograms) {
    for (const CatalogueRow& row : turkishCatalogueRows())
        for (const std::string_view text : {row.english, std::string_view(row.turkish)})
            EXPECT_EQ(test::foreignKeyOrProgram(text), "") << text;
}

TEST(TurkishCatalogue, EveryRowFitsInPlaceOfItsEnglishText) {
    // Symbols that carry meaning in the texts they stand in (separators, ellipses, the record
    // and stop glyphs, arrows).
    static constexpr std::string_view kSymbols[] = {"…", "·", "●", "■", "→", "↻", "—", "\t"};
    std::map<std::string_view, std::string_view> firstTurkish;
    size_t patternRows = 0;
    for (const CatalogueRow& row : turkishCatalogueRows()) {
        const std::string_view english = row.english;
        ASSERT_NE(row.turkish, nullptr) << english;
        const std::string_view turkish = row.turkish;
        SCOPED_TRACE(std::string(english));
        EXPECT_FALSE(turkish.empty());
        EXPECT_EQ(placeholders(turkish), placeholders(english));
        EXPECT_EQ(leadingSpaces(turkish), leadingSpaces(english));
        EXPECT_EQ(count(turkish, "\n"), count(english, "\n"));
        for (std::string_view symbol : kSymbols)
            EXPECT_EQ(count(turkish, symbol), count(english, symbol)) << symbol;
        const auto [first, inserted] = firstTurkish.emplace(english, turkish);
        if (!inserted) {
            EXPECT_EQ(turkish, first->second) << "a repeated text changes its Turkish text";
        }
        if (english.find('{') != std::string_view::npos)
            ++patternRows;
    }
    EXPECT_EQ(patternRows, 182u);
}

// The argument for one replacement field: a text for "{}", a number for a field with a format
// such as "{:.1f}", each one distinct so that its place in the result can be found.
void addArgument(fmt::dynamic_format_arg_store<fmt::format_context>& store, std::vector<std::string>& rendered,
                 const std::string& field, int index) {
    const std::string format = field.substr(1, field.size() - 2);
    if (format.empty()) {
        const std::string text = "<" + std::to_string(index) + ">";
        store.push_back(text);
        rendered.push_back(text);
    } else if (format.find_first_of("fg") != std::string::npos) {
        const double value = 1000.0 + index + 0.25;
        store.push_back(value);
        rendered.push_back(fmt::format(fmt::runtime(field), value));
    } else {
        const int value = 100 + index;
        store.push_back(value);
        rendered.push_back(fmt::format(fmt::runtime(field), value));
    }
}

TEST(TurkishCatalogue, PatternsFormatWithTheEnglishArgumentsInTheSameOrder) {
    setLanguage(Language::Turkish);
    for (const CatalogueRow& row : turkishCatalogueRows()) {
        const std::string english(row.english);
        if (english.find_first_of("{}") == std::string::npos)
            continue;
        SCOPED_TRACE(english);
        fmt::dynamic_format_arg_store<fmt::format_context> store;
        std::vector<std::string> rendered;
        int index = 0;
        for (const std::string& field : placeholders(english))
            addArgument(store, rendered, field, index++);
        std::string output;
        // A stray brace in a Turkish text would throw here, and trf would show the raw pattern.
        ASSERT_NO_THROW(output = fmt::vformat(row.turkish, store));
        size_t at = 0;
        for (const std::string& argument : rendered) {
            at = output.find(argument, at);
            ASSERT_NE(at, std::string::npos) << argument << " in " << output;
            at += argument.size();
        }
    }
    setLanguage(Language::English);
}

TEST(TurkishCatalogue, NearMissesOfKeysAreNotCatalogued) {
    for (const std::string& key : fixture().keys) {
        EXPECT_TRUE(hasTurkish(key)) << key;
        EXPECT_FALSE(hasTurkish(key + " ")) << key;
        EXPECT_FALSE(hasTurkish(" " + key)) << key;
    }
}

}  // namespace
}  // namespace ardel
