// The list's and the history's texts: numbers with the decimals the workbench shows, times in
// local time, an event said in words with what it changed.
#include "records/battery_tables.h"

#include <QCoreApplication>
#include <array>
#include <cstdio>

#include "cells/combined_grade.h"
#include "protocol/value_text.h"
#include "records/self_discharge_check.h"
#include "rounds/alarm_levels.h"
#include "table/log_tables.h"
#include "util/translated_text.h"

namespace varnodek::records {

namespace {

// Turns battery summaries and history events into rows of text whose cells line up with a header
// and a list of column kinds. Both table builders number their rows from 1, format values through
// the small helpers here and leave a cell empty where a value is missing. Header, kinds and rows
// are matched by position alone, so a column added to one must be added to the others at the same
// place. Display texts are kept as source strings and translated when a table is built, not when
// the program starts.
struct BatteryTables {
  Q_DECLARE_TR_FUNCTIONS(BatteryTables)
};

// The source must be marked with QT_TRANSLATE_NOOP under the context "BatteryTables", the one this
// tr looks in; a text without a translation comes back as it is.
std::string tx(const char* source) { return BatteryTables::tr(source).toStdString(); }

// snprintf ends the text within the buffer, so a number too long for it is cut at 63 characters
// instead of overrunning.
std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A missing value becomes an empty cell, not a zero, which would read as a measurement.
std::string opt(const std::optional<double>& v, int decimals) { return v ? fixed(*v, decimals) : std::string(); }

// source is the text to translate for display; word is fixed and stays the same in every language.
struct StateName {
  log::BatteryState state;
  const char* source;
  const char* word;
};
// A new state needs its row here. If kBatteryStateCount grew without one, the last entry would
// hold null pointers, and stateFromText would compare its text with them.
constexpr std::array<StateName, log::kBatteryStateCount> kStates = {{
    {log::BatteryState::kIncoming, QT_TRANSLATE_NOOP("BatteryTables", "待测"), "incoming"},
    {log::BatteryState::kTested, QT_TRANSLATE_NOOP("BatteryTables", "已测"), "tested"},
    {log::BatteryState::kInStock, QT_TRANSLATE_NOOP("BatteryTables", "库存"), "in-stock"},
    {log::BatteryState::kInPack, QT_TRANSLATE_NOOP("BatteryTables", "已组包"), "in-pack"},
    {log::BatteryState::kScrapped, QT_TRANSLATE_NOOP("BatteryTables", "报废"), "scrapped"},
}};

// Gives the untranslated text, so the caller has to pass it through tr. The return after the
// switch covers a value outside the enumerators.
const char* fieldSource(log::BatteryField field) {
  switch (field) {
    case log::BatteryField::kModel: return QT_TRANSLATE_NOOP("BatteryTables", "型号");
    case log::BatteryField::kNominalCapacity: return QT_TRANSLATE_NOOP("BatteryTables", "标称容量");
    case log::BatteryField::kState: return QT_TRANSLATE_NOOP("BatteryTables", "状态");
    case log::BatteryField::kLocation: return QT_TRANSLATE_NOOP("BatteryTables", "位置");
    case log::BatteryField::kNotes: return QT_TRANSLATE_NOOP("BatteryTables", "备注");
  }
  return QT_TRANSLATE_NOOP("BatteryTables", "备注");
}

// A change's value as shown: a state by its name.
std::string changeValue(log::BatteryField field, const std::string& value) {
  // Only a state is stored as a number that needs a name; the other fields are shown as stored.
  if (field != log::BatteryField::kState) return value;
  int n = 0;
  // Reads the digits as a decimal number. Any other character makes n negative, and it stays so
  // whatever digits follow: "x9" gives -1, then -10 + 9 = -1. Text that isn't a state's number is
  // then shown unchanged.
  for (const char c : value) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -1;
  return log::isBatteryState(n) ? stateText(static_cast<log::BatteryState>(n)) : value;
}

// Pack 12, group 3, position 4 gives "#12 3-4"; a battery in no pack gives an empty cell.
std::string packText(const std::optional<log::RowId>& pack, int group, int position) {
  if (!pack) return {};
  return "#" + std::to_string(*pack) + " " + std::to_string(group) + "-" + std::to_string(position);
}

// The first cell is the blank title of the row number column, so the texts passed in start at
// column 1. The bench goes last here; the history wants it elsewhere and passes false.
TextTable::Row header(std::initializer_list<const char*> sources, bool withBench) {
  TextTable::Row row{" "};
  for (const char* s : sources) row.push_back(tx(s));
  if (withBench) row.push_back(tx(QT_TRANSLATE_NOOP("BatteryTables", "工作台")));
  return row;
}

// The history's 工作台 column, after 来源.
constexpr int kHistoryBenchColumn = 4;

// The partner of header: both must get the same withBench, or the kinds would be one short of the
// columns. The list is taken by value, so the shared constant isn't changed.
TextTable::Kinds kindsOf(TextTable::Kinds kinds, bool withBench) {
  if (withBench) kinds.push_back(ColumnKind::kText);
  return kinds;
}

}  // namespace

std::string stateText(log::BatteryState state) {
  for (const StateName& s : kStates)
    if (s.state == state) return tx(s.source);
  return {};
}

// The pending grade is compared in its stored form, so the translation touches only what is shown.
std::string gradeText(const std::string& grade) {
  return grade == cells::kPendingGrade ? translated(cells::pendingGradeText()).toStdString() : grade;
}

// An unknown state gives an empty string, not null, so the result can be used as a C string
// without a check.
const char* stateWord(log::BatteryState state) {
  for (const StateName& s : kStates)
    if (s.state == state) return s.word;
  return "";
}

// The match is exact, with no trimming or folding of case: "In-Stock" is not found. The translated
// text is that of the language in use at the call.
std::optional<log::BatteryState> stateFromText(std::string_view text) {
  for (const StateName& s : kStates)
    if (text == s.word || text == s.source || text == stateText(s.state)) return s.state;
  return std::nullopt;
}

// What each column holds, for the exports: a cell ID is text in a workbook, "12345" as much as
// "B-7", and a model or a location typed as "=..." is never a formula in a CSV file.
using K = ColumnKind;
// One kind for each column of batteryListTable, in order: row number, ID, model, five numbers,
// then five texts from grade to last measured, 13 in all.
const TextTable::Kinds kListKinds{K::kCount, K::kId,     K::kText,   K::kNumber, K::kNumber, K::kNumber, K::kNumber,
                                  K::kNumber, K::kText,  K::kText,   K::kText,   K::kText,   K::kText};
// Eleven kinds for the history without the bench: row number, three texts, five numbers, then
// grade and note.
const TextTable::Kinds kHistoryKinds{K::kCount,  K::kText,   K::kText,   K::kText, K::kNumber, K::kNumber,
                                     K::kNumber, K::kNumber, K::kNumber, K::kText, K::kText};

TextTable batteryListTable(const std::vector<log::BatterySummary>& batteries, bool withBench) {
  TextTable t(header({QT_TRANSLATE_NOOP("BatteryTables", "电池编号"), QT_TRANSLATE_NOOP("BatteryTables", "型号"),
                      QT_TRANSLATE_NOOP("BatteryTables", "内阻(mΩ)"), QT_TRANSLATE_NOOP("BatteryTables", "电压(V)"),
                      QT_TRANSLATE_NOOP("BatteryTables", "温度(℃)"), QT_TRANSLATE_NOOP("BatteryTables", "容量(mAh)"),
                      QT_TRANSLATE_NOOP("BatteryTables", "自放电(mV/天)"), QT_TRANSLATE_NOOP("BatteryTables", "等级"),
                      QT_TRANSLATE_NOOP("BatteryTables", "状态"), QT_TRANSLATE_NOOP("BatteryTables", "位置"),
                      QT_TRANSLATE_NOOP("BatteryTables", "电池组"), QT_TRANSLATE_NOOP("BatteryTables", "最后测量")},
                     withBench),
              kindsOf(kListKinds, withBench));
  int n = 0;
  for (const log::BatterySummary& b : batteries) {
    // The cells follow the header's order; a missing grade is passed on as an empty string and so
    // shows as blank.
    TextTable::Row row{std::to_string(++n), b.cellId, b.model, opt(b.resistanceMilliohm, 3), opt(b.voltageVolt, 3),
                       opt(b.temperatureCelsius, 1), opt(b.capacityMilliampHour, 1),
                       opt(b.selfDischargeMillivoltPerDay, 2), gradeText(b.grade.value_or("")), stateText(b.state),
                       b.location,
                       packText(b.packId, b.packGroup, b.packPosition),
                       b.lastMeasuredMs ? localStampText(*b.lastMeasuredMs) : std::string()};
    // Last, where header and kindsOf put the bench column.
    if (withBench) row.push_back(b.bench);
    t.addRow(std::move(row));
  }
  return t;
}

TextTable batteryHistoryTable(const std::vector<log::BatteryEvent>& events, bool withBench) {
  TextTable::Row head =
      header({QT_TRANSLATE_NOOP("BatteryTables", "时间"), QT_TRANSLATE_NOOP("BatteryTables", "事件"),
              QT_TRANSLATE_NOOP("BatteryTables", "来源"), QT_TRANSLATE_NOOP("BatteryTables", "内阻(mΩ)"),
              QT_TRANSLATE_NOOP("BatteryTables", "电压(V)"), QT_TRANSLATE_NOOP("BatteryTables", "温度(℃)"),
              QT_TRANSLATE_NOOP("BatteryTables", "容量(mAh)"), QT_TRANSLATE_NOOP("BatteryTables", "自放电(mV/天)"),
              QT_TRANSLATE_NOOP("BatteryTables", "等级"), QT_TRANSLATE_NOOP("BatteryTables", "说明")},
             false);
  // A copy, since the bench's kind may be inserted and kHistoryKinds has to keep its eleven.
  TextTable::Kinds kinds = kHistoryKinds;
  // Where each event happened, beside where it came from, in view without scrolling.
  if (withBench) {
    head.insert(head.begin() + kHistoryBenchColumn, tx(QT_TRANSLATE_NOOP("BatteryTables", "工作台")));
    kinds.insert(kinds.begin() + kHistoryBenchColumn, ColumnKind::kText);
  }
  TextTable t(std::move(head), std::move(kinds));
  int n = 0;
  for (const log::BatteryEvent& e : events) {
    TextTable::Row row{std::to_string(++n), localStampText(e.atMs)};
    // Each case appends exactly nine cells, from event to note, after the number and time set
    // above: 2 + 9 = 11, the header's width. A value the event doesn't have still needs its empty
    // string, or the later cells would shift left.
    switch (e.kind) {
      case log::BatteryEventKind::kCapture: {
        const log::CaptureRow& c = e.capture;
        std::string fate;
        // The first test that holds wins: an undone capture says so even if it was also part of a
        // retest, and one that replaced another and was then replaced itself reads as replaced.
        if (c.removed) {
          fate = tx(QT_TRANSLATE_NOOP("BatteryTables", "已撤销"));
        } else if (c.replaced) {
          fate = tx(QT_TRANSLATE_NOOP("BatteryTables", "已被复测"));
        } else if (c.replaces) {
          fate = tx(QT_TRANSLATE_NOOP("BatteryTables", "复测"));
        }
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "分选采集")), e.sessionName,
                               fixed(c.capture.resistanceMilliohm, 3), fixed(c.capture.voltageVolt, 3),
                               opt(c.capture.temperatureCelsius, 1), "", "", c.capture.grade, fate});
        break;
      }
      case log::BatteryEventKind::kCapacity: {
        const log::CapacityResult& r = e.capacity.result;
        std::string note = BatteryTables::tr("第%1行").arg(r.line).toStdString();
        if (r.dcResistanceMilliohm)
          note += BatteryTables::tr("，直流内阻 %1 mΩ")
                      .arg(QString::fromStdString(fixed(*r.dcResistanceMilliohm, 2)))
                      .toStdString();
        if (r.energyWattHour)
          note +=
              BatteryTables::tr("，能量 %1 Wh").arg(QString::fromStdString(fixed(*r.energyWattHour, 2))).toStdString();
        // The voltage at the end of the test goes in the voltage column; energy and DC resistance
        // have no column, so they are in the note.
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "容量导入")), e.capacity.fileName, "",
                               opt(r.endVoltageVolt, 3), "", opt(r.capacityMilliampHour, 1), "", "", note});
        break;
      }
      case log::BatteryEventKind::kSelfDischarge: {
        const log::SelfDischargeRecord& r = e.selfDischarge.record;
        // restMs is divided by the 86,400,000 ms of a day: 216,000,000 ms reads as 2.5 days.
        const std::string note =
            BatteryTables::tr("压降 %1 mV，静置 %2 天")
                .arg(QString::fromStdString(fixed(r.dropMillivolt, 1)),
                     QString::fromStdString(fixed(static_cast<double>(r.restMs) / 86'400'000.0, 1)))
                .toStdString();
        // This event has no grade, so its verdict takes the grade column.
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "自放电复测")), "", opt(r.resistanceMilliohm, 3),
                               fixed(r.voltageVolt, 3), opt(r.temperatureCelsius, 1), "", fixed(r.millivoltPerDay, 2),
                               translated(selfDischargeVerdictText(r.verdict)).toStdString(), note});
        break;
      }
      case log::BatteryEventKind::kPack: {
        const log::PackMove& p = e.pack;
        const std::string what = p.joined ? tx(QT_TRANSLATE_NOOP("BatteryTables", "组入电池组"))
                                          : tx(QT_TRANSLATE_NOOP("BatteryTables", "离开电池组"));
        // Pack 5 of 13 series groups and 4 parallel cells, group 2, position 3, reads "#5 13S4P
        // 2-3".
        const std::string note = "#" + std::to_string(p.packId) + " " + std::to_string(p.series) + "S" +
                                 std::to_string(p.parallel) + "P " + std::to_string(p.group) + "-" +
                                 std::to_string(p.position);
        row.insert(row.end(), {what, e.sessionName, "", "", "", "", "", "", note});
        break;
      }
      case log::BatteryEventKind::kChange: {
        const log::BatteryChange& c = e.change;
        // The three texts go into a single arg call, which fills all places at once. In chained
        // calls a "%2" or "%3" inside an old value would be taken for a place and replaced.
        const std::string note =
            BatteryTables::tr("%1：“%2” → “%3”")
                .arg(BatteryTables::tr(fieldSource(c.field)), QString::fromStdString(changeValue(c.field, c.oldValue)),
                     QString::fromStdString(changeValue(c.field, c.newValue)))
                .toStdString();
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "修改")), "", "", "", "", "", "", "", note});
        break;
      }
      case log::BatteryEventKind::kRoundTake: {
        const log::RoundTakeEvent& r = e.roundTake;
        const std::string source = BatteryTables::tr("%1/%2 巡检 %3 第 %4 节")
                                       .arg(QString::fromStdString(r.siteName), QString::fromStdString(r.stringName))
                                       .arg(r.round)
                                       .arg(r.position)
                                       .toStdString();
        std::string note;
        if (!r.current) note = tx(QT_TRANSLATE_NOOP("BatteryTables", "已被复测"));
        if (r.manual) {
          // The comma goes in only when the retest note came before, so a manual take on its own
          // doesn't start with one.
          if (!note.empty()) note += BatteryTables::tr("，").toStdString();
          note += tx(QT_TRANSLATE_NOOP("BatteryTables", "手动采集"));
        }
        // The range is tested before the cast, so a missing level or one outside 0 to 2 leaves the
        // cell empty instead of naming a level that doesn't exist.
        const std::string level =
            r.level && *r.level >= 0 && *r.level <= 2
                ? translated(rounds::levelName(static_cast<rounds::AlarmLevel>(*r.level))).toStdString()
                : std::string();
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "巡检")), source, fixed(r.resistanceMilliohm, 3),
                               fixed(r.voltageVolt, 3), opt(r.temperatureCelsius, 1), "", "", level, note});
        break;
      }
    }
    // Done once after the switch, so the cases needn't know of the bench. The index is the one
    // used for header and kinds, and counts on the nine cells being there already.
    if (withBench) row.insert(row.begin() + kHistoryBenchColumn, e.bench);
    t.addRow(std::move(row));
  }
  return t;
}

}  // namespace varnodek::records
