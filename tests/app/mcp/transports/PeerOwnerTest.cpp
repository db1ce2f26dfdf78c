// Who holds the client end of a loopback connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/mcp/transports/PeerOwner.h"
#include "framework/system/TcpSocket.h"

namespace ardel::mcp {
namespace {

// Both ends of a real connection are held by this process, so the lookup has a known answer. The
// queries that must fail then change one argument of the working query at a time.
TEST(McpPeerOwner, TheKernelNamesOurOwnClientSocketOnly) {
    morvel::TcpSocket listener;
    ASSERT_TRUE(listener.createListener(0, "127.0.0.1"));
    morvel::TcpSocket client;
    ASSERT_TRUE(client.connect("127.0.0.1", listener.getBoundPort(), 2000));
    const auto accepted = listener.waitForNextConnection(2000);
    ASSERT_NE(accepted, nullptr);
    const int clientPort = accepted->getPeerPort();
    // The port the accepting side sees is the client's own bound port. The lookup takes the
    // client's address and port first and the server's second.
    ASSERT_EQ(clientPort, client.getBoundPort());

    EXPECT_EQ(tcpClientOwner("127.0.0.1", clientPort, "127.0.0.1", listener.getBoundPort()), ::geteuid());
    // A pair that no socket holds, and addresses that do not read.
    EXPECT_EQ(tcpClientOwner("127.0.0.1", clientPort, "127.0.0.1", listener.getBoundPort() == 1 ? 2 : 1), std::nullopt);
    // An IPv6 client address cannot belong to a connection whose server end is IPv4, so the mixed
    // pair must give no owner rather than a wrong one.
    EXPECT_EQ(tcpClientOwner("::1", clientPort, "127.0.0.1", listener.getBoundPort()), std::nullopt);
    EXPECT_EQ(tcpClientOwner("127.0.0.1", 0, "127.0.0.1", listener.getBoundPort()), std::nullopt);
}

TEST(McpPeerOwner, ReadsTheProcTableWhenTheKernelCannotBeAsked) {
    // 127.0.0.1:40000 -> 127.0.0.1:47800 held by uid 1000, and the server's own end (uid 0).
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:BAB8 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 1 1 0 20 4 30 10 "
        "-1\n"
        "   1: 0100007F:9C40 0100007F:BAB8 01 00000000:00000000 00:00000000 00000000  1000        0 2 1 0 20 4 30 10 "
        "-1\n"
        "   2: 0100007F:9C41 0100007F:BAB8 01 00000000:00000000 00:00000000 00000000  x12        0 3 1\n";
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    const std::uint32_t address = loopback.s_addr;
    // Rows 0 and 1 are the two ends of one connection. The client's port must match the local
    // column, which picks row 1; matching it against the remote column would give the server's uid
    // 0.
    EXPECT_EQ(detail::ownerInProcNetTcp(table, address, 40000, address, 47800), 1000u);
    // With the ends swapped row 0 matches. Uid 0 is a real answer and must stay distinct from no
    // answer.
    EXPECT_EQ(detail::ownerInProcNetTcp(table, address, 47800, address, 40000), 0u);
    EXPECT_EQ(detail::ownerInProcNetTcp(table, address, 40001, address, 47800), std::nullopt);  // bad uid
    EXPECT_EQ(detail::ownerInProcNetTcp(table, address, 40002, address, 47800), std::nullopt);  // absent
    EXPECT_EQ(detail::ownerInProcNetTcp("garbage\nmore garbage\n", address, 40000, address, 47800), std::nullopt);
}

}  // namespace
}  // namespace ardel::mcp
