// Puts the window on a fake port into a scene for a screenshot: "live" (linked, counts,
// a PASS reading), "stale" (that reading after the line went quiet), "table" (a download
// of 20 records), "table-end" (60 records scrolled to the end), "log" (the 测量记录
// window after that download), "log-damaged" (that download with a stored value changed
// on the disk), "log-gone" (the box after the log file was deleted under the running host),
// "log-sort" (it showing a sorting session), "help" or "fail" (the real boxes), "sort" (the
// 电池分选 window after a few cells), "sort-history" (it while the main window shows 历史数据),
// "sort-regrade" (its profile edited), "sort-outlier" (its histogram with one far cell),
// "sort-pack" (the pack builder on them), "sort-labels" (their labels previewed), "sort-resume" (its
// resume bar), "sort-profiles" (the profile dialog, with limits on capacity, self-discharge and
// DC resistance), "sort-known" (known cells measured again: their records beside the readings),
// "sort-remeasure" (the 自放电复测 mode after a re-measure two weeks on), "cells" (the 电池档案
// window over two sessions and an import), "cells-import" (its import dialog over a GB18030 file),
// "cells-labels" (its 打印标签 dialog over six chosen batteries), "records-pack" (the 组包 dialog
// with a kept 4S3P pack), "records-pack-labels" (that pack's labels previewed),
// "diagnosis" (the 串口诊断 dialog alone over the ports of the environment, the window not yet
// linked), "round" (the 巡检 window on a 24-block string a month after its first round, block 7
// taken 60 % up, block 8 on the probes 30 % up), "round-overview" (its 电池组概览 tab: the blocks
// worst first and block 7's trend), "server-log" and "server-cells" (the 测量记录 and 电池档案
// windows over two benches' data on a PostgreSQL server of the scene's own, a battery both
// measured shown), "server-round" (电池档案 there on a string's block another bench took in a
// round), "server-away" (the 测量记录 window's banner while the server is away),
// "reports-menu" (工具 open at its 报告 submenu). A second
// argument "en" shows it in English.
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTableWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>

#include "log/sqlite_db.h"
#include "protocol/reply.h"
#include "records/capacity_import.h"
#include "records/profile_grader.h"
#include "support/fake_comm.h"
#include "support/pg_server.h"
#include "support/two_benches.h"
#include "ui/battery_list_model.h"
#include "ui/battery_pack_dialog.h"
#include "ui/battery_window.h"
#include "ui/capacity_import_dialog.h"
#include "ui/host_application.h"
#include "ui/label_print_dialog.h"
#include "ui/log_keeper.h"
#include "ui/log_window.h"
#include "ui/main_window.h"
#include "ui/server_dialog.h"
#include "records/server_settings.h"
#include "ui/pack_dialog.h"
#include "ui/port_diagnosis_dialog.h"
#include "ui/round_window.h"
#include "ui/workbench_window.h"
#include "workbench/profile_json.h"
#include "workbench/profile_store.h"

using namespace varnodek;

namespace {

// A cell put on the probes and held: open probes, then four readings, in the range the
// instrument would take (three decimals below 32 mΩ, two below 327 mΩ, else one).
void playCell(TForm1& form, testing::FakeComm& comm, int microOhm, int millivolt) {
  LiveFields l;
  l.resistance = kRawOverload;
  l.voltage = kRawVoltageOverload;
  form.controller().comunicationTimer();
  comm.push(encodeLiveReply(1, l));
  l.rangeCode = microOhm < 32000 ? 0 : microOhm < 320000 ? 1 : 2;
  l.resistance = static_cast<std::uint16_t>(microOhm / (l.rangeCode == 0 ? 1 : l.rangeCode == 1 ? 10 : 100));
  l.voltage = static_cast<std::uint16_t>(millivolt);
  l.temperature = 251;
  l.verdict = 1;
  for (int i = 0; i < 4; ++i) {
    form.controller().comunicationTimer();
    comm.push(encodeLiveReply(1, l));
  }
}

// Two sorting sessions of a crate and a capacity file imported, some cells moved to stock,
// then 工具 > 电池档案 at the display's corner with one battery shown; or the import
// dialog over a GB18030 file of the next crate.
void showBatteryRecords(TForm1& form, const QTemporaryDir& scratch, bool importDialog) {
  log::MeasurementLog* log = form.logKeeper().current();
  if (log == nullptr || log->batteryRecords() == nullptr) return;
  records::attachGrader(*log);
  sorting::GradeProfile profile;
  profile.name = "18650";
  profile.bins = {{"A", "#2E7D32", 22.0, std::nullopt, 3.55, 3.75}, {"B", "#F9A825", 26.0, std::nullopt, 3.5, 3.8}};
  const std::string json = profileToJson(profile);
  const log::TimeMs start = QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toMSecsSinceEpoch();
  constexpr log::TimeMs kDay = 24 * 3600 * 1000LL;
  std::string file = "Cell ID,Capacity(mAh),DCIR(mOhm),End V,Tested\r\n";
  for (int pass = 0; pass < 2; ++pass) {
    const auto session =
        log->beginSortSession({pass == 0 ? "来料 03-02" : "复测 03-16", json, start + pass * 14 * kDay});
    for (int i = 0; i < 36; ++i) {
      log::Capture c;
      char id[16];
      std::snprintf(id, sizeof id, "LG%05d", 2401 + i);
      c.cellId = id;
      c.capturedMs = start + pass * 14 * kDay + i * 7000;
      c.resistanceMilliohm = 19.5 + (i * 37 % 60) / 10.0 + pass * 0.15;
      c.voltageVolt = 3.62 + (i * 13 % 10) / 100.0 - pass * 0.004;
      c.temperatureCelsius = 24.5;
      c.instrumentVerdict = 1;
      c.grade = sorting::gradeOf(profile, c.resistanceMilliohm, c.voltageVolt);
      log->appendCapture(session.value, c);
      if (pass == 0) {
        char row[96];
        std::snprintf(row, sizeof row, "%s,%d,%.1f,2.750,2026-03-09 %02d:%02d\r\n", id, 2890 + (i * 53 % 160),
                      c.resistanceMilliohm + 12, 10 + i / 6, (i % 6) * 10);
        file += row;
      }
    }
  }
  cells::CapacityMapping mapping;
  mapping.id.header = "Cell ID";
  mapping.capacity.header = "Capacity(mAh)";
  mapping.capacityUnit = cells::Unit::MilliampHour;
  mapping.dcResistance.header = "DCIR(mOhm)";
  mapping.endVoltage.header = "End V";
  mapping.testDate.header = "Tested";
  if (auto plan = records::planCapacityImport(*log->batteryRecords(), file, "capacity-0309.csv", mapping); plan.ok())
    records::runCapacityImport(*log->batteryRecords(), plan.value, true, start + 7 * kDay);
  std::vector<std::string> stock;
  for (int i = 0; i < 12; ++i) stock.push_back("LG0" + std::to_string(2401 + i));
  log::BatteryEdit edit;
  edit.state = log::BatteryState::kInStock;
  edit.location = "箱3";
  edit.model = "18650 3000 mAh";
  log->batteryRecords()->editBatteries(stock, edit, start + 15 * kDay);

  form.openBatteryWindow();
  BatteryWindow* w = form.batteryWindow();
  w->move(0, 0);
  // A battery chosen in the whole list.
  w->list()->selectRow(4);
  if (!importDialog) return;
  // The next crate's file, as a Chinese Windows tester writes it: GB18030, semicolons,
  // decimal commas; one cell it cannot read.
  const std::string gb =
      "\xB1\xE0\xBA\xC5;\xC8\xDD\xC1\xBF(mAh);\xC4\xDA\xD7\xE8(m\xA6\xB8)\r\n"
      "LG02401;2987,5;31,2\r\nLG02402;3001;30,8\r\nLG02403;2950,0;32,1\r\nLG02499;2911,5;33,0\r\n"
      "LG02404;29x5;31,0\r\nLG02405;2990;30,4\r\n";
  const QString path = scratch.filePath(QStringLiteral("容量-0316.csv"));
  QFile out(path);
  if (out.open(QIODevice::WriteOnly)) out.write(gb.data(), static_cast<qint64>(gb.size()));
  out.close();
  w->setImportShown([path](CapacityImportDialog& d) {
    d.loadFile(path);
    d.move(0, 0);
    d.exec();
  });
  QTimer::singleShot(200, w, [w] { w->openImport(); });
}

// A string of 24 blocks, its first round a month ago, walked again through block 7 (60 %
// up) with block 8 on the probes (30 % up), the window at the display's corner.
void showRound(TForm1& form, testing::FakeComm& comm, bool overview) {
  log::MeasurementLog* log = form.logKeeper().current();
  if (log == nullptr || log->maintenanceRounds() == nullptr) return;
  log::MaintenanceRounds& rounds = *log->maintenanceRounds();
  const log::RowId site = rounds.addSite({"DC1", "", "", 1}).value;
  log::StringRecord s;
  s.site = site;
  s.name = "UPS-A";
  s.blockCount = 24;
  s.blockModel = "12V100";
  s.nominalVoltageVolt = 12;
  s.createdMs = 1;
  const log::RowId string = rounds.addString(s).value;
  const auto baseline = [](int position) { return 4.8 + (position * 37 % 11) * 0.04; };
  // Three monthly rounds; block 7 rising 8 % of its first reading a month.
  for (int months = 3; months >= 1; --months) {
    const log::TimeMs at = QDateTime::currentMSecsSinceEpoch() - months * 30LL * 86'400'000;
    const log::RowId past = rounds.beginRound({string, at, "王工"}).value;
    for (int p = 1; p <= 24; ++p) {
      const double r = baseline(p) * (p == 7 ? 1.0 + 0.08 * (3 - months) : 1.0 + 0.003 * ((p + months) % 4));
      rounds.addTake(past, {p, at, r, 13.50 + (p % 3) * 0.02, {}, false}, std::min(p + 1, 24));
    }
    rounds.setRoundState(past, log::RoundState::kFinished, at);
  }
  // Over the main window, once that is shown.
  QTimer::singleShot(300, &form, [&form, &comm, baseline, overview] {
    form.openRoundWindow();
    RoundWindow* w = form.roundWindow();
    w->operatorField()->setText(QStringLiteral("王工"));
    w->startClicked();
    for (int p = 1; p <= 7; ++p) playCell(form, comm, static_cast<int>(baseline(p) * (p == 7 ? 1600 : 1010)), 13520);
    LiveFields l;
    l.resistance = static_cast<std::uint16_t>(baseline(8) * 1300);
    l.voltage = 13480;
    l.voltageDecimals = 3;
    l.temperature = 251;
    l.verdict = 1;
    form.controller().comunicationTimer();
    comm.push(encodeLiveReply(1, l));
    w->floatVoltageField()->setText(QStringLiteral("325.4"));
    w->floatCurrentField()->setText(QStringLiteral("0.8"));
    w->roomTemperatureField()->setText(QStringLiteral("24.5"));
    w->saveFiguresClicked();
    w->resize(1400, 760);
    if (overview) w->showOverviewTab(true);
    w->move(0, 0);
  });
}

}  // namespace

int main(int argc, char** argv) {
  HostApplication app(argc, argv);
  const char* scene = argc > 1 ? argv[1] : "live";
  testing::FakeComm comm;
  WindowSeams seams;
  seams.comm = &comm;
  seams.openFile = [](const QString&) { return false; };
  // A log of the scene's own, never the user's.
  QTemporaryDir scratch;
  seams.logPath = std::filesystem::path(scratch.path().toStdString()) / "log.sqlite";
  seams.settingsFile = scratch.filePath(QStringLiteral("varnodek.conf"));
  seams.profilesPath = std::filesystem::path(scratch.path().toStdString()) / "profiles.json";
  if (argc > 2 && std::strcmp(argv[2], "en") == 0) seams.language = Language::kEnglish;
  if (std::strcmp(scene, "fail") == 0) seams.exportFolder = std::filesystem::path("/proc/varnodek-cannot-write");
  const bool awayScene = std::strcmp(scene, "server-away") == 0;
  if (std::strcmp(scene, "server") == 0 || awayScene) {
    // A server nobody runs: the status bar says it is away, the dialog's test says why.
    QSettings settings(*seams.settingsFile, QSettings::IniFormat);
    BenchServerSettings values = loadServerSettings(settings);
    values.server.host = "127.0.0.1";
    values.server.port = "1";
    values.server.database = "varnodek";
    values.server.user = "bench";
    values.benchName = QStringLiteral("工位 1");
    saveServerSettings(settings, values);
  }
  // The server scenes' own PostgreSQL, with two benches' rows; stopped when the scene ends.
  testing::PgServer server;
  const bool serverScene = std::strncmp(scene, "server-", 7) == 0 && std::strcmp(scene, "server-away") != 0;
  if (serverScene) {
    if (!server.start()) return 2;
    const std::string database = server.freshDatabase();
    const std::string conninfo = server.conninfo(database) + " sslmode=disable";
    const std::string profile = profileToJson(sorting::exampleProfiles().front());
    if (!testing::writeTwoBenches(conninfo, profile).empty()) return 2;
    if (std::strcmp(scene, "server-round") == 0 && !testing::writeBenchTwoRound(conninfo).empty()) return 2;
    // More of each bench's own cells, so the list reads like a morning's work.
    int n = 0;
    for (const auto* bench : {&testing::kBenchOne, &testing::kBenchTwo}) {
      auto store = log::pg::openServerStore(conninfo, *bench, 1000);
      if (!store.ok()) return 2;
      ++n;
      const log::RowId session =
          store.value
              ->beginSortSession({"18650 第" + std::to_string(n) + "批", profile,
                                  1'767'100'000'000 + n * 600'000})
              .value;
      for (int i = 0; i < 6; ++i) {
        log::Capture c;
        c.cellId = "B" + std::to_string(n) + "-" + std::to_string(1001 + i);
        c.capturedMs = 1'767'100'000'000 + n * 600'000 + i * 9000;
        c.resistanceMilliohm = 18.2 + (i * 37 % 23) * 0.13 + n * 0.4;
        c.voltageVolt = 3.61 + (i * 13 % 7) * 0.003;
        c.temperatureCelsius = 24.5;
        c.grade = i == 4 ? "B" : "A";
        store.value->appendCapture(session, c);
      }
    }
    QSettings settings(*seams.settingsFile, QSettings::IniFormat);
    BenchServerSettings values = loadServerSettings(settings);
    values.server.host = "127.0.0.1";
    values.server.port = std::to_string(server.port());
    values.server.database = database;
    values.server.user = testing::kAdminRole;
    values.server.sslmode = "disable";
    values.benchName = QStringLiteral("三号台");
    saveServerSettings(settings, values);
  }
  TForm1 form(std::move(seams));
  form.controller().setPause([](int) {});
  form.controller().setSettle([](int) {});
  form.controller().ComFind().stop();

  if (std::strcmp(scene, "server") == 0) {
    form.show();
    QTimer::singleShot(300, &form, [&form] {
      form.openServerDialog();
      form.serverDialog()->move(1030, 0);
      form.serverDialog()->testConnection();
    });
    return app.exec();
  }
  if (awayScene) {
    // The 测量记录 window over the bench's own log, under the banner.
    form.show();
    QTimer::singleShot(300, &form, [&form] {
      form.openLogWindow();
      form.logWindow()->resize(1180, 520);
      form.logWindow()->move(0, 0);
    });
    return app.exec();
  }
  if (serverScene) {
    form.show();
    QTimer::singleShot(300, &form, [&form, scene] {
      if (std::strcmp(scene, "server-log") == 0) {
        form.openLogWindow();
        LogWindow* w = form.logWindow();
        w->resize(1180, 720);
        w->move(0, 0);
        for (int r = 0; r < w->list()->rowCount(); ++r)
          if (w->list()->item(r, 1)->text() == LogWindow::tr("下载")) {
            w->list()->setCurrentCell(r, 0);
            break;
          }
        return;
      }
      form.openBattery(std::strcmp(scene, "server-round") == 0 ? QString::fromUtf8(testing::kRoundBlock)
                                                               : QString::fromLatin1(testing::kSharedCell));
      BatteryWindow* w = form.batteryWindow();
      w->resize(1500, 760);
      w->move(0, 0);
    });
    return app.exec();
  }
  if (std::strcmp(scene, "diagnosis") == 0) {
    // The dialog alone, in the display's corner: the script trims the picture to it.
    QTimer::singleShot(300, &form, [&form] {
      form.openPortDiagnosis();
      form.portDiagnosis()->move(0, 0);
    });
    return app.exec();
  }

  if (std::strncmp(scene, "cells", 5) == 0) {
    showBatteryRecords(form, scratch, std::strcmp(scene, "cells-import") == 0);
    if (std::strcmp(scene, "cells-labels") == 0) {
      // Six batteries chosen, their labels previewed.
      BatteryWindow* w = form.batteryWindow();
      w->list()->selectionModel()->select(QItemSelection(w->listModel()->index(0, 0), w->listModel()->index(5, 0)),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      w->setLabelsShown([](LabelPrintDialog& d) {
        d.move(420, 40);
        d.exec();
      });
      QTimer::singleShot(200, w, [w] { w->printLabels(); });
    }
    return app.exec();
  }
  if (std::strncmp(scene, "records-pack", 12) == 0) {
    const bool labels = std::strcmp(scene, "records-pack-labels") == 0;
    // Twenty cells in stock with capacities, a 4S3P pack built on capacity first and kept.
    log::MeasurementLog* log = form.logKeeper().open();
    if (log == nullptr || !records::attachGrader(*log).ok()) return 2;
    const log::RowId session = log->beginSortSession({"crate 7", "{}", 1000}).value;
    log::CapacityImport file;
    file.fileHash = "scene";
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) {
      const std::string id = "C7-" + std::to_string(1001 + i);
      ids.push_back(id);
      log::Capture c;
      c.cellId = id;
      c.capturedMs = 2000 + i;
      c.resistanceMilliohm = 18.5 + (i * 37 % 23) * 0.11;
      c.voltageVolt = 3.60 + (i * 13 % 7) * 0.002;
      c.grade = "A";
      log->appendCapture(session, c);
      file.rows.push_back({id, i + 2, 2900.0 + (i * 53 % 41) * 5, {}, {}, {}, {}});
    }
    log->batteryRecords()->importCapacities(file);
    log::BatteryEdit stock;
    stock.state = log::BatteryState::kInStock;
    log->batteryRecords()->editBatteries(ids, stock, 3000);
    QTimer::singleShot(300, &form, [&form, labels] {
      form.openPackDialog();
      BatteryPackDialog* d = form.packDialog();
      d->setSize(4, 3);
      d->setBalance(true, 50);
      d->build();
      d->keep();
      d->move(0, 0);
      if (!labels) return;
      // The kept pack's labels on the 29x90 template, previewed over the dialog.
      d->setLabelsShown([](LabelPrintDialog& l) {
        l.chooseTemplate(QStringLiteral("label-29x90mm"));
        l.move(380, 60);
        l.exec();
      });
      QTimer::singleShot(100, d, [d] { d->printLabels(); });
    });
    return app.exec();
  }

  form.controller().ComFindTimer();
  comm.push(encodeLinkReply(1));
  comm.push(encodeCountsReply(1, std::array<int, 10>{300, 20, 3, 60, 0, 12, 0, 0, 65535, 1}));
  LiveFields live;
  live.resistance = 123;
  live.voltage = 4012;
  live.voltageDecimals = 3;
  live.temperature = 0xFF38;
  form.controller().comunicationTimer();
  comm.push(encodeLiveReply(1, live));
  std::vector<std::uint8_t> reply = encodeLiveReply(1, live);
  reply[layout::live::kVerdict] = 1;
  reply.resize(reply.size() - 2);
  appendCrc(reply);
  comm.push(reply);

  const bool tableEnd = std::strcmp(scene, "table-end") == 0;
  const bool damagedScene = std::strcmp(scene, "log-damaged") == 0;
  const bool logSortScene = std::strcmp(scene, "log-sort") == 0;
  const bool logScene = std::strcmp(scene, "log") == 0 || damagedScene || logSortScene;
  if (std::strcmp(scene, "table") == 0 || tableEnd || logScene) {
    // Memory B (20 records) or D (60) chosen; each request
    // answered at once.
    form.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(tableEnd ? 3 : 1);
    form.ComboBox1Click();
    form.ComboBox1Change();
    form.BitBtn1Click();
    for (int n = 1; n <= (tableEnd ? 60 : 20); ++n) {
      RecordFields r;
      r.number = static_cast<std::uint16_t>(n);
      r.year = 21, r.month = 1, r.day = 30, r.hour = 9, r.minute = 5, r.second = static_cast<std::uint8_t>(n);
      r.resistance = static_cast<std::uint16_t>(50 + n), r.voltage = static_cast<std::uint16_t>(3990 + n);
      r.temperature = 250, r.rFw = 100, r.rWp = 80, r.vWp = 3600, r.verdict = static_cast<std::uint8_t>(n % 4);
      comm.push(encodeRecordReply(1, r));
    }
  }
  if (tableEnd) {
    auto* grid = form.findChild<QTableView*>(QStringLiteral("StringGrid1"));
    QTimer::singleShot(200, grid, [grid] { grid->scrollToBottom(); });
  }
  if (std::strcmp(scene, "stale") == 0) form.controller().liveWatchTimer();
  if (damagedScene) {
    auto db =
        log::sqlite::Database::open((std::filesystem::path(scratch.path().toStdString()) / "log.sqlite").string());
    (void)db.value.exec("UPDATE record SET r = 175.30 WHERE number IN (7, 12)", "change two stored values");
  }
  if (std::strcmp(scene, "log-gone") == 0) {
    std::filesystem::remove(std::filesystem::path(scratch.path().toStdString()) / "log.sqlite");
    form.controller().comunicationTimer();
    comm.push(encodeLiveReply(1, live));
  }
  if (logSortScene) {
    // A sorting session with a retest, a take-back and a pack, left open.
    form.controller().showLive();
    form.openWorkbench();
    for (int microOhm : {21300, 24100, 29800, 22700}) playCell(form, comm, microOhm, 4180);
    form.workbench()->controller().setTypedId("B01-0002");
    playCell(form, comm, 24400, 4178);
    playCell(form, comm, 25900, 4171);
    form.workbench()->controller().undoLast();
    form.workbench()->controller().buildPack({"A", "B"}, {2, 2});
    form.workbench()->close();
  }
  if (logScene) {
    QTimer::singleShot(200, &form, [&form, logSortScene] {
      form.openLogWindow();
      LogWindow* w = form.logWindow();
      w->move(100, 60);
      // The download (or the sorting session), as the operator would pick it.
      const char* kind = logSortScene ? "电池分选" : "下载";
      for (int r = 0; r < w->list()->rowCount(); ++r)
        if (w->list()->item(r, 1)->text() == QCoreApplication::translate("LogWindow", kind)) w->list()->selectRow(r);
    });
  }
  const bool sortScene = std::strncmp(scene, "sort", 4) == 0;
  if (std::strcmp(scene, "sort-profiles") == 0) {
    std::vector<sorting::GradeProfile> profiles = sorting::exampleProfiles();
    sorting::GradeProfile& first = profiles.front();
    first.bins[0].minCapacity = 2900;
    first.bins[0].maxSelfDischargeMillivoltPerDay = 1.0;
    first.bins[0].maxDcResistanceMilliohm = 30;
    first.bins[1].minCapacity = 90;
    first.bins[1].capacityBasis = sorting::CapacityBasis::PercentOfNominal;
    first.bins[1].maxSelfDischargeMillivoltPerDay = 2.0;
    first.selfDischargeRestDays = 14;
    first.selfDischargeLimitMillivoltPerDay = 2.0;
    saveProfiles(std::filesystem::path(scratch.path().toStdString()) / "profiles.json", profiles);
  }
  if (sortScene) {
    const struct {
      int microOhm, millivolt;
    } crate[] = {{21300, 4182}, {24100, 4175}, {29800, 4151}, {22700, 4190}, {31200, 3950}, {23900, 4168}};
    // The main window first, so the workbench is drawn over it.
    form.show();
    form.openWorkbench();
    if (std::strcmp(scene, "sort-outlier") == 0) {
      // A crate of 36 alike cells and one far off: it gets a bar of its own at the end.
      for (int i = 0; i < 36; ++i) playCell(form, comm, 21000 + (i * 2237) % 6400, 4150 + (i * 37) % 60);
      playCell(form, comm, 481500, 4120);
      form.workbench()->flashTimer();
    } else if (std::strcmp(scene, "sort-resume") == 0) {
      for (const auto& c : crate) playCell(form, comm, c.microOhm, c.millivolt);
      // Closed with its session unfinished, then opened again: the bar offers it.
      form.workbench()->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      form.openWorkbench();
      playCell(form, comm, 25300, 4170);
    } else if (std::strcmp(scene, "sort-known") == 0 || std::strcmp(scene, "sort-remeasure") == 0) {
      WorkbenchWindow* w = form.workbench();
      if (log::MeasurementLog* log = w->controller().log()) records::attachGrader(*log);
      for (const auto& c : crate) playCell(form, comm, c.microOhm, c.millivolt);
      if (std::strcmp(scene, "sort-known") == 0) {
        // The next session: a new cell, then two of the first crate back on the probes.
        w->newSessionClicked();
        w->controller().setIdCounter("B01-", 7, 4);
        playCell(form, comm, 22400, 4172);
        w->controller().setTypedId("B01-0002");
        playCell(form, comm, 24500, 4169);
        w->controller().setTypedId("B01-0005");
        playCell(form, comm, 31900, 3941);
      } else {
        // Two weeks on, the crate's voltages taken again.
        w->controller().setClock([] { return QDateTime::currentMSecsSinceEpoch() + 14 * 86'400'000LL; });
        w->setMode(WorkbenchMode::kSelfDischarge);
        w->controller().setTypedId("B01-0002");
        playCell(form, comm, 24200, 4163);
        w->controller().setTypedId("B01-0005");
      }
      w->flashTimer();
    } else {
      for (const auto& c : crate) playCell(form, comm, c.microOhm, c.millivolt);
      form.workbench()->flashTimer();
      // 历史数据 pressed in the main window: the workbench says it sees no readings.
      if (std::strcmp(scene, "sort-history") == 0) form.Button5Click();
      // The session's profile edited and saved: the regrade is offered.
      if (std::strcmp(scene, "sort-regrade") == 0) {
        std::vector<sorting::GradeProfile> edited = form.workbench()->profiles();
        edited.front().bins.front().maxResistanceMilliohm = 23.0;
        form.workbench()->profilesSaved(edited);
      }
    }
    form.workbench()->move(40, 30);
    if (std::strcmp(scene, "sort-profiles") == 0)
      QTimer::singleShot(300, form.workbench(), [&form] { form.workbench()->editProfiles(); });
    if (std::strcmp(scene, "sort-labels") == 0) {
      // The session's six cells, their labels previewed on the 29x90 template.
      form.workbench()->setLabelsShown([](LabelPrintDialog& l) {
        l.chooseTemplate(QStringLiteral("label-29x90mm"));
        l.move(600, 250);
        l.exec();
      });
      QTimer::singleShot(300, form.workbench(), [&form] { form.workbench()->printLabels(); });
    }
    if (std::strcmp(scene, "sort-pack") == 0) {
      QTimer::singleShot(300, form.workbench(), [&form] {
        auto* dialog = new PackDialog(form.workbench()->controller(), std::filesystem::temp_directory_path(), {},
                                      form.workbench());
        dialog->setChoice(2, 2, true, 20);
        dialog->setGradeChosen(QStringLiteral("C"), true);
        dialog->build();
        dialog->move(300, 130);
        dialog->show();
      });
    }
  }
  if (std::strncmp(scene, "round", 5) == 0) showRound(form, comm, std::strcmp(scene, "round-overview") == 0);
  if (std::strcmp(scene, "help") == 0) QTimer::singleShot(300, &form, [&form] { form.BitBtn4Click(); });
  if (std::strcmp(scene, "reports-menu") == 0) {
    // 工具 open, its 报告 submenu shown.
    QTimer::singleShot(300, &form, [&form] {
      QMenu* tools = form.findChild<QMenu*>(QStringLiteral("Tools1"));
      QMenu* reports = form.findChild<QMenu*>(QStringLiteral("ReportsMenu"));
      QAction* toolsTitle = tools->menuAction();
      tools->popup(form.menuBar()->mapToGlobal(form.menuBar()->actionGeometry(toolsTitle).bottomLeft()));
      tools->setActiveAction(reports->menuAction());
      QTimer::singleShot(200, tools, [tools, reports] {
        reports->popup(tools->mapToGlobal(tools->actionGeometry(reports->menuAction()).topRight()));
      });
    });
  }
  if (std::strcmp(scene, "fail") == 0) QTimer::singleShot(300, &form, [&form] { form.SaveDateToExcel(); });
  form.show();
  return app.exec();
}
