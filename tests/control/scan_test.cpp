// Port scan and link-up: probe order and names, the echo that links up, replies that
// must not, and the scan ending once linked.
#include <string>

#include "controller_fixture.h"

namespace varnodek::testing {
namespace {

using Kind = FakeComm::Event::Kind;

// Only the first six bytes are listed. The scan test compares them as a prefix and leaves the
// remaining bytes of the request to parseRequest.
const std::string kLinkFrame = "01 01 00 00 A5 5A";

// Creation leaves ComFind as the one running timer and writes nothing, so the first probe waits
// for the first scan tick.
TEST_F(ControllerTest, FormCreate_SetsStartStateAndStartsScanOnly) {
  EXPECT_EQ(st().ComScanNum, 1);
  EXPECT_EQ(st().DeviceAddr, 1);
  EXPECT_EQ(st().RxMaxLen, 196);
  EXPECT_FALSE(st().Connected);
  EXPECT_FALSE(st().CountsReady);
  EXPECT_TRUE(st().RealTimeMode);
  EXPECT_EQ(st().Reading, 0);
  EXPECT_EQ(st().ReadIndex, 1);
  EXPECT_EQ(st().GridRow, 0);
  EXPECT_TRUE(ctl->ComFind().isActive());
  EXPECT_EQ(ctl->ComFind().interval(), 600);
  EXPECT_FALSE(ctl->comunication().isActive());
  EXPECT_FALSE(ctl->Readdata().isActive());
  EXPECT_FALSE(ctl->SetTimeError().isActive());
  EXPECT_TRUE(comm.writes.empty());
}

// COM1 refuses to open while COM2 and COM3 accept, so one run covers a lost request, a probe
// without an answer and a link-up.
TEST_F(ControllerTest, Scan_ProbesCom1To3InOrder_EchoLinksUp_NextTickEndsScan) {
  comm.refuseOpen("COM1");
  comm.setOpenError("no such device");
  comm.setDevicePath("/dev/ttyUSB0");
  for (int i = 0; i < 3; ++i) ctl->ComFindTimer();

  // Each probe stops the port before renaming and starting it, so a Stop carries the name left by
  // the previous probe: the second tick stops COM1, then names COM2.
  const std::vector<FakeComm::Event> expectedOpens = {
      {Kind::Stop, "COM1", {}}, {Kind::SetName, "COM1", {}}, {Kind::Start, "COM1", {}},
      {Kind::Stop, "COM1", {}}, {Kind::SetName, "COM2", {}}, {Kind::Start, "COM2", {}},
      {Kind::Stop, "COM2", {}}, {Kind::SetName, "COM3", {}}, {Kind::Start, "COM3", {}},
  };
  std::vector<FakeComm::Event> opens;
  for (const auto& e : comm.events)
    if (e.kind != Kind::Write) opens.push_back(e);
  EXPECT_EQ(opens, expectedOpens);

  ASSERT_EQ(comm.writes.size(), 3u);
  const char* ports[] = {"", "COM2", "COM3"};  // COM1 refused: its request is lost
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(comm.writes[i].port, ports[i]);
    EXPECT_EQ(hexText(comm.writes[i].bytes).substr(0, kLinkFrame.size()), kLinkFrame);
    EXPECT_TRUE(parseRequest(comm.writes[i].bytes).has_value());
  }
  EXPECT_EQ(view.portTextHistory, (std::vector<QString>{" COM1", " COM2", " COM3"}));
  EXPECT_EQ(view.portDevicePath, "/dev/ttyUSB0");
  // The refusal's "no such device" belonged to COM1; the later successful opens must have cleared
  // it.
  EXPECT_EQ(view.portLastError, "");
  EXPECT_EQ(pauses, (std::vector<int>{5, 5, 5}));
  // The number has already moved past the probed port: from 1, three ticks give 4 while COM3 is
  // the one open.
  EXPECT_EQ(st().ComScanNum, 4);
  EXPECT_EQ(view.linkText, "未连接");

  // The whole link-up happens inside this push, without a further scan tick: state, link text,
  // buttons, the poll timer and one more request, sent on COM3.
  comm.push(encodeLinkReply(kDeviceAddr));
  EXPECT_TRUE(st().Connected);
  EXPECT_EQ(view.linkText, "连接成功");
  EXPECT_EQ(pauses.back(), 30);
  EXPECT_EQ(hexText(comm.lastFrame()), "01 02 00 02 00 00 D9 CA");
  EXPECT_EQ(comm.writes.back().port, "COM3");
  EXPECT_TRUE(ctl->comunication().isActive());
  for (auto b : {HostButton::Button1, HostButton::Button2, HostButton::Button5}) EXPECT_TRUE(view.enabled(b));
  for (auto b : {HostButton::BitBtn1, HostButton::BitBtn2, HostButton::BitBtn3}) EXPECT_FALSE(view.enabled(b));

  // A probe begins with a Stop, which here would close the port just linked, so the tick after
  // link-up may only switch the scan timer off.
  const auto eventsBefore = comm.events.size();
  ctl->ComFindTimer();
  EXPECT_FALSE(ctl->ComFind().isActive());
  EXPECT_EQ(comm.events.size(), eventsBefore);  // the linked port stays open, nothing sent
  EXPECT_TRUE(comm.isOpen());
}

TEST_F(ControllerTest, Scan_RefusedOpen_ShowsReasonInPortDetails) {
  comm.refuseAllOpens();
  comm.setOpenError("Permission denied");
  ctl->ComFindTimer();
  EXPECT_EQ(view.portText, " COM1");
  EXPECT_EQ(view.portLastError, "Permission denied");
}

// Index i holds port i + 1, so names[15] is COM16 and the 17th tick wraps to COM1, leaving the
// number at 2. Windows opens ports from COM10 up only through the device namespace; the text shown
// to the operator keeps the plain name.
TEST_F(ControllerTest, Scan_NamesFrom10UseDeviceNamespace_WrapsAfterCom16) {
  for (int i = 0; i < 17; ++i) ctl->ComFindTimer();
  const auto names = comm.namesStarted();
  ASSERT_EQ(names.size(), 17u);
  EXPECT_EQ(names[8], "COM9");
  EXPECT_EQ(names[9], "//./COM10");
  EXPECT_EQ(names[11], "//./COM12");
  EXPECT_EQ(names[15], "//./COM16");
  EXPECT_EQ(names[16], "COM1");
  EXPECT_EQ(view.portTextHistory[11], " COM12");
  EXPECT_EQ(st().ComScanNum, 2);
  EXPECT_TRUE(ctl->ComFind().isActive());
}

// One byte of a valid link reply to overwrite. The value has to differ from the byte it replaces,
// or the reply would still link up.
struct BadEcho {
  const char* name;
  std::size_t offset;
  std::uint8_t value;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
  // instead of the struct's raw bytes.
  friend void PrintTo(const BadEcho& c, std::ostream* os) { *os << c.name; }
};

class LinkCheckRejects : public ControllerTest, public ::testing::WithParamInterface<BadEcho> {};

TEST_P(LinkCheckRejects, NeverLinksUp) {
  ctl->ComFindTimer();
  // Taken after the probe, so an unchanged count shows that the bad echo drew no follow-up
  // request, as a real link-up would.
  const auto frames = frameCount();
  comm.push(withByte(encodeLinkReply(kDeviceAddr), GetParam().offset, GetParam().value));
  EXPECT_FALSE(st().Connected);
  EXPECT_EQ(view.linkText, "未连接");
  EXPECT_EQ(frameCount(), frames);
  EXPECT_FALSE(ctl->comunication().isActive());
  EXPECT_FALSE(view.enabled(HostButton::Button1));
  ctl->ComFindTimer();
  EXPECT_EQ(comm.namesStarted().back(), "COM2");  // the scan goes on
}

// The cases cover offsets 0 to 5 one at a time; 0x5A at offset 4, for instance, turns the pattern
// A5 5A into 5A 5A. The names become test name suffixes, where GoogleTest takes only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Echoes, LinkCheckRejects,
                         ::testing::Values(BadEcho{"Address2", 0, 2}, BadEcho{"FunctionCode", 1, 4},
                                           BadEcho{"Byte2", 2, 1}, BadEcho{"Byte3", 3, 1},
                                           BadEcho{"PatternHigh", 4, 0x5A}, BadEcho{"PatternLow", 5, 0xA5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, LinkCheck_BadCrcOrCountsShapedReply_IsIgnored) {
  ctl->ComFindTimer();
  auto echo = encodeLinkReply(kDeviceAddr);
  // XOR with 0xFF flips every bit, so the last byte is certain to change whatever its value was.
  echo.back() ^= 0xFF;
  comm.push(echo);
  // The counts are all 5 because a wrongly accepted reply would then show up against the initial 0
  // in MemCount.
  comm.push(encodeCountsReply(kDeviceAddr, std::array<int, 10>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5}));
  EXPECT_FALSE(st().Connected);
  EXPECT_FALSE(st().CountsReady);
  EXPECT_EQ(st().MemCount[0], 0);
  EXPECT_EQ(view.countTextCalls, 0);
}

// Reading a memory first switches the live panel off. Linking up afterwards must start the poll
// timer without bringing that panel back.
TEST_F(ControllerTest, LinkUp_InHistoryMode_StillStartsPolling) {
  view.selectMemory(0);
  ctl->readMemory();  // the menu's read command works before link-up
  EXPECT_FALSE(view.livePanel);
  EXPECT_EQ(view.status, "该存储器中无数据");
  linkUp();
  EXPECT_TRUE(ctl->comunication().isActive());
  EXPECT_FALSE(view.livePanel);
}

// --- the window's ports check ---

TEST_F(ControllerTest, PortsCheck_BeforeLink_PausesTheScanAndResumesWithTheBrokenOffProbe) {
  // Three ticks leave COM3 open and unanswered with the scan number already at 4, so resuming has
  // to step back to probe COM3 again.
  for (int i = 0; i < 3; ++i) ctl->ComFindTimer();
  ASSERT_TRUE(comm.isOpen());
  const HostController::PortInUse own = ctl->beginPortsCheck();
  EXPECT_FALSE(own.slot.has_value());
  EXPECT_EQ(own.device, "");
  EXPECT_FALSE(ctl->ComFind().isActive());
  EXPECT_FALSE(comm.isOpen()) << "the scan's open port would read as held by this program";
  EXPECT_TRUE(ctl->scanPausedForCheck());

  // Clearing here makes the later checks see only what ending the check and the next tick do.
  comm.clearRecords();
  ctl->endPortsCheck();
  EXPECT_TRUE(ctl->ComFind().isActive());
  EXPECT_TRUE(comm.events.empty()) << "nothing is opened before the next tick";
  ctl->ComFindTimer();
  EXPECT_EQ(comm.namesStarted(), (std::vector<std::string>{"COM3"}));
  ctl->endPortsCheck();
  EXPECT_EQ(comm.namesStarted().size(), 1u) << "a second end resumes nothing more";
}

TEST_F(ControllerTest, PortsCheck_Linked_NamesThePortInUseAndLeavesItAndThePollAlone) {
  ctl->ComFindTimer();
  ctl->ComFindTimer();
  // Set after both ticks, so the device reported below cannot have been remembered from the moment
  // the port was opened.
  comm.setDevicePath("/dev/ttyUSB1");
  comm.push(encodeLinkReply(kDeviceAddr));
  ASSERT_TRUE(st().Connected);
  comm.clearRecords();

  const HostController::PortInUse own = ctl->beginPortsCheck();
  // The slot is that of the linked port, not the scan number, which two ticks have already moved
  // on to 3.
  EXPECT_EQ(own.slot, 2);
  EXPECT_EQ(own.device, "/dev/ttyUSB1");
  EXPECT_FALSE(ctl->scanPausedForCheck());
  ctl->endPortsCheck();
  EXPECT_TRUE(comm.events.empty());
  EXPECT_TRUE(comm.isOpen());
  EXPECT_TRUE(ctl->comunication().isActive());
}

// Ending a check restarts the scan only if beginning it paused a running one and the port was not
// closed in between. The two halves break one condition each.
TEST_F(ControllerTest, PortsCheck_EndingAfterThePortClosedOrWithTheScanOff_StartsNothing) {
  ctl->beginPortsCheck();
  ctl->closePort();
  ctl->endPortsCheck();
  EXPECT_FALSE(ctl->ComFind().isActive()) << "the way out was taken meanwhile";

  ctl->ComFind().stop();
  ctl->beginPortsCheck();
  ctl->endPortsCheck();
  EXPECT_FALSE(ctl->ComFind().isActive()) << "a scan that was off stays off";
}

// The port object outlives the controller here. A handler left behind would call into a destroyed
// controller on the next received bytes; the false from push shows that nobody took them.
TEST(HostControllerLifetime, ReleasesReceiveHandlerOnDestruction) {
  FakeComm comm;
  FakeView view;
  {
    HostController ctl(comm, view);
    EXPECT_TRUE(comm.hasHandler());
  }
  EXPECT_FALSE(comm.hasHandler());
  EXPECT_FALSE(comm.push(encodeLinkReply(kDeviceAddr)));
}

}  // namespace
}  // namespace varnodek::testing
