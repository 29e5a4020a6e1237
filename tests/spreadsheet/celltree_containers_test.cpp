#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "platform/rtl/Exception.h"
#include "spreadsheet/CellContainers.h"
#include "spreadsheet/CellFormatList.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/IntegerStack.h"

namespace {

using Pos = std::pair<uint32_t, uint32_t>;

std::vector<Pos> Walk(TsRowColEnumerator<TCell> e) {
  std::vector<Pos> out;
  for (TCell* c : e)
    out.emplace_back(c->Row, c->Col);
  return out;
}

// The tree against an ordered set under random inserts, finds and deletes, with keys spread
// over the whole unsigned range so that rows at and above 2^31 are ordered too.
TEST(CellTree, MatchesOrderedSetUnderRandomOperations) {
  TsCells cells(nullptr, true);
  std::set<Pos> model;
  std::mt19937 rng(7);
  const uint32_t rows[] = {0, 1, 2, 3, 1000, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  for (int i = 0; i < 20000; ++i) {
    Pos p{rows[rng() % 9] + (rng() % 3 == 0 ? rng() % 50 : 0), rng() % 70};
    int op = static_cast<int>(rng() % 3);
    if (op < 2) {
      TCell* c = cells.AddCell(p.first, p.second);
      ASSERT_EQ(c->Row, p.first);
      ASSERT_EQ(c->Col, p.second);
      model.insert(p);
    } else {
      cells.Delete(p.first, p.second);
      model.erase(p);
    }
  }
  ASSERT_EQ(cells.Count(), model.size());
  EXPECT_EQ(Walk(cells.GetEnumerator()), std::vector<Pos>(model.begin(), model.end()));
  for (const Pos& p : model)
    ASSERT_NE(cells.FindCell(p.first, p.second), nullptr);
  EXPECT_EQ(cells.GetFirstCell()->Row, model.begin()->first);
  EXPECT_EQ(cells.GetLastCell()->Row, model.rbegin()->first);
  // Every rectangle walk is the model filtered, in order; reversed walks mirror it.
  struct Rect {
    uint32_t r1, c1, r2, c2;
  } rects[] = {
      {0, 0, 3, 5}, {2, 10, 1010, 20}, {0x7FFFFFF0u, 0, 0x80000010u, 69}, {0xFFFFFFF0u, 3, 0xFFFFFFFFu, 3},
      {5, 5, 5, 5}, {1000, 69, 0, 0}};
  for (const Rect& r : rects) {
    std::vector<Pos> want;
    uint32_t r1 = std::min(r.r1, r.r2), r2 = std::max(r.r1, r.r2), c1 = std::min(r.c1, r.c2),
             c2 = std::max(r.c1, r.c2);
    for (const Pos& p : model)
      if (p.first >= r1 && p.first <= r2 && p.second >= c1 && p.second <= c2) want.push_back(p);
    EXPECT_EQ(Walk(cells.GetRangeEnumerator(r.r1, r.c1, r.r2, r.c2)), want);
    std::vector<Pos> back = want;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(Walk(TsRowColEnumerator<TCell>(&cells, r.r1, r.c1, r.r2, r.c2, true)), back);
  }
}

// Row-major appends fill leaves; deleting everything in random order empties leaves and inner
// nodes, and the tree must stay ordered and reusable throughout.
TEST(CellTree, GrowsDeepAndShrinksToEmpty) {
  TsCells cells(nullptr, true);
  std::vector<Pos> all;
  for (uint32_t r = 0; r < 20000; ++r)
    for (uint32_t c = 0; c < 10; ++c) {
      cells.AddCell(r, c);
      all.emplace_back(r, c);
    }
  std::mt19937 rng(3);
  std::shuffle(all.begin(), all.end(), rng);
  std::set<Pos> left(all.begin(), all.end());
  for (size_t i = 0; i < all.size(); ++i) {
    cells.Delete(all[i].first, all[i].second);
    left.erase(all[i]);
    if (i % 997 == 0) { // look-ups near the last one go through the remembered leaf
      ASSERT_EQ(cells.FindCell(all[i].first, all[i].second), nullptr);
      for (uint32_t c = 0; c < 10; ++c)
        ASSERT_EQ(cells.FindCell(all[i].first, c) != nullptr, left.count({all[i].first, c}) == 1);
    }
    if (i % 49999 == 0) {
      ASSERT_EQ(Walk(cells.GetEnumerator()), std::vector<Pos>(left.begin(), left.end()));
    }
  }
  EXPECT_EQ(cells.Count(), 0u);
  EXPECT_EQ(cells.GetFirstCell(), nullptr);
  EXPECT_TRUE(Walk(cells.GetEnumerator()).empty());
  cells.AddCell(3, 3);
  EXPECT_EQ(Walk(cells.GetEnumerator()), (std::vector<Pos>{{3, 3}}));
}

// Deleting runs of rows at once (a streamed import drops the rows it has taken so) leaves exactly
// the other cells, ordered and found, and hands over every deleted cell once, in order; the tree
// then takes new cells anywhere. The runs start and end inside leaves, at the ends, past them.
TEST(CellTree, DeletingRunsOfRowsMatchesOrderedSet) {
  TsCells cells(nullptr, true);
  std::set<Pos> model;
  std::mt19937 rng(11);
  for (uint32_t r = 0; r < 30000; ++r)
    for (uint32_t c = 0; c < 12; ++c)
      if (rng() % 3 != 0 && r % 50 != 7) {
        cells.AddCell(r, c);
        model.insert({r, c});
      }
  const std::pair<uint32_t, uint32_t> runs[] = {{1001, 4000},         {4001, 4001},    {0, 0},
                                                {29990, 0xFFFFFFFFu}, {12345, 12300},  {5007, 5007},
                                                {100, 20000},         {0, 0xFFFFFFFFu}};
  for (const auto& [first, last] : runs) {
    SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
    std::vector<Pos> handed, want;
    cells.DeleteRows(first, last, [&](TCell* c) { handed.emplace_back(c->Row, c->Col); });
    for (auto it = model.begin(); it != model.end();)
      if (it->first >= first && it->first <= last) {
        want.push_back(*it);
        it = model.erase(it);
      } else {
        ++it;
      }
    ASSERT_EQ(handed, want);
    ASSERT_EQ(cells.Count(), model.size());
    ASSERT_EQ(Walk(cells.GetEnumerator()), std::vector<Pos>(model.begin(), model.end()));
    for (uint32_t r : {first - 1, first, last, last + 1})
      for (uint32_t c = 0; c < 12; ++c)
        ASSERT_EQ(cells.FindCell(r, c) != nullptr, model.count({r, c}) == 1) << r << "," << c;
    for (int i = 0; i < 300; ++i) {
      Pos p{static_cast<uint32_t>(rng() % 31000), static_cast<uint32_t>(rng() % 12)};
      cells.AddCell(p.first, p.second);
      model.insert(p);
    }
    ASSERT_EQ(Walk(cells.GetEnumerator()), std::vector<Pos>(model.begin(), model.end()));
  }
}

// Cells appended past the last one, by the quick append and by AddCell, between every other kind
// of change (the last cell deleted, trailing rows dropped, cells added before the last, the very
// last position taken): the order, the count and the last cell follow an ordered set, a quick
// append never lands before the last cell, and no cell handed out ever moves.
TEST(CellTree, AppendsPastTheLastCellMatchOrderedSetBetweenOtherChanges) {
  TsCells cells(nullptr, true);
  std::set<Pos> model;
  std::map<Pos, TCell*> handed;
  std::mt19937 rng(23);
  auto add = [&](Pos p, TCell* c) {
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(Pos(c->Row, c->Col), p);
    model.insert(p);
    handed.emplace(p, c);
  };
  auto gone = [&](Pos p) {
    model.erase(p);
    handed.erase(p);
  };
  for (int step = 0; step < 60000; ++step) {
    const Pos last = model.empty() ? Pos{0, 0} : *model.rbegin();
    const unsigned op = rng() % 100;
    if (last.first >= 0xFFFFFFF0u && op < 60) {
      // Near the end of the rows: the very last position, then back to lower rows.
      if (!model.count({0xFFFFFFFFu, 0xFFFFFFFFu})) {
        TCell* c = cells.TryAppend(0xFFFFFFFFu, 0xFFFFFFFFu, 0);
        add({0xFFFFFFFFu, 0xFFFFFFFFu}, c ? c : cells.AddCell(0xFFFFFFFFu, 0xFFFFFFFFu));
        ASSERT_EQ(cells.TryAppend(0xFFFFFFFFu, 0xFFFFFFFFu, 0), nullptr);
      }
      cells.DeleteRows(0x80000000u, 0xFFFFFFFFu, [&](TCell* c) { gone({c->Row, c->Col}); });
    } else if (op < 88) {
      Pos p = last;
      if (model.empty())
        p = {rng() % 3, rng() % 3};
      else if (op < 60 && last.second < 0xFFFFFFF0u)
        p.second += 1 + rng() % 3;
      else if (op < 86)
        p = {last.first + 1 + rng() % 2, rng() % 5};
      else
        p = {last.first + (rng() % 2 ? 0x10000000u : 0x7FFFFFFFu), rng() % 5};
      if (p.first < last.first) p = {0xFFFFFFFFu, 0}; // wrapped past the last row
      if ((!model.empty() && p <= last) || model.count(p)) continue;
      TCell* c = op % 2 ? cells.TryAppend(p.first, p.second, 0) : nullptr;
      add(p, c ? c : cells.AddCell(p.first, p.second));
    } else if (op < 92 && !model.empty()) {
      cells.Delete(last.first, last.second);
      gone(last);
    } else if (op < 94 && !model.empty()) {
      const uint32_t from = last.first - std::min<uint32_t>(last.first, rng() % 3);
      cells.DeleteRows(from, last.first, [&](TCell* c) { gone({c->Row, c->Col}); });
    } else if (!model.empty()) {
      // Before the last cell: a quick append refuses it, AddCell puts it in its place.
      const Pos p{last.first - std::min<uint32_t>(last.first, rng() % 4), rng() % 8};
      if (p >= last || model.count(p)) continue;
      ASSERT_EQ(cells.TryAppend(p.first, p.second, 0), nullptr);
      add(p, cells.AddCell(p.first, p.second));
    }
    ASSERT_EQ(cells.Count(), model.size()) << "step " << step;
    const TCell* lastCell = cells.GetLastCell();
    ASSERT_EQ(lastCell == nullptr, model.empty());
    if (lastCell) {
      ASSERT_EQ(Pos(lastCell->Row, lastCell->Col), *model.rbegin()) << "step " << step;
    }
  }
  ASSERT_EQ(Walk(cells.GetEnumerator()), std::vector<Pos>(model.begin(), model.end()));
  for (const auto& [p, c] : handed) {
    ASSERT_EQ(Pos(c->Row, c->Col), p);
    ASSERT_EQ(cells.FindCell(p.first, p.second), c);
  }
  // The cells let go are used again before any other, appends included: a streamed read keeps to
  // the memory of the rows it holds.
  TsCells streamed(nullptr, true);
  for (uint32_t r = 0; r < 50; ++r)
    for (uint32_t c = 0; c < 10; ++c)
      streamed.AddCell(r, c);
  std::set<TCell*> freed;
  streamed.DeleteRows(10, 49, [&](TCell* c) { freed.insert(c); });
  for (uint32_t i = 0; i < freed.size(); ++i) {
    TCell* c = streamed.TryAppend(50 + i / 10, i % 10, 0);
    ASSERT_EQ(freed.count(c ? c : streamed.AddCell(50 + i / 10, i % 10)), 1u) << i;
  }
  EXPECT_EQ(streamed.Count(), 500u);
}

TEST(CellTree, AddOnOccupiedPositionReturnsTheSameRecord) {
  TsCells cells(nullptr, true);
  TCell* a = cells.AddCell(4, 2);
  a->NumberValue = 1.5;
  EXPECT_EQ(cells.AddCell(4, 2), a);
  EXPECT_EQ(cells.Count(), 1u);
}

TEST(CellTree, CellsStayInPlaceWhileTheTreeGrows) {
  TsCells cells(nullptr, true);
  std::vector<TCell*> ptrs;
  for (uint32_t r = 0; r < 3000; ++r)
    ptrs.push_back(cells.AddCell(r, r % 7));
  for (uint32_t r = 0; r < 3000; ++r) {
    ASSERT_EQ(cells.FindCell(r, r % 7), ptrs[r]);
    ASSERT_EQ(ptrs[r]->Row, r);
  }
}

TEST(CellTree, RowWalksAndFirstLastCellOfRow) {
  TsCells cells(nullptr, true);
  cells.AddCell(1, 2);
  cells.AddCell(1, 7);
  cells.AddCell(3, 0);
  EXPECT_EQ(cells.GetLastCellOfRow(1)->Col, 7u);
  EXPECT_EQ(cells.GetFirstCellOfRow(1)->Col, 2u);
  EXPECT_EQ(cells.GetFirstCellOfRow(2), nullptr); // an empty row, though row 3 holds a cell
  EXPECT_TRUE(Walk(cells.GetRowEnumerator(2)).empty());
  EXPECT_EQ(Walk(cells.GetReverseRowEnumerator(1)), (std::vector<Pos>{{1, 7}, {1, 2}}));
}

TEST(CellTree, DeleteRowRenumbersTheRowsBelow) {
  TsCells cells(nullptr, true);
  for (uint32_t r = 0; r < 6; ++r)
    cells.AddCell(r, 1);
  TCell* below = cells.FindCell(4, 1);
  cells.DeleteRowOrColumn(3, true);
  EXPECT_EQ(Walk(cells.GetEnumerator()), (std::vector<Pos>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(below->Row, 3u);
  EXPECT_EQ(cells.FindCell(3, 1), below);
}

TEST(CellTree, ExchangePositionsMovesOneOrBothRecords) {
  TsCells cells(nullptr, true);
  TCell* a = cells.AddCell(0, 0);
  TCell* b = cells.AddCell(5, 5);
  cells.ExchangePositions(0, 0, 5, 5);
  EXPECT_EQ(cells.FindCell(5, 5), a);
  EXPECT_EQ(cells.FindCell(0, 0), b);
  cells.ExchangePositions(5, 5, 9, 9);
  EXPECT_EQ(cells.FindCell(9, 9), a);
  EXPECT_EQ(cells.FindCell(5, 5), nullptr);
}

TEST(MergedCellTree, DeleteRowShrinksMovesAndDropsRanges) {
  TsMergedCells m;
  m.AddRange(5, 0, 5, 2); // row 5 alone
  m.AddRange(2, 4, 6, 6); // rows 2 to 6
  m.AddRange(7, 0, 8, 1); // rows 7 to 8
  m.DeleteRowOrColumn(5, true);
  EXPECT_EQ(m.Find(5, 0), nullptr);
  ASSERT_NE(m.Find(2, 4), nullptr);
  EXPECT_EQ(m.Find(2, 4)->Row2, 5u);
  ASSERT_NE(m.Find(6, 0), nullptr);
  EXPECT_EQ(m.Find(6, 0)->Row2, 7u);
  EXPECT_EQ(m.Count(), 2u);
}

TEST(MergedCellTree, FindRangeWithCell) {
  TsMergedCells m;
  m.AddRange(1, 1, 2, 2);
  m.AddRange(0x80000000u, 0, 0x80000005u, 3);
  EXPECT_EQ(m.FindRangeWithCell(2, 2)->Row1, 1u);
  EXPECT_EQ(m.FindRangeWithCell(0x80000003u, 3)->Row1, 0x80000000u);
  EXPECT_EQ(m.FindRangeWithCell(3, 3), nullptr);
  EXPECT_EQ(m.FindRangeWithCell(0, 1), nullptr);
}

TEST(RecordTrees, CommentsHyperlinksAndFormulasFindOrReplace) {
  TsComments comments;
  comments.AddComment(1, 1, "a");
  comments.AddComment(1, 1, "b");
  EXPECT_EQ(comments.Count(), 1u);
  EXPECT_EQ(comments.Find(1, 1)->Text, "b");
  comments.DeleteComment(1, 1);
  EXPECT_EQ(comments.Find(1, 1), nullptr);

  TsHyperlinks links;
  links.AddHyperlink(0, 3, "http://x", "tip");
  EXPECT_EQ(links.Find(0, 3)->Tooltip, "tip");

  TsFormulas formulas;
  formulas.AddFormula(2, 2, "A1+1")->EvalState = 5;
  EXPECT_EQ(formulas.AddFormula(2, 2, "A1+2")->EvalState, 0);
  EXPECT_EQ(formulas.FindFormula(2, 2)->Text, "A1+2");
}

TEST(IntegerStack, PopsInReverseOrderAndMinusOneWhenEmpty) {
  TsIntegerStack s;
  EXPECT_EQ(s.Pop(), -1);
  s.Push(5);
  s.Push(6);
  EXPECT_EQ(s.Pop(), 6);
  EXPECT_EQ(s.Pop(), 5);
  EXPECT_EQ(s.Pop(), -1);
}

// ---- cell-format list ----

TsCellFormat Bold(int font) {
  TsCellFormat f;
  f.FontIndex = font;
  f.Include(uffFont);
  return f;
}

TEST(CellFormatList, EqualityFollowsTheUsedFields) {
  TsCellFormatList list(false);
  EXPECT_EQ(list.Add(TsCellFormat()), 0);
  struct Case {
    const char* name;
    TsCellFormat f;
    int want;
  };
  TsCellFormat named;
  named.Name = "Style 1";
  named.ID = 9;
  TsCellFormat unusedField; // font differs but uffFont is not used
  unusedField.FontIndex = 3;
  TsCellFormat border; // border line styles count even without uffBorder
  border.BorderStyles[cbSouth].LineStyle = lsDouble;
  TsCellFormat fill; // background without its flag
  fill.Background.Style = fsSolidFill;
  TsCellFormat protection;
  protection.Protection = 0;
  Case cases[] = {
      {"name and id do not count", named, 0},      {"unused field does not count", unusedField, 0},
      {"background without its flag", fill, 0},    {"border style always counts", border, 1},
      {"protection always counts", protection, 2}, {"used font counts", Bold(2), 3},
      {"same used font is shared", Bold(2), 3},    {"another font", Bold(3), 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.Add(c.f), c.want) << c.name;
  EXPECT_EQ(list.Count(), 5);
}

TEST(CellFormatList, FirstEqualEntryWinsAfterInPlaceChangesAndDuplicates) {
  TsCellFormatList dup(true);
  EXPECT_EQ(dup.Add(Bold(1)), 0);
  EXPECT_EQ(dup.Add(Bold(1)), 1); // duplicates allowed: appended each time
  EXPECT_EQ(dup.IndexOf(Bold(1)), 0);

  TsCellFormatList list(false);
  list.Add(TsCellFormat());
  list.Add(Bold(1));
  list.Add(Bold(2));
  list.Items(2)->FontIndex = 1; // changed in place: now equal to item 1
  EXPECT_EQ(list.IndexOf(Bold(1)), 1);
  list.Items(1)->FontIndex = 7;
  EXPECT_EQ(list.IndexOf(Bold(1)), 2);
  EXPECT_EQ(list.Add(Bold(7)), 1);
  EXPECT_THROW(list.Items(3), EListError);
  // A pointer kept from Items and changed after later adds still takes part in look-ups.
  TsCellFormat* held = list.Items(0);
  EXPECT_EQ(list.Add(Bold(9)), 3);
  *held = Bold(9);
  EXPECT_EQ(list.IndexOf(Bold(9)), 0);
  list.Delete(0); // indexes move down
  EXPECT_EQ(list.IndexOf(Bold(9)), 2);
  EXPECT_EQ(list.IndexOf(Bold(7)), 0);
  EXPECT_EQ(list.IndexOf(Bold(1)), 1);
  list.Items(0)->Name = "Default";
  EXPECT_EQ(list.FindIndexOfName("Default"), 0);
  EXPECT_EQ(list.FindIndexOfName("default"), -1);
}

TEST(FontList, FindIgnoresNameCaseAndTinySizeDifferences) {
  TsFontList fonts;
  fonts.push_back(std::make_unique<TsFont>("Arial", 10.0f, 0, 0, fpNormal));
  fonts.push_back(std::make_unique<TsFont>("Arial", 10.0f, fssBold, 0, fpNormal));
  EXPECT_EQ(FindFontInList(fonts, "ARIAL", 10.0005f, fssBold, 0, fpNormal), 1);
  EXPECT_EQ(FindFontInList(fonts, "Arial", 10.01f, 0, 0, fpNormal), -1);
  EXPECT_EQ(FindFontInList(fonts, "Arial", 10, 0, 0, fpSubscript), -1);
  EXPECT_EQ(FindFontInList(TsFontList(), "Arial", 10, 0, 0, fpNormal), -1);
}

} // namespace
