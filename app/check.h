// tvtag --check: what a run would do in the current directory, told for the
// sysop, and the exit code the run would end with; nothing is written.
//
// The check is the run itself as far as a run goes without a caller: the
// program's start-up stages, RunDoor's message-file test, KitSetup (the drop
// file chosen and read, the DOOR32.SYS hand-over, the port's start) and the
// first watch pass, then TAGLINES.TXT opened and read through as the first
// gathering counts it, each filter file opened and read as a filter pass
// does, and MSGTMP opened for the append. All of it runs over a dry-run Dos
// (platform/dry_run.h) that keeps what the run would write (the debug log,
// the error log's entry) instead of writing it, and refuses the writes the
// system would refuse. Where the run would end, the check notes how and
// goes on with the next part, so that one check tells everything; the code
// it reports, and ends with, is that of the first end the run would come to.
//
// The machine underneath must open no connection: on the host that is the
// check machine (platform/host/check.h), whose FOSSIL answers as the
// connection would without opening it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace app {

// What the check asks of the machine beyond its services.
struct CheckProbe {
  // What the port (COM1 = 0) would be connected to, told without opening it.
  std::function<std::string(std::uint8_t port)> connection;
  // What the run would then do with that connection that the check must
  // not (connect, listen, open a serial line), with the ends it could bring;
  // empty when the check has looked at all of it.
  std::function<std::string(std::uint8_t port)> not_tried;
  // For a local call: what the machine's standard input and output are to
  // the door, and why (empty: nothing to say).
  std::function<std::string()> local_call;
  // Why the door could not write the file at that Linux path (append to it,
  // or create it); empty when it could.
  std::function<std::string(const std::string& linux_path)> why_not_writable;
};

struct CheckResult {
  int code = 0;        // the exit code the run would end with
  std::string report;  // lines ended by LF, printable ASCII only
};

// Runs the check on the installed machine and restores it afterwards.
CheckResult CheckDoor(const CheckProbe& probe);

// CheckDoor, its report written to `out`; returns its code (1 when the report
// could not be written, with a line on `err`).
int RunCheck(const CheckProbe& probe, std::FILE* out, std::FILE* err);

}  // namespace app
