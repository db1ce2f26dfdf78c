// matchUriTemplate as a table: template, URI, and the variables of a match ("name=value"
// pairs in name order) or "-" for no match.
#include <gtest/gtest.h>

#include "app/mcp/protocol/UriTemplate.h"

namespace ardel::mcp {
namespace {

// Keeps two results apart that are easy to confuse: no match gives "-", while a match without
// variables gives an empty string.
std::string describe(const std::optional<TextMap>& variables) {
    if (!variables)
        return "-";
    std::string text;
    // The separator is written only once text has something in it. The map's order decides the
    // output, so seq before id in the URI still reads "id=9 seq=2".
    for (const auto& [name, value] : *variables)
        text += (text.empty() ? "" : " ") + name.toStdString() + '=' + value.toStdString();
    return text;
}

TEST(UriTemplate, Matches) {
    struct Case {
        const char* uriTemplate;
        const char* uri;
        const char* expected;
    };
    // A value needs at least one character and ends at the first occurrence of the template
    // character after it, with no second try: for a.b.jpg the value is "a", and ".b.jpg" is not
    // ".jpg". Two adjacent variables have no such character and match nothing. A repeated name
    // keeps its last value. An unclosed "{" fails even against the same text, while a lone "}" is
    // an ordinary character.
    const Case cases[] = {
        {"ardel://clip/{id}", "ardel://clip/12", "id=12"},
        {"ardel://clip/{id}", "ardel://clip/", "-"},
        {"ardel://clip/{id}", "ardel://clip/12/effects", "-"},
        {"ardel://clip/{id}", "ardel://clip/12/", "-"},
        {"ardel://clip/{id}", "ardel://clip", "-"},
        {"ardel://clip/{id}", "ardel://clips/1", "-"},
        {"ardel://Clip/{id}", "ardel://clip/1", "-"},
        {"ardel://clip/{id}", "ardel://clip/5?x=1", "id=5?x=1"},
        // Values stay as they are sent.
        {"ardel://clip/{id}", "ardel://clip/1%2F2", "id=1%2F2"},
        {"ardel://clip/{id}", "ardel://clip/%7Bid%7D", "id=%7Bid%7D"},
        // The template character after a variable ends its value.
        {"ardel://frame/{frame}.jpg", "ardel://frame/00:01.jpg", "frame=00:01"},
        {"ardel://frame/{frame}.jpg", "ardel://frame/a.b.jpg", "-"},
        {"ardel://frame/{frame}.jpg", "ardel://frame/.jpg", "-"},
        {"ardel://frame/{frame}.jpg", "ardel://frame/12", "-"},
        {"ardel://clip/{id}/x", "ardel://clip/3", "-"},
        {"ardel://seq/{seq}/clip/{id}", "ardel://seq/2/clip/9", "id=9 seq=2"},
        {"{a}-{b}", "x-y", "a=x b=y"},
        {"{a}{b}", "xy", "-"},
        {"ardel://{id}/{id}", "ardel://1/2", "id=2"},
        {"ardel://{}", "ardel://x", "=x"},
        {"ardel://clip/{id", "ardel://clip/{id", "-"},
        {"ardel://clip/id}", "ardel://clip/id}", ""},
        {"ardel://project", "ardel://project", ""},
        {"ardel://project", "ardel://project/", "-"},
        {"", "", ""},
        {"", "x", "-"},
        {"{id}", "", "-"},
    };
    // All rows share one expectation, so the message has to name the template and URI that failed.
    for (const Case& c : cases)
        EXPECT_EQ(describe(matchUriTemplate(c.uriTemplate, c.uri)), c.expected)
            << "template " << c.uriTemplate << ", URI " << c.uri;
}

}  // namespace
}  // namespace ardel::mcp
