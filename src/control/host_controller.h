// The host's logic: owns HostState, the serial Comm and the four timers, dispatches
// every reply and runs the scan, polling, download and clock-set exchanges.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/comm.h"
#include "control/host_state.h"
#include "control/host_view.h"
#include "control/measurement_recorder.h"
#include "protocol/live_sample.h"

namespace varnodek {

struct RequestFields;

inline constexpr int kScanInterval = 600;     // ComFind
inline constexpr int kPollInterval = 1000;    // comunication
inline constexpr int kResendInterval = 1000;  // Readdata
inline constexpr int kClockTimeout = 1000;    // SetTimeError
inline constexpr int kOpenPause = 5;          // after each probe's open
inline constexpr int kLinkPause = 30;         // after the link echo
// Before the clock time stamp: long enough for the reply to a poll sent just before the
// command to arrive and end its chunk (120 ms of silence), so it cannot merge with the
// answer to the first clock step.
inline constexpr int kClockSettle = 250;
// Live readings older than this are shown as stale: the probes may be on another cell.
inline constexpr int kLiveStaleAfter = 3000;
// Status texts are Chinese sources, shown through the translation (context HostController).
inline constexpr const char* kTextNoData = QT_TRANSLATE_NOOP("HostController", "未收到数据");
// Fast download: this many resends in a row and the rest of the download goes at the
// classic pace, with this text in the status bar, kept over the progress for a while.
inline constexpr int kFastFallbackResends = 2;
inline constexpr const char* kTextFastFallback = QT_TRANSLATE_NOOP("HostController", "快速读取失败，改为普通速度");
inline constexpr int kFastFallbackNoticeMs = 3000;

class HostController : public QObject {
  Q_DECLARE_TR_FUNCTIONS(HostController)

 public:
  using ClockSource = std::function<QDateTime()>;
  // Blocks the GUI thread: no timer ticks and no reply is handled until it returns.
  using Pause = std::function<void(int ms)>;
  // The opposite: a nested event loop, so timers tick and replies are handled meanwhile
  // (operator input waits).
  using Settle = std::function<void(int ms)>;

  // Neither is owned; both must outlive the controller. Installs the receive handler.
  HostController(Comm& comm, HostView& view, QObject* parent = nullptr);
  ~HostController() override;

  // Tests fix the local time and skip the GUI-thread pauses.
  void setClock(ClockSource clock);
  void setPause(Pause pause);
  void setSettle(Settle settle);

  // The state side of window creation: HostState values, comunication off, ComFind on.
  void FormCreate();

  // Timer ticks (the timers call these; tests call them directly).
  void ComFindTimer();
  void comunicationTimer();
  void ReaddataTimer();
  void SetTimeErrorTimer();
  // The live watch: no accepted live reply for kLiveStaleAfter while in live mode.
  void liveWatchTimer();

  // Every received chunk.
  void Comm1ReceiveData(const std::uint8_t* Buffer, std::uint16_t BufferLength);

  void Com_Open(int ComNum);
  void SendDat(std::uint8_t DevAddr, std::uint8_t FunCode, std::uint8_t Addr1, std::uint8_t Addr0, std::uint8_t Dat1,
               std::uint8_t Dat0);

  // Commands the window forwards (its slots keep the form's names).
  void showLive();       // 实时测量 (Button1): live mode, the table's buttons off
  void showHistory();    // 历史数据 (Button5): history mode, the table's buttons on
  void syncClock();      // 同步时间 (Button2): the three-step clock set
  void readMemory();     // 读取 (BitBtn1, menu exit1): download the selected memory
  void clearTable();     // 清空 (BitBtn3, menu Clear1): blank the table, abandon a download
  void selectMemory();   // ComboBox1 changed: MemIndex from its text, shown in the status
  void enableRead();     // ComboBox1 clicked: 读取 becomes available
  void closePort();      // 退出 (BitBtn5): closes the port; the window closes itself afterwards

  void modeTrue();
  void modeFalse();

  // 快速读取: a download started from now on asks the line to end each record reply's
  // read the moment it is complete (Comm::expectReply) instead of after the silence.
  void setFastDownload(bool on) { fastDownload_ = on; }
  bool fastDownload() const { return fastDownload_; }
  // The running or last download started fast and fell back to the classic pace.
  bool fastFellBack() const { return fastFellBack_; }

  // What is handed to the measurement log; the window gives it the log.
  MeasurementRecorder& recorder() { return recorder_; }

  // Others that want the live readings (the sorting workbench): each accepted live reply,
  // decoded once, after the window has shown it; and whether the host is in live mode (told
  // at once when added, then at each 实时测量 and 历史数据). The id removes the listener.
  struct LiveListener {
    std::function<void(const LiveSample& sample)> reading;
    std::function<void(bool live)> liveMode;  // may be empty
  };
  int addLiveListener(LiveListener listener);
  void removeLiveListener(int id);

  // The poll timer's interval (the workbench sets 250..2000 ms while it is open); the
  // behaviour's own is kPollInterval.
  void setPollInterval(int ms);

  // The window's ports check (工具 > 串口诊断). Linked: the port in use, which the check
  // must leave alone; polling goes on. Before the link the scan is paused and its port
  // closed (the check would find it held by this program); the end of the check resumes
  // it with the probe it broke off. Nothing resumes after closePort.
  struct PortInUse {
    std::optional<int> slot;
    std::string device;
  };
  PortInUse beginPortsCheck();
  void endPortsCheck();
  bool scanPausedForCheck() const { return scanPaused_; }

  HostState& state() { return state_; }
  const HostState& state() const { return state_; }

  QTimer& ComFind() { return comFind_; }
  QTimer& comunication() { return comunication_; }
  QTimer& Readdata() { return readdata_; }
  QTimer& SetTimeError() { return setTimeError_; }
  QTimer& liveWatch() { return liveWatch_; }
  // True while the live panel is shown greyed as stale.
  bool liveStale() const { return liveStale_; }
  // The link field's text for the state as it is, in the language shown.
  QString linkText() const;

 private:
  // Reply handlers behind the dispatch; each gets the accepted chunk's length.
  void linkCheck(std::size_t length);
  void countsReply(std::size_t length);
  void InputData(std::size_t length);
  void recordReply(std::size_t length);
  void clockReply(std::size_t length);

  // The state side of adding record row Readsavesum; the view draws it.
  void ingrid(int Readsavesum, int daty);
  void sendRequest(const RequestFields& r);
  void sendRecordRequest();
  void showProgress();
  // The download no longer runs fast (ended, or fell back).
  void endFastPace();
  void showSyncFailure();
  void markLiveFresh();
  void markLiveStale();
  void tellLiveMode();

  // Enabling a running timer keeps its count; enabling a stopped one starts afresh.
  static void setTimerEnabled(QTimer& timer, bool enabled);

  Comm& comm_;
  HostView& view_;
  HostState state_;
  QTimer comFind_;
  QTimer comunication_;
  QTimer readdata_;
  QTimer setTimeError_;
  // Not one of the behaviour's four: it only greys readings that stopped coming.
  QTimer liveWatch_;
  bool liveShown_ = false;    // a live reading has been shown this run
  bool liveOverdue_ = false;  // the watch ran out since the last reading
  bool liveStale_ = false;
  // The stale text as it was shown, so a language switch meanwhile does not keep it up.
  QString noDataShown_;
  bool scanPaused_ = false;  // by a ports check, to be resumed at its end
  MeasurementRecorder recorder_;
  std::vector<std::pair<int, LiveListener>> liveListeners_;
  int nextListenerId_ = 1;
  // Resends since the last record arrived: at exit, a download that was only being
  // resent had lost its line.
  int resendsSinceRecord_ = 0;
  bool fastDownload_ = false;  // the setting
  bool fastPace_ = false;      // the running download goes fast
  bool fastFellBack_ = false;
  qint64 fallbackNoticeUntilMs_ = 0;  // progress texts wait until then
  ClockSource clock_;
  Pause pause_;
  Settle settle_;
};

}  // namespace varnodek
