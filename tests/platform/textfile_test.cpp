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
  EXPECT_EQ(Lines("a\r\nb\x1A" "c\r\n"), (V{"a", "b"}));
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
