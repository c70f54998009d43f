// The pack builder's inner workings: candidate cells in compact arrays, a pack as S×P slots,
// its score, and the local search that improves it. Used by pack_builder.cpp only.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace varnodek::sorting::detail {

// The usable candidates, renumbered 0..n-1.
struct Pool {
  std::vector<double> capacity;     // mAh; 0 when capacities are not matched
  std::vector<double> conductance;  // 1/R, per mΩ
  std::vector<double> voltage;
  std::size_t size() const { return conductance.size(); }
};

enum class Aim {
  kResistance,     // the groups' parallel resistance spread, in mΩ
  kWeighted,       // w · capacity spread / mean + (1 − w) · resistance spread / mean
  kCapacityFirst,  // capacity spread / mean, then resistance spread / mean
};

struct Goal {
  Aim aim = Aim::kResistance;
  double capacityWeight = 0.5;
  bool limitVoltage = false;
  double voltageLimit = 0;
};

// Compared in order: voltage excess over the limit (summed over the groups), then the aim's
// first and second figure.
struct Score {
  double excess = 0;
  double primary = 0;
  double secondary = 0;
};
bool better(const Score& a, const Score& b);
bool same(const Score& a, const Score& b);

// A pack: group g holds slots[g*parallel .. g*parallel + parallel - 1]; every pool cell is in
// one slot or among the spares.
struct Layout {
  int series = 0;
  int parallel = 0;
  std::vector<int> slots;
  std::vector<int> spares;
};

// The score of a layout, from scratch.
Score scoreOf(const Pool& pool, const Goal& goal, const Layout& layout);

class Search {
 public:
  Search(const Pool& pool, const Goal& goal, Layout start);

  // Groups over the voltage limit: exchanges that lower their excess without raising another's,
  // within `budget` cell-pair evaluations.
  void mendVoltage(std::int64_t budget);
  // While it narrows the resistance spread, the best exchange between the group of the highest
  // and the group of the lowest parallel resistance.
  void balanceExtremes();
  // Exchanges between any two groups and with the spares, then rounds of perturbation; the
  // best layout seen is kept. Work is bounded by `budget` cell-pair evaluations; it stops
  // early once the score is no worse than `enough` (no excess, both figures at or below).
  void improve(std::int64_t budget, const Score& enough);

  const Layout& layout() const { return best_; }
  Score score() const { return bestScore_; }
  int moves() const { return bestMoves_; }

 private:
  struct Candidate {
    double cost;  // the surrogate's change (lower is better)
    int slotA;    // a slot of group a
    int slotB;    // a slot of group b, or -1 - spare position for a spare
  };

  void load(const Layout& layout);
  void setWeights(double capacityWeight, double resistanceWeight);
  void refreshExtremes();
  void refreshVoltage(int g);
  void sortSpares();
  double groupResistance(int g) const { return G_[g] > 0 ? 1.0 / G_[g] : 0; }
  double spreadWithout(int g, int slot, double vIn) const;
  bool voltageAllows(int g, int slot, double vIn) const;
  Score scoreWith(int a, double Ca, double Ga, int b, double Cb, double Gb, double totalC, double sumR) const;
  Score current() const;
  double surrogate() const;
  void exchange(int slotA, int slotB);
  void takeSpare(int slot, int sparePos);
  bool tryPair(int a, int b);
  bool trySpare(int a);
  bool polishExtremes();
  int pass();
  void descend();
  bool settled() const;
  void kick(int pairs);
  bool keepIfBest();

  const Pool& pool_;
  Goal goal_;
  int S_, P_;
  std::vector<int> slots_;
  std::vector<int> spares_;        // sorted by axis_ coordinate
  std::vector<double> spareAxis_;  // that coordinate, in the same order
  std::vector<double> C_, G_;      // per group: Σ capacity, Σ conductance
  double totalC_ = 0, totalG_ = 0, sumR_ = 0;
  std::vector<double> vHi1_, vHi2_, vLo1_, vLo2_;
  std::vector<int> vHiSlot_, vLoSlot_;
  int topC_[3]{}, lowC_[3]{}, topG_[3]{}, lowG_[3]{};
  // The surrogate: Σ over groups of (cx·(C − mean))² + (cy·(G − mean))².
  double cx_ = 0, cy_ = 0, refC_ = 1, refG_ = 1;
  bool axisIsCapacity_ = false;
  std::vector<double> px_, py_;  // per pool cell: cx·capacity, cy·conductance
  std::int64_t work_ = 0, budget_ = 0;
  int moves_ = 0;
  std::mt19937_64 random_{0x5eed};

  Score enough_;
  Layout best_;
  Score bestScore_;
  int bestMoves_ = 0;
};

// Every selection and grouping, when there are few enough; false when there are too many.
bool searchAll(const Pool& pool, const Goal& goal, int series, int parallel, Layout& out);

}  // namespace varnodek::sorting::detail
