// The test's or the benchmark's end of a connection: loopback ports to
// listen on and to call, and reading what the other end sends. All
// addresses are 127.0.0.1; descriptors are made close-on-exec.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace tvtest {

// A loopback port free a moment ago, never the same twice in this process,
// and outside the range the system takes the own ends of connections from.
int FreePort();
// A socket listening on 127.0.0.1 at a free port, which goes into `port`;
// -1 when none could be made.
int ListenLoopback(int& port, int backlog = 1);
// The first connection to `listener` within `timeout`, or -1.
int AcceptWithin(int listener, std::chrono::milliseconds timeout);
// A connection to 127.0.0.1:port, or -1 when refused.
int LoopbackConnect(int port);
// Connects to 127.0.0.1:port, trying again every 20 ms until `timeout` has
// passed or process `pid` (when given) has ended; -1 when it never could.
int ConnectWithin(int port, std::chrono::milliseconds timeout, pid_t pid = -1);
// Waits until something listens on 127.0.0.1:port (read from /proc/net/tcp,
// so no probe connection takes the door's one caller); false when `timeout`
// passes or `pid` has ended first.
bool WaitListening(int port, pid_t pid, std::chrono::milliseconds timeout);
// Sends each write at once (TCP_NODELAY).
void NoDelay(int fd);

// Waits up to `wait_ms` for input on `fd` and appends what one read gives
// to `into`: the bytes read, 0 when nothing came in time, -1 once the other
// end has closed (or the read failed).
int ReadSome(int fd, std::string& into, int wait_ms);
// Everything that arrives on `fd` until `quiet_ms` pass without a byte (or
// the other end closes).
std::string DrainSocket(int fd, int quiet_ms);

}  // namespace tvtest
