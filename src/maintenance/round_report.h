// The printed report of a maintenance round: the string and the round's figures, each
// block's R, V, % above its baseline and level, the round as bars by level with each block's
// baseline, the blocks to check or replace, and the comparison with the round before.
// Painted by the report layer (Qt Gui, no widgets).
#pragma once

#include <QString>

#include "maintenance/judged_round.h"
#include "report/report_document.h"

namespace varnodek::maintenance {

struct RoundReportFacts {
  QString bench;
  QString operatorName;  // empty: the round's own operator
  report::PaperSize paper = report::PaperSize::kA4;
};

// The round's bars as the report and the window draw them: one bar per block in position
// order (a skipped one empty), in the series of its level (OK, 注意, 更换), with its baseline
// as the mark.
report::BarChart roundBarChart(const rounds::RoundOverview& overview, int blockCount);

// The report of a judged round (judged.ok()).
report::ReportDocument roundReport(const JudgedRound& judged, const RoundReportFacts& facts);

// The base name of the numbered files: RoundReport1.pdf ...
inline constexpr const char* kRoundReportBaseName = "RoundReport";

}  // namespace varnodek::maintenance
