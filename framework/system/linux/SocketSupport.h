#pragma once
// The POSIX pieces that the TCP and UDP sockets share: the checks on ports and host texts,
// resolved address lists, socket options, polling one descriptor with a time-out that
// survives signals, the local port, numeric peer addresses, the blocking mode and closing.
#include <netdb.h>
#include <sys/socket.h>

#include <string_view>

#include "framework/core/String.h"

namespace morvel::platform {

// The resolver's list, freed when it ends.
struct AddressList {
    addrinfo* head = nullptr;
    AddressList() = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() {
        if (head != nullptr)
            ::freeaddrinfo(head);
    }
};

// 0 to 65535.
inline bool isValidPort(int port) {
    return port >= 0 && port <= 65535;
}
// False for host texts with a NUL, which the resolver would cut short and so reach another host.
inline bool isResolvable(std::string_view host) {
    return host.find('\0') == std::string_view::npos;
}
// Sets an on/off socket option; false when the socket refuses.
bool setFlag(int handle, int level, int option, bool on);

// 1 ready (a hang-up counts as ready), 0 time-out (negative: none), -1 bad handle, a poll
// error, or an error or invalid-descriptor flag.
int pollHandle(int handle, bool forReading, int timeoutMs);
// The local port of a socket bound to IPv4 or IPv6, or -1.
int localPort(int handle);
// The connected peer's port, or -1.
int peerPort(int handle);
// The numeric text of an address (dotted IPv4 or IPv6 text); empty when it has none.
String numericAddress(const sockaddr* address, socklen_t length);
// Switches O_NONBLOCK; false when the descriptor refuses.
bool setNonBlocking(int handle, bool on);
// close() that is not repeated on EINTR (Linux releases the descriptor anyway).
int closeHandle(int handle);
// closeHandle on a socket's own handle, which becomes -1; -1 when there was none.
int releaseHandle(int& handle);

}  // namespace morvel::platform
