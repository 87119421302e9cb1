// Real callers on a real client: the door listens on loopback
// (MX_COM1=listen:...) and Debian's telnet client calls it from inside tmux
// at 80 x 25, through luit for a code page 437 terminal as on a BBS, or
// straight on the UTF-8 terminal with the connection's ,utf8 option. The
// test types each call with tmux send-keys, checks every screen it reaches
// as the terminal shows it (title, boxes with their frame characters at
// their rows and columns, the list with its digits), then MSGTMP byte for
// byte. The random list is seeded from the time of day, so picks are read
// from the screen. The calls run at the same time, each with its own door,
// node and tmux server, since every finished call ends with the door's
// five-second pause over the append notice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/callers_support.h"

namespace callers {
namespace {

using List = std::vector<std::pair<char, std::string>>;

const std::string kEarlGrey = "Earl Grey tea, hot.";
const std::string kTeaForTwo = "Tea for two and two for tea";
const std::string kCupOfTea = "A cup of tea solves everything";
const std::string kCafe = "Caf\x82 au lait, s'il vous pla\x8Ct";  // code page 437 accents
const std::string kGremlins = "Darn those gremlins in the modem";
const std::string kGremlinsMasked = "**** those *******s in the modem";

std::string Taglines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back("Random tagline number " + std::to_string(i));
  lines.insert(lines.begin() + 5, kEarlGrey);
  lines.insert(lines.begin() + 12, kTeaForTwo);
  lines.insert(lines.begin() + 20, kCafe);
  lines.insert(lines.begin() + 27, kCupOfTea);
  lines.insert(lines.begin() + 33, kGremlins);
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::string Centred(const std::string& text, int width) {
  int left = (width - static_cast<int>(text.size())) / 2;
  return std::string(left, ' ') + text + std::string(width - left - text.size(), ' ');
}

bool TitleShown(const Screen& s) {
  return At(s, 1, 1, Centred(kTitle, 78));
}

bool QuestionShown(const Screen& s) {
  return TitleShown(s) && At(s, 11, 23, BoxTop(34)) &&
         At(s, 12, 23, BoxText(" Add a TagLine to your Message? ")) && At(s, 13, 23, BoxBottom(34));
}

// A random list from row 3 on, its digits rising, and the menu below it.
// Mostly ten lines; a draw of 0 leaves its slot empty in the first list (a
// gap in the digits), which the clock may pick now and then.
constexpr std::size_t kFewestListed = 8;
bool FullListShown(const Screen& s) {
  List l = ListOn(s);
  if (!TitleShown(s) || !MenuShown(s) || l.size() < kFewestListed || l.size() > 10) return false;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0 && l[i].first <= l[i - 1].first) return false;
    if (!At(s, 3 + static_cast<int>(i), 1, std::string(" [") + l[i].first + "] ... ")) return false;
  }
  return true;
}

std::function<bool(const Screen&)> ListIs(const List& want) {
  return [want](const Screen& s) { return TitleShown(s) && MenuShown(s) && ListOn(s) == want; };
}

bool SearchBoxShown(const Screen& s) {
  return TitleShown(s) && At(s, 10, 30, BoxTop(20)) &&
         At(s, 11, 30, BoxText("   Search for:    ")) && At(s, 12, 30, BoxSeparator(20)) &&
         At(s, 13, 30, BoxText(std::string(18, ' '))) && At(s, 14, 30, BoxBottom(20));
}

std::function<bool(const Screen&)> AppendShown(const std::string& line) {
  return [line](const Screen& s) {
    return TitleShown(s) && At(s, 8, 23, BoxTop(29)) &&
           At(s, 9, 23, BoxText(" Adding TagLine to message ")) && At(s, 10, 23, BoxBottom(29)) &&
           At(s, 12, 2, BoxTop(78)) && At(s, 13, 2, "\xBA " + line) && At(s, 13, 79, "\xBA") &&
           At(s, 14, 2, BoxBottom(78));
  };
}

std::function<bool(const Screen&)> UseThisShown(int top) {
  return [top](const Screen& s) {
    return At(s, top, 29, BoxTop(21)) && At(s, top + 1, 29, BoxText(" Use this TagLine? ")) &&
           At(s, top + 2, 29, BoxBottom(21));
  };
}

std::string Padded(const std::string& s, std::size_t n) {
  return s + std::string(n - s.size(), ' ');
}

std::function<bool(const Screen&)> ComparisonShown(const std::string& before,
                                                   const std::string& after) {
  return [=](const Screen& s) {
    const std::string empty = BoxText(std::string(76, ' '));
    return TitleShown(s) && At(s, 5, 2, BoxTop(78)) &&
           At(s, 6, 2, BoxText(Padded(" TagLine BEFORE the filtering:", 76))) &&
           At(s, 7, 2, BoxSeparator(78)) && At(s, 8, 2, "\xBA " + before) && At(s, 8, 79, "\xBA") &&
           At(s, 9, 2, BoxSeparator(78)) &&
           At(s, 10, 2, BoxText(Padded(" TagLine AFTER the filtering:", 76))) &&
           At(s, 11, 2, BoxSeparator(78)) && At(s, 12, 2, "\xBA " + after) &&
           At(s, 12, 79, "\xBA") && At(s, 13, 2, BoxBottom(78)) && UseThisShown(14)(s);
  };
}

// One caller's call: the door listening, the client in tmux.
struct Call {
  explicit Call(bool utf8) : site(Taglines()), port(FreePort()) {
    pid = site.StartDoor("listen:127.0.0.1:" + std::to_string(port) + (utf8 ? ",utf8" : ""));
    listening = WaitListening(port, pid);
    const std::string client = "telnet 127.0.0.1 " + std::to_string(port);
    if (listening)
      tmux = std::make_unique<Tmux>(utf8 ? client : "luit -encoding CP437 -- " + client);
  }
  ~Call() {
    if (pid > 0) WaitExit(pid, 0ms);
  }
  // The door listens and the client runs; the reason when not.
  ::testing::AssertionResult Ready() const {
    if (!listening)
      return ::testing::AssertionFailure()
             << "the door does not listen on " << port << " (exit " << WaitExit(pid, 0ms) << ")";
    if (!tmux || !tmux->ok()) return ::testing::AssertionFailure() << "no tmux session";
    return ::testing::AssertionSuccess();
  }
  // Waits for a screen; false (with the screen in the failure) when it does not come.
  bool Expect(const std::function<bool(const Screen&)>& ok, const char* what) {
    Screen s;
    bool good = tmux->WaitFor(ok, &s);
    EXPECT_TRUE(good) << what << Dump(s);
    last = s;
    return good;
  }
  bool ExpectNth(const std::string& text, std::size_t n,
                 const std::function<bool(const Screen&)>& ok, const char* what) {
    Screen s;
    bool good = tmux->WaitForNth(text, n, ok, &s);
    EXPECT_TRUE(good) << what << Dump(s);
    last = s;
    return good;
  }
  // The end: exit code 0 and the message with the line and the signature.
  void ExpectAppended(const std::string& line) {
    EXPECT_EQ(WaitExit(pid), 0);
    pid = -1;
    EXPECT_EQ(site.Message(), kMessage + line + "\r\n" + kSignature);
    EXPECT_FALSE(fs::exists(site.node / "DYRA-ERR.LOG"));
  }

  Site site;
  int port;
  pid_t pid = -1;
  bool listening = false;
  std::unique_ptr<Tmux> tmux;
  Screen last;
};

// Y, T, S with a word, then a digit of the matches.
void TenMoreSearchAndPick() {
  SCOPED_TRACE("call: ten more, search, pick");
  Call c(false);
  ASSERT_TRUE(c.Ready());
  if (!c.Expect(QuestionShown, "the question")) return;
  c.tmux->Keys({"Y"});
  if (!c.ExpectNth("Main Menu", 1, FullListShown, "the first list")) return;
  EXPECT_GE(c.tmux->Seen("Gathering 10 random TagLines "), 1u);
  c.tmux->Keys({"t"});
  if (!c.ExpectNth("Main Menu", 2, FullListShown, "ten more")) return;
  EXPECT_GE(c.tmux->Seen("Gathering 10 random TagLines "), 2u);
  c.tmux->Keys({"S"});
  if (!c.Expect(SearchBoxShown, "the search box")) return;
  c.tmux->Type("tea");
  c.tmux->Keys({"Enter"});
  // Every line holding the word, in file order; none after them, so no question.
  const List found = {{'0', kEarlGrey}, {'1', kTeaForTwo}, {'2', kCupOfTea}};
  if (!c.ExpectNth("Main Menu", 3, ListIs(found), "the matches")) return;
  EXPECT_EQ(c.tmux->Seen("Continue Searching?"), 0u);
  c.tmux->Keys({"1"});
  const std::string line = "... " + kTeaForTwo + " ";
  if (!c.Expect(AppendShown(line), "the append notice")) return;
  c.ExpectAppended(line);
}

// Y, W and a line of one's own, accepted.
void PersonalTagline() {
  SCOPED_TRACE("call: personal tagline");
  Call c(false);
  ASSERT_TRUE(c.Ready());
  if (!c.Expect(QuestionShown, "the question")) return;
  c.tmux->Keys({"y"});
  if (!c.ExpectNth("Main Menu", 1, FullListShown, "the list")) return;
  c.tmux->Keys({"W"});
  auto input_box = [](const Screen& s) {
    return TitleShown(s) && At(s, 5, 2, BoxTop(78)) &&
           At(s, 6, 2,
              BoxText(std::string(25, ' ') + "Enter your personal TagLine" +
                      std::string(24, ' '))) &&
           At(s, 7, 2, BoxSeparator(78)) &&
           At(s, 8, 2, "\xBA ... " + std::string(71, ' ') + "\xBA") && At(s, 9, 2, BoxBottom(78));
  };
  if (!c.Expect(input_box, "the personal tagline box")) return;
  c.tmux->Type("My very own line");
  if (!c.Expect([](const Screen& s) { return At(s, 8, 2, "\xBA ... My very own line "); },
                "the typed line echoed"))
    return;
  c.tmux->Keys({"Enter"});
  if (!c.Expect(UseThisShown(12), "Use this TagLine?")) return;
  c.tmux->Keys({"Y"});
  const std::string line = "... My very own line ";
  if (!c.Expect(AppendShown(line), "the append notice")) return;
  c.ExpectAppended(line);
}

// A line the filters mask: declined once, taken the second time.
void FilteredDeclinedThenAccepted() {
  SCOPED_TRACE("call: filtered line");
  Call c(false);
  WriteFile(c.site.door / "FFILTER.TXT", "darn\r\n");
  WriteFile(c.site.door / "PFILTER.TXT", "GREMLIN\r\n");
  ASSERT_TRUE(c.Ready());
  if (!c.Expect(QuestionShown, "the question")) return;
  c.tmux->Keys({"Y"});
  if (!c.ExpectNth("Main Menu", 1, FullListShown, "the list")) return;
  c.tmux->Keys({"s"});
  if (!c.Expect(SearchBoxShown, "the search box")) return;
  c.tmux->Type("gremlin");
  c.tmux->Keys({"Enter"});
  if (!c.ExpectNth("Main Menu", 2, ListIs({{'0', kGremlins}}), "the one match")) return;
  c.tmux->Keys({"0"});
  const std::string before = "... " + kGremlins + " ", after = "... " + kGremlinsMasked + " ";
  if (!c.Expect(ComparisonShown(before, after), "before and after")) return;
  c.tmux->Keys({"N"});
  if (!c.ExpectNth("Main Menu", 3, ListIs({{'0', kGremlins}}), "back at the menu")) return;
  c.tmux->Keys({"0"});
  if (!c.ExpectNth("TagLine AFTER the filtering:", 2, ComparisonShown(before, after),
                   "before and after again"))
    return;
  c.tmux->Keys({"y"});
  if (!c.Expect(AppendShown(after), "the append notice")) return;
  c.ExpectAppended(after);
}

// A UTF-8 terminal without luit: the frames and accents arrive as UTF-8.
void Utf8Caller() {
  SCOPED_TRACE("call: ,utf8 without luit");
  Call c(true);
  ASSERT_TRUE(c.Ready());
  if (!c.Expect(QuestionShown, "the question")) return;
  c.tmux->Keys({"Y"});
  if (!c.ExpectNth("Main Menu", 1, FullListShown, "the list")) return;
  c.tmux->Keys({"S"});
  if (!c.Expect(SearchBoxShown, "the search box")) return;
  c.tmux->Type("au lait");
  c.tmux->Keys({"Enter"});
  if (!c.ExpectNth("Main Menu", 2, ListIs({{'0', kCafe}}), "the accented match")) return;
  EXPECT_EQ(Utf8(c.last[2]).find(" [0] ... Caf\u00E9 au lait, s'il vous pla\u00EEt"), 0u);
  c.tmux->Keys({"T"});
  if (!c.ExpectNth("Main Menu", 3, FullListShown, "ten more")) return;
  // Pick the last line shown, whatever the clock drew.
  const auto [digit, text] = ListOn(c.last).back();
  c.tmux->Keys({std::string(1, digit)});
  const std::string line = "... " + text + " ";
  if (!c.Expect(AppendShown(line), "the append notice")) return;
  c.ExpectAppended(line);
}

TEST(CallersTelnet, WholeCallsOnTelnetInTmux) {
  CALLERS_REQUIRE_TOOLS("tmux", "telnet", "luit");
  std::vector<std::thread> calls;
  for (auto call :
       {TenMoreSearchAndPick, PersonalTagline, FilteredDeclinedThenAccepted, Utf8Caller})
    calls.emplace_back(call);
  for (auto& t : calls) t.join();
}

}  // namespace
}  // namespace callers
