// UTF-8 decoding of good and bad byte sequences.
#include <gtest/gtest.h>

#include "engine/text/Utf8.h"

namespace yishou {
namespace {

constexpr char32_t R = kReplacementChar;

TEST(Utf8, DecodesValidAndReplacesInvalidBytes) {
  struct Case {
    std::string bytes;
    std::u32string want;
  } cases[] = {
      {"abc", U"abc"},
      {"异兽", U"异兽"},
      {"\xF0\x9F\x90\x89", U"\U0001F409"},  // four bytes
      {"a\xFFz", {U'a', R, U'z'}},          // never valid byte
      {"\x80x", {R, U'x'}},                 // stray continuation
      {"\xE5\xBC", {R, R}},                 // truncated at the end
      {"\xE5(\xBC", {R, U'(', R}},          // truncated in the middle, resumes at the next byte
      {"\xC0\xAF", {R, R}},                 // overlong '/'
      {"\xED\xA0\x80", {R, R, R}},          // surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},   // above U+10FFFF
      {std::string("a\0b", 3), {U'a', 0, U'b'}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.want) << "bytes: " << c.bytes;
}

TEST(Utf8, EncodeRoundTrips) {
  const std::u32string s = U"噬月巨鲲 <color> \U0001F409";
  EXPECT_EQ(DecodeUtf8(EncodeUtf8(s)), s);
  EXPECT_EQ(EncodeUtf8(std::u32string{char32_t(0xD800)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace yishou
