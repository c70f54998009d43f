// The narrow view a round's controller reaches its window through: the string and the round,
// the block offered with what to compare it with, every take of the round with its level,
// the live reading judged against the block's baseline, and the operator's cues.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "log/maintenance_rounds.h"
#include "protocol/live_sample.h"
#include "rounds/alarm_levels.h"
#include "rounds/baseline.h"

namespace varnodek::maintenance {

// A block's take in this round, judged with the round as it stands.
struct TakenBlock {
  log::RowId takeId = 0;
  int position = 0;
  std::string batteryId;
  log::BlockTake take;
  rounds::Baseline baseline;
  double percentAboveBaseline = 0;
  rounds::Judgement judgement;
};

// What the operator sees at the probes: the block to measure, last round's value and the
// baseline beside the live reading.
struct BlockOffer {
  int position = 0;  // 1..blockCount
  int blockCount = 0;
  std::string batteryId;
  // The block's latest earlier round (its own battery's), when there is one.
  std::optional<double> lastResistanceMilliohm;
  std::optional<double> lastVoltageVolt;
  std::optional<std::int64_t> lastRoundDays;
  // The baseline that does not move with the round; none: the round's median stands in.
  std::optional<rounds::Baseline> baseline;
  std::optional<TakenBlock> take;  // this round's, when the block was measured already
};

// The live reading against the offered block's baseline.
struct LiveJudgement {
  rounds::Baseline baseline;
  double percentAboveBaseline = 0;
  rounds::AlarmLevel level = rounds::AlarmLevel::Ok;
};

struct RoundProgress {
  std::optional<log::RowId> roundId;  // none until the round enters the log
  log::RoundState state = log::RoundState::kRunning;
  int taken = 0;  // positions with a take
  int blockCount = 0;
  log::RoundFigures figures;
};

class RoundView {
 public:
  virtual ~RoundView() = default;

  virtual void stringChanged(const log::StringRow& string) = 0;
  virtual void progressChanged(const RoundProgress& progress) = 0;
  virtual void blockOffered(const BlockOffer& offer) = 0;
  // Every position's take (by position - 1, none for a block not measured yet): the levels
  // move with the round's median as blocks are taken.
  virtual void takesChanged(const std::vector<std::optional<TakenBlock>>& takes) = 0;
  // A short sound and a flash: the block was taken and is in the log.
  virtual void taken(int position) = 0;
  virtual void liveReading(const LiveSample& sample, const std::optional<LiveJudgement>& judgement) = 0;
  // Live readings coming, or none for a while (the probes' reading is then not shown as now).
  virtual void readingsComingChanged(bool coming) = 0;
  // The rounds left running or paused, newest first; empty hides the offer.
  virtual void resumeOffered(const std::vector<log::RoundRow>& rounds) = 0;
  virtual void setStatusText(const QString& text) = 0;
};

}  // namespace varnodek::maintenance
