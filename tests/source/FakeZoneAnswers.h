#pragma once
// A server that answers the questions about a zone with rules from a list of changes, converts
// the instants of 1970-01-01 to 2038-01-19 only, and stores for a repeated wall-clock time the
// earlier instant (as MariaDB does under a named zone) or the later one (under SYSTEM).
#include "source/SessionTimeZone.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fake_zone {

struct TRules {
  // From each instant on, the offset (the first from the start of time).
  std::vector<std::pair<int64_t, int64_t>> Changes;
  bool StoresEarlier = true;
  bool Fails = false;
  int64_t Last = 2147483647;

  std::optional<int64_t> OffsetAt(int64_t U) const {
    if (U < 0 || U > Last) return std::nullopt;
    int64_t O = Changes.front().second;
    for (const auto& [From, Offset] : Changes)
      if (U >= From) O = Offset;
    return O;
  }
  std::optional<int64_t> InstantOf(int64_t Wall) const {
    std::vector<int64_t> Found;
    for (int64_t U = Wall - 14 * 3600; U <= Wall + 14 * 3600; U += 60) {
      const auto O = OffsetAt(U);
      if (O && U + *O == Wall) Found.push_back(U);
    }
    if (Found.empty()) return std::nullopt;
    return StoresEarlier ? Found.front() : Found.back();
  }
};

class TFakeAnswers : public TZoneAnswers {
public:
  explicit TFakeAnswers(const TRules& R) : R(R) {}
  std::vector<std::optional<int64_t>> OffsetsAt(int64_t First, int64_t Step, int Count) override {
    Check();
    std::vector<std::optional<int64_t>> Out;
    for (int I = 0; I < Count; ++I)
      Out.push_back(R.OffsetAt(First + I * Step));
    return Out;
  }
  std::vector<std::optional<int64_t>> OffsetsAt(const std::vector<int64_t>& Instants) override {
    Check();
    std::vector<std::optional<int64_t>> Out;
    for (int64_t U : Instants)
      Out.push_back(R.OffsetAt(U));
    return Out;
  }
  std::vector<std::optional<int64_t>> InstantsOf(const std::vector<int64_t>& Walls) override {
    Check();
    std::vector<std::optional<int64_t>> Out;
    for (int64_t W : Walls)
      Out.push_back(R.InstantOf(W));
    return Out;
  }

private:
  void Check() const {
    if (R.Fails) throw std::runtime_error("Lost connection to server");
  }
  TRules R;
};

// Berlin's changes of 2022 to 2024 (before them, winter time).
inline const std::vector<std::pair<int64_t, int64_t>> Berlin = {
    {0, 3600},          {1648342800, 7200}, {1667091600, 3600}, {1679792400, 7200},
    {1698541200, 3600}, {1711846800, 7200}, {1729990800, 3600}};

} // namespace fake_zone
