#pragma once
// The POSIX pieces that the TCP and UDP sockets share: polling one descriptor with a time-out
// that survives signals, the local port, numeric peer addresses and the blocking mode.
#include <sys/socket.h>

#include "framework/core/String.h"

namespace morvel::native {

// 1 ready (a hang-up counts as ready), 0 time-out (negative: none), -1 bad handle, a poll
// error, or an error or invalid-descriptor flag.
int pollHandle(int handle, bool forReading, int timeoutMs);
// The local port of a socket bound to IPv4 or IPv6, or -1.
int localPort(int handle);
// The numeric text of an address (dotted IPv4 or IPv6 text); empty when it has none.
String numericAddress(const sockaddr* address, socklen_t length);
// Switches O_NONBLOCK; false when the descriptor refuses.
bool setNonBlocking(int handle, bool on);
// close() that is not repeated on EINTR (Linux releases the descriptor anyway).
int closeHandle(int handle);

}  // namespace morvel::native
