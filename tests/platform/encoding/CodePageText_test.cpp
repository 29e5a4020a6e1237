// The double-byte code pages of East Asia: a sample in one of them (Python's encoder wrote
// these) is taken for that page; text of a Western code page is taken for none of them.
#include <gtest/gtest.h>

#include <string>

#include "platform/encoding/CodePageText.h"

using platform::encoding::CodePageDecoder;
using platform::encoding::GuessDoubleByteCodePage;

TEST(CodePageText, ADoubleByteSampleIsTakenForItsOwnCodePage) {
  const struct {
    std::string sample, page, text;
  } cases[] = {
      {"\x93\x8C\x8B\x9E\x93s\x90\xE7\x91\xE3\x93"
       "c\x8B\xE6,\x83\x5C\x83t\x83g,\x83"
       "f\x81[\x83^\x0D\x0A\x95\x5C\x8Cv\x8EZ,\x83|\x83X\x83g,\x94\x5C\x97\xCD\x0D\x0A",
       "cp932",
       "東京都千代田区,ソフト,データ\r\n"
       "表計算,ポスト,能力\r\n"},
      {"\xB1\xB1\xBE\xA9\xCA\xD0,\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA,"
       "\xCA\xFD\xBE\xDD\x0D\x0A\xC9\xCF\xBA\xA3,\xB1\xED\xB8\xF1\xC8\xED\xBC\xFE,\xC4\xDC\xC1\xA6\x0D\x0A",
       "cp936",
       "北京市,中华人民共和国,数据\r\n"
       "上海,表格软件,能力\r\n"},
      {"\xBBO\xA5_\xA5\xAB,\xA4\xA4\xB5\xD8\xA5\xC1\xB0\xEA,\xB8\xEA\xAE\xC6\x0D\x0A\xB0\xAA\xB6\xAF,"
       "\xB8\xD5\xBA\xE2\xAA\xED\xB3n\xC5\xE9,\xAF\xE0\xA4O\x0D\x0A",
       "cp950",
       "臺北市,中華民國,資料\r\n"
       "高雄,試算表軟體,能力\r\n"},
      {"\xBC\xAD\xBF\xEF\xC6\xAF\xBA\xB0\xBD\xC3,\xB4\xEB\xC7\xD1\xB9\xCE\xB1\xB9,"
       "\xB5\xA5\xC0\xCC\xC5\xCD\x0D\x0A\xBA\xCE\xBB\xEA,\xBD\xBA\xC7\xC1\xB7\xB9\xB5\xE5\xBD\xC3\xC6\xAE,"
       "\xB4\xC9\xB7\xC2\x0D\x0A",
       "cp949",
       "서울특별시,대한민국,데이터\r\n"
       "부산,스프레드시트,능력\r\n"},
      // Western text (cp1252): its accented letters form no everyday pairs.
      {"M\xFCller,K\xF6ln,Stra\xDF"
       "e\x0D\x0A"
       "Caf\xE9,Z\xFCrich,Gen\xE8ve\x0D\x0A\xC6"
       "ble,\xD8re,\xC5se\x0D\x0A",
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    std::string reason;
    EXPECT_EQ(GuessDoubleByteCodePage(c.sample, &reason), c.page) << reason;
    if (c.page.empty()) continue;
    EXPECT_FALSE(reason.empty());
    // Cut anywhere, even inside a character, the sample is still taken for its page.
    EXPECT_EQ(GuessDoubleByteCodePage(c.sample.substr(0, c.sample.size() - 3)), c.page);
    // Decoded in pieces that split characters, the text is whole.
    CodePageDecoder decoder(platform::encoding::DoubleByteIconvName(c.page));
    std::string out, rest;
    bool replaced = false;
    for (size_t at = 0; at < c.sample.size(); at += 5) {
      rest += c.sample.substr(at, 5);
      const bool last = at + 5 >= c.sample.size();
      rest.erase(0, decoder.AppendPiece(rest, last, out, replaced));
    }
    EXPECT_EQ(out, c.text);
    EXPECT_FALSE(replaced);
  }
}
