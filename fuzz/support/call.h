// One whole call of the door on a fresh virtual machine, and what must hold
// after it: the BBS's files, the caller's bytes and the clock, faults in the
// disk and the connection, then the exit code, MSGTMP, DYRA-ERR.LOG and the
// virtual time the call took. call_fuzz reads a call from its input
// (ParseCall); the in-process garbage-callers test builds them from a seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/faulty_dos.h"

namespace tvfuzz {

inline constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
inline constexpr std::string_view kCallSeparator = "\n~~~\n";
// The most keys a fuzz input's caller types: a call, not a typing marathon.
// Past it every key is one more trip round the same screens, and the
// fuzzer's inputs would grow into calls ten times as long as a caller's.
inline constexpr std::size_t kCallKeysMax = 128;

struct CallSetup {
  // The drop file, under the name the door looks for (DORINFO1.DEF,
  // DOOR32.SYS, DOOR.SYS); no file when empty.
  std::string drop_name = "DORINFO1.DEF";
  std::string drop;
  // The sysop's files in the door directory and the message in the node
  // directory; nullopt: no such file.
  std::optional<std::string> taglines, ffilter, pfilter, message;

  std::string keys;  // what the caller types (wire bytes with telnet)
  // Or, when not empty, bytes typed at once, each burst this long after the
  // one before.
  std::vector<std::pair<std::int64_t, std::string>> bursts;
  bool on_console = false;  // typed on the sysop's keyboard instead
  bool telnet = false;
  std::int64_t gap_ms = 200;  // between two keys
  // Virtual milliseconds each driver call takes: the clock's steps while the
  // door works (0: it stands still within a gathering, as on a fast machine).
  std::int64_t pace_ms = 1;
  std::int64_t hang_up_after_ms = 3000;      // after the last key; < 0: the caller stays
  std::uint64_t hang_up_at_input = kNever;   // or once this many of its bytes are read
  std::uint64_t hang_up_at_output = kNever;  // or once it has received this many
  std::int64_t refuse_chars_ms = 0;          // the port refuses single characters that long
  std::size_t block_limit = std::numeric_limits<std::size_t>::max();  // block writes take at most

  int hour = 12, minute = 0, second = 0, hundredths = 0;  // the time of day at the start
  std::vector<std::string> params;                        // the command line
  std::map<std::string, std::string> env;
  std::vector<std::string> dirs;  // more directories on the disk ("SEM")

  std::vector<platform::DosFault> faults;
  std::optional<std::uint64_t> write_limit;
  bool stand_in_refused = false;  // no new MSGTMP can take the old one's place: in place
  // Another door on the same message: it holds MSGTMP's lock from the start
  // until this many virtual milliseconds have passed (< 0: no other door),
  // and has appended its own two lines by then; `other_door_replaces`: as a
  // new file put in the old one's place.
  std::int64_t other_door_ms = -1;
  bool other_door_replaces = false;
};

// The message after another door appended the line "... " + `tag` + " " and
// the signature, as the door does (Ctrl-Z cut, a line end of its own first,
// the message's line ends).
std::string AppendedByADoor(const std::string& message, const std::string& tag);

struct CallResult {
  int code = -1;
  bool waits_for_time_limit = false;   // a local call still waiting when the clock bound came
  std::int64_t elapsed_ms = 0;         // virtual time from the start to the end
  std::int64_t last_input_ms = 0;      // when the caller's last key was due, from the start
  std::optional<std::string> message;  // MSGTMP afterwards
  std::optional<std::string> error_log;
  bool killed = false;               // a kill fault ended it where it stood: no exit code
  bool other_door_appended = false;  // the other door's lines went in (its lock was asked for)
  bool setup_reached = false;        // past the MSGTMP test and the kit's set-up
  bool tag_accepted = false;         // a tagline was chosen and confirmed
  std::uint64_t dos_calls = 0;       // DOS file calls the call made
};

// How long a call may take past its caller's last key: the inactivity end
// (two minute changes) and every pause of the door with room to spare.
inline constexpr std::int64_t kCallTailMs = 10 * 60 * 1000;

// Runs the call on a fresh machine. A run that reads a standing clock a
// million times, or runs past the bound without being a local call waiting
// for its time limit, aborts (a hang, which libFuzzer keeps).
CallResult RunWholeCall(const CallSetup& setup);

// What failed of the properties every call keeps, or "" when all hold.
std::string CheckCall(const CallSetup& setup, const CallResult& result);

// The call a fuzz input describes: a first line of options, then the drop
// file, TAGLINES.TXT, FFILTER.TXT, PFILTER.TXT, MSGTMP and the keys, parted
// by kCallSeparator (see call_fuzz.cpp for the options).
CallSetup ParseCall(std::string_view input);

}  // namespace tvfuzz
