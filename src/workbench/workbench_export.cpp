// The session's workbook: a cells sheet with typed numbers and a summary sheet with the
// statistics and the profile; numbered SortN.xlsx, never overwriting (the export's rules).
#include <QCoreApplication>
#include <QDateTime>
#include <cmath>
#include <cstdio>

#include "export/csv_export.h"
#include "export/workbook_export.h"
#include "table/text_table.h"
#include "workbench/session_tables.h"
#include "workbench/workbench_controller.h"

namespace varnodek {

namespace {

constexpr const char* kBaseName = "Sort";

// The sheets' texts in the language the window shows, so a workbook reads as the table did.
struct WorkbenchExport {
  Q_DECLARE_TR_FUNCTIONS(WorkbenchExport)
};

std::string tx(const QString& text) { return text.toStdString(); }

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string localText(log::TimeMs ms, const char* format) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QString::fromLatin1(format)).toStdString();
}

std::string verdictText(int verdict) {
  switch (verdict) {
    case 1: return "PASS";
    case 2: return "WARNING";
    case 3: return "FAIL";
    default: return "";
  }
}

}  // namespace

// The session's cells as the workbench table shows them, numbered from 1 in column 0.
TextTable sessionCellsTable(const std::vector<WorkbenchCell>& cells) {
  TextTable t({" ", tx(WorkbenchExport::tr("电池编号")), tx(WorkbenchExport::tr("日期")), tx(WorkbenchExport::tr("时间")), tx(WorkbenchExport::tr("内阻(mΩ)")), tx(WorkbenchExport::tr("电压(V)")), tx(WorkbenchExport::tr("温度(℃)")), tx(WorkbenchExport::tr("仪器判定")), tx(WorkbenchExport::tr("等级")), tx(WorkbenchExport::tr("复测次数")), tx(WorkbenchExport::tr("离群"))});
  int n = 0;
  for (const auto& c : cells) {
    t.addRow({std::to_string(++n), c.cellId, localText(c.capturedMs, "yy-M-d"), localText(c.capturedMs, "H:m:s"),
              fixed(c.resistanceMilliohm, 3), fixed(c.voltageVolt, 3),
              c.temperatureCelsius ? fixed(*c.temperatureCelsius, 1) : std::string(), verdictText(c.instrumentVerdict),
              c.grade, std::to_string(c.retests), c.outlier ? tx(WorkbenchExport::tr("是")) : ""});
  }
  return t;
}

TextTable sessionSummaryTable(const QString& name, const sorting::GradeProfile& profile,
                              const WorkbenchStatistics& s) {
  TextTable t({" ", tx(WorkbenchExport::tr("项目")), tx(WorkbenchExport::tr("内阻(mΩ)")), tx(WorkbenchExport::tr("电压(V)")), "", "", ""});
  const auto opt = [](const std::optional<double>& v, int d) { return v ? fixed(*v, d) : std::string(); };
  t.addRow({"", tx(WorkbenchExport::tr("会话")), name.toStdString()});
  t.addRow({"", tx(WorkbenchExport::tr("分选方案")), profile.name});
  t.addRow({"", tx(WorkbenchExport::tr("电池数")), std::to_string(s.resistance.count)});
  const bool any = s.resistance.count > 0;
  t.addRow({"", tx(WorkbenchExport::tr("平均值")), any ? fixed(s.resistance.mean, 3) : "", any ? fixed(s.voltage.mean, 4) : ""});
  t.addRow({"", tx(WorkbenchExport::tr("标准差")), opt(s.resistance.sampleSd, 3), opt(s.voltage.sampleSd, 4)});
  t.addRow({"", tx(WorkbenchExport::tr("最小值")), any ? fixed(s.resistance.min, 3) : "", any ? fixed(s.voltage.min, 3) : ""});
  t.addRow({"", tx(WorkbenchExport::tr("最大值")), any ? fixed(s.resistance.max, 3) : "", any ? fixed(s.voltage.max, 3) : ""});
  t.addRow({"", tx(WorkbenchExport::tr("极差")), any ? fixed(s.resistance.range, 3) : "", any ? fixed(s.voltage.range, 3) : ""});
  t.addRow({});
  t.addRow({"", tx(WorkbenchExport::tr("等级")), tx(WorkbenchExport::tr("数量")), tx(WorkbenchExport::tr("占比(%)"))});
  for (const auto& g : s.grades) t.addRow({"", g.grade, std::to_string(g.count), fixed(g.share * 100, 1)});
  t.addRow({});
  t.addRow({"", tx(WorkbenchExport::tr("等级")), tx(WorkbenchExport::tr("颜色")), tx(WorkbenchExport::tr("内阻下限(mΩ)")), tx(WorkbenchExport::tr("内阻上限(mΩ)")), tx(WorkbenchExport::tr("电压下限(V)")), tx(WorkbenchExport::tr("电压上限(V)"))});
  for (const auto& b : profile.bins) {
    t.addRow({"", b.name, b.colour, b.minResistanceMilliohm ? fixed(*b.minResistanceMilliohm, 3) : "",
              fixed(b.maxResistanceMilliohm, 3), fixed(b.minVoltageVolt, 3), fixed(b.maxVoltageVolt, 3)});
  }
  return t;
}

TextTable packGroupsTable(const log::PackRecord& pack) {
  TextTable t({" ", tx(WorkbenchExport::tr("组")), tx(WorkbenchExport::tr("位置")), tx(WorkbenchExport::tr("电池编号")), tx(WorkbenchExport::tr("内阻(mΩ)")), tx(WorkbenchExport::tr("电压(V)"))});
  int n = 0;
  for (const auto& c : pack.cells) {
    t.addRow({std::to_string(++n), std::to_string(c.group), std::to_string(c.position), c.cellId,
              fixed(c.resistanceMilliohm, 3), fixed(c.voltageVolt, 3)});
  }
  return t;
}

ExportResult WorkbenchController::exportWorkbook(const std::filesystem::path& folder) const {
  const TextTable cells = sessionCellsTable(cells_);
  const TextTable summary = sessionSummaryTable(name_, profile_, statistics_);
  const TextTable groups = pack_ ? packGroupsTable(*pack_) : TextTable();
  std::vector<SheetSpec> sheets = {{tx(WorkbenchExport::tr("电池")), &cells, {1, cells.columnCount() - 1}},
                                   {tx(WorkbenchExport::tr("统计")), &summary, {1, summary.columnCount() - 1}}};
  if (pack_) sheets.push_back({tx(WorkbenchExport::tr("分组")), &groups, {1, groups.columnCount() - 1}});
  return SaveWorkbook(sheets, folder, kBaseName);
}

ExportResult WorkbenchController::exportPackCsv(const std::filesystem::path& folder) const {
  if (!pack_) return {false, folder, "no pack"};
  const TextTable groups = packGroupsTable(*pack_);
  return SaveTableCsv(groups, {1, groups.columnCount() - 1}, folder, "Pack");
}

ExportResult WorkbenchController::exportCsv(const std::filesystem::path& folder) const {
  const TextTable cells = sessionCellsTable(cells_);
  return SaveTableCsv(cells, {1, cells.columnCount() - 1}, folder, kBaseName);
}

}  // namespace varnodek
