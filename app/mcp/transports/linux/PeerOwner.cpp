/*
 * Finds the uid that owns a local IPv4 TCP socket, given the socket's own address and port and
 * those of its peer, and compares it with the effective user. The public functions turn text into
 * addresses, check the ports and hand over to one shared lookup, which asks the kernel over
 * netlink and reads /proc/net/tcp only when that gives no usable answer. Addresses stay in network
 * byte order throughout, while ports are host-order ints until they meet a netlink field. Nothing
 * is kept between calls, and a failure ends as an empty result, which the ownership check treats
 * as "not ours".
 */
#include "app/mcp/transports/PeerOwner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/core/Unicode.h"

namespace ardel::mcp {

namespace {

// Network byte order, as both tables hold addresses.
std::optional<std::uint32_t> readAddress(std::string_view text) {
    // inet_pton needs a terminated string, which a string_view does not promise. It takes numeric
    // dotted quads only, so "localhost" gives nothing.
    const std::string copy(text);
    in_addr address{};
    if (::inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

// Sole owner of a descriptor, closing it on each early return of askSockDiag. Copies are deleted
// because two owners would close the same number twice; a negative value from a failed socket() is
// held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The difference between the last two steers socketOwner: absent is the kernel's answer and final,
// while unavailable means no answer was obtained and the table should be tried.
enum class Lookup { found, absent, unavailable };

// One exact-socket request to NETLINK_SOCK_DIAG (no dump): the kernel finds the socket by its
// four-tuple and answers with its inet_diag_msg, whose idiag_uid is the owner.
Lookup askSockDiag(std::uint32_t client, int clientPort, std::uint32_t server, int serverPort, std::uint32_t& uid) {
    Descriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0)
        return Lookup::unavailable;
    // Without a limit a missing reply would block the caller for good. After one second recv fails
    // with an errno other than EINTR, which ends as unavailable.
    timeval timeout{1, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // All state bits are set so that the request leaves out neither listening nor connected
    // sockets.
    message.request.idiag_states = ~0u;
    // The source side is the socket whose owner is wanted. Ports need htons here; the addresses
    // below already are in network order.
    message.request.id.idiag_sport = htons(static_cast<std::uint16_t>(clientPort));
    message.request.id.idiag_dport = htons(static_cast<std::uint16_t>(serverPort));
    message.request.id.idiag_src[0] = client;
    message.request.id.idiag_dst[0] = server;
    // The socket's cookie is not known to the caller, and this value tells the kernel not to
    // compare it; a zero cookie would be compared and fail.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0)
        return Lookup::unavailable;

    // The buffer is read through nlmsghdr pointers, so it needs that type's alignment, which a
    // plain char array does not guarantee.
    alignas(nlmsghdr) char buffer[8192];
    ssize_t received;
    do {
        received = ::recv(fd.get(), buffer, sizeof(buffer), 0);
    } while (received < 0 && errno == EINTR);
    if (received <= 0)
        return Lookup::unavailable;
    auto* header = reinterpret_cast<nlmsghdr*>(buffer);
    int remaining = static_cast<int>(received);
    for (; NLMSG_OK(header, remaining); header = NLMSG_NEXT(header, remaining)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            // The length is tested first so that error->error is read only when it lies inside the
            // message. ENOENT means the kernel looked and found no such socket; other errors say
            // nothing about the socket.
            if (header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT)
                return Lookup::absent;
            return Lookup::unavailable;
        }
        if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY && header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            const auto* answer = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (answer->id.idiag_src[0] == client && answer->id.idiag_sport == htons(std::uint16_t(clientPort)) &&
                answer->id.idiag_dst[0] == server && answer->id.idiag_dport == htons(std::uint16_t(serverPort))) {
                uid = answer->idiag_uid;
                return Lookup::found;
            }
        }
    }
    return Lookup::absent;
}

// "0100007F:1F90" (127.0.0.1:8080): the network-order address word printed as a native integer,
// then the port.
bool readEndpoint(std::string_view text, std::uint32_t& address, int& port) {
    const auto colon = text.find(':');
    // Eight hex digits, a colon and four hex digits make 13 characters; a second colon fails later
    // as a non-digit.
    if (colon != 8 || text.size() != 13)
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == colon)
            continue;
        const int digit = morvel::unicode::hexDigitValue(static_cast<unsigned char>(text[i]));
        if (digit < 0)
            return false;
        value = value * 16 + std::uint64_t(digit);
    }
    // The 12 digits form one 48-bit number. "0100007F:1F90" becomes 0x0100007F1F90: shifted by 16
    // it leaves 0x0100007F, and its low 16 bits are 0x1F90, or 8080. The address word needs no
    // byte swap to be compared with s_addr.
    address = static_cast<std::uint32_t>(value >> 16);
    port = static_cast<int>(value & 0xFFFF);
    return true;
}

}  // namespace

namespace detail {

std::optional<std::uint32_t> ownerInProcNetTcp(std::string_view table, std::uint32_t clientAddress, int clientPort,
                                               std::uint32_t serverAddress, int serverPort) {
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // the column titles
    while (std::getline(lines, line)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        // The uid is the eighth column, and >> skips however much padding stands between columns.
        // A row with fewer columns is passed over.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        std::uint32_t localAddress = 0, remoteAddress = 0;
        int localPort = 0, remotePort = 0;
        if (!readEndpoint(local, localAddress, localPort) || !readEndpoint(remote, remoteAddress, remotePort))
            continue;
        if (localAddress != clientAddress || localPort != clientPort || remoteAddress != serverAddress ||
            remotePort != serverPort)
            continue;
        // Checking for one to ten digits keeps stoull from throwing. Ten digits can still exceed
        // 32 bits, as 4294967296 does, hence the second check. A matching row with an unusable uid
        // ends the search with nothing.
        if (uid.empty() || uid.size() > 10 || uid.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const std::uint64_t value = std::stoull(uid);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    return std::nullopt;
}

}  // namespace detail

namespace {

// The owner of the socket bound to local:localPort whose peer is remote:remotePort (0.0.0.0:0
// for a listener), from the kernel's socket diagnostics, else from /proc/net/tcp.
std::optional<std::uint32_t> socketOwner(std::uint32_t local, int localPort, std::uint32_t remote, int remotePort) {
    std::uint32_t uid = 0;
    switch (askSockDiag(local, localPort, remote, remotePort, uid)) {
        case Lookup::found:
            return uid;
        case Lookup::absent:
            return std::nullopt;
        case Lookup::unavailable:
            break;
    }
    // Reached only for unavailable, since both other cases have returned.
    std::ifstream file("/proc/net/tcp");
    if (!file)
        return std::nullopt;
    std::ostringstream table;
    table << file.rdbuf();
    return detail::ownerInProcNetTcp(table.str(), local, localPort, remote, remotePort);
}

// Port 0 is refused because it stands for "no peer" in a listener lookup, and the upper bound
// keeps the cast to 16 bits exact: 65536 would turn into 0.
bool isPort(int port) {
    return port > 0 && port <= 65535;
}

}  // namespace

std::optional<std::uint32_t> tcpClientOwner(std::string_view clientAddress, int clientPort,
                                            std::string_view serverAddress, int serverPort) {
    const auto client = readAddress(clientAddress);
    const auto server = readAddress(serverAddress);
    if (!client || !server || !isPort(clientPort) || !isPort(serverPort))
        return std::nullopt;
    return socketOwner(*client, clientPort, *server, serverPort);
}

std::optional<std::uint32_t> tcpListenerOwner(std::string_view address, int port) {
    const auto local = readAddress(address);
    if (!local || !isPort(port))
        return std::nullopt;
    // A listening socket has no peer, which both the kernel and the table show as address 0 and
    // port 0.
    return socketOwner(*local, port, 0, 0);
}

bool isOwnConnection(const morvel::TcpSocket& accepted) {
    const auto owner =
        tcpClientOwner(accepted.getHost().toStringView(), accepted.getPeerPort(), "127.0.0.1", accepted.getBoundPort());
    return owner && *owner == ::geteuid();
}

}  // namespace ardel::mcp
