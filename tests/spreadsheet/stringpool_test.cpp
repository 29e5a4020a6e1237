#include "spreadsheet/StringPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Every distinct text gets one handle however large the pool grows, and a text seen again
// gets the handle it had, also for texts that differ in a byte only (the hash slots that a
// growing table moves must keep their texts).
TEST(StringPool, OneHandlePerDistinctTextAcrossGrowth) {
  TsStringPool pool;
  EXPECT_EQ(pool.Intern(""), 0u);
  std::vector<std::string> texts;
  for (int i = 0; i < 200000; ++i)
    texts.push_back("2015-01-14 " + std::to_string(i % 24) + ":" + std::to_string(i) +
                    (i % 3 ? "" : " \xC3\xA9t\xC3\xA9"));
  texts.push_back(std::string(5000, 'x'));
  texts.push_back(std::string("a\0b", 3));
  texts.push_back(std::string("a\0c", 3));
  std::vector<uint32_t> ids;
  for (const std::string& t : texts)
    ids.push_back(pool.Intern(t));
  EXPECT_EQ(pool.Count(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(pool.Intern(texts[i]), ids[i]) << i;
    ASSERT_EQ(pool.Get(ids[i]), texts[i]) << i;
  }
  EXPECT_EQ(pool.Count(), texts.size());
  EXPECT_EQ(pool.Get(0), "");
  EXPECT_EQ(pool.Get(uint32_t(texts.size() + 5)), "");
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0u);
  EXPECT_EQ(pool.Intern(texts[7]), 1u);
}

// Room made ahead, before or after texts are in, changes no handle: texts seen before and
// after keep theirs.
TEST(StringPool, ReservingRoomKeepsEveryHandle) {
  std::vector<std::string> texts;
  for (int i = 0; i < 50000; ++i)
    texts.push_back("note " + std::to_string(i * 7919));
  TsStringPool plain;
  std::vector<uint32_t> ids;
  for (const std::string& t : texts)
    ids.push_back(plain.Intern(t));
  struct Case {
    size_t before; // texts interned before the room is made
    size_t room;
  } cases[] = {{0, 0}, {0, 50000}, {0, 10}, {20000, 30000}, {20000, 1000000}, {50000, 5}};
  for (const Case& c : cases) {
    TsStringPool pool;
    for (size_t i = 0; i < c.before; ++i)
      ASSERT_EQ(pool.Intern(texts[i]), ids[i]);
    pool.Reserve(c.room);
    for (size_t i = 0; i < texts.size(); ++i)
      ASSERT_EQ(pool.Intern(texts[i]), ids[i]) << c.before << " " << c.room << " " << i;
    for (size_t i = 0; i < texts.size(); ++i)
      ASSERT_EQ(pool.Get(ids[i]), texts[i]);
    EXPECT_EQ(pool.Count(), texts.size());
  }
}

// A caller that hashed a text itself gets the handle any other caller gets, for texts of every
// short length that differ in any one byte.
TEST(StringPool, ACallersOwnHashFindsTheSameHandles) {
  TsStringPool pool;
  std::vector<std::string> texts;
  for (size_t length = 1; length <= 24; ++length)
    for (size_t at = 0; at < length; ++at) {
      std::string t(length, 'a');
      t[at] = 'b';
      texts.push_back(t);
    }
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < texts.size(); ++i)
    ids.push_back(i % 2 ? pool.Intern(texts[i]) : pool.Intern(texts[i], TsStringPool::HashOf(texts[i])));
  EXPECT_EQ(pool.Count(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(pool.Intern(texts[i], TsStringPool::HashOf(texts[i])), ids[i]) << texts[i];
    EXPECT_EQ(pool.Intern(texts[i]), ids[i]) << texts[i];
  }
}

// Shared between two threads that intern overlapping texts at once, the pool still gives every
// distinct text one handle, whichever thread came first; and a third thread reads back the text
// of every handle it is handed while more texts come in (the handle table never moves).
TEST(StringPool, TwoThreadsInternWhileShared) {
  TsStringPool pool;
  pool.SetShared(true);
  constexpr int n = 150000;
  auto text = [](int i) {
    return "text " + std::to_string(i % 100000) + (i % 100000 < 50000 ? "" : " long");
  };
  std::vector<uint32_t> first(n), second(n);
  std::atomic<int> handedOut{0};
  std::atomic<bool> mismatch{false};
  std::thread reader([&] {
    // Reads the handles the first thread has published so far, again and again.
    for (int seen = 0; seen < n;) {
      const int upTo = handedOut.load(std::memory_order_acquire);
      for (; seen < upTo; ++seen)
        if (pool.Get(first[seen]) != text(seen)) mismatch = true;
    }
  });
  std::thread other([&] {
    for (int i = n - 1; i >= 0; --i)
      second[i] = pool.Intern(text(i));
  });
  for (int i = 0; i < n; ++i) {
    first[i] = pool.Intern(text(i));
    handedOut.store(i + 1, std::memory_order_release);
  }
  other.join();
  reader.join();
  pool.SetShared(false);
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(pool.Count(), 100000u);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(first[i], second[i]) << i;
    ASSERT_EQ(first[i], first[i % 100000]) << i;
    ASSERT_EQ(pool.Get(first[i]), text(i)) << i;
  }
}

// Texts of every length up to several 16-byte blocks that differ from each other in one byte
// (also a byte only the last, overlapping block holds, or one of the first of a long text) each
// get a handle of their own, and the same handle again.
TEST(StringPool, TextsDifferingInOneByteOfAnyLengthStayApart) {
  TsStringPool pool;
  std::vector<std::string> texts;
  for (size_t length = 1; length <= 80; ++length)
    for (size_t at = 0; at < length; ++at)
      for (char c : {'b', '\xC3'}) {
        std::string t(length, 'a');
        t[at] = c;
        texts.push_back(t);
      }
  std::vector<uint32_t> ids;
  for (const std::string& t : texts)
    ids.push_back(pool.Intern(t));
  EXPECT_EQ(pool.Count(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(pool.Intern(texts[i]), ids[i]) << texts[i];
    ASSERT_EQ(pool.Get(ids[i]), texts[i]);
  }
}

// A stored text is handed out by its interning, new or known, as Get gives it, and compared
// without its handle: it equals only the same bytes, whatever its length, and not a text that
// differs in one byte anywhere, is one byte shorter or longer.
TEST(StringPool, AStoredTextEqualsOnlyItsOwnBytes) {
  TsStringPool pool;
  for (size_t length = 1; length <= 40; ++length) {
    std::string text(length, 'a');
    for (size_t k = 0; k < length; ++k)
      text[k] = static_cast<char>('a' + k % 26);
    const char* stored = nullptr;
    const uint32_t id = pool.Intern(text, TsStringPool::HashOf(text), stored);
    EXPECT_EQ(stored, pool.Get(id).data()) << text;
    const char* again = nullptr;
    EXPECT_EQ(pool.Intern(text, TsStringPool::HashOf(text), again), id) << text;
    EXPECT_EQ(again, stored) << text;
    EXPECT_TRUE(TsStringPool::SameTextAt(stored, text)) << text;
    EXPECT_FALSE(TsStringPool::SameTextAt(stored, text.substr(0, length - 1))) << text;
    EXPECT_FALSE(TsStringPool::SameTextAt(stored, text + "a")) << text;
    for (size_t at = 0; at < length; ++at) {
      std::string other = text;
      other[at] = '\xC3';
      EXPECT_FALSE(TsStringPool::SameTextAt(stored, other)) << text << " at " << at;
    }
  }
}

// The slot of a text is taken from the low bits of its hash: the texts of a column, which differ
// in a few digits only, must spread over the slots of a table as evenly as random numbers do, or
// every look-up walks past the texts that share its slot.
TEST(StringPool, ColumnTextsSpreadOverTheSlotsLikeRandomNumbers) {
  struct Family {
    const char* name;
    std::function<std::string(int)> text;
    int count;
  } families[] = {
      {"labels",
       [](int i) { return "Item " + std::string(4 - std::to_string(i).size(), '0') + std::to_string(i); },
       10000},
      {"numbers", [](int i) { return std::to_string(i); }, 20000},
      {"tags", [](int i) { return "tag " + std::to_string(100 + i % 900) + std::to_string(i / 900); }, 5000},
      {"dates",
       [](int i) {
         return "20" + std::to_string(10 + i / 372) + "-" + std::to_string(1 + i / 31 % 12) + "-" +
                std::to_string(1 + i % 31);
       },
       3000},
      {"notes",
       [](int i) {
         return "Ref " + std::to_string(1000000 + i) + ", \"hold\", box " + std::to_string(i % 40);
       },
       20000},
  };
  constexpr double slots = 65536;
  for (const Family& f : families) {
    std::set<uint32_t> used;
    for (int i = 0; i < f.count; ++i)
      used.insert(TsStringPool::HashOf(f.text(i)) & 0xFFFF);
    // Random numbers would leave slots * (1 - e^(-count / slots)) slots taken.
    const double expected = slots * (1 - std::exp(-f.count / slots));
    EXPECT_GT(double(used.size()), expected * 0.98) << f.name;
  }
}
