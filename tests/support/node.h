// The door and the node as a BBS sets them up, for the tests and the
// benchmarks that run the real program (tests/e2e/, bench/): a door
// directory with a copy of the built program, a node directory with its
// drop file and the caller's message, and what a caller without ANSI reads
// off the door's list. The in-process tests write the same drop file on the
// virtual machine (tests/app/door_fixture.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tvtest {

// The message the BBS leaves in MSGTMP, and the line the door signs it with.
inline const std::string kMessage = "A message from the caller.\r\n";
inline const std::string kSignature = "[+] Tessaravolin Tag v1.01\r\n";

// DORINFO1.DEF of Jane Caller of Testville at 38400 baud on COM<port> (0: a
// local call), with ANSI or not, security 100 and `minutes` left, on TEST
// BBS of SYSOP PERSON.
std::string DorinfoDef(int port, bool ansi, int minutes = 60);

// A copy (not a link: the door's own directory is where its executable is)
// of the program `built` as `dir`/tvtag, `dir` made when missing; the
// copy's path. Taken under ForkLock, so no child inherits the copy open.
std::filesystem::path InstallProgram(const std::filesystem::path& built,
                                     const std::filesystem::path& dir);

// `dir` made when missing, with DORINFO1.DEF holding `dorinfo` and MSGTMP
// holding `message`.
void MakeNode(const std::filesystem::path& dir, std::string_view dorinfo,
              std::string_view message = kMessage);

// `received` without its ANSI sequences (ESC up to the next letter).
std::string WithoutAnsi(std::string_view received);
// The text last listed under digit d (" [d] ... text" up to CR LF) in what a
// caller without ANSI received; nothing when d is not listed.
std::optional<std::string> FindListed(std::string_view received, char d);
// The same, empty when d is not listed.
std::string ListedText(std::string_view received, char d);

}  // namespace tvtest
