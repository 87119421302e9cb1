// The restore entries (terminal modes, descriptor flags, bytes to write) and
// the signal handlers that undo them all with async-signal-safe calls, and
// the end that SIGINT and SIGTERM ask for; see restore.h.
#include "platform/host/restore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

enum class Kind : int { kFree, kFlags, kTerminal, kWrite };

struct Entry {
  volatile sig_atomic_t kind = 0;  // a Kind; set last, so a handler never sees half an entry
  int fd = -1;
  int flags = 0;
  struct termios modes {};
  char bytes[kRestoreBytesMax] = {};
  std::size_t len = 0;
  unsigned long seq = 0;  // order of the claims
};

Entry g_entries[kRestoreSlots];
unsigned long g_seq = 0;
volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_end_asked = 0;  // kExitOnInterrupt or kExitOnTerminate, once asked
timer_t g_end_timer{};                  // the forced end after an asked one
bool g_end_timer_made = false;
volatile sig_atomic_t g_sysop_hangup = 0;
volatile sig_atomic_t g_sysop_fds[3] = {-1, -1, -1};  // screen, keys, controlling terminal
volatile sig_atomic_t g_sysop_gone = 0;               // a sysop's terminal has hung up
volatile sig_atomic_t g_caller_on_port = 0;           // a port has opened the caller's connection
bool g_installed = false;
int g_wake[2] = {-1, -1};  // the signal handlers' wake-up pipe: read end, write end

// Wakes a wait in poll that a signal should end: a byte in the pipe makes
// the next poll on its read end return, even when the signal came just
// before the poll began (a flag alone is missed then).
void Wake() {
  if (g_wake[1] < 0) return;
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(g_wake[1], "", 1);
  errno = saved;
}

// The forced end's timer signal.
int EndTimerSignal() {
  return SIGRTMIN;
}

int Claim() {
  for (int i = 0; i < kRestoreSlots; ++i)
    if (g_entries[i].kind == static_cast<int>(Kind::kFree)) return i;
  return -1;
}

void Publish(int i, Kind k) {
  g_entries[i].seq = ++g_seq;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_entries[i].kind = static_cast<int>(k);
}

void Undo(Entry& e) {
  switch (static_cast<Kind>(e.kind)) {
    case Kind::kFlags:
      ::fcntl(e.fd, F_SETFL, e.flags);
      break;
    case Kind::kTerminal:
      ::tcsetattr(e.fd, TCSANOW, &e.modes);
      break;
    case Kind::kWrite: {
      std::size_t done = 0;
      while (done < e.len) {
        ssize_t n = ::write(e.fd, e.bytes + done, e.len - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      break;
    }
    case Kind::kFree:
      break;
  }
}

// Newest claim first.
void UndoAll() {
  for (;;) {
    int newest = -1;
    for (int i = 0; i < kRestoreSlots; ++i) {
      if (g_entries[i].kind == static_cast<int>(Kind::kFree)) continue;
      if (newest < 0 || g_entries[i].seq > g_entries[newest].seq) newest = i;
    }
    if (newest < 0) return;
    Undo(g_entries[newest]);
    g_entries[newest].kind = static_cast<int>(Kind::kFree);
  }
}

// The first SIGINT or SIGTERM asks for the end and starts the grace time;
// later ones change nothing. Without a timer the end comes at once.
void OnEndSignal(int sig) {
  if (g_end_asked) return;
  g_end_asked = sig == SIGINT ? kExitOnInterrupt : kExitOnTerminate;
  Wake();
  struct itimerspec grace {};
  grace.it_value.tv_sec = kEndGraceSeconds;
  if (!g_end_timer_made || ::timer_settime(g_end_timer, 0, &grace, nullptr) != 0) {
    UndoAll();
    ::_exit(g_end_asked);
  }
}

void OnEndGraceOver(int) {
  if (!g_end_asked) return;
  UndoAll();
  ::_exit(g_end_asked);
}

// A terminal that has hung up reports it at once, whatever is asked.
bool HungUp(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
}

// With the caller on a connection of a port, a SIGHUP that comes with a
// sysop's terminal hung up, or after one has (the shell that held the
// window passes its own SIGHUP on to its jobs), is that window closing: the
// call goes on. Any other is carrier loss, and so is every SIGHUP of a
// local call: its terminal is the caller's.
void OnHangup(int) {
  if (g_caller_on_port) {
    bool gone = g_sysop_gone != 0;
    for (int fd : g_sysop_fds) gone = gone || (fd >= 0 && HungUp(fd));
    if (gone) {
      g_sysop_gone = 1;
      g_sysop_hangup = 1;
      Wake();
      return;
    }
  }
  g_hangup = 1;
  Wake();
  ::alarm(kHangupGraceSeconds);
}

void OnGraceOver(int) {
  UndoAll();
  ::_exit(kExitOnHangup);
}

void OnResize(int) {
  g_resize = 1;
  Wake();
}

void Handle(int sig, void (*fn)(int)) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaddset(&sa.sa_mask, SIGALRM);
  sigaddset(&sa.sa_mask, EndTimerSignal());
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

int RestoreFileFlags(int fd, int flags) {
  int i = Claim();
  if (i < 0) return -1;
  g_entries[i].fd = fd;
  g_entries[i].flags = flags;
  Publish(i, Kind::kFlags);
  return i;
}

int RestoreTerminal(int fd, const struct termios& t) {
  int i = Claim();
  if (i < 0) return -1;
  g_entries[i].fd = fd;
  g_entries[i].modes = t;
  Publish(i, Kind::kTerminal);
  return i;
}

int RestoreWrite(int fd, std::string_view bytes) {
  int i = Claim();
  if (i < 0) return -1;
  std::size_t n = bytes.size() < kRestoreBytesMax ? bytes.size() : kRestoreBytesMax;
  std::memcpy(g_entries[i].bytes, bytes.data(), n);
  g_entries[i].len = n;
  g_entries[i].fd = fd;
  Publish(i, Kind::kWrite);
  return i;
}

void RestoreNow(int id) {
  if (id < 0 || id >= kRestoreSlots) return;
  Undo(g_entries[id]);
  g_entries[id].kind = static_cast<int>(Kind::kFree);
}

void RestoreForget(int id) {
  if (id < 0 || id >= kRestoreSlots) return;
  g_entries[id].kind = static_cast<int>(Kind::kFree);
}

void RestoreAll() {
  UndoAll();
}

void InstallSignalHandlers() {
  if (g_installed) return;
  g_installed = true;
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  Handle(EndTimerSignal(), OnEndGraceOver);
  struct sigevent ev {};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = EndTimerSignal();
  g_end_timer_made = ::timer_create(CLOCK_MONOTONIC, &ev, &g_end_timer) == 0;
  Handle(SIGINT, OnEndSignal);
  Handle(SIGTERM, OnEndSignal);
  Handle(SIGHUP, OnHangup);
  Handle(SIGALRM, OnGraceOver);
  Handle(SIGWINCH, OnResize);
  ::signal(SIGPIPE, SIG_IGN);
}

int SignalWakeFd() {
  return g_wake[0];
}

void DrainSignalWake() {
  if (g_wake[0] < 0) return;
  char sink[64];
  while (::read(g_wake[0], sink, sizeof sink) > 0) {
  }
}

bool HangupSeen() {
  return g_hangup != 0;
}

int EndAsked() {
  return g_end_asked;
}

void SetSysopTerminal(int screen_fd, int keys_fd) {
  g_sysop_fds[0] = screen_fd;
  g_sysop_fds[1] = keys_fd;
}

void WatchControllingTerminal(int fd) {
  g_sysop_fds[2] = fd;
}

void SysopTerminalGone() {
  g_sysop_gone = 1;
}

void CallerOnPort() {
  g_caller_on_port = 1;
}

bool LocalCallLost() {
  return !g_caller_on_port && (g_hangup || g_sysop_gone);
}

bool TakeSysopHangup() {
  if (!g_sysop_hangup) return false;
  g_sysop_hangup = 0;
  return true;
}

bool TakeResize() {
  if (!g_resize) return false;
  g_resize = 0;
  return true;
}

}  // namespace platform
