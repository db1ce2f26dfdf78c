#include "framework/system/TcpSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "framework/system/linux/SocketSupport.h"

namespace morvel {

namespace {

using platform::AddressList;
using platform::isResolvable;
using platform::isValidPort;
using platform::setFlag;

// A new non-blocking socket for the address, connected within the time-out; -1 otherwise.
int connectOne(const addrinfo& address, int timeoutMs) {
    const int handle =
        ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (handle < 0)
        return -1;
    if (::connect(handle, address.ai_addr, address.ai_addrlen) == 0)
        return handle;
    if (errno == EINPROGRESS || errno == EINTR) {
        int pending = -1;
        socklen_t length = sizeof(pending);
        if (platform::pollHandle(handle, false, timeoutMs) == 1 &&
            ::getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending == 0)
            return handle;
    }
    platform::closeHandle(handle);
    return -1;
}

// A listening socket bound to the address, or -1. Non-blocking, so that an accept after a
// ready poll never blocks on a connection that the peer abandoned in between.
int listenOn(const addrinfo& address) {
    const int handle =
        ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (handle < 0)
        return -1;
    setFlag(handle, SOL_SOCKET, SO_REUSEADDR, true);
    if (address.ai_family == AF_INET6)
        setFlag(handle, IPPROTO_IPV6, IPV6_V6ONLY, false);
    if (::bind(handle, address.ai_addr, address.ai_addrlen) == 0 && ::listen(handle, TcpSocket::kListenBacklog) == 0)
        return handle;
    platform::closeHandle(handle);
    return -1;
}

}  // namespace

TcpSocket::~TcpSocket() {
    close();
}

bool TcpSocket::connect(std::string_view hostText, int port, int timeoutMs) {
    close();
    host_ = String(hostText);
    if (!isValidPort(port) || !isResolvable(hostText))
        return false;
    if (timeoutMs < 0)
        timeoutMs = kDefaultConnectTimeoutMs;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    AddressList addresses;
    const std::string portText = std::to_string(port);
    if (::getaddrinfo(host_.data(), portText.c_str(), &hints, &addresses.head) != 0)
        return false;

    int connectedHandle = -1;
    for (const addrinfo* a = addresses.head; a != nullptr && connectedHandle < 0; a = a->ai_next)
        connectedHandle = connectOne(*a, timeoutMs);
    if (connectedHandle < 0)
        return false;
    if (!platform::setNonBlocking(connectedHandle, false)) {
        platform::closeHandle(connectedHandle);
        return false;
    }
    handle_ = connectedHandle;
    connected_ = true;
    return true;
}

bool TcpSocket::createListener(int port, std::string_view hostText) {
    close();
    if (!isValidPort(port) || !isResolvable(hostText))
        return false;

    const std::string hostCopy(hostText);
    const char* node = hostText.empty() ? nullptr : hostCopy.c_str();
    const std::string portText = std::to_string(port);
    // The wildcard listens on IPv6 with IPv4 mapped in; IPv4 alone where IPv6 is missing.
    const int families[] = {hostText.empty() ? AF_INET6 : AF_UNSPEC, AF_INET};
    for (int family : families) {
        addrinfo hints{};
        hints.ai_flags = AI_PASSIVE;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = family;
        AddressList addresses;
        if (::getaddrinfo(node, portText.c_str(), &hints, &addresses.head) != 0)
            continue;
        for (const addrinfo* a = addresses.head; a != nullptr && handle_ < 0; a = a->ai_next)
            handle_ = listenOn(*a);
        listening_ = handle_ >= 0;
        if (listening_ || family == AF_UNSPEC)
            break;
    }
    return listening_;
}

std::unique_ptr<TcpSocket> TcpSocket::waitForNextConnection(int timeoutMs) {
    if (!listening_)
        return nullptr;
    for (;;) {
        if (platform::pollHandle(handle_, true, timeoutMs) != 1)
            return nullptr;
        sockaddr_storage peer{};
        socklen_t length = sizeof(peer);
        const int accepted = ::accept4(handle_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (accepted >= 0) {
            auto socket = std::make_unique<TcpSocket>();
            socket->handle_ = accepted;
            socket->connected_ = true;
            socket->host_ = platform::numericAddress(reinterpret_cast<const sockaddr*>(&peer), length);
            return socket;
        }
        // Without a time-out, a connection abandoned between the poll and the accept is no
        // reason to stop waiting.
        const bool transient = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED;
        if (timeoutMs >= 0 || !transient)
            return nullptr;
    }
}

int TcpSocket::getBoundPort() const {
    return platform::localPort(handle_);
}

int TcpSocket::getPeerPort() const {
    return platform::peerPort(handle_);
}

int TcpSocket::waitUntilReady(bool forReading, int timeoutMs) const {
    return platform::pollHandle(handle_, forReading, timeoutMs);
}

int TcpSocket::read(void* buffer, int size, bool waitForAll) {
    if (!connected_)
        return -1;
    if (size < 1)
        return 0;
    auto* bytes = static_cast<char*>(buffer);
    int received = 0;
    while (received < size) {
        const ssize_t count = ::recv(handle_, bytes + received, static_cast<size_t>(size - received), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                connected_ = false;
            if (received > 0)
                return received;
            return count == 0 ? 0 : -1;
        }
        received += static_cast<int>(count);
        if (!waitForAll)
            break;
    }
    return received;
}

int TcpSocket::write(const void* data, int size) {
    if (!connected_)
        return -1;
    const auto* bytes = static_cast<const char*>(data);
    int sent = 0;
    while (sent < size) {
        const ssize_t count = ::send(handle_, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return sent > 0 ? sent : -1;
        sent += static_cast<int>(count);
    }
    return size < 0 ? -1 : sent;
}

int TcpSocket::writeAvailable(const void* data, int size) {
    if (!connected_ || size < 0)
        return -1;
    for (;;) {
        const ssize_t count = ::send(handle_, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count >= 0)
            return static_cast<int>(count);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool TcpSocket::shutdownOutput() {
    return handle_ >= 0 && ::shutdown(handle_, SHUT_WR) == 0;
}

bool TcpSocket::setNoDelay(bool on) {
    return handle_ >= 0 && setFlag(handle_, IPPROTO_TCP, TCP_NODELAY, on);
}

int TcpSocket::close() {
    connected_ = false;
    listening_ = false;
    return platform::releaseHandle(handle_);
}

}  // namespace morvel
