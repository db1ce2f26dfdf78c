#pragma once
// A thin owner of one TCP socket with millisecond time-outs. Failures are results (false, -1,
// nothing), never exceptions, and nothing is logged. Sends never raise SIGPIPE. A socket object
// is used by one thread at a time.
//
// States: empty (no handle), connected (after connect, or as returned by
// waitForNextConnection), listening (after createListener), half-open (handle kept, connected
// cleared once a read met the end of the stream). The handle of a connected socket is
// blocking; callers that must not block poll with waitUntilReady before they read.
#include <sys/socket.h>

#include <memory>
#include <string_view>

#include "framework/core/String.h"

namespace morvel {

class TcpSocket {
public:
    static constexpr int kDefaultConnectTimeoutMs = 30'000;  // for a negative connect time-out
    static constexpr int kListenBacklog = SOMAXCONN;

    TcpSocket() = default;
    ~TcpSocket();  // as close
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Closes what was there, remembers the host text, resolves host and port and tries each
    // address with its own time-out (negative: 30 s); true when one connected.
    bool connect(std::string_view host, int port, int timeoutMs);
    // Listens on the port (0: any free port) of the host (empty: every IPv6 and IPv4 address).
    bool createListener(int port, std::string_view host);
    // The next incoming connection, or nothing when not listening, on time-out (negative: no
    // limit) or on a failure.
    std::unique_ptr<TcpSocket> waitForNextConnection(int timeoutMs);

    // The local port, or -1.
    int getBoundPort() const;
    // The connected peer's port, or -1.
    int getPeerPort() const;
    // 1 ready (a hang-up counts as ready), 0 time-out, -1 no handle or a poll error.
    int waitUntilReady(bool forReading, int timeoutMs) const;

    // One receive (or, with the flag, until size bytes came or the stream ended). Returns the
    // count, 0 once the peer closed (which clears connected), -1 on an error or when not
    // connected.
    int read(void* buffer, int size, bool waitForAll);
    // Sends every byte; returns size, the partial count when the peer went away midway, or -1.
    int write(const void* data, int size);
    // One send that never blocks: the count sent, 0 when the send buffer is full, -1 on an error
    // or when not connected. Lets a server bound how long a reader that stalls can hold it.
    int writeAvailable(const void* data, int size);
    // Ends our direction of the stream (the peer reads its end) while reading stays possible.
    bool shutdownOutput();

    bool setNoDelay(bool on);
    // 0 on success, -1 when there was no handle; the host text stays.
    int close();

    bool isConnected() const { return connected_; }
    bool isListening() const { return listening_; }
    int getRawHandle() const { return handle_; }
    // The host given to the last connect, or an accepted socket's peer address.
    const String& getHost() const { return host_; }

private:
    int handle_ = -1;
    bool connected_ = false;
    bool listening_ = false;
    String host_;
};

}  // namespace morvel
