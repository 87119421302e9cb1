// Case mapping with the code page 437 accents, names, centring, flags, hex;
// trimming, the last part of a text and numbers as text.
#include "kit/console/textutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kit::CenterText;
using kit::ProperCase;
using kit::UpCaseString;

TEST(TextUtil, UpCaseFoldsAccentsByTheCodePageTables) {
  // "crème brûlée" in code page 437: è=8Ah, û=96h, é=82h.
  EXPECT_EQ(UpCaseString("cr\x8Ame br\x96l\x82"
                         "e")
                .view(),
            "CREME BRUL\x90"
            "E");
  // Capitals, digits, punctuation and box characters stay.
  EXPECT_EQ(UpCaseString("\x90\xA5"
                         "09.,\xC4\xBA")
                .view(),
            "\x90\xA5"
            "09.,\xC4\xBA");
  const std::pair<unsigned, unsigned> up[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'}, {0x84, 0x8E}, {0x85, 'A'}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 'E'},  {0x89, 'E'}, {0x8A, 'E'},  {0x8B, 'I'}, {0x8C, 'I'},
      {0x8D, 'I'},  {0x91, 0x92}, {0x93, 'O'}, {0x94, 0x99}, {0x95, 'O'}, {0x96, 'U'},
      {0x97, 'U'},  {0x98, 'Y'},  {0xA0, 'A'}, {0xA1, 'I'},  {0xA2, 'O'}, {0xA3, 'U'},
      {0xA4, 0xA5}, {'a', 'A'},   {'z', 'Z'},  {'{', '{'},   {0x8E, 0x8E}};
  for (auto [in, out] : up)
    EXPECT_EQ(static_cast<unsigned char>(kit::UpCaseChar(static_cast<char>(in))), out) << in;
  const std::pair<unsigned, unsigned> down[] = {
      {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91}, {0x99, 0x94},
      {0x9A, 0x81}, {0xA5, 0xA4}, {'A', 'a'},   {'Z', 'z'},   {0x83, 0x83}, {'@', '@'}};
  for (auto [in, out] : down)
    EXPECT_EQ(static_cast<unsigned char>(kit::LowCaseChar(static_cast<char>(in))), out) << in;
}

TEST(TextUtil, ProperCaseSeparatesWordsAtSpaceAndHyphenOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"ANNE-MARIE DOE", "Anne-Marie Doe"},
      {"o'neil", "O'neil"},
      {"mary  ann", "Mary  Ann"},
      {"\x83ge", "Age"},       // âge
      {"\x82lan", "\x90lan"},  // élan -> Élan
      {"j.r. SMITH", "J.r. Smith"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ProperCase(in).view(), out) << in;
}

TEST(TextUtil, CenterTextPadsToWidthPlusOne) {
  EXPECT_EQ(CenterText("abc", 10).view(), "   abc     ");
  // Colour codes take no room and stay in place.
  EXPECT_EQ(CenterText("\x0B[1Fabc", 10).view(), "   \x0B[1Fabc     ");
  EXPECT_EQ(CenterText("\x0B[1F", 4).view(), "  \x0B[1F   ");
  // Nothing is appended once the text reaches the width.
  EXPECT_EQ(CenterText("abcdefghij", 10).view(), "abcdefghij");
  EXPECT_EQ(CenterText("abcdefghijk", 10).view(), "abcdefghijk");
  // Far too wide: the text comes back unpadded.
  EXPECT_EQ(CenterText("abcdefghijklmn", 10).view(), "abcdefghijklmn");
  std::string title = CenterText("Tessaravolin Tag v1.01", 78).str();
  EXPECT_EQ(title.size(), 79u);
  EXPECT_EQ(title.find('T'), 28u);
}

TEST(TextUtil, FlagStringShowsBitZeroFirstAndHexWordKeepsZeros) {
  EXPECT_EQ(kit::FlagString(0x01).view(), "X-------");
  EXPECT_EQ(kit::FlagString(0x80).view(), "-------X");
  EXPECT_EQ(kit::FlagString(0x05).view(), "X-X-----");
  EXPECT_EQ(kit::FlagString(0x00).view(), "--------");
  EXPECT_EQ(kit::FlagString(0xFF).view(), "XXXXXXXX");
  EXPECT_EQ(kit::FlagPatterns[1].view(), "-------X");
  EXPECT_EQ(kit::HexWord(0).view(), "0000");
  EXPECT_EQ(kit::HexWord(0xB800).view(), "B800");
  EXPECT_EQ(kit::HexWord(0x12).view(), "0012");
}

TEST(TextFunctions, TrimOnlyBlanksAndFindTheLastPart) {
  EXPECT_EQ(kit::TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(kit::TrimRight("  a b  "), "  a b");
  EXPECT_EQ(kit::TrimLeft("\ta"), "\ta");  // only character 20h
  EXPECT_EQ(kit::TrimRight("   "), "");
  EXPECT_EQ(kit::LastPos("\\", "C:\\DOORS\\TAG.EXE"), 9);
  EXPECT_EQ(kit::LastPos("ab", "ab"), 0);  // text not longer than part
  EXPECT_EQ(kit::LastPos("ab", "xabab"), 4);
  EXPECT_EQ(kit::LastPos("", "abc"), 0);
  EXPECT_EQ(kit::LastPos("q", "abc"), 0);
  EXPECT_EQ(kit::NumToStr(-1), "-1");
  EXPECT_EQ(kit::NumToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(kit::NumToStr(305), "305");
}

}  // namespace
