// The local search over exchanges of cells, and the exhaustive search for small packs. Each
// group keeps its Σ capacity and Σ conductance (both add up), its voltage extremes, and the
// three highest and lowest groups are known, so an exchange is scored in constant time.
#include "sorting/pack_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace varnodek::sorting::detail {

namespace {

// Looks for the grouping of cells into S groups of P with the best Score, the remaining cells
// being spares. searchAll walks every grouping when their number is small; Search improves a given
// layout. There load rebuilds the group sums, voltage extremes and ranked groups, and afterwards
// only exchange and takeSpare change slots, keeping that state current for the scoring. tryPair
// and trySpare pick moves by a smooth surrogate but accept them by Score, polishExtremes works on
// Score directly, and kick shakes the layout. keepIfBest saves improvements in best_, from which
// each round of improve restarts.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Floor of either weight in the surrogate, so the other figure still steers ties.
constexpr double kMinorWeight = 1e-3;
// Partners tried for a group in one pass: the most opposite ones, and a few at random.
constexpr int kPartners = 6;
// With nine groups or fewer, 6 + 2 partners already cover every other group.
constexpr int kRandomPartners = 2;
// Candidates of one search checked against the objective, best surrogate first.
constexpr int kShortList = 4;
// Spares looked at for one cell, however the voltage limit rejects them.
constexpr int kSpareScan = 96;
// Bounds today's two greedy stages on any input; real packs settle long before.
constexpr int kMaxSwapsPerGroup = 200;
// Perturbation rounds, and how many in a row may fail before the search stops.
constexpr int kMaxRounds = 60;
constexpr int kMaxStaleRounds = 12;
// Leaves the exhaustive search may visit.
constexpr double kExhaustiveLeaves = 1e6;

// The fixed part leaves some slack even around a score of zero.
double tolerance(double x) { return 1e-12 * std::fabs(x) + 1e-15; }

// The two relative figures are fractions of the mean, so 0.02 stands for 2 percent, unlike the
// percentages in PackSpreads.
struct Figures {
  double capacityRel = 0, resistanceAbs = 0, resistanceRel = 0;
};

// Only the capacity-first aim sets secondary; for the other aims it keeps its initial value and so
// decides nothing.
Score scoreFrom(const Goal& goal, const Figures& f, double excess) {
  Score s;
  s.excess = excess;
  switch (goal.aim) {
    case Aim::kResistance:
      s.primary = f.resistanceAbs;
      break;
    case Aim::kWeighted:
      s.primary = goal.capacityWeight * f.capacityRel + (1 - goal.capacityWeight) * f.resistanceRel;
      break;
    case Aim::kCapacityFirst:
      s.primary = f.capacityRel;
      s.secondary = f.resistanceRel;
      break;
  }
  return s;
}

// The highest resistance comes from the smallest conductance: minG 0.1 and maxG 0.125 give 10 − 8
// = 2. A mean or conductance of zero yields 0 for its term instead of a division by zero.
Figures figuresOf(double maxC, double minC, double maxG, double minG, double totalC, double sumR, int S) {
  Figures f;
  const double meanC = totalC / S;
  f.capacityRel = meanC > 0 ? (maxC - minC) / meanC : 0;
  f.resistanceAbs = (minG > 0 ? 1 / minG : 0) - (maxG > 0 ? 1 / maxG : 0);
  const double meanR = sumR / S;
  f.resistanceRel = meanR > 0 ? f.resistanceAbs / meanR : 0;
  return f;
}

// Volts above the limit, or 0 when there is no limit. An overshoot up to 1e-12 counts as met.
double excessOf(const Goal& goal, double spread) {
  if (!goal.limitVoltage) return 0;
  const double e = spread - goal.voltageLimit;
  return e > 1e-12 ? e : 0;
}

}  // namespace

// Compares excess, then primary, then secondary; a later figure counts only when the earlier ones
// are within the slack. Less voltage excess therefore wins over any gain in the spreads.
bool better(const Score& a, const Score& b) {
  if (a.excess < b.excess - 1e-12) return true;
  if (a.excess > b.excess + 1e-12) return false;
  if (a.primary < b.primary - tolerance(b.primary)) return true;
  if (a.primary > b.primary + tolerance(b.primary)) return false;
  return a.secondary < b.secondary - tolerance(b.secondary);
}

// Neither beats the other. This is closeness rather than equality, so a chain of such pairs can
// still drift apart.
bool same(const Score& a, const Score& b) { return !better(a, b) && !better(b, a); }

// Computes everything from the slots, with no use of the running sums in Search, and includes the
// voltage excess that scoreWith leaves at 0. Group g owns slots g·P to g·P + P − 1: with P = 3,
// group 2 has slots 6 to 8.
Score scoreOf(const Pool& pool, const Goal& goal, const Layout& layout) {
  const int S = layout.series, P = layout.parallel;
  double maxC = -kInf, minC = kInf, maxG = -kInf, minG = kInf, totalC = 0, sumR = 0, excess = 0;
  for (int g = 0; g < S; ++g) {
    double c = 0, cond = 0, hi = -kInf, lo = kInf;
    for (int k = 0; k < P; ++k) {
      const int cell = layout.slots[static_cast<std::size_t>(g * P + k)];
      c += pool.capacity[static_cast<std::size_t>(cell)];
      cond += pool.conductance[static_cast<std::size_t>(cell)];
      hi = std::max(hi, pool.voltage[static_cast<std::size_t>(cell)]);
      lo = std::min(lo, pool.voltage[static_cast<std::size_t>(cell)]);
    }
    maxC = std::max(maxC, c);
    minC = std::min(minC, c);
    maxG = std::max(maxG, cond);
    minG = std::min(minG, cond);
    totalC += c;
    sumR += cond > 0 ? 1 / cond : 0;
    excess += excessOf(goal, hi - lo);
  }
  return scoreFrom(goal, figuresOf(maxC, minC, maxG, minG, totalC, sumR, S), excess);
}

// --- the search's state ---

Search::Search(const Pool& pool, const Goal& goal, Layout start)
    : pool_(pool), goal_(goal), S_(start.series), P_(start.parallel) {
  // Must come first: the reference sums below are taken from the C_ and G_ it fills, and
  // setWeights divides by those references.
  load(start);
  double c = 0, g = 0;
  for (double x : C_) c += x;
  for (double x : G_) g += x;
  // The mean group sums of the start bring capacity and conductance to a common scale. They stay
  // fixed for the life of the search; the fallback 1 avoids dividing by zero when all capacities
  // are 0.
  refC_ = c > 0 ? c / S_ : 1;
  refG_ = g > 0 ? g / S_ : 1;
  switch (goal_.aim) {
    case Aim::kResistance:
      // Capacity gets weight 0, so its coordinate is 0 for every cell and only conductance steers
      // the choice of moves.
      setWeights(0, 1);
      break;
    case Aim::kWeighted:
      setWeights(std::max(goal_.capacityWeight, kMinorWeight), std::max(1 - goal_.capacityWeight, kMinorWeight));
      break;
    case Aim::kCapacityFirst:
      setWeights(1, kMinorWeight);
      break;
  }
  // start is empty after the move, so the score is taken from best_.
  best_ = std::move(start);
  bestScore_ = scoreOf(pool_, goal_, best_);
}

// Derives all group state afresh from the layout, which also drops the rounding that exchange and
// takeSpare gather in the sums. The weights and the cell coordinates stay as they are.
void Search::load(const Layout& layout) {
  slots_ = layout.slots;
  spares_ = layout.spares;
  C_.assign(static_cast<std::size_t>(S_), 0);
  G_.assign(static_cast<std::size_t>(S_), 0);
  for (int g = 0; g < S_; ++g) {
    for (int k = 0; k < P_; ++k) {
      const auto cell = static_cast<std::size_t>(slots_[static_cast<std::size_t>(g * P_ + k)]);
      C_[static_cast<std::size_t>(g)] += pool_.capacity[cell];
      G_[static_cast<std::size_t>(g)] += pool_.conductance[cell];
    }
  }
  vHi1_.assign(static_cast<std::size_t>(S_), 0);
  vHi2_ = vLo1_ = vLo2_ = vHi1_;
  vHiSlot_.assign(static_cast<std::size_t>(S_), 0);
  vLoSlot_ = vHiSlot_;
  for (int g = 0; g < S_; ++g) refreshVoltage(g);
  refreshExtremes();
  sortSpares();
}

// The square roots are taken because the surrogate squares the coordinates, which puts the plain
// weights back in front of the squared deviations. px_ and py_ hold each cell's position on the
// two scaled axes.
void Search::setWeights(double capacityWeight, double resistanceWeight) {
  cx_ = std::sqrt(capacityWeight) / refC_;
  cy_ = std::sqrt(resistanceWeight) / refG_;
  const std::size_t n = pool_.size();
  px_.resize(n);
  py_.resize(n);
  double sx = 0, sxx = 0, sy = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    px_[i] = cx_ * pool_.capacity[i];
    py_[i] = cy_ * pool_.conductance[i];
    sx += px_[i];
    sxx += px_[i] * px_[i];
    sy += py_[i];
    syy += py_[i] * py_[i];
  }
  const double dn = n > 0 ? static_cast<double>(n) : 1;
  // Compares the variances of the two coordinates. On the axis where the cells lie further apart,
  // a sorted scan can rule out distant spares sooner.
  axisIsCapacity_ = sxx / dn - (sx / dn) * (sx / dn) > syy / dn - (sy / dn) * (sy / dn);
  // The coordinates have changed and perhaps the axis too, so the old order of the spares no
  // longer holds.
  sortSpares();
}

// Keeps spareAxis_ in step with spares_, index for index and ascending; the binary searches in
// trySpare and takeSpare depend on both.
void Search::sortSpares() {
  if (px_.empty()) return;  // weights not set yet
  const auto& axis = axisIsCapacity_ ? px_ : py_;
  std::sort(spares_.begin(), spares_.end(), [&](int a, int b) {
    return axis[static_cast<std::size_t>(a)] < axis[static_cast<std::size_t>(b)];
  });
  spareAxis_.resize(spares_.size());
  for (std::size_t i = 0; i < spares_.size(); ++i) spareAxis_[i] = axis[static_cast<std::size_t>(spares_[i])];
}

// Keeps the two highest and two lowest voltages, so that spreadWithout can drop one cell without a
// rescan. With P = 1 the second values stay infinite, and a replacement then gives a spread of 0.
void Search::refreshVoltage(int g) {
  double hi1 = -kInf, hi2 = -kInf, lo1 = kInf, lo2 = kInf;
  int hiSlot = g * P_, loSlot = g * P_;
  for (int k = 0; k < P_; ++k) {
    const int slot = g * P_ + k;
    const double v = pool_.voltage[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slot)])];
    // Strict, so the first of two equal highs holds the slot and the other becomes the second
    // high. For 3.70 and 3.70, taking either out still leaves 3.70.
    if (v > hi1) {
      hi2 = hi1;
      hi1 = v;
      hiSlot = slot;
    } else if (v > hi2) {
      hi2 = v;
    }
    if (v < lo1) {
      lo2 = lo1;
      lo1 = v;
      loSlot = slot;
    } else if (v < lo2) {
      lo2 = v;
    }
  }
  const auto i = static_cast<std::size_t>(g);
  vHi1_[i] = hi1;
  vHi2_[i] = hi2;
  vLo1_[i] = lo1;
  vLo2_[i] = lo2;
  vHiSlot_[i] = hiSlot;
  vLoSlot_[i] = loSlot;
}

// Ranks three groups at each end because a move changes at most two: whenever there are three or
// more groups, one of the listed ones is untouched. Must run after any change to C_ or G_.
void Search::refreshExtremes() {
  const auto keep = [&](int (&list)[3], const std::vector<double>& value, bool high) {
    for (int& x : list) x = -1;
    for (int g = 0; g < S_; ++g) {
      const double v = value[static_cast<std::size_t>(g)];
      int at = 3;
      // Climbs past empty places and past groups that this one beats; at == 3 means it does not
      // make the list. Unused places stay −1 when there are fewer than three groups.
      while (at > 0 && (list[at - 1] < 0 || (high ? v > value[static_cast<std::size_t>(list[at - 1])]
                                                  : v < value[static_cast<std::size_t>(list[at - 1])])))
        --at;
      if (at == 3) continue;
      for (int k = 2; k > at; --k) list[k] = list[k - 1];
      list[at] = g;
    }
  };
  keep(topC_, C_, true);
  keep(lowC_, C_, false);
  keep(topG_, G_, true);
  keep(lowG_, G_, false);
  // Summed anew instead of adjusted, so the totals gather no error of their own. It costs a pass
  // over the groups, but only for moves that are made, not for those merely scored.
  totalC_ = totalG_ = sumR_ = 0;
  for (int g = 0; g < S_; ++g) {
    totalC_ += C_[static_cast<std::size_t>(g)];
    totalG_ += G_[static_cast<std::size_t>(g)];
    sumR_ += groupResistance(g);
  }
}

// Voltage spread of group g with the cell in slot replaced by one at vIn. For 3.60, 3.65 and 3.70,
// putting 3.62 in place of 3.70 gives 3.65 − 3.60 = 0.05.
double Search::spreadWithout(int g, int slot, double vIn) const {
  const auto i = static_cast<std::size_t>(g);
  const double hi = std::max(slot == vHiSlot_[i] ? vHi2_[i] : vHi1_[i], vIn);
  const double lo = std::min(slot == vLoSlot_[i] ? vLo2_[i] : vLo1_[i], vIn);
  return hi - lo;
}

bool Search::voltageAllows(int g, int slot, double vIn) const {
  if (!goal_.limitVoltage) return true;
  const auto i = static_cast<std::size_t>(g);
  const double now = vHi1_[i] - vLo1_[i];
  // A group already over the limit may still change as long as its spread does not grow; otherwise
  // a start that breaks the limit could hardly be improved.
  return spreadWithout(g, slot, vIn) <= std::max(goal_.voltageLimit + 1e-12, now);
}

// Scores the layout as if groups a and b had the given sums, changing nothing; −1 stands for no
// group. The caller passes totals already adjusted for the move. Excess is always 0 here, so
// voltage has to be checked separately with voltageAllows.
Score Search::scoreWith(int a, double Ca, double Ga, int b, double Cb, double Gb, double totalC,
                        double sumR) const {
  const auto other = [&](const int (&list)[3], const std::vector<double>& value, double none) {
    // The first listed group not taking part in the move is the extreme of the rest. If there is
    // none, the infinite default gives way to the new sums.
    for (int g : list)
      if (g >= 0 && g != a && g != b) return value[static_cast<std::size_t>(g)];
    return none;
  };
  double maxC = other(topC_, C_, -kInf), minC = other(lowC_, C_, kInf);
  double maxG = other(topG_, G_, -kInf), minG = other(lowG_, G_, kInf);
  if (a >= 0) {
    maxC = std::max(maxC, Ca);
    minC = std::min(minC, Ca);
    maxG = std::max(maxG, Ga);
    minG = std::min(minG, Ga);
  }
  if (b >= 0) {
    maxC = std::max(maxC, Cb);
    minC = std::min(minC, Cb);
    maxG = std::max(maxG, Gb);
    minG = std::min(minG, Gb);
  }
  return scoreFrom(goal_, figuresOf(maxC, minC, maxG, minG, totalC, sumR, S_), 0);
}

// Carries no voltage excess, so compare it with results of scoreWith, not with those of scoreOf.
Score Search::current() const { return scoreWith(-1, 0, 0, -1, 0, 0, totalC_, sumR_); }

// Every group counts here, so evening out the middle groups shows even when the extremes, and with
// them the spreads, stay put.
double Search::surrogate() const {
  const double mc = totalC_ / S_, mg = totalG_ / S_;
  double s = 0;
  for (int g = 0; g < S_; ++g) {
    const double dc = cx_ * (C_[static_cast<std::size_t>(g)] - mc);
    const double dg = cy_ * (G_[static_cast<std::size_t>(g)] - mg);
    s += dc * dc + dg * dg;
  }
  return s;
}

// Expects slots of two different groups. The cell numbers are copied out first because x and y
// refer into slots_ and change places in the swap.
void Search::exchange(int slotA, int slotB) {
  const int a = slotA / P_, b = slotB / P_;
  auto& x = slots_[static_cast<std::size_t>(slotA)];
  auto& y = slots_[static_cast<std::size_t>(slotB)];
  const auto xi = static_cast<std::size_t>(x), yi = static_cast<std::size_t>(y);
  C_[static_cast<std::size_t>(a)] += (pool_.capacity[yi] - pool_.capacity[xi]);
  C_[static_cast<std::size_t>(b)] += (pool_.capacity[xi] - pool_.capacity[yi]);
  G_[static_cast<std::size_t>(a)] += (pool_.conductance[yi] - pool_.conductance[xi]);
  G_[static_cast<std::size_t>(b)] += (pool_.conductance[xi] - pool_.conductance[yi]);
  std::swap(x, y);
  refreshVoltage(a);
  refreshVoltage(b);
  // Follows both sum updates, since the ranked groups and totals are read from C_ and G_.
  refreshExtremes();
  ++moves_;
}

// sparePos is a place in the sorted spares. The erase and insert shift other places, so positions
// noted before this call must not be used after it.
void Search::takeSpare(int slot, int sparePos) {
  const int a = slot / P_;
  const int out = slots_[static_cast<std::size_t>(slot)];
  const int in = spares_[static_cast<std::size_t>(sparePos)];
  const auto oi = static_cast<std::size_t>(out), ii = static_cast<std::size_t>(in);
  C_[static_cast<std::size_t>(a)] += (pool_.capacity[ii] - pool_.capacity[oi]);
  G_[static_cast<std::size_t>(a)] += (pool_.conductance[ii] - pool_.conductance[oi]);
  slots_[static_cast<std::size_t>(slot)] = in;
  spares_.erase(spares_.begin() + sparePos);
  spareAxis_.erase(spareAxis_.begin() + sparePos);
  const double key = axisIsCapacity_ ? px_[oi] : py_[oi];
  // The cell coming out goes in at its sorted place, looked up after the erase so that the index
  // fits the shortened lists. This spares a full sort.
  const auto at = std::upper_bound(spareAxis_.begin(), spareAxis_.end(), key) - spareAxis_.begin();
  spareAxis_.insert(spareAxis_.begin() + at, key);
  spares_.insert(spares_.begin() + at, out);
  refreshVoltage(a);
  refreshExtremes();
  ++moves_;
}

// --- the moves ---

// The exchange between groups a and b that lowers the surrogate most, taken if the objective
// allows it. For a deviation Da, Db of the two groups, moving δ from a to b changes the
// surrogate by 2|δ − t|² − 2|t|² with t = (Da − Db) / 2: the best pair is the one nearest t.
bool Search::tryPair(int a, int b) {
  const double mc = totalC_ / S_, mg = totalG_ / S_;
  const auto ai = static_cast<std::size_t>(a), bi = static_cast<std::size_t>(b);
  // Half the difference of the two deviations. On one axis, +4 and −2 give t = 3: moving 3 from a
  // to b leaves both at +1.
  const double tx = (cx_ * (C_[ai] - mc) - cx_ * (C_[bi] - mc)) / 2;
  const double ty = (cy_ * (G_[ai] - mg) - cy_ * (G_[bi] - mg)) / 2;
  const double tt = tx * tx + ty * ty;
  // Groups with equal sums cannot be brought closer by an exchange.
  if (!(tt > 0)) return false;
  Candidate list[kShortList];
  int count = 0;
  double worst = tt;  // only pairs that lower the surrogate
  for (int i = 0; i < P_; ++i) {
    const auto x = static_cast<std::size_t>(slots_[static_cast<std::size_t>(a * P_ + i)]);
    // Takes the part that depends only on x out of the inner loop; dx and dy then hold the shift
    // the exchange makes, less t.
    const double qx = px_[x] - tx, qy = py_[x] - ty;
    for (int j = 0; j < P_; ++j) {
      const auto y = static_cast<std::size_t>(slots_[static_cast<std::size_t>(b * P_ + j)]);
      const double dx = qx - px_[y], dy = qy - py_[y];
      const double e = dx * dx + dy * dy;
      if (e >= worst) continue;
      // A full list gives up its last entry, the costliest; the loop below moves the new one up to
      // its sorted place.
      int at = count < kShortList ? count++ : kShortList - 1;
      while (at > 0 && list[at - 1].cost > e) {
        list[at] = list[at - 1];
        --at;
      }
      list[at] = {e, a * P_ + i, b * P_ + j};
      // Once four are listed, a pair has to beat the fourth to get in.
      if (count == kShortList) worst = list[kShortList - 1].cost;
    }
  }
  work_ += static_cast<std::int64_t>(P_) * P_;
  const Score now = current();
  for (int k = 0; k < count; ++k) {
    const auto x = static_cast<std::size_t>(slots_[static_cast<std::size_t>(list[k].slotA)]);
    const auto y = static_cast<std::size_t>(slots_[static_cast<std::size_t>(list[k].slotB)]);
    // The limit is applied only to the short list here, so a pair of groups can come away empty
    // when all its listed exchanges are refused.
    if (!voltageAllows(a, list[k].slotA, pool_.voltage[y]) || !voltageAllows(b, list[k].slotB, pool_.voltage[x]))
      continue;
    const double dC = pool_.capacity[y] - pool_.capacity[x], dG = pool_.conductance[y] - pool_.conductance[x];
    const double Ga = G_[ai] + dG, Gb = G_[bi] - dG;
    // Conductances shift by equal amounts, but their reciprocals do not, so both resistance terms
    // are taken out and put back.
    const double sumR = sumR_ - groupResistance(a) - groupResistance(b) + (Ga > 0 ? 1 / Ga : 0) + (Gb > 0 ? 1 / Gb : 0);
    const Score next = scoreWith(a, C_[ai] + dC, Ga, b, C_[bi] - dC, Gb, totalC_, sumR);
    // An exchange between groups that are not extreme often leaves the score as it is. It is taken
    // only if the surrogate clearly falls, so that moves without any gain do not go round in
    // circles.
    if (better(next, now) || (same(next, now) && list[k].cost < tt * (1 - 1e-9))) {
      exchange(list[k].slotA, list[k].slotB);
      return true;
    }
  }
  return false;
}

// A spare in place of one of group a's cells. The mean moves with the group, so the best
// change of the group is −Da · S/(S − 1); the spare nearest each cell shifted by it is found
// among the spares sorted on one coordinate.
bool Search::trySpare(int a) {
  // With one group the factor S / (S − 1) below would divide by zero.
  if (spares_.empty() || S_ < 2) return false;
  const double mc = totalC_ / S_, mg = totalG_ / S_;
  const auto ai = static_cast<std::size_t>(a);
  // With 5 groups and this one 8 above the mean, the change is −8 · 5/4 = −10: the mean drops by 2
  // and the group lands on it.
  const double f = static_cast<double>(S_) / (S_ - 1);
  const double wx = -cx_ * (C_[ai] - mc) * f, wy = -cy_ * (G_[ai] - mg) * f;
  const double ww = wx * wx + wy * wy;
  if (!(ww > 0)) return false;
  Candidate list[kShortList];
  int count = 0;
  // The cost of changing nothing, so only spares that bring the group nearer the mean are listed.
  double worst = ww;
  const auto n = static_cast<std::ptrdiff_t>(spares_.size());
  for (int i = 0; i < P_; ++i) {
    const int slot = a * P_ + i;
    const auto x = static_cast<std::size_t>(slots_[static_cast<std::size_t>(slot)]);
    const double qx = px_[x] + wx, qy = py_[x] + wy;
    const double key = axisIsCapacity_ ? qx : qy;
    // up starts at the first spare not below the key and down just before it; the scan walks
    // outward from there.
    auto up = std::lower_bound(spareAxis_.begin(), spareAxis_.end(), key) - spareAxis_.begin();
    auto down = up - 1;
    int scanned = 0;
    while (scanned < kSpareScan && (down >= 0 || up < n)) {
      // The nearer side on the axis first.
      const double du = up < n ? spareAxis_[static_cast<std::size_t>(up)] - key : kInf;
      const double dd = down >= 0 ? key - spareAxis_[static_cast<std::size_t>(down)] : kInf;
      const bool takeUp = du <= dd;
      const double d = takeUp ? du : dd;
      // The distance on one axis is never more than the full distance, and it grows outward on
      // both sides, so no later spare can do better.
      if (d * d >= worst) break;
      const std::ptrdiff_t pos = takeUp ? up++ : down--;
      ++scanned;
      const auto y = static_cast<std::size_t>(spares_[static_cast<std::size_t>(pos)]);
      const double dx = qx - px_[y], dy = qy - py_[y];
      const double e = dx * dx + dy * dy;
      // Unlike in tryPair, the limit is applied before listing, so refused spares take no place in
      // the short list, though they do count towards the scan limit.
      if (e >= worst || !voltageAllows(a, slot, pool_.voltage[y])) continue;
      int at = count < kShortList ? count++ : kShortList - 1;
      while (at > 0 && list[at - 1].cost > e) {
        list[at] = list[at - 1];
        --at;
      }
      // Spare positions are stored as −1 − pos, so 0 becomes −1 and 7 becomes −8, always negative
      // and apart from slot numbers. The same formula turns them back below.
      list[at] = {e, slot, static_cast<int>(-1 - pos)};
      if (count == kShortList) worst = list[kShortList - 1].cost;
    }
    // The fixed part charges for the lookup even when the scan stops at once.
    work_ += scanned + 8;
  }
  const Score now = current();
  for (int k = 0; k < count; ++k) {
    const auto x = static_cast<std::size_t>(slots_[static_cast<std::size_t>(list[k].slotA)]);
    const int pos = -1 - list[k].slotB;
    const auto y = static_cast<std::size_t>(spares_[static_cast<std::size_t>(pos)]);
    const double dC = pool_.capacity[y] - pool_.capacity[x], dG = pool_.conductance[y] - pool_.conductance[x];
    const double Ga = G_[ai] + dG;
    const double sumR = sumR_ - groupResistance(a) + (Ga > 0 ? 1 / Ga : 0);
    // A spare changes the pack's total capacity, which an exchange does not, so the total is
    // passed with dC added.
    const Score next = scoreWith(a, C_[ai] + dC, Ga, -1, 0, 0, totalC_ + dC, sumR);
    if (better(next, now) || (same(next, now) && list[k].cost < ww * (1 - 1e-9))) {
      takeSpare(list[k].slotA, pos);
      return true;
    }
  }
  return false;
}

// The extreme groups against every other group and every spare, on the objective itself:
// what the surrogate misses near the end.
bool Search::polishExtremes() {
  if (S_ < 2) return false;
  // Only these groups set the spreads. The capacity ends are left out for the resistance aim,
  // whose score ignores them.
  int ends[4] = {topG_[0], lowG_[0], -1, -1};
  if (goal_.aim != Aim::kResistance) {
    ends[2] = topC_[0];
    ends[3] = lowC_[0];
  }
  const Score now = current();
  Score bestScore = now;
  int bestA = -1, bestB = 0;
  bool spare = false;
  // Bounds the cost with many spares: with P = 10 they are swept only up to 20,000.
  const bool spareSweep = static_cast<std::int64_t>(spares_.size()) * P_ <= 200'000;
  for (int e = 0; e < 4; ++e) {
    const int a = ends[e];
    // One group can be extreme in both capacity and conductance; it is tried only the first time
    // it appears.
    if (a < 0 || std::find(ends, ends + e, a) != ends + e) continue;
    const auto ai = static_cast<std::size_t>(a);
    for (int i = 0; i < P_; ++i) {
      const int slotA = a * P_ + i;
      const auto x = static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotA)]);
      for (int b = 0; b < S_; ++b) {
        if (b == a) continue;
        const auto bi = static_cast<std::size_t>(b);
        for (int j = 0; j < P_; ++j) {
          const int slotB = b * P_ + j;
          const auto y = static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotB)]);
          const double dC = pool_.capacity[y] - pool_.capacity[x], dG = pool_.conductance[y] - pool_.conductance[x];
          const double Ga = G_[ai] + dG, Gb = G_[bi] - dG;
          const double sumR =
              sumR_ - groupResistance(a) - groupResistance(b) + (Ga > 0 ? 1 / Ga : 0) + (Gb > 0 ? 1 / Gb : 0);
          const Score next = scoreWith(a, C_[ai] + dC, Ga, b, C_[bi] - dC, Gb, totalC_, sumR);
          // Measured against the best move so far, which starts at the present score, so only a
          // real gain is ever taken. Plateau moves are left to tryPair and trySpare.
          if (!better(next, bestScore)) continue;
          if (!voltageAllows(a, slotA, pool_.voltage[y]) || !voltageAllows(b, slotB, pool_.voltage[x])) continue;
          bestScore = next;
          bestA = slotA;
          bestB = slotB;
          spare = false;
        }
      }
      work_ += static_cast<std::int64_t>(S_) * P_;
      if (!spareSweep) continue;
      for (std::size_t pos = 0; pos < spares_.size(); ++pos) {
        const auto y = static_cast<std::size_t>(spares_[pos]);
        const double dC = pool_.capacity[y] - pool_.capacity[x], dG = pool_.conductance[y] - pool_.conductance[x];
        const double Ga = G_[ai] + dG;
        const double sumR = sumR_ - groupResistance(a) + (Ga > 0 ? 1 / Ga : 0);
        const Score next = scoreWith(a, C_[ai] + dC, Ga, -1, 0, 0, totalC_ + dC, sumR);
        if (!better(next, bestScore) || !voltageAllows(a, slotA, pool_.voltage[y])) continue;
        bestScore = next;
        bestA = slotA;
        // A plain position here, not the negative form used in trySpare; the spare flag tells the
        // two kinds of move apart.
        bestB = static_cast<int>(pos);
        spare = true;
      }
      work_ += static_cast<std::int64_t>(spares_.size());
    }
  }
  if (bestA < 0) return false;
  if (spare)
    takeSpare(bestA, bestB);
  else
    exchange(bestA, bestB);
  return true;
}

// One sweep over the groups, the farthest from the mean first: each tries its most opposite
// partners until one exchange is made, then the spares.
int Search::pass() {
  const double mc = totalC_ / S_, mg = totalG_ / S_;
  const auto dev = [&](int g, double& dx, double& dy) {
    dx = cx_ * (C_[static_cast<std::size_t>(g)] - mc);
    dy = cy_ * (G_[static_cast<std::size_t>(g)] - mg);
  };
  // Distances are negated so that an ascending sort puts the farthest group first, with ties going
  // to the lower group number.
  std::vector<std::pair<double, int>> order;
  order.reserve(static_cast<std::size_t>(S_));
  for (int g = 0; g < S_; ++g) {
    double dx, dy;
    dev(g, dx, dy);
    order.push_back({-(dx * dx + dy * dy), g});
  }
  std::sort(order.begin(), order.end());
  int made = 0;
  std::vector<std::pair<double, int>> partners;
  for (const auto& [unused, a] : order) {
    // Checked once per group, so a sweep can run past the budget by the work of one group.
    if (work_ > budget_) break;
    partners.clear();
    double ax, ay;
    dev(a, ax, ay);
    // Distances use the current sums, which earlier moves in this sweep may have changed. The mean
    // cancels out in the difference between two groups, so its older value does no harm.
    for (int b = 0; b < S_; ++b) {
      if (b == a) continue;
      double bx, by;
      dev(b, bx, by);
      partners.push_back({-((ax - bx) * (ax - bx) + (ay - by) * (ay - by)), b});
    }
    const std::size_t top = std::min<std::size_t>(partners.size(), kPartners);
    std::partial_sort(partners.begin(), partners.begin() + static_cast<std::ptrdiff_t>(top), partners.end());
    // Each draw comes from the partners not yet chosen and is swapped into the next place, so none
    // is tried twice.
    for (int r = 0; r < kRandomPartners && partners.size() > top + r; ++r) {
      std::uniform_int_distribution<std::size_t> pick(top + static_cast<std::size_t>(r), partners.size() - 1);
      std::swap(partners[top + static_cast<std::size_t>(r)], partners[pick(random_)]);
    }
    const std::size_t tried = std::min(partners.size(), top + kRandomPartners);
    for (std::size_t k = 0; k < tried; ++k) {
      if (tryPair(a, partners[k].second)) {
        ++made;
        break;
      }
    }
    // Tried whether or not an exchange was made, so a group can account for two moves in one
    // sweep.
    if (trySpare(a)) ++made;
  }
  return made;
}

// Looks at the current layout, not best_, and at the spreads only. Both figures must reach the
// target given to improve.
bool Search::settled() const {
  const Score now = current();
  return now.primary <= enough_.primary && now.secondary <= enough_.secondary;
}

void Search::descend() {
  const auto run = [&] {
    while (work_ <= budget_ && !settled()) {
      // The costlier polish runs only after a sweep without a move; if it finds one, the sweeps
      // resume.
      if (pass() > 0) continue;
      if (!polishExtremes()) break;
    }
  };
  if (goal_.aim == Aim::kCapacityFirst) {
    // Set again on each call, since the previous descent ended with equal weights.
    setWeights(1, kMinorWeight);
    run();
    // Equal weights: with the capacity sums held, the pairs nearest the ideal shift are those
    // of equal capacity.
    setWeights(1, 1);
    // The weights only choose candidates. Acceptance still goes by Score, so this run cannot buy
    // resistance with capacity spread beyond the tolerance.
    run();
  } else {
    run();
  }
}

// Random exchanges between groups (and one with the spares), within the voltage limit.
void Search::kick(int pairs) {
  // Without a second group there is nothing to exchange, and the shift to a neighbour below would
  // give the same group.
  if (S_ < 2) return;
  std::uniform_int_distribution<int> group(0, S_ - 1), member(0, P_ - 1);
  for (int k = 0; k < pairs; ++k) {
    const int a = group(random_);
    int b = group(random_);
    // Steps to the next group, wrapping round: with 4 groups, 3 goes to 0.
    if (b == a) b = (a + 1) % S_;
    const int slotA = a * P_ + member(random_), slotB = b * P_ + member(random_);
    const double va = pool_.voltage[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotA)])];
    const double vb = pool_.voltage[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotB)])];
    // A refused pair is not drawn again, so fewer exchanges than asked for may be made. The score
    // is not consulted, as the layout may get worse here while best_ stays untouched.
    if (voltageAllows(a, slotA, vb) && voltageAllows(b, slotB, va)) exchange(slotA, slotB);
  }
  if (!spares_.empty()) {
    std::uniform_int_distribution<std::size_t> spare(0, spares_.size() - 1);
    const int slot = group(random_) * P_ + member(random_);
    const std::size_t pos = spare(random_);
    if (voltageAllows(slot / P_, slot, pool_.voltage[static_cast<std::size_t>(spares_[pos])]))
      takeSpare(slot, static_cast<int>(pos));
  }
}

// Scores the current slots from scratch, voltage excess included, so rounding in the running sums
// cannot pass for progress.
bool Search::keepIfBest() {
  Layout now{S_, P_, slots_, spares_};
  const Score s = scoreOf(pool_, goal_, now);
  if (!better(s, bestScore_)) return false;
  best_ = std::move(now);
  bestScore_ = s;
  bestMoves_ = moves_;
  return true;
}

void Search::improve(std::int64_t budget, const Score& enough) {
  // Added to the work already done, so each call gets its full budget.
  budget_ = work_ + budget;
  enough_ = enough;
  load(best_);
  descend();
  keepIfBest();
  int stale = 0;
  for (int round = 0; round < kMaxRounds && stale < kMaxStaleRounds && work_ <= budget_ && !settled(); ++round) {
    // Every round starts from the best layout, which throws away a round that led nowhere.
    load(best_);
    // At least two exchanges, growing with the pack: 10 groups give 2, 40 give 5.
    kick(std::max(2, S_ / 8));
    descend();
    stale = keepIfBest() ? 0 : stale + 1;
  }
}

// --- today's greedy stages ---

void Search::mendVoltage(std::int64_t budget) {
  if (!goal_.limitVoltage) return;
  const auto excess = [&](double spread) { return std::max(0.0, spread - goal_.voltageLimit); };
  std::int64_t used = 0;
  for (int round = 0; round < kMaxSwapsPerGroup * S_ && used < budget; ++round) {
    // S_ is no valid group number and stands for no group being over the limit.
    int worst = S_;
    double worstExcess = 0;
    for (int g = 0; g < S_; ++g) {
      const double e = excess(vHi1_[static_cast<std::size_t>(g)] - vLo1_[static_cast<std::size_t>(g)]);
      if (e > worstExcess) {
        worstExcess = e;
        worst = g;
      }
    }
    if (worst == S_) break;
    double bestGain = 0;
    int bestA = 0, bestB = 0;
    for (int other = 0; other < S_; ++other) {
      if (other == worst) continue;
      const auto oi = static_cast<std::size_t>(other);
      const double otherExcess = excess(vHi1_[oi] - vLo1_[oi]);
      for (int ia = 0; ia < P_; ++ia) {
        const int slotA = worst * P_ + ia;
        const double va = pool_.voltage[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotA)])];
        for (int ib = 0; ib < P_; ++ib) {
          const int slotB = other * P_ + ib;
          const double vb = pool_.voltage[static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotB)])];
          const double newWorst = excess(spreadWithout(worst, slotA, vb));
          const double newOther = excess(spreadWithout(other, slotB, va));
          // The partner may not end up further over the limit than it was, so the trouble is not
          // just passed on.
          if (newOther > otherExcess) continue;
          const double gain = worstExcess + otherExcess - newWorst - newOther;
          // The gain is the fall in the two groups' joint excess: 0.03 and 0 becoming 0.01 and 0
          // gains 0.02. All partners are scanned before the best exchange is made.
          if (gain > bestGain + 1e-15) {
            bestGain = gain;
            bestA = slotA;
            bestB = slotB;
          }
        }
      }
      used += static_cast<std::int64_t>(P_) * P_;
    }
    if (bestGain <= 0) break;  // nothing helps: the limit cannot be met by exchanges
    exchange(bestA, bestB);
  }
  // Charged to the shared count only now; the loop itself watches its own budget.
  work_ += used;
  keepIfBest();
}

void Search::balanceExtremes() {
  if (S_ < 2) return;
  // Each round makes the one exchange between the highest and lowest group that narrows the
  // resistance spread most, and ends when there is none.
  for (int round = 0; round < kMaxSwapsPerGroup * S_; ++round) {
    int gmax = 0, gmin = 0;
    for (int g = 1; g < S_; ++g) {
      if (groupResistance(g) > groupResistance(gmax)) gmax = g;
      if (groupResistance(g) < groupResistance(gmin)) gmin = g;
    }
    // Both indexes stay at 0 only when all groups have the same resistance.
    if (gmax == gmin) break;
    // With just two groups these defaults stay and lose every max and min below.
    double othersHi = 0, othersLo = kInf;
    for (int g = 0; g < S_; ++g) {
      if (g == gmax || g == gmin) continue;
      othersHi = std::max(othersHi, groupResistance(g));
      othersLo = std::min(othersLo, groupResistance(g));
    }
    double bestSpread =
        std::max(othersHi, groupResistance(gmax)) - std::min(othersLo, groupResistance(gmin));
    int bestA = -1, bestB = -1;
    const auto hi = static_cast<std::size_t>(gmax), lo = static_cast<std::size_t>(gmin);
    for (int ia = 0; ia < P_; ++ia) {
      const int slotA = gmax * P_ + ia;
      const auto a = static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotA)]);
      const double ga = pool_.conductance[a];
      for (int ib = 0; ib < P_; ++ib) {
        const int slotB = gmin * P_ + ib;
        const auto b = static_cast<std::size_t>(slots_[static_cast<std::size_t>(slotB)]);
        const double gb = pool_.conductance[b];
        // Only a lower-resistance cell into the high group narrows anything.
        if (gb <= ga) continue;
        // Conductance is updated first and then inverted: 0.10 with 0.02 replaced by 0.03 becomes
        // 0.11, so about 9.1 instead of 10.
        const double newHigh = 1 / (G_[hi] + gb - ga);
        const double newLow = 1 / (G_[lo] + ga - gb);
        const double spread =
            std::max({othersHi, newHigh, newLow}) - std::min({othersLo, newHigh, newLow});
        // Has to shrink by more than the slack, so rounding alone cannot keep the rounds going.
        if (spread >= bestSpread - 1e-12) continue;
        // Stricter than voltageAllows: both groups must end within the limit, even one that was
        // over it before.
        if (goal_.limitVoltage && (spreadWithout(gmax, slotA, pool_.voltage[b]) > goal_.voltageLimit + 1e-12 ||
                                   spreadWithout(gmin, slotB, pool_.voltage[a]) > goal_.voltageLimit + 1e-12))
          continue;
        bestSpread = spread;
        bestA = slotA;
        bestB = slotB;
      }
    }
    work_ += static_cast<std::int64_t>(P_) * P_;
    if (bestA < 0) break;
    exchange(bestA, bestB);
  }
  keepIfBest();
}

// --- every grouping ---

namespace {

// Needs n to be at least S·P. Four cells in two groups of two give 4! / (2!² · 2!) = 3; a fifth
// cell makes it 5 · 3 = 15. Logarithms are used because the factorials themselves soon exceed a
// double.
double groupings(int n, int series, int parallel) {
  // C(n, S·P) · (S·P)! / ((P!)^S · S!), in logarithms.
  const int need = series * parallel;
  const double log = std::lgamma(n + 1.0) - std::lgamma(n - need + 1.0) - series * std::lgamma(parallel + 1.0) -
                     std::lgamma(series + 1.0);
  return std::exp(log);
}

// Depth-first walk over the cells: each is left out, put into an open group or used to open the
// next one. searchAll fills the leading members by position, so their order must match the
// initializer there.
struct Exhaustive {
  const Pool& pool;
  const Goal& goal;
  // spareRoom is n − S·P. As no more cells than that are left out and no group exceeds P, every
  // group is full at a leaf.
  int S, P, n, spareRoom;
  std::vector<int> group;  // per cell: its group, or -1
  std::vector<int> size;
  std::vector<double> C, G, hi, lo;
  int opened = 0, spares = 0;
  Score best = {};
  bool found = false;
  std::vector<int> bestGroup = {};

  void leaf() {
    double maxC = -kInf, minC = kInf, maxG = -kInf, minG = kInf, totalC = 0, sumR = 0, excess = 0;
    for (int g = 0; g < S; ++g) {
      const auto i = static_cast<std::size_t>(g);
      maxC = std::max(maxC, C[i]);
      minC = std::min(minC, C[i]);
      maxG = std::max(maxG, G[i]);
      minG = std::min(minG, G[i]);
      totalC += C[i];
      sumR += G[i] > 0 ? 1 / G[i] : 0;
      excess += excessOf(goal, hi[i] - lo[i]);
    }
    const Score s = scoreFrom(goal, figuresOf(maxC, minC, maxG, minG, totalC, sumR, S), excess);
    // found lets the first leaf in, since best holds no real score yet. Among equals the earliest
    // stays.
    if (!found || better(s, best)) {
      best = s;
      bestGroup = group;
      found = true;
    }
  }

  void place(int cell, int g) {
    const auto i = static_cast<std::size_t>(g), c = static_cast<std::size_t>(cell);
    // A maximum or minimum cannot be undone by subtraction, so the old values are kept and
    // restored after the visit; the sums are simply taken back.
    const double savedHi = hi[i], savedLo = lo[i];
    group[c] = g;
    ++size[i];
    C[i] += pool.capacity[c];
    G[i] += pool.conductance[c];
    hi[i] = std::max(hi[i], pool.voltage[c]);
    lo[i] = std::min(lo[i], pool.voltage[c]);
    visit(cell + 1);
    hi[i] = savedHi;
    lo[i] = savedLo;
    C[i] -= pool.capacity[c];
    G[i] -= pool.conductance[c];
    --size[i];
    group[c] = -1;
  }

  // Groups are opened in the order of their first cell, so each grouping is met once.
  void visit(int cell) {
    if (cell == n) {
      leaf();
      return;
    }
    if (spares < spareRoom) {
      ++spares;
      visit(cell + 1);
      --spares;
    }
    for (int g = 0; g < opened; ++g)
      if (size[static_cast<std::size_t>(g)] < P) place(cell, g);
    // Only the next unopened group is offered, so cell 0 of four can go to group 0 alone. Two
    // groups of two are thus met in 3 ways, not in the 6 with the group numbers swapped.
    if (opened < S) {
      ++opened;
      place(cell, opened - 1);
      --opened;
    }
  }
};

}  // namespace

bool searchAll(const Pool& pool, const Goal& goal, int series, int parallel, Layout& out) {
  const int n = static_cast<int>(pool.size());
  // Too many groupings: out is left untouched, and false tells the caller that no result was
  // written.
  if (groupings(n, series, parallel) > kExhaustiveLeaves) return false;
  // hi and lo start at opposite infinities so that the first cell placed in a group sets both.
  Exhaustive e{pool, goal, series, parallel, n, n - series * parallel, std::vector<int>(static_cast<std::size_t>(n), -1),
               std::vector<int>(static_cast<std::size_t>(series), 0), std::vector<double>(static_cast<std::size_t>(series), 0),
               std::vector<double>(static_cast<std::size_t>(series), 0),
               std::vector<double>(static_cast<std::size_t>(series), -kInf),
               std::vector<double>(static_cast<std::size_t>(series), kInf)};
  e.visit(0);
  if (!e.found) return false;
  out.series = series;
  out.parallel = parallel;
  out.slots.clear();
  out.spares.clear();
  // Collects the cells group by group. Each has exactly P, so group g lands in slots g·P onward,
  // the arrangement scoreOf reads.
  for (int g = 0; g < series; ++g)
    for (int c = 0; c < n; ++c)
      if (e.bestGroup[static_cast<std::size_t>(c)] == g) out.slots.push_back(c);
  for (int c = 0; c < n; ++c)
    if (e.bestGroup[static_cast<std::size_t>(c)] < 0) out.spares.push_back(c);
  return true;
}

}  // namespace varnodek::sorting::detail
