// The port file that tells `ardel --mcp` where a running editor listens.
#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/system/TcpSocket.h"
#include "tests/app/mcp/transports/TransportFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

using ardel::test::readFile;
using ardel::test::writeFile;

// The file is compared byte for byte with Python's output, which pins the key order, the two-space
// indent and the missing final newline, as sys.stdout.write adds none.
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
    // The mask drops the file type bits of st_mode and keeps the permissions: read and write for
    // the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), url);

    // Stopping removes the file, and without a file the finder gives an empty string instead of an
    // error.
    live.service().stopHttp();
    EXPECT_FALSE(std::filesystem::exists(live.portFilePath()));
    EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), "");
}

// The service is not started until the end, so the port file holds just what the test writes into
// it.
TEST(McpPortFile, AnotherProcesssFileIsLeftAndABadOneFindsNothing) {
    LiveService live;
    // Binding and closing at once gives a port number that was free a moment ago and that this
    // process no longer listens on.
    morvel::TcpSocket closed;
    ASSERT_TRUE(closed.createListener(0, "127.0.0.1"));
    const int stalePort = closed.getBoundPort();
    closed.close();

    // The pid is 1 and not this process, so removePortFile must leave the file as it is, down to
    // the last byte.
    const std::string foreign = R"({"url": "http://127.0.0.1:1/mcp", "port": 1, "pid": 1})";
    writeFile(live.portFilePath(), foreign);
    live.service().removePortFile();
    EXPECT_EQ(readFile(live.portFilePath()), foreign);

    // Ports of zero, below the range and above 65535, text that is no JSON, an empty file, JSON
    // that is an array instead of an object, and last a well-formed entry whose port nobody
    // listens on.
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
    // The file still held the closed port's entry from the last pass of the loop, so finding the
    // new URL shows that the start replaced it.
    EXPECT_NE(readFile(live.portFilePath()).find(url), std::string::npos);
}

// A listener on 127.0.0.1 held by a child process running as `nobody`, until the object goes.
class OtherUsersListener {
public:
    // Two pipes join parent and child: ready carries the port number up, and hold keeps the child
    // alive for as long as the parent has its write end open. If a pipe cannot be made, the port
    // stays 0.
    OtherUsersListener() {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            // Only async-signal-safe calls between fork and _exit.
            ::close(ready[0]);
            ::close(hold[1]);
            // The port is left at zero, so bind takes a free one and getsockname has to read it
            // back.
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof(address);
            // Stays 0 when a step of the chain below fails. It is written to the pipe either way,
            // so the parent does not wait for a port that will not come.
            std::uint16_t port = 0;
            int fd = -1;
            // The socket is made as nobody: a socket belongs to the user who made it.
            if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                (fd = ::socket(AF_INET, SOCK_STREAM, 0)) >= 0 &&
                ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd, 8) == 0 &&
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
                port = ntohs(address.sin_port);
            (void)::write(ready[1], &port, sizeof(port));
            // The read blocks until the parent closes its end of hold, then returns at end of
            // file. The child closed its own copy of that write end above; with it open, the end
            // would not come.
            char byte;
            (void)::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        std::uint16_t port = 0;
        // The parent has closed its own write end, so a child that dies early ends this read with
        // too few bytes, and the port stays 0.
        if (::read(ready[0], &port, sizeof(port)) == sizeof(port))
            port_ = port;
        ::close(ready[0]);
    }
    // The pipe must be closed before the wait: the child exits only when hold ends, so the other
    // order would block for good. A fork that failed or never ran leaves no child to wait for.
    ~OtherUsersListener() {
        ::close(hold_);
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
    }
    int port() const { return port_; }

private:
    pid_t child_ = -1;
    int hold_ = -1;
    int port_ = 0;
};

// Gives the pid of a child that has exited and been reaped, so no process bears it until the
// system hands the number out again.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The URL is pasted between quotes without escaping, so it must hold no quote or backslash.
std::string portFileText(const std::string& url, int port, std::int64_t pid) {
    return R"({"url": ")" + url + R"(", "port": )" + std::to_string(port) + R"(, "pid": )" + std::to_string(pid) + "}";
}

// A port file outlives a killed editor, and any local user may then bind its port: the bridge
// goes only to the port it probed, only while the named process runs, and only when this user
// listens there.
TEST(McpPortFile, OnlyALiveProcesssOwnListenerIsRelayedTo) {
    LiveService live;
    ASSERT_FALSE(live.start().empty());
    const int port = live.service().httpPort();
    const std::string own = "http://127.0.0.1:" + std::to_string(port) + "/mcp";

    // Port and pid are right and only the URL text is wrong. The answer is still the service's own
    // address, so it is built from the port and not copied from the file.
    writeFile(live.portFilePath(), portFileText("http://127.0.0.1:1/elsewhere", port, ::getpid()));
    EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), own);
    // The listener is still up and belongs to this user; the ended pid alone must turn the entry
    // down.
    writeFile(live.portFilePath(), portFileText(own, port, endedProcess()));
    EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), "");

    if (::geteuid() != 0)
        GTEST_SKIP() << "a listener of the user nobody needs root (CI runs as root)";
    OtherUsersListener other;
    // A port of 0 means the child could not change its user or could not listen, which would make
    // the check below pass for the wrong reason.
    ASSERT_GT(other.port(), 0);
    const std::string theirs = "http://127.0.0.1:" + std::to_string(other.port()) + "/mcp";
    // The pid is this live process and the port does accept connections, so the listener's owner
    // is the one thing left to refuse.
    writeFile(live.portFilePath(), portFileText(theirs, other.port(), ::getpid()));
    EXPECT_EQ(McpService::findRunningEndpoint().toStdString(), "");
}

}  // namespace
}  // namespace ardel::mcp::test
