// TCP and UDP sockets over the loopback interface: connecting, listening, reading to the end
// of a stream, writing to a peer that has gone, datagrams with their sender.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/system/TcpSocket.h"
#include "framework/system/UdpSocket.h"
#include "tests/support/TestSupport.h"

namespace morvel {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPatienceMs = int(std::chrono::milliseconds(ardel::test::kPatience).count());

struct Pair {
    TcpSocket listener;
    std::unique_ptr<TcpSocket> client = std::make_unique<TcpSocket>();
    std::unique_ptr<TcpSocket> server;

    explicit Pair(std::string_view listenHost = "127.0.0.1", std::string_view connectHost = "127.0.0.1") {
        EXPECT_TRUE(listener.createListener(0, listenHost));
        EXPECT_TRUE(client->connect(connectHost, listener.getBoundPort(), kPatienceMs));
        server = listener.waitForNextConnection(2000);
        EXPECT_NE(server, nullptr);
    }
};

TEST(TcpSockets, ConnectFailuresAreQuickAndKeepTheHost) {
    // A port nobody listens on: take one from a listener that is then closed.
    TcpSocket probe;
    ASSERT_TRUE(probe.createListener(0, "127.0.0.1"));
    const int port = probe.getBoundPort();
    probe.close();

    TcpSocket socket;
    const auto began = Clock::now();
    EXPECT_FALSE(socket.connect("127.0.0.1", port, 600'000));
    EXPECT_LT(Clock::now() - began, ardel::test::kPatience);  // refused at once, not after the ten minutes
    EXPECT_EQ(socket.getHost(), "127.0.0.1");
    EXPECT_FALSE(socket.isConnected());

    EXPECT_FALSE(socket.connect("no-such-host.invalid", 80, 1000));
    EXPECT_EQ(socket.getHost(), "no-such-host.invalid");
    EXPECT_FALSE(socket.connect("127.0.0.1", 70000, 100));
    EXPECT_FALSE(socket.connect(std::string_view("127.0.0.1\0x", 11), port, 100));
    EXPECT_EQ(socket.close(), -1);
    EXPECT_EQ(socket.read(nullptr, 1, false), -1);
    EXPECT_EQ(socket.write("x", 1), -1);
    EXPECT_EQ(socket.waitUntilReady(true, 0), -1);
    EXPECT_EQ(socket.getBoundPort(), -1);
    EXPECT_EQ(socket.waitForNextConnection(1000), nullptr);
}

TEST(TcpSockets, ListenConnectAndExchange) {
    Pair p;
    ASSERT_NE(p.server, nullptr);
    EXPECT_GT(p.listener.getBoundPort(), 0);
    EXPECT_TRUE(p.listener.isListening());
    EXPECT_EQ(p.server->getHost(), "127.0.0.1");
    EXPECT_TRUE(p.server->setNoDelay(true));
    EXPECT_EQ(p.listener.waitForNextConnection(0), nullptr);

    EXPECT_EQ(p.server->waitUntilReady(true, 0), 0);
    EXPECT_EQ(p.client->write("hello", 5), 5);
    EXPECT_EQ(p.client->write("", 0), 0);
    EXPECT_EQ(p.server->waitUntilReady(true, kPatienceMs), 1);
    char buffer[16] = {};
    EXPECT_EQ(p.server->read(buffer, 0, false), 0);
    EXPECT_EQ(p.server->read(buffer, 5, true), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    // Three of ten bytes, then the end of the stream: the wait for all returns what came.
    EXPECT_EQ(p.client->write("abc", 3), 3);
    p.client->close();
    EXPECT_EQ(p.server->read(buffer, 10, true), 3);
    EXPECT_FALSE(p.server->isConnected());
    EXPECT_EQ(p.server->read(buffer, 10, false), -1);

    // The end of the stream on its own: 0 once, then -1.
    Pair q;
    ASSERT_NE(q.server, nullptr);
    q.client->close();
    EXPECT_EQ(q.server->waitUntilReady(true, kPatienceMs), 1);  // a hang-up counts as ready
    EXPECT_EQ(q.server->read(buffer, 10, false), 0);
    EXPECT_FALSE(q.server->isConnected());
    EXPECT_EQ(q.server->read(buffer, 10, false), -1);
}

TEST(TcpSockets, WritingToAPeerThatHasGoneRaisesNoSignal) {
    Pair p;
    ASSERT_NE(p.server, nullptr);
    p.client.reset();
    // The first writes may still be taken by the kernel; then the reset arrives.
    const std::string block(65536, 'x');
    int result = 0;
    for (const auto deadline = Clock::now() + ardel::test::kPatience; result >= 0 && Clock::now() < deadline;) {
        result = p.server->write(block.data(), int(block.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(result, -1);
}

TEST(TcpSockets, DualStackListenerTakesIPv4Clients) {
    Pair p("", "127.0.0.1");
    ASSERT_NE(p.server, nullptr);
    EXPECT_EQ(p.server->getHost(), "::ffff:127.0.0.1");
}

TEST(UdpSockets, DatagramsWithTheirSender) {
    UdpSocket receiver;
    ASSERT_TRUE(receiver.bindToPort(0, "127.0.0.1"));
    const int port = receiver.getBoundPort();
    ASSERT_GT(port, 0);

    char buffer[64];
    const auto began = Clock::now();
    EXPECT_EQ(receiver.read(buffer, sizeof(buffer), false), 0);
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(500));

    UdpSocket sender;
    ASSERT_TRUE(sender.bindToPort(0, "not an address"));
    EXPECT_EQ(sender.write("127.0.0.1", port, "ping", 4), 4);
    EXPECT_EQ(sender.write("no-such-host.invalid", port, "x", 1), -1);
    EXPECT_EQ(receiver.waitUntilReady(true, kPatienceMs), 1);
    String from;
    int fromPort = 0;
    EXPECT_EQ(receiver.read(buffer, sizeof(buffer), true, &from, &fromPort), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(from, "127.0.0.1");
    EXPECT_EQ(fromPort, sender.getBoundPort());

    EXPECT_EQ(receiver.close(), 0);
    EXPECT_EQ(receiver.close(), -1);
    EXPECT_EQ(receiver.read(buffer, sizeof(buffer), false), -1);
    EXPECT_EQ(receiver.write("127.0.0.1", port, "x", 1), -1);
    EXPECT_FALSE(receiver.bindToPort(0));

    UdpSocket broadcast(true);
    EXPECT_GE(broadcast.getRawHandle(), 0);
}

}  // namespace
}  // namespace morvel
