// Callers on UTF-8 and code page 437 terminals, found out by ",auto": the
// door listens on loopback with MX_COM1=listen:...,auto and the caller's
// terminal is asked before the first screen.
//
// - A terminal emulator over a real socket (tests/e2e/pyte_caller.py: pyte
//   on a UTF-8, a code page 437 and a silent terminal) that already shows a
//   BBS's screen and types its key at once: the question leaves that screen
//   and cursor as they were, the key is not lost, and from the first screen
//   on the caller gets byte for byte what ",utf8" (or the default, code page
//   437) gives without a question; the same for MX_COM1=auto on a socket
//   handed over in DOOR32.SYS.
// - Debian's telnet client in tmux, straight on its UTF-8 terminal and
//   through luit for a code page 437 one: the question box shows its frame
//   either way.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/callers_support.h"

namespace callers {
namespace {

const fs::path kPyteCaller = fs::path(TV_SOURCE_DIR) / "tests/e2e/pyte_caller.py";
const std::string kQuestion = " Add a TagLine to your Message? ";

std::string Python() {
  return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

std::string Taglines() {
  std::string s;
  for (int i = 1; i <= 20; ++i) s += "Tagline number " + std::to_string(i) + "\r\n";
  return s;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The door's bytes from its first screen on (its first form feed or ESC [2J).
std::string FromFirstScreen(const std::string& bytes) {
  const std::size_t at = std::min(bytes.find('\x0C'), bytes.find("\x1B[2J"));
  return at == std::string::npos ? "" : bytes.substr(at);
}

// What pyte_caller.py wrote: each part's head line ("bbs 6 14") and rows.
struct CallerView {
  std::map<std::string, std::string> head;  // part -> the rest of its head line
  std::map<std::string, std::vector<std::string>> rows;
  std::string received;
};

CallerView ReadView(const fs::path& file) {
  CallerView v;
  std::ifstream in(file);
  std::string part;
  for (std::string line; std::getline(in, line);) {
    const std::string word = line.substr(0, line.find(' '));
    if (word == "bbs" || word == "before" || word == "screen" || word == "received") {
      part = word;
      v.head[part] = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    } else if (part == "received") {
      v.received = FromHex(line);
    } else {
      v.rows[part].push_back(line);
    }
  }
  return v;
}

struct PyteCall {
  int code = -1;
  std::string message, mx_log;
  CallerView view;
};

// One call by pyte_caller.py on a `terminal`, who types N at once (so the
// question is answered and the call ends). The door listens with the
// connection options `options`, or (`handed`) is handed the caller's socket
// in DOOR32.SYS with MX_COM1=`options` (a character set alone).
PyteCall CallOnPyte(const std::string& options, const std::string& terminal, bool handed = false) {
  Site site(Taglines());
  PyteCall call;
  const fs::path log = site.root / "mx.log", out = site.root / "caller.txt";
  Child door;
  door.env = {"MX_LOG=" + log.string()};
  Child caller;
  auto caller_to = [&](int port) {
    caller.argv = {Python(), kPyteCaller.string(), std::to_string(port), terminal,
                   "N",      out.string()};
  };
  pid_t door_pid = -1, caller_pid = -1;
  if (handed) {
    int port = 0;
    const int listener = tvtest::ListenLoopback(port);
    caller_to(port);
    caller_pid = Spawn(caller);
    const int socket = tvtest::AcceptWithin(listener, kStepTimeout);
    ::close(listener);
    if (socket < 0) {
      ADD_FAILURE() << "the caller did not call (exit " << WaitExit(caller_pid) << ")";
      return call;
    }
    fs::remove(site.node / "DORINFO1.DEF");
    WriteFile(site.node / "DOOR32.SYS",
              "2\r\n5\r\n38400\r\nTEST BBS\r\n1\r\nJane Caller\r\nJC\r\n20\r\n45\r\n1\r\n1\r\n");
    door.fds = {{socket, 5}};
    door_pid = site.StartDoor(options, door);
    ::close(socket);
  } else {
    const int port = FreePort();
    door_pid = site.StartDoor("listen:127.0.0.1:" + std::to_string(port) + options, door);
    if (!WaitListening(port, door_pid)) {
      ADD_FAILURE() << "the door does not listen (exit " << WaitExit(door_pid, 0ms) << ")";
      return call;
    }
    caller_to(port);
    caller_pid = Spawn(caller);
  }
  EXPECT_EQ(WaitExit(caller_pid), 0);
  call.code = WaitExit(door_pid);
  call.message = site.Message();
  call.mx_log = ReadFile(log);
  call.view = ReadView(out);
  return call;
}

// `asked` (a call with the question) against `unasked` (the same caller
// with the option that gives the same screens without it).
void ExpectAskedAsUnasked(const PyteCall& asked, const PyteCall& unasked, const std::string& note) {
  // The N typed while the door asked was its answer to the question.
  EXPECT_EQ(asked.code, 0);
  EXPECT_EQ(asked.message, tvtest::kMessage);
  EXPECT_NE(asked.mx_log.find(note), std::string::npos) << asked.mx_log;
  // Before its first screen the BBS's screen is as it was, cursor and all.
  EXPECT_EQ(asked.view.head.at("before"), asked.view.head.at("bbs"));
  EXPECT_EQ(asked.view.rows.at("before"), asked.view.rows.at("bbs"));
  // From there on, byte for byte what the door sends unasked.
  const std::string screens = FromFirstScreen(asked.view.received);
  EXPECT_FALSE(screens.empty());
  EXPECT_EQ(screens, FromFirstScreen(unasked.view.received));
  // And the terminal shows the question box whole.
  const std::vector<std::string>& shown = asked.view.rows.at("screen");
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(shown[11].find(Utf8(Shown(BoxText(kQuestion)))), 22u) << shown[11];
  EXPECT_EQ(unasked.mx_log.find("UTF-8 probe"), std::string::npos) << unasked.mx_log;
}

class CharsetCallers : public ::testing::Test {
 protected:
  void SetUp() override {
    int rc = -1;
    RunProgram({Python(), "-c", "import pyte"}, {}, &rc);
    if (rc != 0) {
      if (std::getenv("CI")) FAIL() << Python() << " cannot import pyte (python3-pyte)";
      GTEST_SKIP() << "no pyte for " << Python();
    }
  }
};

TEST_F(CharsetCallers, EachTerminalGetsItsOwnAndTheQuestionLeavesNoMark) {
  struct Case {
    const char* terminal;
    const char* without_question;  // the option that gives the same screens unasked
    std::string note;              // MX_LOG's word on it
  };
  // The BBS's cursor stands after "Your choice? " on row 6: column 14.
  const Case cases[] = {
      {"utf8", ",utf8",
       "COM1: UTF-8: one UTF-8 character moved the caller's cursor from column 14 to 15 (right "
       "margin 80)\n"},
      {"cp437", "",
       "COM1: CP437: one UTF-8 character moved the caller's cursor from column 14 to 16 (right "
       "margin 80)\n"},
      {"silent", "", "COM1: CP437: no answer to the UTF-8 probe within 500 ms\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    const PyteCall asked = CallOnPyte(",auto", c.terminal);
    const PyteCall unasked = CallOnPyte(c.without_question, c.terminal);
    ExpectAskedAsUnasked(asked, unasked, c.note);
  }
}

// A BBS that hands over a new socket for every call: MX_COM1=auto asks the
// terminal on the DOOR32.SYS socket.
TEST_F(CharsetCallers, ACharacterSetAloneAsksOnTheDoor32Socket) {
  const PyteCall asked = CallOnPyte("auto", "utf8", /*handed=*/true);
  const PyteCall unasked = CallOnPyte("utf8", "utf8", /*handed=*/true);
  ExpectAskedAsUnasked(asked, unasked,
                       "COM1: UTF-8: one UTF-8 character moved the caller's cursor from column 14 "
                       "to 15 (right margin 80)\n");
}

// A real client on two real terminals; both calls at once.
void TelnetClientCall(bool utf8) {
  SCOPED_TRACE(utf8 ? "telnet on a UTF-8 terminal" : "telnet through luit, code page 437");
  Site site(Taglines());
  const int port = FreePort();
  const fs::path log = site.root / "mx.log";
  Child extra;
  extra.env = {"MX_LOG=" + log.string()};
  pid_t pid = site.StartDoor("listen:127.0.0.1:" + std::to_string(port) + ",auto", extra);
  ASSERT_TRUE(WaitListening(port, pid));
  const std::string client = "telnet 127.0.0.1 " + std::to_string(port);
  Tmux tmux(utf8 ? client : "luit -encoding CP437 -- " + client);
  ASSERT_TRUE(tmux.ok());
  Screen s;
  EXPECT_TRUE(tmux.WaitFor(
      [](const Screen& s) {
        return At(s, 11, 23, BoxTop(34)) && At(s, 12, 23, BoxText(kQuestion)) &&
               At(s, 13, 23, BoxBottom(34));
      },
      &s))
      << Dump(s);
  tmux.Keys({"N"});
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_EQ(site.Message(), tvtest::kMessage);
  const std::string note = std::string("COM1: ") + (utf8 ? "UTF-8" : "CP437") +
                           ": one UTF-8 character moved the caller's cursor";
  EXPECT_NE(ReadFile(log).find(note), std::string::npos) << ReadFile(log);
}

TEST(CharsetTelnetClients, TelnetOnUtf8AndOnCodePage437TerminalsEachGetTheirOwn) {
  CALLERS_REQUIRE_TOOLS("tmux", "telnet", "luit");
  std::thread cp437([] { TelnetClientCall(false); });
  TelnetClientCall(true);
  cp437.join();
}

}  // namespace
}  // namespace callers
