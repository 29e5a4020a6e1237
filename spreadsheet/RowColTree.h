#pragma once
// Ordered (row, column) maps of a worksheet. Every record stored here begins with its position;
// the map itself is a B+-tree over 64-bit keys (row in the high half), so the whole unsigned range
// of rows and columns orders correctly, and row-major appends fill leaves completely. Leaves hold
// only record pointers and read the keys from the records, which keeps a cell's share of the tree
// near 8 bytes.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/rtl/BigBlock.h"

inline constexpr uint64_t RowColKey(uint32_t row, uint32_t col) {
  return (static_cast<uint64_t>(row) << 32) | col;
}
inline constexpr uint32_t KeyRow(uint64_t key) {
  return static_cast<uint32_t>(key >> 32);
}
inline constexpr uint32_t KeyCol(uint64_t key) {
  return static_cast<uint32_t>(key);
}

// The position of a record kind; the merged-range record is keyed by its top-left corner.
template <class T> struct TsRowColKeyOf {
  static uint32_t Row(const T& r) { return r.Row; }
  static uint32_t Col(const T& r) { return r.Col; }
  static void Set(T& r, uint32_t row, uint32_t col) {
    r.Row = row;
    r.Col = col;
  }
};

// Ordered set of record pointers by their 64-bit key. Deletion frees empty leaves but does not
// merge half-empty ones, so the height stays bounded by the largest size the map ever had.
template <class T> class TsRowColIndex {
  static constexpr int LeafCap = 126;
  static constexpr int InnerCap = 62;
  struct Node {
    uint16_t Count = 0;
    bool IsLeaf = true;
  };
  struct Leaf : Node {
    Leaf* Prev = nullptr;
    Leaf* Next = nullptr;
    T* Vals[LeafCap];
  };
  // Count keys and Count + 1 children; Keys[i] is the smallest key of Child[i + 1].
  struct Inner : Node {
    uint64_t Keys[InnerCap];
    Node* Child[InnerCap + 1];
  };

public:
  struct Pos {
    Leaf* L = nullptr;
    int I = 0;
    bool Valid() const { return L != nullptr; }
    uint64_t Key() const { return KeyAt(L, I); }
    T* Value() const { return L->Vals[I]; }
  };

  TsRowColIndex() = default;
  TsRowColIndex(const TsRowColIndex&) = delete;
  TsRowColIndex& operator=(const TsRowColIndex&) = delete;
  ~TsRowColIndex() { Clear(); }

  size_t Size() const { return Count; }
  bool Empty() const { return Count == 0; }
  // Counts the calls that may have taken records out (or moved them, which goes through taking
  // out): a holder of figures over the records knows whether they can still hold.
  uint64_t RemovalCount() const { return Removals; }

  // Look-ups in key order (the import reads row by row) are answered from the leaf of the
  // previous look-up or its successor without descending from the root.
  T* Find(uint64_t key) const {
    if (!Root) return nullptr;
    if (const Leaf* h = Hint; h && h->Count) {
      if (key >= KeyAt(h, 0)) {
        if (key <= KeyAt(h, h->Count - 1)) return SearchIn(h, key);
        const Leaf* n = h->Next;
        if (!n || key < KeyAt(n, 0)) return nullptr;
        if (key <= KeyAt(n, n->Count - 1)) {
          Hint = const_cast<Leaf*>(n);
          return SearchIn(n, key);
        }
      }
    }
    Leaf* l = LeafFor(key);
    Hint = l;
    return SearchIn(l, key);
  }

  // True when the key lies beyond every stored key (an append).
  bool IsBeyondLast(uint64_t key) const {
    return !Tail || Tail->Count == 0 || key > KeyAt(Tail, Tail->Count - 1);
  }

  // True when a record of the key can go to the end: the key lies beyond every stored one.
  // Row-major readers add nearly every cell so: one comparison with a key kept for it, rather
  // than a load of the last record.
  bool CanAppend(uint64_t key) const { return key > AppendAbove; }
  // Stores a record of a key for which CanAppend was true, in the last leaf or, once that is
  // full, in a new one after it.
  void Append(T* val, uint64_t key) {
    Leaf* t = Tail;
    const uint16_t n = t->Count;
    if (n == LeafCap) [[unlikely]] {
      AppendInNewLeaf(val, key);
      return;
    }
    t->Vals[n] = val;
    t->Count = static_cast<uint16_t>(n + 1);
    ++Count;
    AppendAbove = key;
  }

  // Inserts the record under its key when the key is free and returns nullptr; otherwise returns
  // the stored record. The record's key must not change while it is stored.
  T* Insert(T* val) {
    const uint64_t key = KeyOfRec(val);
    // Appends past the last key go straight into the last leaf.
    if (CanAppend(key)) {
      Append(val, key);
      return nullptr;
    }
    T* old = InsertAnywhere(val, key);
    KeepAppendKey();
    return old;
  }

  // Removes the key and returns its value, nullptr when absent.
  T* Erase(uint64_t key) {
    T* v = EraseKey(key);
    KeepAppendKey();
    return v;
  }

  // Removes every key from lo to hi and hands each value, in key order, to gone once the map no
  // longer needs it. One descent per leaf rather than per key: a streamed import drops each run
  // of rows it has taken this way.
  template <class F> void EraseRange(uint64_t lo, uint64_t hi, F&& gone) {
    EraseKeys(lo, hi, gone);
    KeepAppendKey();
  }

  void Clear() {
    ++Removals;
    if (Root) FreeNode(Root);
    Root = nullptr;
    Head = Tail = Hint = nullptr;
    Count = 0;
    LeafBlocks.clear();
    LeafBlockSize = LeafBlockUsed = 0;
    FreeLeaves = nullptr;
    AppendAbove = NoAppend;
  }

private:
  // No key lies above it: nothing can be appended.
  static constexpr uint64_t NoAppend = ~uint64_t(0);
  // The last stored key; NoAppend while the map is empty. Every change of the map other than an
  // append sets it again from the last leaf.
  void KeepAppendKey() { AppendAbove = (Tail && Tail->Count > 0) ? KeyAt(Tail, Tail->Count - 1) : NoAppend; }

  // What the general insert makes of a key beyond the last one when the last leaf is full: the
  // leaf stays full, and a new last leaf starts with the key. The way down to the last leaf takes
  // the last child at every level, without a search.
  [[gnu::noinline]] void AppendInNewLeaf(T* val, uint64_t key) {
    Inner* path[64];
    int slot[64];
    int depth = 0;
    for (Node* n = Root; !n->IsLeaf;) {
      Inner* in = static_cast<Inner*>(n);
      path[depth] = in;
      slot[depth] = in->Count;
      ++depth;
      n = in->Child[in->Count];
    }
    Leaf* r = NewLeaf();
    r->Vals[0] = val;
    r->Count = 1;
    r->Prev = Tail;
    Tail->Next = r;
    Tail = r;
    ++Count;
    AppendAbove = key;
    CarryUp(path, slot, depth, key, r);
  }

  T* InsertAnywhere(T* val, uint64_t key) {
    if (!Root) {
      Leaf* l = NewLeaf();
      Root = Head = Tail = l;
    }
    Inner* path[64];
    int slot[64];
    int depth = 0;
    Leaf* l = LeafFor(key, path, slot, depth);
    int i = LowerIn(l, key);
    if (i < l->Count && KeyAt(l, i) == key) return l->Vals[i];
    ++Count;
    if (l->Count < LeafCap) {
      InsertAt(l, i, val);
      return nullptr;
    }
    // Split: an append at the very end keeps the full leaf and starts an empty one.
    Leaf* r = NewLeaf();
    int keep = (i == LeafCap && l->Next == nullptr) ? LeafCap : LeafCap / 2;
    r->Count = static_cast<uint16_t>(LeafCap - keep);
    std::copy(l->Vals + keep, l->Vals + LeafCap, r->Vals);
    l->Count = static_cast<uint16_t>(keep);
    r->Next = l->Next;
    r->Prev = l;
    if (l->Next)
      l->Next->Prev = r;
    else
      Tail = r;
    l->Next = r;
    if (i <= keep && keep < LeafCap)
      InsertAt(l, i, val);
    else
      InsertAt(r, i - keep, val);
    CarryUp(path, slot, depth, KeyAt(r, 0), r);
    return nullptr;
  }

  // Enters a new node (right) with its smallest key (sep) into the inner nodes of the path to
  // its left neighbour, dividing those that are full, up to a new root where the old one was.
  void CarryUp(Inner** path, int* slot, int depth, uint64_t sep, Node* right) {
    while (depth > 0) {
      --depth;
      Inner* p = path[depth];
      int ci = slot[depth];
      if (p->Count < InnerCap) {
        InsertChild(p, ci, sep, right);
        return;
      }
      Inner* q = new Inner();
      q->IsLeaf = false;
      // Gather the keys and children with the new one in place, then divide.
      uint64_t keys[InnerCap + 1];
      Node* kids[InnerCap + 2];
      std::copy(p->Keys, p->Keys + ci, keys);
      keys[ci] = sep;
      std::copy(p->Keys + ci, p->Keys + InnerCap, keys + ci + 1);
      std::copy(p->Child, p->Child + ci + 1, kids);
      kids[ci + 1] = right;
      std::copy(p->Child + ci + 1, p->Child + InnerCap + 1, kids + ci + 2);
      int total = InnerCap + 1; // keys
      int leftKeys = (ci == InnerCap && IsRightmost(path, slot, depth)) ? InnerCap : total / 2;
      // left: keys[0..leftKeys), kids[0..leftKeys]; up: keys[leftKeys]; right: the rest
      p->Count = static_cast<uint16_t>(leftKeys);
      std::copy(keys, keys + leftKeys, p->Keys);
      std::copy(kids, kids + leftKeys + 1, p->Child);
      sep = keys[leftKeys];
      q->Count = static_cast<uint16_t>(total - leftKeys - 1);
      std::copy(keys + leftKeys + 1, keys + total, q->Keys);
      std::copy(kids + leftKeys + 1, kids + total + 1, q->Child);
      right = q;
    }
    Inner* nr = new Inner();
    nr->IsLeaf = false;
    nr->Count = 1;
    nr->Keys[0] = sep;
    nr->Child[0] = Root;
    nr->Child[1] = right;
    Root = nr;
  }

  T* EraseKey(uint64_t key) {
    ++Removals;
    if (!Root) return nullptr;
    Inner* path[64];
    int slot[64];
    int depth = 0;
    Leaf* l = LeafFor(key, path, slot, depth);
    int i = LowerIn(l, key);
    if (i >= l->Count || KeyAt(l, i) != key) return nullptr;
    T* v = l->Vals[i];
    std::copy(l->Vals + i + 1, l->Vals + l->Count, l->Vals + i);
    --l->Count;
    --Count;
    if (l->Count > 0 || depth == 0) return v;
    // Drop the empty leaf and every ancestor that loses its last child.
    if (l->Prev)
      l->Prev->Next = l->Next;
    else
      Head = l->Next;
    if (l->Next)
      l->Next->Prev = l->Prev;
    else
      Tail = l->Prev;
    if (Hint == l) Hint = nullptr;
    DeleteLeaf(l);
    while (depth > 0) {
      --depth;
      Inner* p = path[depth];
      int ci = slot[depth];
      if (p->Count == 0) { // it had this child only
        if (depth == 0) {
          delete p;
          Root = nullptr;
          Head = Tail = Hint = nullptr;
          return v;
        }
        delete p;
        continue;
      }
      int ki = ci > 0 ? ci - 1 : 0;
      std::copy(p->Keys + ki + 1, p->Keys + p->Count, p->Keys + ki);
      std::copy(p->Child + ci + 1, p->Child + p->Count + 1, p->Child + ci);
      --p->Count;
      break;
    }
    while (Root && !Root->IsLeaf && Root->Count == 0) {
      Inner* r = static_cast<Inner*>(Root);
      Root = r->Child[0];
      delete r;
    }
    return v;
  }

  template <class F> void EraseKeys(uint64_t lo, uint64_t hi, F& gone) {
    ++Removals;
    while (Root && lo <= hi) {
      Leaf* l = LeafFor(lo);
      int a = LowerIn(l, lo);
      if (a == l->Count) { // every key of that leaf lies below lo: the range starts in the next
        l = l->Next;
        a = 0;
      }
      if (!l || a >= l->Count || KeyAt(l, a) > hi) return;
      int b = a + 1;
      while (b < l->Count && KeyAt(l, b) <= hi)
        ++b;
      const uint64_t lastKey = KeyAt(l, b - 1);
      const int n = b - a;
      if (n < l->Count) {
        // Keys only leave the leaf: the separators above it still divide the keys right.
        for (int i = a; i < b; ++i)
          gone(l->Vals[i]);
        std::copy(l->Vals + b, l->Vals + l->Count, l->Vals + a);
        l->Count = static_cast<uint16_t>(l->Count - n);
        Count -= static_cast<size_t>(n);
      } else {
        // The leaf empties: its last key goes through Erase, which unlinks the leaf and the
        // ancestors it leaves empty.
        for (int i = a; i < b - 1; ++i)
          gone(l->Vals[i]);
        T* last = l->Vals[b - 1];
        l->Vals[0] = last;
        l->Count = 1;
        Count -= static_cast<size_t>(n - 1);
        EraseKey(lastKey);
        gone(last);
      }
      if (lastKey == ~uint64_t(0)) return;
      lo = lastKey + 1;
    }
  }

public:
  Pos First() const { return Head && Head->Count ? Pos{Head, 0} : Pos{}; }
  Pos Last() const { return Tail && Tail->Count ? Pos{Tail, Tail->Count - 1} : Pos{}; }
  static Pos Next(Pos p) {
    if (++p.I < p.L->Count) return p;
    return p.L->Next ? Pos{p.L->Next, 0} : Pos{};
  }
  static Pos Prev(Pos p) {
    if (--p.I >= 0) return p;
    return p.L->Prev ? Pos{p.L->Prev, p.L->Prev->Count - 1} : Pos{};
  }
  // The first entry whose key is not below the given one.
  Pos LowerBound(uint64_t key) const {
    if (!Root) return {};
    Leaf* l = LeafFor(key);
    int i = LowerIn(l, key);
    if (i < l->Count) return {l, i};
    return l->Next ? Pos{l->Next, 0} : Pos{};
  }
  // The last entry whose key is not above the given one.
  Pos LastNotAbove(uint64_t key) const {
    if (!Root) return {};
    Leaf* l = LeafFor(key);
    int i = LowerIn(l, key);
    if (i < l->Count && KeyAt(l, i) == key) return {l, i};
    if (i > 0) return {l, i - 1};
    return l->Prev ? Pos{l->Prev, l->Prev->Count - 1} : Pos{};
  }

private:
  static uint64_t KeyOfRec(const T* r) {
    return RowColKey(TsRowColKeyOf<T>::Row(*r), TsRowColKeyOf<T>::Col(*r));
  }
  static uint64_t KeyAt(const Leaf* l, int i) { return KeyOfRec(l->Vals[i]); }
  static T* SearchIn(const Leaf* l, uint64_t key) {
    int i = LowerIn(l, key);
    return (i < l->Count && KeyAt(l, i) == key) ? l->Vals[i] : nullptr;
  }
  static int LowerIn(const Leaf* l, uint64_t key) {
    int lo = 0, hi = l->Count;
    while (lo < hi) {
      int mid = (lo + hi) >> 1;
      if (KeyAt(l, mid) < key)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  static int UpperIn(const Inner* in, uint64_t key) {
    return static_cast<int>(std::upper_bound(in->Keys, in->Keys + in->Count, key) - in->Keys);
  }
  Leaf* LeafFor(uint64_t key) const {
    Node* n = Root;
    while (!n->IsLeaf) {
      const Inner* in = static_cast<const Inner*>(n);
      n = in->Child[UpperIn(in, key)];
    }
    return static_cast<Leaf*>(n);
  }
  // As above, recording each inner node passed and the child taken from it (depth counts them).
  Leaf* LeafFor(uint64_t key, Inner** path, int* slot, int& depth) const {
    Node* n = Root;
    while (!n->IsLeaf) {
      Inner* in = static_cast<Inner*>(n);
      int ci = UpperIn(in, key);
      path[depth] = in;
      slot[depth] = ci;
      ++depth;
      n = in->Child[ci];
    }
    return static_cast<Leaf*>(n);
  }
  static void InsertAt(Leaf* l, int i, T* val) {
    std::copy_backward(l->Vals + i, l->Vals + l->Count, l->Vals + l->Count + 1);
    l->Vals[i] = val;
    ++l->Count;
  }
  static void InsertChild(Inner* p, int ci, uint64_t sep, Node* right) {
    std::copy_backward(p->Keys + ci, p->Keys + p->Count, p->Keys + p->Count + 1);
    std::copy_backward(p->Child + ci + 1, p->Child + p->Count + 1, p->Child + p->Count + 2);
    p->Keys[ci] = sep;
    p->Child[ci + 1] = right;
    ++p->Count;
  }
  // True when every step above the given depth went to the last child (the rightmost path).
  static bool IsRightmost(Inner* const* path, const int* slot, int depth) {
    for (int d = 0; d < depth; ++d)
      if (slot[d] != path[d]->Count) return false;
    return true;
  }
  // Leaves go with their blocks (Clear).
  static void FreeNode(Node* n) {
    if (n->IsLeaf) return;
    Inner* in = static_cast<Inner*>(n);
    for (int i = 0; i <= in->Count; ++i)
      FreeNode(in->Child[i]);
    delete in;
  }

  Node* Root = nullptr;
  Leaf* Head = nullptr;
  Leaf* Tail = nullptr;
  mutable Leaf* Hint = nullptr;
  uint64_t AppendAbove = NoAppend;
  size_t Count = 0;
  uint64_t Removals = 0;

  // Leaves come from blocks that double up to 4 MiB (huge pages, see BigBlock.h), so a large
  // sheet's index costs no heap call per leaf; erased leaves are reused.
  Leaf* NewLeaf() {
    void* at;
    if (FreeLeaves) {
      at = FreeLeaves;
      FreeLeaves = FreeLeaves->Next;
    } else {
      if (LeafBlocks.empty() || LeafBlockUsed == LeafBlockSize) {
        static constexpr size_t MaxLeaves = (size_t(4) << 20) / sizeof(Leaf);
        const size_t size = LeafBlocks.empty() ? 1 : std::min(LeafBlockSize * 2, MaxLeaves);
        const size_t bytes = size * sizeof(Leaf);
        LeafBlocks.emplace_back(platform::rtl::AllocateBlock(bytes), platform::rtl::BlockDeleter{bytes});
        LeafBlockSize = size;
        LeafBlockUsed = 0;
      }
      at = static_cast<Leaf*>(LeafBlocks.back().get()) + LeafBlockUsed++;
    }
    // Default-initialised: the slots past Count are never read, and a leaf of 1 KiB is not cleared.
    return new (at) Leaf;
  }
  void DeleteLeaf(Leaf* l) {
    l->Next = FreeLeaves;
    FreeLeaves = l;
  }
  std::vector<std::unique_ptr<void, platform::rtl::BlockDeleter>> LeafBlocks;
  size_t LeafBlockSize = 0;
  size_t LeafBlockUsed = 0;
  Leaf* FreeLeaves = nullptr;
};

template <class T> class TsRowColAVLTree;

// Walks the records of a rectangle in (row, column) order, or backwards. Changing the tree
// during a walk is not supported.
template <class T> class TsRowColEnumerator {
public:
  using Index = TsRowColIndex<T>;
  TsRowColEnumerator(const TsRowColAVLTree<T>* tree, uint32_t row1, uint32_t col1, uint32_t row2,
                     uint32_t col2, bool reverse)
      : Tree(tree), StartRow(std::min(row1, row2)), EndRow(std::max(row1, row2)),
        StartCol(std::min(col1, col2)), EndCol(std::max(col1, col2)), Reverse(reverse) {}

  bool MoveNext() {
    const Index& idx = Tree->Map();
    typename Index::Pos p;
    if (!Started) {
      Started = true;
      p = Reverse ? idx.LastNotAbove(RowColKey(EndRow, EndCol))
                  : idx.LowerBound(RowColKey(StartRow, StartCol));
    } else if (Cur.Valid()) {
      p = Reverse ? Index::Prev(Cur) : Index::Next(Cur);
    }
    while (p.Valid()) {
      uint32_t r = KeyRow(p.Key()), c = KeyCol(p.Key());
      if (!Reverse) {
        if (r > EndRow) break;
        if (r < StartRow) { // cannot happen after the first step, kept for safety
          p = idx.LowerBound(RowColKey(StartRow, StartCol));
          continue;
        }
        if (c >= StartCol && c <= EndCol) {
          Cur = p;
          return true;
        }
        if (c < StartCol)
          p = idx.LowerBound(RowColKey(r, StartCol));
        else if (r == EndRow)
          break;
        else
          p = idx.LowerBound(RowColKey(r + 1, StartCol));
      } else {
        if (r < StartRow) break;
        if (r > EndRow) {
          p = idx.LastNotAbove(RowColKey(EndRow, EndCol));
          continue;
        }
        if (c >= StartCol && c <= EndCol) {
          Cur = p;
          return true;
        }
        if (c > EndCol)
          p = idx.LastNotAbove(RowColKey(r, EndCol));
        else if (r == StartRow)
          break;
        else
          p = idx.LastNotAbove(RowColKey(r - 1, EndCol));
      }
    }
    Cur = {};
    return false;
  }
  T* Current() const { return Cur.Valid() ? Cur.Value() : nullptr; }

  // Range-for support: for (TCell* c : sheet->Cells.GetRowEnumerator(...)).
  struct Iter {
    TsRowColEnumerator* E;
    T* operator*() const { return E->Current(); }
    Iter& operator++() {
      if (!E->MoveNext()) E = nullptr;
      return *this;
    }
    bool operator!=(const Iter& o) const { return E != o.E; }
  };
  Iter begin() {
    Iter it{this};
    if (!MoveNext()) it.E = nullptr;
    return it;
  }
  Iter end() { return Iter{nullptr}; }

  uint32_t GetStartRow() const { return StartRow; }
  uint32_t GetEndRow() const { return EndRow; }
  uint32_t GetStartCol() const { return StartCol; }
  uint32_t GetEndCol() const { return EndCol; }

private:
  const TsRowColAVLTree<T>* Tree;
  uint32_t StartRow, EndRow, StartCol, EndCol;
  bool Reverse;
  bool Started = false;
  typename Index::Pos Cur;
};

// The ordered map of one record kind. Records are made by NewRecord and released by FreeRecord
// when the tree owns them.
template <class T> class TsRowColAVLTree {
public:
  using KeyOf = TsRowColKeyOf<T>;
  explicit TsRowColAVLTree(bool ownsData) : OwnsData(ownsData) {}
  TsRowColAVLTree(const TsRowColAVLTree&) = delete;
  TsRowColAVLTree& operator=(const TsRowColAVLTree&) = delete;
  virtual ~TsRowColAVLTree() = default; // derived destructors call Clear while FreeRecord still works

  // A new record at the position; an occupied position returns the record already there.
  // Appends beyond the last key skip the look-up.
  T* Add(uint32_t row, uint32_t col, bool* created = nullptr) {
    uint64_t key = RowColKey(row, col);
    if (!Index.IsBeyondLast(key))
      if (T* old = Index.Find(key)) {
        if (created) *created = false;
        return old;
      }
    T* rec = NewRecord();
    KeyOf::Set(*rec, row, col);
    Index.Insert(rec);
    if (created) *created = true;
    return rec;
  }
  T* Find(uint32_t row, uint32_t col) const { return Index.Find(RowColKey(row, col)); }
  void DeleteNode(T* rec) {
    if (!rec) return;
    T* r = Index.Erase(RowColKey(KeyOf::Row(*rec), KeyOf::Col(*rec)));
    if (r && OwnsData) FreeRecord(r);
  }
  void Delete(uint32_t row, uint32_t col) {
    T* r = Index.Erase(RowColKey(row, col));
    if (r && OwnsData) FreeRecord(r);
  }
  // Deletes every record of rows first to last; gone sees each record, in order, before it is
  // freed.
  template <class F> void DeleteRows(uint32_t first, uint32_t last, F&& gone) {
    if (first > last) return;
    Index.EraseRange(RowColKey(first, 0), RowColKey(last, 0xFFFFFFFFu), [&](T* r) {
      gone(r);
      if (OwnsData) FreeRecord(r);
    });
  }
  void Clear() {
    if (OwnsData)
      for (auto p = Index.First(); p.Valid(); p = TsRowColIndex<T>::Next(p))
        FreeRecord(p.Value());
    Index.Clear();
  }
  T* GetFirst() const {
    auto p = Index.First();
    return p.Valid() ? p.Value() : nullptr;
  }
  T* GetLast() const {
    auto p = Index.Last();
    return p.Valid() ? p.Value() : nullptr;
  }
  size_t Count() const { return Index.Size(); }
  bool IsOwner() const { return OwnsData; }

  // Deletes a row (or column) and moves everything beyond it one step back.
  virtual void DeleteRowOrColumn(uint32_t index, bool isRow) {
    std::vector<T*> all = Records();
    Index.Clear();
    for (T* r : all) {
      uint32_t row = KeyOf::Row(*r), col = KeyOf::Col(*r);
      uint32_t c = isRow ? row : col;
      if (c == index) {
        if (OwnsData) FreeRecord(r);
        continue;
      }
      if (index < c) {
        if (isRow)
          --row;
        else
          --col;
        MoveRecord(*r, row, col);
      }
      Index.Insert(r);
    }
  }
  virtual void ExchangePositions(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) {
    T* a = Index.Erase(RowColKey(row1, col1));
    T* b = Index.Erase(RowColKey(row2, col2));
    if (a) {
      MoveRecord(*a, row2, col2);
      Index.Insert(a);
    }
    if (b) {
      MoveRecord(*b, row1, col1);
      Index.Insert(b);
    }
  }

  TsRowColEnumerator<T> GetEnumerator() const {
    return TsRowColEnumerator<T>(this, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, false);
  }
  TsRowColEnumerator<T> GetRangeEnumerator(uint32_t row1, uint32_t col1, uint32_t row2, uint32_t col2) const {
    return TsRowColEnumerator<T>(this, row1, col1, row2, col2, false);
  }
  const TsRowColIndex<T>& Map() const { return Index; }

protected:
  virtual T* NewRecord() = 0;
  virtual void FreeRecord(T* rec) = 0;
  // Gives a record a new position (the record kinds with a second corner move it along).
  virtual void MoveRecord(T& rec, uint32_t row, uint32_t col) { KeyOf::Set(rec, row, col); }
  std::vector<T*> Records() const {
    std::vector<T*> all;
    all.reserve(Index.Size());
    for (auto p = Index.First(); p.Valid(); p = TsRowColIndex<T>::Next(p))
      all.push_back(p.Value());
    return all;
  }
  void InsertRecord(T* rec) { Index.Insert(rec); }
  T* RemoveRecord(uint32_t row, uint32_t col) { return Index.Erase(RowColKey(row, col)); }

  bool OwnsData;
  TsRowColIndex<T> Index;
};
