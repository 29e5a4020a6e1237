#include "platform/encoding/TextConverter.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::encoding;

TEST(TextConverter, EveryNamedEncodingConvertsItsSample) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"utf8", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"utf8bom",
       "\xEF\xBB\xBF"
       "a\xC3\xA9",
       "a\xC3\xA9"},
      {"utf8bom", "no mark", "no mark"},
      {"ucs2le",
       std::string("\xFF\xFE"
                   "A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE",
                   12),
       "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"ucs2be", std::string("\xFE\xFF\0A\0\xE9\x20\xAC", 8), "A\xC3\xA9\xE2\x82\xAC"},
      {"ucs2le", std::string("A\0", 2), "A"},
      {"cp1250", "\x8A\xB9\xE8", "\xC5\xA0\xC4\x85\xC4\x8D"},                     // Š ą č
      {"cp1251", "\xC0\xE1\xFF", "\xD0\x90\xD0\xB1\xD1\x8F"},                     // А б я
      {"cp1252", "\x80\x93\xE9\x9F", "\xE2\x82\xAC\xE2\x80\x9C\xC3\xA9\xC5\xB8"}, // € “ é Ÿ
      {"cp1253", "\xC1\xE1", "\xCE\x91\xCE\xB1"},                                 // Α α
      {"cp1254", "\xD0\xFE", "\xC4\x9E\xC5\x9F"},                                 // Ğ ş
      {"cp1255", "\xE0\xFA", "\xD7\x90\xD7\xAA"},                                 // א ת
      {"cp1256", "\xC7\xE1", "\xD8\xA7\xD9\x84"},                                 // ا ل
      {"cp1257", "\xC0\xFE", "\xC4\x84\xC5\xBE"},                                 // Ą ž
      {"cp1258", "\xC3\xF5", "\xC4\x82\xC6\xA1"},                                 // Ă ơ
      {"cp866", "\x80\xA0\xEF", "\xD0\x90\xD0\xB0\xD1\x8F"},                      // А а я
      {"cp874", "\xA1\xE0", "\xE0\xB8\x81\xE0\xB9\x80"},                          // ก เ
      {"iso88591", "\xE9\x80", "\xC3\xA9\xC2\x80"},                               // é, C1 control
      {"iso88592", "\xA1\xE8", "\xC4\x84\xC4\x8D"},                               // Ą č
      {"iso885915", "\xA4\xBD", "\xE2\x82\xAC\xC5\x93"},                          // € œ
      {"koi8r", "\xC1\xE1", "\xD0\xB0\xD0\x90"},                                  // а А
      {"macintosh", "\x8E\xA5\xDB", "\xC3\xA9\xE2\x80\xA2\xE2\x82\xAC"},          // é • €
      // The same encodings under the names other programs write, in any case.
      {"Windows-1252", "\x80", "\xE2\x82\xAC"},
      {"CP1251", "\xC0", "\xD0\x90"},
      {"UTF-8", "\xC3\xA9", "\xC3\xA9"},
      {"KOI8-R", "\xC1", "\xD0\xB0"},
      {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},
      {"x-mac-roman", "\x8E", "\xC3\xA9"},
      {"UTF-16LE", std::string("A\0", 2), "A"},
      {"utf32le", std::string("\xFF\xFE\0\0A\0\0\0\xE9\0\0\0\x00\xF6\x01\0", 16),
       "A\xC3\xA9\xF0\x9F\x98\x80"},
      {"utf32be", std::string("\0\0\xFE\xFF\0\0\0A\0\0\x20\xAC", 12), "A\xE2\x82\xAC"},
      {"UTF-32BE", std::string("\0\0\0A", 4), "A"},
      {"UTF-32", std::string("A\0\0\0", 4), "A"},
  };
  for (const Case& c : cases) {
    TextConverter conv(c.name);
    EXPECT_TRUE(conv.Known()) << c.name;
    bool replaced = true;
    EXPECT_EQ(conv.ToUtf8(c.bytes, &replaced), c.utf8) << c.name;
    EXPECT_FALSE(replaced) << c.name;
  }
}

TEST(TextConverter, UndefinedAndIllFormedInputBecomesReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"cp1252",
       "a\x81"
       "b\x8D\x8F\x90\x9D",
       "a" + R + "b" + R + R + R + R},
      {"cp1253", "\xAA", R},
      {"cp874", "\xDB", R},
      {"ucs2le", std::string("A\0B", 3), "A" + R},                 // odd trailing byte
      {"ucs2be", std::string("\xD8\x3D\0A", 4), R + "A"},          // high surrogate alone
      {"ucs2le", std::string("\x00\xDC", 2), R},                   // low surrogate alone
      {"utf32le", std::string("A\0\0\0B\0", 6), "A" + R},          // a unit cut short
      {"utf32le", std::string("\0\0\x11\0", 4), R},                // past U+10FFFF
      {"utf32be", std::string("\0\0\xD8\x3D\0\0\0A", 8), R + "A"}, // a surrogate
      {"utf8",
       "a\xFF"
       "b",
       "a" + R + "b"},
      {"utf8", "\xC0\xAF", R + R},         // overlong
      {"utf8", "\xED\xA0\x80", R + R + R}, // encoded surrogate
      {"utf8",
       "\xE2\x82"
       "x",
       R + "x"},                                   // cut sequence: one mark
      {"utf8", "\xF4\x90\x80\x80", R + R + R + R}, // beyond U+10FFFF
      {"utf8", "ok\xE2\x82", "ok" + R},
      {"utf8bom", "\xEF\xBB\xBF\xFF", R},
      {"no-such-encoding", "x\xC3\xA9\xFF", "x\xC3\xA9" + R}, // unknown: read as UTF-8
  };
  for (const Case& c : cases) {
    bool replaced = false;
    EXPECT_EQ(ConvertEncodingToUtf8(c.bytes, c.name, &replaced), c.utf8) << c.name;
    EXPECT_TRUE(replaced) << c.name;
  }
  EXPECT_FALSE(TextConverter("no-such-encoding").Known());
  EXPECT_EQ(TextConverter("no-such-encoding").Name(), "utf8");
  EXPECT_EQ(EncodingCanonicalName("Windows-1250"), "cp1250");
  EXPECT_EQ(EncodingCanonicalName("latin9"), "");
}

TEST(TextConverter, GuessesFromMarksValidityAndAnEncodingLine) {
  struct Case {
    std::string sample;
    const char* guess;
  } cases[] = {
      {"", ""},
      {"\xEF\xBB\xBF"
       "a;b",
       "utf8bom"},
      {"\xFF\xFE"
       "a\0",
       "ucs2le"},
      {"\xFE\xFF\0a", "ucs2be"},
      {std::string("\xFF\xFE\0\0a\0\0\0", 8), "utf32le"},
      {std::string("\0\0\xFE\xFF\0\0\0a", 8), "utf32be"},
      {"{%encoding \t cp1251}\r\n", "cp1251"},
      {"{%encoding koi8r more", "koi8r"},
      {"plain;ascii\r\n1;2", "utf8"},
      {"caf\xC3\xA9;\xE2\x82\xAC", "utf8"},
      {"cut at the end \xE2\x82", "utf8"}, // a sample may end inside a character
      {"caf\xE9;na\xEFve", "cp1252"},
      {"\xE2\x82"
       "x",
       "cp1252"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GuessEncoding(c.sample), c.guess) << c.sample;
}

TEST(TextConverter, ReadsMostlyValidUTF8AsUTF8AndSaysWhy) {
  struct Case {
    std::string sample;
    const char* guess;
    const char* reason;
  } cases[] = {
      // one bad byte among many valid multi-byte characters is damage, not a code page
      {"P\xC5\x99\xC3\xADli\xC5\xA1 \xFFlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", "utf8",
       "mostly valid UTF-8 (6 multi-byte UTF-8 characters and 1 invalid sequences in the first 22 bytes)"},
      {"caf\xC3\xA9 na\xEFve", "cp1252",
       "not UTF-8 (1 multi-byte UTF-8 characters and 1 invalid sequences in the first 11 bytes)"},
      {"caf\xE9;na\xEFve", "cp1252",
       "not UTF-8 (0 multi-byte UTF-8 characters and 2 invalid sequences in the first 10 bytes)"},
      {"plain", "utf8", "plain ASCII"},
      {"\xFF\xFE", "ucs2le", "UTF-16 little-endian byte-order mark"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(GuessEncoding(c.sample, &reason), c.guess) << c.sample;
    EXPECT_EQ(reason, c.reason) << c.sample;
  }
  bool replaced = false;
  EXPECT_EQ(ConvertEncodingToUtf8("\xC5\x99\xFF", GuessEncoding("\xC5\x99\xC5\x99\xC5\x99\xFF"), &replaced),
            "\xC5\x99\xEF\xBF\xBD");
  EXPECT_TRUE(replaced);
}

// UTF-16 without a byte-order mark is told by its zero bytes: many, on one side of the byte pairs,
// and no character among them that text does not hold (NUL, control characters). Text of any
// script qualifies by its ASCII delimiters and line breaks; text in a byte encoding with a stray
// NUL, and binary content, do not.
TEST(TextConverter, TellsUTF16WithoutAByteOrderMarkByItsZeroBytes) {
  auto utf16 = [](const std::u16string& text, bool little) {
    std::string bytes;
    for (char16_t u : text) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      bytes += little ? lo : hi;
      bytes += little ? hi : lo;
    }
    return bytes;
  };
  const struct {
    const char* name;
    std::string sample;
    const char* guess;
  } cases[] = {
      {"ASCII, little-endian", utf16(u"a,b\r\n1,x\r\n", true), "ucs2le"},
      {"ASCII, big-endian", utf16(u"a\tb\r\n1\tx\r\n", false), "ucs2be"},
      {"Greek and CJK with ASCII delimiters",
       utf16(u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1,\u65e5\u672c\r\n", true), "ucs2le"},
      {"a character with a zero low byte", utf16(u"\u0100bcdefghij,klmnopqrst\r\n", true), "ucs2le"},
      {"a cut last byte", utf16(u"a,b\r\n", true) + "x", "ucs2le"},
      {"one character", utf16(u"a", true), ""},
      {"a stray NUL in four bytes", std::string("a\nb\0", 4), ""},
      {"NUL characters", utf16(std::u16string(u"a,\0\0b\r\n", 7), true), ""},
      {"control characters", std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8), ""},
      {"a stray NUL in ASCII", std::string("a,b\0c\r\n1,2\r\n", 12), ""},
      {"ASCII", "a,b\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ByZeroBytes(c.sample), c.guess);
    std::string reason;
    const std::string guess = GuessEncoding(c.sample, &reason);
    if (*c.guess) {
      EXPECT_EQ(guess, c.guess);
      EXPECT_EQ(reason, std::string("UTF-16 ") + (c.guess == std::string("ucs2le") ? "little" : "big") +
                            "-endian without a byte-order mark (told by its zero bytes)");
    } else {
      EXPECT_NE(guess.substr(0, 4), "ucs2");
    }
  }
}

TEST(TextConverter, DecodesUTF16InPieces) {
  // U+0159, then U+1F600 as a surrogate pair, little-endian: each piece ends on a whole character.
  const std::string le("\x59\x01\x3D\xD8\x00\xDE", 6);
  std::string out;
  bool replaced = false;
  EXPECT_EQ(AppendUtf16Piece(le.substr(0, 5), true, false, out, replaced), 2u);
  EXPECT_EQ(out, "\xC5\x99");
  EXPECT_EQ(AppendUtf16Piece(le.substr(2), true, false, out, replaced), 4u);
  EXPECT_EQ(out, "\xC5\x99\xF0\x9F\x98\x80");
  EXPECT_FALSE(replaced);
  // The last piece takes everything: a lone high surrogate and an odd byte become U+FFFD.
  out.clear();
  EXPECT_EQ(AppendUtf16Piece(std::string("\xD8\x3D\x00", 3), false, true, out, replaced), 3u);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(replaced);
  // A byte-order mark inside the text is a character (U+FEFF), not dropped.
  out.clear();
  AppendUtf16Piece(std::string("\xFF\xFE", 2), true, true, out, replaced);
  EXPECT_EQ(out, "\xEF\xBB\xBF");
}

TEST(TextConverter, SingleByteTablesGiveCodePoints) {
  std::array<std::int32_t, 256> map{};
  ASSERT_TRUE(SingleByteCodePoints("windows-1252", map));
  EXPECT_EQ(map['A'], 'A');
  EXPECT_EQ(map[0x80], 0x20AC);
  EXPECT_EQ(map[0x81], -1);
  EXPECT_EQ(map[0xFF], 0xFF);
  EXPECT_FALSE(SingleByteCodePoints("utf8", map));
  EXPECT_FALSE(SingleByteCodePoints("unknown", map));
}

// Text behind a byte-order mark that is not text in the encoding the mark names: a few invalid
// sequences among valid text are damage, more are another encoding, and so is two-byte or
// four-byte text without one ASCII character, or UTF-16's zero bytes behind UTF-8's mark.
TEST(TextConverter, TellsTextThatIsNotInTheEncodingOfItsMark) {
  std::string utf16le, utf16be;
  for (char c : std::string("id;name\r\n1;x\r\n")) {
    utf16le += std::string(1, c) + '\0';
    utf16be += std::string(1, '\0') + c;
  }
  const std::string utf8 = "id;name\r\n1;Z\xC3\xBCrich\r\n";
  const std::string many = "caf\xC3\xA9 na\xC3\xAFve \xC3\xBC\r\n";
  const struct {
    const char* encoding;
    std::string text;
    bool fits;
  } cases[] = {
      {"utf8bom", utf8, true},
      {"utf8bom", many + "\xE9" + many, true}, // one bad byte among many characters
      {"utf8bom", "caf\xE9;na\xEFve\r\n", false},
      {"utf8bom", utf16le, false},
      {"utf8bom", "cut at the end \xE2\x82", true},
      {"ucs2le", utf16le, true},
      {"ucs2le", utf16le + "x", true}, // an odd byte at the end
      {"ucs2le", utf8, false},
      {"ucs2le", utf16be, false},
      {"ucs2be", utf16be, true},
      {"ucs2be", utf8, false},
      {"ucs2le", std::string("\x2D\x4E\x87\x65", 4) + utf16le, true}, // CJK and ASCII
      {"ucs2le", std::string("\x3D\xD8", 2), true},                   // a pair cut at the end
      {"ucs2le",
       std::string("\x00\xDC\x00\xDC"
                   "a\0",
                   6),
       false}, // more invalid than valid
      {"utf32le", std::string("a\0\0\0\n\0\0\0", 8), true},
      {"utf32le", utf16le, false},
      {"utf32be", utf8, false},
      {"utf32be", std::string("\0\0\0a\0\0", 6), true}, // a unit cut at the end
      {"ucs2le", "", true},
      {"cp1252", "\x81\x8D", true}, // no mark names a code page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + ": " + c.text);
    EXPECT_EQ(NotTextInEncoding(c.text, c.encoding).empty(), c.fits) << NotTextInEncoding(c.text, c.encoding);
  }
}
