// The port file that tells `ardel --mcp` where a running editor listens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/system/TcpSocket.h"
#include "tests/app/mcp/transports/TransportFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using ardel::test::readFile;
using ardel::test::writeFile;

TEST(McpPortFile, IsWhatPythonIndentsOwnerOnlyAndGoesWithTheListener) {
    LiveService live;
    const std::string url = live.start();
    ASSERT_FALSE(url.empty());
    const int port = live.service().httpPort();
    const auto python = ardel::test::runPython(
        "import json,sys; sys.stdout.write(json.dumps({'url': sys.argv[1], 'port': int(sys.argv[2]), "
        "'pid': int(sys.argv[3])}, indent=2))",
        {url, std::to_string(port), std::to_string(::getpid())});
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(readFile(live.portFilePath()), python.output);
    struct stat info {};
    ASSERT_EQ(::stat(live.portFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), url);

    live.service().stopHttp();
    EXPECT_FALSE(std::filesystem::exists(live.portFilePath()));
    EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), "");
}

TEST(McpPortFile, AnotherProcesssFileIsLeftAndABadOneFindsNothing) {
    LiveService live;
    morvel::TcpSocket closed;
    ASSERT_TRUE(closed.createListener(0, "127.0.0.1"));
    const int stalePort = closed.getBoundPort();
    closed.close();

    const std::string foreign = R"({"url": "http://127.0.0.1:1/mcp", "port": 1, "pid": 1})";
    writeFile(live.portFilePath(), foreign);
    live.service().removePortFile();
    EXPECT_EQ(readFile(live.portFilePath()), foreign);

    const std::vector<std::string> unusable = {
        R"({"url": "http://127.0.0.1:0/mcp", "port": 0, "pid": 1})",
        R"({"url": "x", "port": -1, "pid": 1})",
        R"({"url": "x", "port": 70000, "pid": 1})",
        "garbage",
        "",
        R"([47800])",
        R"({"url": "http://127.0.0.1:)" + std::to_string(stalePort) + R"(/mcp", "port": )" + std::to_string(stalePort) +
            R"(, "pid": 999999})",
    };
    for (const std::string& text : unusable) {
        writeFile(live.portFilePath(), text);
        EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), "") << text;
    }
    // A stale file is overwritten by the next start.
    const std::string url = live.start();
    EXPECT_NE(readFile(live.portFilePath()).find(url), std::string::npos);
}

}  // namespace
}  // namespace ardel::mcp::test
