#pragma once
// A stack of 32-bit integers; popping an empty stack answers -1.
#include <cstdint>
#include <vector>

class TsIntegerStack {
public:
  void Push(int32_t value) { Items.push_back(value); }
  int32_t Pop() {
    if (Items.empty()) return -1;
    int32_t v = Items.back();
    Items.pop_back();
    return v;
  }
  size_t Count() const { return Items.size(); }

private:
  std::vector<int32_t> Items;
};
