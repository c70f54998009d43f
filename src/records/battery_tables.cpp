// The battery records' list and history as tables of texts, in the language shown: what the
// 电池档案 window shows, its files hold and the command line prints.
#include "records/battery_tables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <array>
#include <cstdio>

#include "cells/combined_grade.h"
#include "records/self_discharge_check.h"
#include "util/translated_text.h"

namespace varnodek::records {

namespace {

struct BatteryTables {
  Q_DECLARE_TR_FUNCTIONS(BatteryTables)
};

std::string tx(const char* source) { return BatteryTables::tr(source).toStdString(); }

std::string fixed(const std::optional<double>& v, int decimals) {
  if (!v) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, *v);
  return buf;
}

std::string stamp(const std::optional<log::TimeMs>& ms) {
  if (!ms) return {};
  return QDateTime::fromMSecsSinceEpoch(*ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

constexpr std::array<const char*, log::kBatteryStateCount> kStateTexts = {
    QT_TRANSLATE_NOOP("BatteryTables", "待测"), QT_TRANSLATE_NOOP("BatteryTables", "已测"),
    QT_TRANSLATE_NOOP("BatteryTables", "库存"), QT_TRANSLATE_NOOP("BatteryTables", "已组包"),
    QT_TRANSLATE_NOOP("BatteryTables", "报废")};
constexpr std::array<const char*, log::kBatteryStateCount> kStateWords = {"incoming", "tested", "in-stock", "in-pack",
                                                                          "scrapped"};

std::string gradeText(const std::optional<std::string>& grade) {
  if (!grade) return {};
  return *grade == cells::kPendingGrade ? translated({"Cells", cells::kPendingGrade, {}}).toStdString() : *grade;
}

std::string packText(const std::optional<log::RowId>& pack, int group, int position) {
  if (!pack) return {};
  return "#" + std::to_string(*pack) + " " + std::to_string(group) + "-" + std::to_string(position);
}

std::string fieldText(log::BatteryField field) {
  switch (field) {
    case log::BatteryField::kModel: return tx(QT_TRANSLATE_NOOP("BatteryTables", "型号"));
    case log::BatteryField::kNominalCapacity: return tx(QT_TRANSLATE_NOOP("BatteryTables", "标称容量"));
    case log::BatteryField::kState: return tx(QT_TRANSLATE_NOOP("BatteryTables", "状态"));
    case log::BatteryField::kLocation: return tx(QT_TRANSLATE_NOOP("BatteryTables", "位置"));
    case log::BatteryField::kNotes: return tx(QT_TRANSLATE_NOOP("BatteryTables", "备注"));
  }
  return {};
}

std::string changeValue(log::BatteryField field, const std::string& value) {
  if (field == log::BatteryField::kState) {
    const int n = std::atoi(value.c_str());
    if (log::isBatteryState(n)) return stateText(static_cast<log::BatteryState>(n));
  }
  return value;
}

}  // namespace

std::string stateText(log::BatteryState state) {
  const int n = static_cast<int>(state);
  return log::isBatteryState(n) ? tx(kStateTexts[static_cast<std::size_t>(n - 1)]) : std::string();
}

std::optional<log::BatteryState> stateFromText(std::string_view text) {
  for (int n = 1; n <= log::kBatteryStateCount; ++n) {
    const auto s = static_cast<log::BatteryState>(n);
    const auto i = static_cast<std::size_t>(n - 1);
    if (text == kStateWords[i] || text == kStateTexts[i] || text == stateText(s)) return s;
  }
  return std::nullopt;
}

const char* stateWord(log::BatteryState state) {
  const int n = static_cast<int>(state);
  return log::isBatteryState(n) ? kStateWords[static_cast<std::size_t>(n - 1)] : "";
}

TextTable batteryListTable(const std::vector<log::BatterySummary>& batteries) {
  TextTable t({" ", tx(QT_TRANSLATE_NOOP("BatteryTables", "编号")), tx(QT_TRANSLATE_NOOP("BatteryTables", "型号")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "内阻(mΩ)")), tx(QT_TRANSLATE_NOOP("BatteryTables", "电压(V)")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "温度(℃)")), tx(QT_TRANSLATE_NOOP("BatteryTables", "容量(mAh)")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "自放电(mV/天)")), tx(QT_TRANSLATE_NOOP("BatteryTables", "等级")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "状态")), tx(QT_TRANSLATE_NOOP("BatteryTables", "位置")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "电池组")), tx(QT_TRANSLATE_NOOP("BatteryTables", "最后测量"))});
  t.setTextColumns({1});
  int n = 0;
  for (const log::BatterySummary& b : batteries) {
    t.addRow({std::to_string(++n), b.cellId, b.model, fixed(b.resistanceMilliohm, 3), fixed(b.voltageVolt, 3),
              fixed(b.temperatureCelsius, 1), fixed(b.capacityMilliampHour, 1),
              fixed(b.selfDischargeMillivoltPerDay, 2), gradeText(b.grade), stateText(b.state), b.location,
              packText(b.packId, b.packGroup, b.packPosition), stamp(b.lastMeasuredMs)});
  }
  return t;
}

TextTable batteryHistoryTable(const std::vector<log::BatteryEvent>& events) {
  TextTable t({" ", tx(QT_TRANSLATE_NOOP("BatteryTables", "时间")), tx(QT_TRANSLATE_NOOP("BatteryTables", "事件")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "来源")), tx(QT_TRANSLATE_NOOP("BatteryTables", "内阻(mΩ)")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "电压(V)")), tx(QT_TRANSLATE_NOOP("BatteryTables", "温度(℃)")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "容量(mAh)")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "自放电(mV/天)")), tx(QT_TRANSLATE_NOOP("BatteryTables", "等级")),
               tx(QT_TRANSLATE_NOOP("BatteryTables", "说明"))});
  int n = 0;
  for (const log::BatteryEvent& e : events) {
    TextTable::Row row{std::to_string(++n), stamp(e.atMs)};
    switch (e.kind) {
      case log::BatteryEventKind::kCapture: {
        const log::CaptureRow& c = e.capture;
        std::string note;
        if (c.removed)
          note = tx(QT_TRANSLATE_NOOP("BatteryTables", "已撤销"));
        else if (c.replaced)
          note = tx(QT_TRANSLATE_NOOP("BatteryTables", "已被复测"));
        else if (c.replaces)
          note = tx(QT_TRANSLATE_NOOP("BatteryTables", "复测"));
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "采集")), e.sessionName,
                               fixed(c.capture.resistanceMilliohm, 3), fixed(c.capture.voltageVolt, 3),
                               fixed(c.capture.temperatureCelsius, 1), "", "", c.capture.grade, note});
        break;
      }
      case log::BatteryEventKind::kCapacity: {
        const log::CapacityResult& r = e.capacity.result;
        std::string note;
        if (r.energyWattHour) note += fixed(r.energyWattHour, 2) + " Wh ";
        if (r.dcResistanceMilliohm) note += "DCIR " + fixed(r.dcResistanceMilliohm, 2) + " mΩ ";
        if (r.endVoltageVolt) note += fixed(r.endVoltageVolt, 3) + " V";
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "容量")), e.capacity.fileName, "", "", "",
                               fixed(r.capacityMilliampHour, 1), "", "", note});
        break;
      }
      case log::BatteryEventKind::kSelfDischarge: {
        const log::SelfDischargeRecord& s = e.selfDischarge.record;
        row.insert(row.end(),
                   {tx(QT_TRANSLATE_NOOP("BatteryTables", "自放电")), "", fixed(s.resistanceMilliohm, 3),
                    fixed(s.voltageVolt, 3), fixed(s.temperatureCelsius, 1), "", fixed(s.millivoltPerDay, 2),
                    translated(selfDischargeVerdictText(s.verdict)).toStdString(), fixed(s.dropMillivolt, 1) + " mV"});
        break;
      }
      case log::BatteryEventKind::kPack: {
        const log::PackMove& p = e.pack;
        row.insert(row.end(), {p.joined ? tx(QT_TRANSLATE_NOOP("BatteryTables", "组包"))
                                        : tx(QT_TRANSLATE_NOOP("BatteryTables", "离开电池组")),
                               e.sessionName, "", "", "", "", "", "",
                               packText(p.packId, p.group, p.position) + " " + std::to_string(p.series) + "S" +
                                   std::to_string(p.parallel) + "P"});
        break;
      }
      case log::BatteryEventKind::kChange: {
        const log::BatteryChange& c = e.change;
        row.insert(row.end(), {tx(QT_TRANSLATE_NOOP("BatteryTables", "修改")), "", "", "", "", "", "", "",
                               fieldText(c.field) + ": " + changeValue(c.field, c.oldValue) + " → " +
                                   changeValue(c.field, c.newValue)});
        break;
      }
    }
    t.addRow(std::move(row));
  }
  return t;
}

}  // namespace varnodek::records
