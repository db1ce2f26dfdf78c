#pragma once
// Which local user holds the other end of a loopback TCP connection, or a listener. Every local
// account can reach 127.0.0.1 and bind a free port there, so the endpoint serves only
// connections whose client socket belongs to the editor's own user, and the bridge relays only
// to a listener of its own user.
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/system/TcpSocket.h"

namespace ardel::mcp {

// The owner's uid of the IPv4 TCP socket bound to clientAddress:clientPort and connected to
// serverAddress:serverPort (both numeric dotted quads), asked of the kernel's socket
// diagnostics, with /proc/net/tcp when those cannot be reached; nothing when no such socket is
// found or the addresses do not read.
std::optional<std::uint32_t> tcpClientOwner(std::string_view clientAddress, int clientPort,
                                            std::string_view serverAddress, int serverPort);

// The owner's uid of the IPv4 TCP socket listening on address:port (a dotted quad, exactly as
// bound: a listener on 0.0.0.0 is not one on 127.0.0.1), asked the same way; nothing when none
// is found.
std::optional<std::uint32_t> tcpListenerOwner(std::string_view address, int port);

// Whether the accepted loopback connection's client socket belongs to this process's
// effective user; false when that cannot be found out.
bool isOwnConnection(const morvel::TcpSocket& accepted);

namespace detail {
// The /proc/net/tcp table's answer for the same question, from its text; addresses in network
// byte order.
std::optional<std::uint32_t> ownerInProcNetTcp(std::string_view table, std::uint32_t clientAddress, int clientPort,
                                               std::uint32_t serverAddress, int serverPort);
}  // namespace detail

}  // namespace ardel::mcp
