// Whole calls of the door on the virtual machine, with the disk's and the
// connection's faults: the input chooses the drop file, TAGLINES.TXT, the
// filters and MSGTMP, the caller's bytes and their pace, the time of day,
// the fault schedule and a second door on the message. After every call:
// the exit code is a reason's or a run-time error's (never a reason for a
// run-time error), MSGTMP is as it was or has exactly the two lines more in
// its own line ends and encoding, with no control code from the files, an
// exit 0 left it as it was only where the caller said no, every DYRA-ERR.LOG
// entry is whole, and the call ended within its bound (fuzz/support/call.h).
//
// Input: a first line of options, then the drop file ~~~ TAGLINES.TXT ~~~
// FFILTER.TXT ~~~ PFILTER.TXT ~~~ MSGTMP ~~~ the keys, parted by "\n~~~\n".
// The caller types at most kCallKeysMax (128) keys. A part the input lacks takes its default (a
// drop file for COM1, thirty taglines, no filter, a one-line message, no keys); an empty filter
// part is no filter file. Options, separated by blanks:
//   drop=dorinfo|door32|doorsys  the drop file's name (DORINFO1.DEF ...)
//   telnet                       the caller speaks telnet (the keys are wire bytes)
//   console                      the keys are typed on the sysop's keyboard
//   at=HH:MM:SS.hh               the time of day at the start
//   gap=MS                       between two keys (200; at most 2000)
//   pace=MS                      what each driver call takes (1; 0 to 10):
//                                0 stands the clock still while the door works
//   hangup=MS|never              the caller hangs up MS after the last key (3000)
//   hangin=N  hangout=N          or once N of its bytes are read / received
//   refuse=MS  block=N           the port refuses characters, takes short blocks
//   debug  node=TEXT  rasem=ok|missing   the command line and RASEM
//   limit=N                      the disk is full after N more bytes written
//   fault=err:CALL:CODE  fault=short:CALL:BYTES  fault=vanish:CALL:WHAT
//   fault=untold:CALL  fault=kill:CALL
//                                the CALL-th DOS file call fails (CODE picks
//                                one of a list), writes short, loses WHAT
//                                (msgtmp taglines ffilter pfilter log drop
//                                node door), leaves the directory untold, or
//                                kills the door there (nothing runs on)
//   standin=no                   no new MSGTMP can stand in: lines in place
//   twodoor=MS[:mv]              another door holds MSGTMP's lock MS ms,
//                                then lets it go with its lines in (:mv: in
//                                a new file put in the old one's place)
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/call.h"
#include "fuzz/support/fuzz_vm.h"

// A whole call allocates a few thousand times; ASan recording each
// allocation's stack would take a fifth of the fuzzer's speed. A report
// still shows where the fault happened; to see where the memory came from,
// run the input again with ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const tvfuzz::CallSetup call = tvfuzz::ParseCall(input);
  const tvfuzz::CallResult result = tvfuzz::RunWholeCall(call);
  const std::string failed = tvfuzz::CheckCall(call, result);
  tvfuzz::Require(failed.empty(), failed.c_str());
  return 0;
}
