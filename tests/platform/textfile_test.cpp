// The DOS line rules of the text-file reader, and appending with the Ctrl-Z cut.
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/linescan.h"
#include "tests/support/vm_fixture.h"

namespace {

using platform::TextFile;

class TextFileTest : public tvtest::VmTest {
 protected:
  std::vector<std::string> Lines(const std::string& bytes, std::size_t keep = 255) {
    vm().WriteFile("NODE/T.TXT", bytes);
    TextFile f;
    EXPECT_EQ(f.Reset("t.txt"), 0);
    std::vector<std::string> lines;
    for (;;) {
      bool eof = false;
      EXPECT_EQ(f.Eof(eof), 0);
      if (eof) break;
      std::string line;
      EXPECT_EQ(f.ReadLine(line, keep), 0);
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(TextFileTest, LineEndsAsDosAndLinuxWriteThem) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\rb"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("a\r\nb\x1A"
                  "c\r\n"),
            (V{"a", "b"}));
  EXPECT_EQ(Lines(""), V{});
}

TEST_F(TextFileTest, LongLineKeepsItsStartAndSkipsTheRest) {
  std::string longline(300, 'x');
  auto lines = Lines(longline + "\r\nnext\r\n", 255);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(Lines("abcdef\n", 3)[0], "abc");
}

TEST_F(TextFileTest, SkippingEndTestPassesBlanksAndStopsAtCtrlZ) {
  vm().WriteFile("NODE/T.TXT", "  \t\r\n\r\n   word\r\n \r\n\x1A  more");
  TextFile f;
  ASSERT_EQ(f.Reset("T.TXT"), 0);
  bool eof = true;
  ASSERT_EQ(f.SeekEof(eof), 0);
  EXPECT_FALSE(eof);
  std::string line;
  ASSERT_EQ(f.ReadLine(line), 0);
  EXPECT_EQ(line, "word");
  ASSERT_EQ(f.SeekEof(eof), 0);
  EXPECT_TRUE(eof);
}

// The line rules one character at a time over the whole text, with no
// buffer: what the reader must answer wherever its buffer boundaries fall.
struct ModelReader {
  std::string bytes;
  std::size_t pos = 0;
  int Peek() const { return pos < bytes.size() ? static_cast<std::uint8_t>(bytes[pos]) : -1; }
  std::string ReadLine(std::size_t keep) {
    std::string line;
    for (int c = Peek(); c >= 0 && c != platform::kCtrlZ; c = Peek()) {
      ++pos;
      if (c == '\r' || c == '\n') {
        if (c == '\r' && Peek() == '\n') ++pos;
        break;
      }
      if (line.size() < keep) line += static_cast<char>(c);
    }
    return line;
  }
  bool SeekEof() {
    for (int c = Peek();; c = Peek()) {
      if (c < 0 || c == platform::kCtrlZ) return true;
      if (c > 32) return false;
      ++pos;
    }
  }
  // The first line holding `needle` when read under `fold`, line by line.
  bool FindLine(const std::string& needle, const platform::FoldTable& fold, std::size_t keep,
                std::string& line) {
    while (!SeekEof()) {
      line = ReadLine(keep);
      std::string folded;
      for (char c : line) folded += fold[static_cast<std::uint8_t>(c)];
      if (folded.find(needle) != std::string::npos) return true;
    }
    line.clear();
    return false;
  }
};

// Letters without regard to case, and 80h-8Fh as 'A' (accented letters fold
// to plain ones).
platform::FoldTable TestFold() {
  platform::FoldTable fold;
  for (int c = 0; c < 256; ++c) {
    char f = static_cast<char>(c);
    if (c >= 'a' && c <= 'z') f = static_cast<char>(c - 'a' + 'A');
    if (c >= 0x80 && c < 0x90) f = 'A';
    fold[static_cast<std::size_t>(c)] = f;
  }
  return fold;
}

// Each step kind against the model, in random orders, on files whose line
// ends, blanks and Ctrl-Zs fall on the read buffer's boundary; with each
// build of the many-bytes-at-a-time kernels this processor has.
class TextFileBoundaryTest : public TextFileTest,
                             public ::testing::WithParamInterface<platform::linescan::Kernels> {
 protected:
  TextFileBoundaryTest() { platform::linescan::UseKernels(GetParam()); }
  ~TextFileBoundaryTest() override {
    platform::linescan::UseKernels(platform::linescan::Kernels::kBest);
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, TextFileBoundaryTest,
                         ::testing::Values(platform::linescan::Kernels::kBest,
                                           platform::linescan::Kernels::kAvx2,
                                           platform::linescan::Kernels::kPortable));

TEST_P(TextFileBoundaryTest, StepsReadAsAnywhereElse) {
  constexpr std::size_t kBuffer = 64 * 1024;  // the reader's refill size
  const char* kAtBoundary[] = {"\r\n",
                               "\r",
                               "\n",
                               "\r\r\n",
                               "\n\r",
                               "  \t \r\n  x",
                               "\x1A",
                               "x\x1A",
                               "\r\x1A",
                               "   ",
                               "a b c d e f g h i j k",
                               ""};
  for (const char* special : kAtBoundary) {
    for (int shift = -3; shift <= 3; ++shift) {
      // Lines of varied length up to just before the boundary, the special
      // bytes across it, a line longer than any buffer, then plain lines.
      std::string bytes;
      for (int n = 0; bytes.size() + 100 < kBuffer; ++n)
        bytes += std::string(n % 7 == 0 ? "  " : "") + std::string(5 + n % 60, 'a' + n % 26) +
                 (n % 11 == 0 ? "\x83pt a" : "") + (n % 3 ? "\r\n" : "\n") +
                 (n % 13 == 0 ? std::string(68 + n % 3, 'q') + "pt\n" : "");  // ends at 70 or past
      bytes += std::string(kBuffer + shift - bytes.size(), 'p');
      bytes += special;
      bytes += "tail\r\n" + std::string(kBuffer + 10, 'L') + "\r\n\r\n  last\n";
      vm().WriteFile("NODE/T.TXT", bytes);
      // The three kinds of step in mixed orders (any may follow any), until
      // the end test says the end; the first order alternates the end test
      // and the line read, as a reader of every line does.
      const platform::FoldTable fold = TestFold();
      for (std::uint32_t seed : {0u, 1u, 2u, 3u}) {
        TextFile f;
        ASSERT_EQ(f.Reset("T.TXT"), 0);
        ModelReader model{bytes};
        const std::string where = std::string("special ") + ::testing::PrintToString(special) +
                                  " shift " + std::to_string(shift) + " seed " +
                                  std::to_string(seed);
        std::mt19937 rng(seed);
        for (int step = 0; step < 20000; ++step) {
          const std::uint32_t order = static_cast<std::uint32_t>(rng());
          const int kind = seed == 0 ? step % 2 : static_cast<int>(rng() % 5);
          bool eof = false;
          if (kind == 0) {
            ASSERT_EQ(f.SeekEof(eof), 0);
            ASSERT_EQ(eof, model.SeekEof()) << where << " step " << step;
            if (eof) break;
          } else if (kind == 1) {
            const std::size_t keep = (order >> 8) % 2 ? 70 : 0;
            std::string line;
            ASSERT_EQ(f.ReadLine(line, keep), 0);
            ASSERT_EQ(line, model.ReadLine(keep)) << where << " step " << step;
          } else if (kind == 2) {
            const std::uint32_t n = 1 + (order >> 8) % 4;
            std::uint32_t skipped = 0, expected = 0;
            bool model_eof = false;
            ASSERT_EQ(f.SkipLines(n, skipped, eof), 0);
            while (expected < n && !(model_eof = model.SeekEof())) {
              model.ReadLine(0);
              ++expected;
            }
            ASSERT_EQ(skipped, expected) << where << " step " << step;
            ASSERT_EQ(eof, model_eof) << where << " step " << step;
          } else if (kind == 3) {
            // Searches that hit often, seldom, past the kept 70 characters,
            // in leading blanks, across line ends, or never.
            static const char* kNeedles[] = {"A", "AB", "  A", "APT", "QPT", "L\r", "TAIL", "Z"};
            const std::string needle = kNeedles[(order >> 8) % 8];
            std::string line, want;
            bool found = false;
            ASSERT_EQ(f.FindLine(needle, fold, 70, line, found), 0);
            ASSERT_EQ(found, model.FindLine(needle, fold, 70, want)) << where << " step " << step;
            ASSERT_EQ(line, want) << where << " step " << step;
          } else if (order % 8 == 0) {
            const auto to = static_cast<std::int64_t>((order >> 4) % (bytes.size() + 1));
            ASSERT_EQ(f.Seek(to), 0);
            model.pos = static_cast<std::size_t>(to);
            if (to > 0) {  // a seek lands anywhere: on to where a line read would start
              std::string discard;
              ASSERT_EQ(f.ReadLine(discard, 0), 0);
              model.ReadLine(0);
            }
          } else if (order % 8 == 1) {
            // The rest counted many bytes at a time, with checkpoints every
            // so many bytes, against the end test and line read line by line.
            static const std::uint64_t kEvery[] = {1, 7, 64, 100, 4096};
            platform::LineMarks marks, want;
            marks.every = want.every = kEvery[(order >> 12) % 5];
            platform::TextScan scan;
            const std::size_t from = model.pos;
            ASSERT_EQ(f.ScanRest(scan, &marks), 0);
            std::uint64_t lines = 0, due = 0;
            while (!model.SeekEof()) {
              if (model.pos >= due) {  // the first line of its stretch or later
                want.at.push_back(static_cast<std::int64_t>(model.pos));
                want.line.push_back(static_cast<std::uint32_t>(lines));
                due = (model.pos / want.every + 1) * want.every;
              }
              ++lines;
              model.ReadLine(0);
            }
            ASSERT_EQ(scan.lines, lines) << where << " step " << step;
            ASSERT_EQ(marks.at, want.at) << where << " step " << step;
            ASSERT_EQ(marks.line, want.line) << where << " step " << step;
            ASSERT_EQ(scan.end, static_cast<std::int64_t>(model.pos)) << where << " step " << step;
            const std::string_view text(bytes.data() + from, model.pos - from);
            ASSERT_EQ(scan.high, text.find_first_of("\x83") != std::string_view::npos) << where;
            ASSERT_FALSE(scan.utf8) << where;
          }
          ASSERT_EQ(f.Tell(), static_cast<std::int64_t>(model.pos)) << where << " step " << step;
        }
        std::string rest;
        ASSERT_EQ(f.ReadLine(rest), 0);
        EXPECT_EQ(rest, model.ReadLine(255)) << where;
      }
    }
  }
}

// The count of a whole file against the line-by-line model, on random
// texts where anything may follow anything: blanks and control bytes after
// a line end, lines of nothing but bytes of 80h or above, a Ctrl-Z
// anywhere; half of them UTF-8 throughout, half with bytes that form no
// UTF-8, so the counter runs both with and without its stop at high bytes.
TEST_P(TextFileBoundaryTest, CountIsLineByLineOnRandomText) {
  struct Piece {
    const char* bytes;
    bool utf8;  // forms UTF-8 by itself
  };
  const Piece kPieces[] = {{"wo", true},       {"rd", true},    {" ", true},           {"\t", true},
                           {"\x01", true},     {"\r\n", true},  {"\n", true},          {"\r", true},
                           {"\xC3\xA9", true}, {"\x83", false}, {"\xE2\x94\x80", true}};
  std::mt19937 rng(21);
  for (int file = 0; file < 600; ++file) {
    const bool utf8_only = file % 2 == 0;
    const std::size_t size = 1 + rng() % 1500;
    std::string bytes;
    bool ended = false, high = false, valid = true;  // up to the first Ctrl-Z
    while (bytes.size() < size) {
      if (rng() % 400 == 0) {
        bytes += '\x1A';
        ended = true;
        continue;
      }
      const Piece& piece = kPieces[rng() % std::size(kPieces)];
      if (utf8_only && !piece.utf8) continue;
      bytes += piece.bytes;
      if (!ended && static_cast<std::uint8_t>(piece.bytes[0]) >= 0x80) {
        high = true;
        valid = valid && piece.utf8;
      }
    }
    vm().WriteFile("NODE/T.TXT", bytes);
    TextFile f;
    ASSERT_EQ(f.Reset("T.TXT"), 0);
    platform::TextScan scan;
    ASSERT_EQ(f.ScanRest(scan), 0);
    ModelReader model{bytes};
    std::uint64_t lines = 0;
    for (; !model.SeekEof(); ++lines) model.ReadLine(0);
    const std::string where =
        "file " + std::to_string(file) + ": " + ::testing::PrintToString(bytes);
    EXPECT_EQ(scan.lines, lines) << where;
    EXPECT_EQ(scan.end, static_cast<std::int64_t>(model.pos)) << where;
    EXPECT_EQ(scan.high, high) << where;
    EXPECT_EQ(scan.utf8, high && valid) << where;
  }
}

TEST_F(TextFileTest, Utf8LinesReadAsCodePage437CountingCharacters) {
  using V = std::vector<std::string>;
  const std::string text =
      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e\r\n"                  // è û é: 8Ah 96h 82h
      "  \xE2\x82\xAC 5\n"     // no euro sign in the code page
      "\xF0\x9F\x98\x80!\r\n"  // nor beyond the first plane
      "\xC2\xA0"
      "nbsp\r\n";  // FFh
  const V want = {
      "Cr\x8Ame br\x96l\x82"
      "e",
      "? 5", "?!",
      "\xFF"
      "nbsp"};
  // With the byte order mark the reader knows at once.
  vm().WriteFile("NODE/T.TXT", "\xEF\xBB\xBF" + text);
  TextFile f;
  ASSERT_EQ(f.Reset("T.TXT"), 0);
  bool eof = false;
  ASSERT_EQ(f.SeekEof(eof), 0);
  EXPECT_TRUE(f.utf8());
  V got;
  for (std::string line; f.SeekEof(eof) == 0 && !eof;) {
    ASSERT_EQ(f.ReadLine(line, 70), 0);
    got.push_back(line);
  }
  EXPECT_EQ(got, want);

  // Without it, DetectUtf8 decides, and reading starts at the start.
  vm().WriteFile("NODE/T.TXT", text);
  ASSERT_EQ(f.Reset("T.TXT"), 0);
  ASSERT_EQ(f.DetectUtf8(), 0);
  EXPECT_TRUE(f.utf8());
  got.clear();
  for (std::string line; f.SeekEof(eof) == 0 && !eof;) {
    ASSERT_EQ(f.ReadLine(line, 70), 0);
    got.push_back(line);
  }
  EXPECT_EQ(got, want);

  // The cut counts characters; a byte that starts no sequence is one '?'.
  std::string accents;
  for (int i = 0; i < 72; ++i) accents += "\xC3\xA9";
  vm().WriteFile("NODE/T.TXT", "\xEF\xBB\xBF" + accents + "\r\na\xFF\xC3(b\r\n");
  ASSERT_EQ(f.Reset("T.TXT"), 0);
  std::string line;
  ASSERT_EQ(f.ReadLine(line, 70), 0);
  EXPECT_EQ(line, std::string(70, '\x82'));
  ASSERT_EQ(f.ReadLine(line, 70), 0);
  EXPECT_EQ(line,
            "a?"
            "?(b");
}

TEST_F(TextFileTest, FileIsUtf8WhenItsHighBytesAllFormUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"plain ASCII", "plain\r\ntext\r\n", false},
      {"UTF-8", "caf\xC3\xA9\r\n\xE2\x94\x80\r\n", true},
      {"code page 437", "caf\x82\r\n", false},
      {"cut short at the end", "caf\xC3", false},
      {"cut by a line end", "caf\xC3\r\n\xA9", false},
      {"overlong", "\xC0\xAF\r\n", false},
      {"surrogate", "\xED\xA0\x80\r\n", false},
      {"beyond 10FFFFh", "\xF4\x90\x80\x80\r\n", false},
      {"after the Ctrl-Z nothing counts", "caf\xC3\xA9\x1A\x82\xFF", true},
      {"only after the Ctrl-Z", "cafe\x1A\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    vm().WriteFile("NODE/T.TXT", c.bytes);
    TextFile f;
    ASSERT_EQ(f.Reset("T.TXT"), 0);
    ASSERT_EQ(f.DetectUtf8(), 0);
    EXPECT_EQ(f.utf8(), c.utf8) << c.what;
    EXPECT_EQ(f.Tell(), 0) << c.what;  // back at the start
    // The count of the whole file says the same, across its read buffers.
    vm().WriteFile("NODE/T.TXT", std::string(70000, ' ') + c.bytes);
    ASSERT_EQ(f.Reset("T.TXT"), 0);
    platform::TextScan scan;
    ASSERT_EQ(f.ScanRest(scan), 0);
    EXPECT_EQ(scan.utf8, c.utf8) << c.what;
  }
}

TEST_F(TextFileTest, AppendCutsAtFirstCtrlZOfTheTail) {
  vm().WriteFile("NODE/MSGTMP", "Hello\r\n\x1A\x1Ajunk");
  TextFile f;
  ASSERT_EQ(f.Append("MsgTmp."), 0);
  ASSERT_EQ(f.WriteLine("tag"), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(vm().ReadFile("NODE/MSGTMP"), "Hello\r\ntag\r\n");
}

TEST_F(TextFileTest, AppendLooksOnlyAtTheLast128Bytes) {
  std::string body = std::string("\x1A") + std::string(200, 'a');
  vm().WriteFile("NODE/MSGTMP", body);
  TextFile f;
  ASSERT_EQ(f.Append("MSGTMP"), 0);
  ASSERT_EQ(f.Write("z"), 0);
  ASSERT_EQ(f.Close(), 0);
  EXPECT_EQ(vm().ReadFile("NODE/MSGTMP"), body + "z");
}

TEST_F(TextFileTest, MissingFileAnswersDosErrors) {
  TextFile f;
  EXPECT_EQ(f.Reset("NOSUCH.TXT"), platform::kDosFileNotFound);
  EXPECT_EQ(f.Reset("NODIR\\NOSUCH.TXT"), platform::kDosPathNotFound);
  EXPECT_EQ(f.Append("MSGTMP"), platform::kDosFileNotFound);
}

}  // namespace
