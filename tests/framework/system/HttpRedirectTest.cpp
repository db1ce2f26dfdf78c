// The client's redirect rules where no test server can reach them (https origins): which
// schemes are followed, what makes another origin, and that dropped headers stay dropped.
#include <gtest/gtest.h>

#include "framework/system/HttpRedirect.h"

namespace morvel::detail {
namespace {

bool carries(const HttpHop& hop, std::string_view name) {
    for (const auto& [key, value] : hop.headers)
        if (key == name)
            return true;
    return false;
}

TEST(HttpRedirectRules, SchemesAndOrigins) {
    const HttpOrigin https{"https", "api.example.com", 443};
    const HttpOrigin httpsUpper{"https", "API.Example.COM", 443};
    const HttpOrigin otherPort{"https", "api.example.com", 8443};
    const HttpOrigin otherHost{"https", "api.example.net", 443};
    const HttpOrigin http{"http", "api.example.com", 80};
    const HttpOrigin ftp{"ftp", "api.example.com", 21};
    struct Case {
        const HttpOrigin& from;
        const HttpOrigin& to;
        const char* error;  // empty: followed
        bool keepsKey;
    };
    const Case cases[] = {
        {https, https, "", true},
        {https, httpsUpper, "", true},
        {https, otherPort, "", false},
        {https, otherHost, "", false},
        {http, https, "", false},  // an upgrade is followed, as another origin
        {https, http, "redirect from https to http refused", false},
        {http, ftp, "protocol \"ftp\" not supported in a redirect", false},
    };
    const HttpHop hop{"POST", {{"x-api-key", "k"}, {"Accept", "a"}, {"Content-Type", "c"}}, true};
    for (const auto& c : cases) {
        const auto next = redirectHop(hop, 307, c.from, c.to);
        const std::string what = c.from.scheme.toStdString() + " to " + c.to.scheme.toStdString() + ":" +
                                 c.to.host.toStdString() + ":" + std::to_string(c.to.port);
        EXPECT_EQ(next.getError(), c.error) << what;
        if (next.failed())
            continue;
        EXPECT_EQ(carries(next.getValue(), "x-api-key"), c.keepsKey) << what;
        EXPECT_TRUE(carries(next.getValue(), "Accept")) << what;
        EXPECT_TRUE(carries(next.getValue(), "Content-Type")) << what;
        EXPECT_EQ(next.getValue().method, "POST") << what;
        EXPECT_TRUE(next.getValue().sendsBody) << what;
    }

    // Coming back to the first origin does not bring the key back.
    const auto away = redirectHop(hop, 302, https, otherHost);
    ASSERT_TRUE(away.succeeded());
    const auto back = redirectHop(away.getValue(), 302, otherHost, https);
    ASSERT_TRUE(back.succeeded());
    EXPECT_FALSE(carries(back.getValue(), "x-api-key"));
    EXPECT_EQ(back.getValue().method, "GET");
    EXPECT_FALSE(carries(back.getValue(), "Content-Type"));  // it described the dropped body
    EXPECT_TRUE(carries(back.getValue(), "Accept"));
}

}  // namespace
}  // namespace morvel::detail
