// The 串口诊断 dialog: runs the serial layer's ports check on the event loop, so the window
// keeps polling and drawing, and shows each slot's row the moment it is known.
#include "ui/port_diagnosis_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "control/host_controller.h"

namespace varnodek {

namespace {

// A PortDiagnosisRun does the checking and reports through three callbacks: a slot being probed, a
// row known, the run finished. The run owns the results, while the table keeps in shown_ just the
// span of results behind each of its rows, so every text can be made again when the language
// changes. The status line works alike, holding a function instead of a string. Each run is
// bracketed by the host's begin and end seams, with begun_ noting that end is still owed, whether
// the run finishes or is stopped.
constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 560;
// Room kept free around the dialog when it widens to its texts.
constexpr int kScreenMargin = 40;
// The smallest screen the dialog must fit whole, in either language.
constexpr QSize kSmallestScreen(1024, 768);
// The fix column wraps at this width at most (and less on a small screen).
constexpr int kFixColumnMaxWidth = 420;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The user's own folder as "~", so the operator's links read as they typed them.
QString shownPath(const std::string& path) {
  const QString text = fromUtf8(path);
  const QString home = QDir::homePath();
  // The slash in the prefix test keeps a neighbour's folder from matching: with home /home/op,
  // /home/op/com1 becomes ~/com1 but /home/operator/com1 stays whole. The size test leaves paths
  // alone when home is just the root.
  if (home.size() > 1 && (text == home || text.startsWith(home + QLatin1Char('/'))))
    return QLatin1Char('~') + text.mid(home.size());
  return text;
}

// Verdicts that call for action share the dark red after the switch. They are listed by name,
// without a default, so that a compiler can point out a verdict added later.
QColor verdictColour(PortVerdict v) {
  switch (v) {
    case PortVerdict::kInstrument: return QColor(0x1B, 0x7F, 0x2A);
    case PortVerdict::kInUseHere: return QColor(0x1F, 0x4F, 0xB5);
    case PortVerdict::kNoDevice: return QColor(0x70, 0x70, 0x70);
    case PortVerdict::kMissing:
    case PortVerdict::kPermissionDenied:
    case PortVerdict::kBusy:
    case PortVerdict::kCannotOpen:
    case PortVerdict::kNoAnswer: break;
  }
  return QColor(0xB0, 0x1C, 0x1C);
}

}  // namespace

// Builds the widgets without starting a check; the owner calls run. Buttons and headers get their
// words from retranslateUi at the end, the same path a language change takes.
PortDiagnosisDialog::PortDiagnosisDialog(PortDiagnosisSeams seams, QWidget* parent)
    : QDialog(parent), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("PortDiagnosisDialog"));
  auto* layout = new QVBoxLayout(this);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("PortDiagnosisStatus"));
  status_->setTextFormat(Qt::PlainText);
  layout->addWidget(status_);

  table_ = new QTableWidget(0, kPortColumns, this);
  table_->setObjectName(QStringLiteral("PortDiagnosisTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The detail and the fix wrap, each row as tall as its text.
  table_->setWordWrap(true);
  table_->setTextElideMode(Qt::ElideNone);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The short columns as wide as their texts, the detail and the fix sharing what is left.
  for (int c = 0; c < kColumnDetail; ++c)
    table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(kColumnDetail, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(kColumnFix, QHeaderView::Stretch);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(table_, 1);

  auto* buttons = new QDialogButtonBox(this);
  again_ = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
  again_->setObjectName(QStringLiteral("PortDiagnosisAgain"));
  close_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  close_->setObjectName(QStringLiteral("PortDiagnosisClose"));
  connect(again_, &QPushButton::clicked, this, &PortDiagnosisDialog::run);
  // Close goes through reject and so reaches done, which stops a run still going.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  retranslateUi();
  // The bound is 984×728, the smallest screen less the margin, so the initial 960×560 passes
  // unchanged; it would cut in if the constants grew.
  resize(QSize(kInitialWidth, kInitialHeight).boundedTo(kSmallestScreen - QSize(kScreenMargin, kScreenMargin)));
}

void PortDiagnosisDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && table_ != nullptr) retranslateUi();
  QDialog::changeEvent(event);
}

// Needs the table and both buttons to exist. In the constructor there are no rows and no status
// source yet, so just the fixed words are set.
void PortDiagnosisDialog::retranslateUi() {
  setWindowTitle(tr("串口诊断"));
  table_->setHorizontalHeaderLabels({tr("端口"), tr("设备"), tr("结果"), tr("详情"), tr("解决办法")});
  again_->setText(tr("重新检查"));
  close_->setText(tr("关闭"));
  // The rows shown so far, in the order they came.
  for (int r = 0; r < table_->rowCount(); ++r) fillTableRow(r);
  if (statusSource_) status_->setText(statusSource_());
}

// The function is called again on each language change, so whatever it captures must still be
// valid then; the callers capture nothing, a slot number by value, or this.
void PortDiagnosisDialog::showStatus(std::function<QString()> text) {
  statusSource_ = std::move(text);
  status_->setText(statusSource_());
}

PortDiagnosisDialog::~PortDiagnosisDialog() = default;

bool PortDiagnosisDialog::running() const { return run_ && run_->running(); }

QString PortDiagnosisDialog::statusText() const { return status_->text(); }

// Returns a reference, hence the static empty list before the first run. The reference belongs to
// the current run and is no longer valid once run() replaces it.
const std::vector<PortDiagnosis>& PortDiagnosisDialog::rows() const {
  static const std::vector<PortDiagnosis> none;
  return run_ ? run_->rows() : none;
}

void PortDiagnosisDialog::run() {
  if (running()) return;
  // The host's begin is called before the run is made, because it supplies the options and may
  // pause its own scan first.
  PortDiagnosisOptions options =
      seams_.begin ? seams_.begin() : PortDiagnosisOptions(std::chrono::milliseconds(kScanInterval));
  // With no begin there is nothing to pair, so end will not be called either.
  begun_ = static_cast<bool>(seams_.begin);
  // Copied before the options are moved into the run; the texts of unanswered ports quote it long
  // afterwards.
  answerWait_ = options.answerWait;
  // Table and spans are cleared together, before the old run goes: the spans index its results and
  // would point into the new, still empty list.
  table_->setRowCount(0);
  shown_.clear();
  run_ = std::make_unique<PortDiagnosisRun>(std::move(options));
  // The callbacks are in place before start, so that no report can be missed.
  run_->onProbing = [this](int slot) { probing(slot); };
  run_->onRow = [this](const PortDiagnosis& row) { showRow(row); };
  run_->onFinished = [this] { finished(); };
  again_->setEnabled(false);
  showStatus([] { return tr("正在检查…"); });
  run_->start();
}

// Accept, reject, Escape and the window's close button all end up here, so one override covers
// every way of closing. The run is stopped before the base class hides the dialog and announces
// the result.
void PortDiagnosisDialog::done(int result) {
  stop();
  QDialog::done(result);
}

// Harmless when nothing runs: the status keeps its summary and endOwed finds nothing owed. The
// button is enabled again so a dialog that is reopened can start a new check.
void PortDiagnosisDialog::stop() {
  if (running()) {
    run_->cancel();
    showStatus([] { return tr("检查已停止"); });
  }
  again_->setEnabled(true);
  endOwed();
}

void PortDiagnosisDialog::endOwed() {
  if (!begun_) return;
  // Cleared before the call, so end runs once per begin even if it leads back here.
  begun_ = false;
  if (seams_.end) seams_.end();
}

void PortDiagnosisDialog::probing(int slot) {
  showStatus([slot] { return tr("正在检查 %1…").arg(fromUtf8(portLabel(slot))); });
}

// Relies on the run having added the row to its results before reporting it: the newest result is
// taken to be this one.
void PortDiagnosisDialog::showRow(const PortDiagnosis& row) {
  const std::vector<PortDiagnosis>& all = rows();
  const std::size_t index = all.size() - 1;
  // Ports with no device one after another say the same: one line for all of them.
  if (!shown_.empty() && row.verdict == PortVerdict::kNoDevice) {
    Shown& last = shown_.back();
    const PortDiagnosis& previous = all[last.last];
    // Slots must follow directly, so that the label "first–last" covers no slot with another
    // verdict. If slots 3, 4 and 5 have no device, 3 opens a table row and 4 and 5 each just move
    // its end.
    if (previous.verdict == PortVerdict::kNoDevice && previous.slot + 1 == row.slot) {
      last.last = index;
      fillTableRow(static_cast<int>(shown_.size()) - 1);
      fitToTable();
      return;
    }
  }
  // The span goes in first, since fillTableRow reads it; shown_ and the table must keep the same
  // number of rows in the same order.
  shown_.push_back({index, index});
  const int r = table_->rowCount();
  table_->insertRow(r);
  for (int c = 0; c < kPortColumns; ++c) table_->setItem(r, c, new QTableWidgetItem);
  // Set once for the row's life: a row only grows by results with the same verdict.
  table_->item(r, kColumnVerdict)->setForeground(verdictColour(row.verdict));
  fillTableRow(r);
  fitToTable();
}

void PortDiagnosisDialog::fillTableRow(int r) {
  const std::vector<PortDiagnosis>& all = rows();
  // Skips a row whose span is missing or reaches past the results, rather than reading out of
  // range.
  if (r < 0 || r >= static_cast<int>(shown_.size()) || shown_[static_cast<std::size_t>(r)].last >= all.size()) return;
  const PortDiagnosis& first = all[shown_[static_cast<std::size_t>(r)].first];
  const PortDiagnosis& last = all[shown_[static_cast<std::size_t>(r)].last];
  for (int c = 0; c < kPortColumns; ++c) {
    const auto column = static_cast<PortDiagnosisColumn>(c);
    QString text = cellText(first, column, answerWait_);
    // A row standing for several slots differs from a single one in two columns, port and detail;
    // the others use the first slot's words. For slots 3 to 5 the detail names com3–com5 and
    // devices 3–5, as each arg fills both places of its marker.
    if (first.slot != last.slot) {
      if (column == kColumnPort) text = QStringLiteral("%1–%2").arg(fromUtf8(first.label), fromUtf8(last.label));
      if (column == kColumnDetail)
        text = tr("没有 com%1–com%2 链接，也没有第 %1–%2 个串口设备").arg(first.slot).arg(last.slot);
    }
    if (QTableWidgetItem* item = table_->item(r, c)) {
      item->setText(text);
      item->setToolTip(text);
    }
  }
}

// A single row has first equal to last, so the same range test serves both kinds: slot 4 is found
// in a row covering 3 to 5.
int PortDiagnosisDialog::tableRowOf(int slot) const {
  const std::vector<PortDiagnosis>& all = rows();
  for (std::size_t r = 0; r < shown_.size(); ++r)
    if (all[shown_[r].first].slot <= slot && slot <= all[shown_[r].last].slot) return static_cast<int>(r);
  return -1;
}

void PortDiagnosisDialog::finished() {
  // The summary is worked out from the results each time it is asked for, so it too follows the
  // language.
  showStatus([this] { return summaryText(); });
  again_->setEnabled(true);
  endOwed();
}

// Instruments that answered come first and are all listed. The port this program already uses is
// named when none answered, and the advice to follow the fixes is left for when neither was seen.
QString PortDiagnosisDialog::summaryText() const {
  QStringList found;
  QString inUse;
  for (const PortDiagnosis& row : rows()) {
    if (row.verdict == PortVerdict::kInstrument) found << fromUtf8(row.label);
    if (row.verdict == PortVerdict::kInUseHere) inUse = fromUtf8(row.label);
  }
  // The list's separator is the language's too.
  if (!found.isEmpty()) return tr("检查完成：在 %1 找到仪器").arg(found.join(tr("、")));
  if (!inUse.isEmpty()) return tr("检查完成：本程序已通过 %1 连接仪器").arg(inUse);
  return tr("检查完成：未找到仪器，请按各行的解决办法处理");
}

void PortDiagnosisDialog::fitToTable() {
  // Grown (never shrunk) to the short columns' texts and a wrapped detail and fix of a
  // readable width, as far as the screen allows, never beyond a 1024×768 one; the sizes are
  // the style's, known once the dialog is shown. QTableView hides the public
  // sizeHintForColumn of its base; it is the same function.
  const QAbstractItemView* view = table_;
  const QHeaderView* header = table_->horizontalHeader();
  int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
  // A column needs the wider of its cells and its header, or a short column would cut its own
  // title.
  for (int c = 0; c < kColumnDetail; ++c) width += std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
  // Capped at 420 each, so one long sentence wraps instead of stretching the dialog.
  for (int c : {kColumnDetail, kColumnFix}) width += std::min(view->sizeHintForColumn(c), kFixColumnMaxWidth);
  int height = 2 * table_->frameWidth() + header->height();
  for (int r = 0; r < table_->rowCount(); ++r) height += table_->rowHeight(r);
  // Dialog size less table size is what the margins, status line and buttons take. With a dialog
  // 960 wide and a table 938 wide, 22 is added to the table's wanted width.
  QSize wanted(width + this->width() - table_->width(), height + this->height() - table_->height());
  QSize room = kSmallestScreen - QSize(kScreenMargin, kScreenMargin);
  if (const QScreen* s = screen()) room = room.boundedTo(s->availableGeometry().size() - QSize(kScreenMargin, kScreenMargin));
  wanted = wanted.boundedTo(room);
  // Each side is judged alone: at 960×560 with 900×700 wanted, the result is 960×700. The last
  // bound also applies to the present size, so a dialog larger than the room is brought back to
  // it.
  const QSize grown = size().expandedTo(wanted).boundedTo(room);
  if (grown != size()) resize(grown);
  // Done after the resize, because the height of wrapped text depends on the column widths just
  // settled.
  table_->resizeRowsToContents();
}

// Static and built from the row alone, apart from the answer wait, which the row does not carry
// and the caller must pass.
QString PortDiagnosisDialog::cellText(const PortDiagnosis& row, PortDiagnosisColumn column,
                                      std::chrono::milliseconds answerWait) {
  switch (column) {
    case kColumnPort: return fromUtf8(row.label);
    case kColumnDevice:
      if (row.devicePath.empty()) return QStringLiteral("—");
      if (!row.linkTarget.empty())
        return QStringLiteral("%1 → %2").arg(shownPath(row.devicePath), shownPath(row.linkTarget));
      return shownPath(row.devicePath);
    case kColumnVerdict: return verdictText(row.verdict);
    case kColumnDetail: return detailText(row, answerWait);
    // Made again from the row, so it follows the language shown.
    case kColumnFix: return fixText(row);
    // The column count, not a column; it falls through to an empty text.
    case kPortColumns: break;
  }
  return {};
}

QString PortDiagnosisDialog::detailText(const PortDiagnosis& row, std::chrono::milliseconds answerWait) {
  const QString reason = fromUtf8(row.reason);
  // Reads row.holder without a test, so it may be called only where the holder is known to be
  // present.
  const auto holder = [&row] {
    return tr("%1（PID %2）打开了此端口").arg(fromUtf8(row.holder->program)).arg(row.holder->pid);
  };
  switch (row.verdict) {
    case PortVerdict::kNoDevice: return tr("没有 com%1 链接，也没有第 %1 个串口设备").arg(row.slot);
    case PortVerdict::kMissing:
      // A link target shows that the link itself was found and its goal is gone; without one, the
      // path is what is missing.
      return row.linkTarget.empty() ? tr("路径不存在（%1）").arg(reason) : tr("链接的目标不存在（%1）").arg(reason);
    case PortVerdict::kPermissionDenied:
      // The same refusal needs different words depending on the group: not joined, joined but not
      // active in this login, or already active. When membership is unknown the system's reason
      // stands alone.
      switch (row.dialout) {
        case DialoutMembership::kNotMember: return tr("%1；当前用户不在 dialout 组中").arg(reason);
        case DialoutMembership::kNotYetActive: return tr("%1；已加入 dialout 组，本次登录尚未生效").arg(reason);
        case DialoutMembership::kActive: return tr("%1；当前用户已在 dialout 组中").arg(reason);
        case DialoutMembership::kUnknown: break;
      }
      return reason;
    case PortVerdict::kBusy: return row.holder ? holder() : reason;
    case PortVerdict::kCannotOpen: return reason;
    // Silence is stated first, with the time waited; a program holding the port is added when
    // known, as it may be what took the answer.
    case PortVerdict::kNoAnswer: {
      const QString silent = tr("已发出连接请求，%1 ms 内无应答").arg(answerWait.count());
      return row.holder ? tr("%1；%2").arg(silent, holder()) : silent;
    }
    case PortVerdict::kInstrument: return tr("仪器应答了连接请求");
    case PortVerdict::kInUseHere: return tr("本程序正通过此端口连接仪器，未检查");
  }
  return {};
}

}  // namespace varnodek
