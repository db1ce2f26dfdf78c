#include "framework/system/UdpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "framework/system/linux/SocketSupport.h"

namespace morvel {

UdpSocket::UdpSocket(bool broadcast) {
    handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle >= 0 && broadcast) {
        const int on = 1;
        ::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
}

UdpSocket::~UdpSocket() {
    close();
}

bool UdpSocket::bindToPort(int port, std::string_view address) {
    if (handle < 0 || port < 0 || port > 65535)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!address.empty()) {
        const std::string text(address);
        in_addr parsed{};
        if (::inet_pton(AF_INET, text.c_str(), &parsed) == 1)
            local.sin_addr = parsed;
    }
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
}

int UdpSocket::getBoundPort() const {
    return native::localPort(handle);
}

int UdpSocket::waitUntilReady(bool forReading, int timeoutMs) const {
    return native::pollHandle(handle, forReading, timeoutMs);
}

int UdpSocket::read(void* buffer, int size, bool wait, String* senderAddress, int* senderPort) {
    if (handle < 0 || size < 0)
        return -1;
    if (!wait && native::pollHandle(handle, true, 0) != 1)
        return 0;
    sockaddr_in sender{};
    socklen_t length = sizeof(sender);
    ssize_t count;
    do {
        count = ::recvfrom(handle, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return -1;
    if (senderAddress != nullptr)
        *senderAddress = native::numericAddress(reinterpret_cast<const sockaddr*>(&sender), length);
    if (senderPort != nullptr)
        *senderPort = ntohs(sender.sin_port);
    return static_cast<int>(count);
}

int UdpSocket::write(std::string_view host, int port, const void* data, int size) {
    if (handle < 0 || size < 0 || port < 0 || port > 65535 || host.find('\0') != std::string_view::npos)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* addresses = nullptr;
    const std::string hostText(host);
    const std::string portText = std::to_string(port);
    if (::getaddrinfo(hostText.c_str(), portText.c_str(), &hints, &addresses) != 0)
        return -1;
    if (addresses == nullptr)
        return -1;
    ssize_t sent;
    do {
        sent = ::sendto(handle, data, static_cast<size_t>(size), MSG_NOSIGNAL, addresses->ai_addr, addresses->ai_addrlen);
    } while (sent < 0 && errno == EINTR);
    ::freeaddrinfo(addresses);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

int UdpSocket::close() {
    if (handle < 0)
        return -1;
    const int result = native::closeHandle(handle);
    handle = -1;
    return result;
}

}  // namespace morvel
