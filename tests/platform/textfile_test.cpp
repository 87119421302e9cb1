// The DOS line rules of the text-file reader, and appending with the Ctrl-Z cut.
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
};

TEST_F(TextFileTest, LineEndsBlanksAndCtrlZOnTheReadBufferBoundaryReadAsAnywhereElse) {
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
                 (n % 3 ? "\r\n" : "\n");
      bytes += std::string(kBuffer + shift - bytes.size(), 'p');
      bytes += special;
      bytes += "tail\r\n" + std::string(kBuffer + 10, 'L') + "\r\n\r\n  last\n";
      vm().WriteFile("NODE/T.TXT", bytes);
      // The three kinds of step in mixed orders (any may follow any), until
      // the end test says the end; the first order alternates the end test
      // and the line read, as a reader of every line does.
      for (std::uint32_t seed : {0u, 1u, 2u, 3u}) {
        TextFile f;
        ASSERT_EQ(f.Reset("T.TXT"), 0);
        ModelReader model{bytes};
        const std::string where = std::string("special ") + ::testing::PrintToString(special) +
                                  " shift " + std::to_string(shift) + " seed " +
                                  std::to_string(seed);
        std::uint32_t order = seed;
        for (int step = 0; step < 20000; ++step) {
          order = order * 1103515245u + 12345u;
          const int kind = seed == 0 ? step % 2 : static_cast<int>(order >> 16) % 3;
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
          } else {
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
          }
        }
        std::string rest;
        ASSERT_EQ(f.ReadLine(rest), 0);
        EXPECT_EQ(rest, model.ReadLine(255)) << where;
      }
    }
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
