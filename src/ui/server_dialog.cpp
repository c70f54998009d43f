// The 数据库服务器 dialog: the fields, the trial connect on a thread of its own (a host that does
// not answer must not freeze the window for the connect's timeout), and 确定 storing them.
#include "ui/server_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "log/pg_db.h"
#include "records/server_texts.h"

namespace varnodek {

namespace {

using log::pg::ServerProblem;

// The caption of each field, in the form's order.
struct FieldRow {
  const char* objectName;
  const char* caption;
};
// The constructor walks this table side by side with two arrays of its own, the edit members and
// the stored values, matched by index alone. A row added, dropped or moved here needs the same
// change in both, or a value lands under the wrong caption or the loop reads past their end. The
// macro only marks the captions for translation; retranslateUi looks them up.
constexpr FieldRow kFields[] = {
    {"ServerHost", QT_TRANSLATE_NOOP("varnodek::ServerDialog", "主机")},
    {"ServerPort", QT_TRANSLATE_NOOP("varnodek::ServerDialog", "端口")},
    {"ServerDatabase", QT_TRANSLATE_NOOP("varnodek::ServerDialog", "数据库")},
    {"ServerUser", QT_TRANSLATE_NOOP("varnodek::ServerDialog", "用户")},
    {"ServerPassfile", QT_TRANSLATE_NOOP("varnodek::ServerDialog", "密码文件")},
    {"ServerService", QT_TRANSLATE_NOOP("varnodek::ServerDialog", "服务名")},
};
constexpr const char* kSslCaption = QT_TRANSLATE_NOOP("varnodek::ServerDialog", "TLS 模式");
constexpr const char* kBenchNameCaption = QT_TRANSLATE_NOOP("varnodek::ServerDialog", "工作台名称");
constexpr const char* kBenchIdCaption = QT_TRANSLATE_NOOP("varnodek::ServerDialog", "工作台编号");

std::string fieldText(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

ServerDialog::ServerDialog(QSettings& settings, ServerDialogSeams seams, QWidget* parent)
    : QDialog(parent), settings_(settings), seams_(std::move(seams)) {
  setObjectName(QStringLiteral("ServerDialog"));
  // testConnection copies this function into its thread without testing it, and calling an empty
  // std::function throws, so the default has to be in place from here on.
  if (!seams_.trial)
    seams_.trial = [](const std::string& conninfo) {
      return log::pg::tryConnection(conninfo, log::pg::kConnectTimeoutMs);
    };
  const BenchServerSettings stored = loadServerSettings(settings_);
  // No field edits the UUID. It is held here so that values() can hand back a complete record.
  benchId_ = stored.benchId;

  auto* form = new QFormLayout;
  const auto addRow = [&](const char* caption, QWidget* widget) {
    auto* label = new QLabel(this);
    // The untranslated caption travels with its label, so each change of language looks up the
    // source again and not an already translated text.
    label->setProperty("source", QString::fromUtf8(caption));
    captions_.append(label);
    form->addRow(label, widget);
  };
  QLineEdit** edits[] = {&host_, &port_, &database_, &user_, &passfile_, &service_};
  const std::string* texts[] = {&stored.server.host, &stored.server.port,     &stored.server.database,
                                &stored.server.user, &stored.server.passfile, &stored.server.service};
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    auto* edit = new QLineEdit(QString::fromStdString(*texts[i]), this);
    edit->setObjectName(QString::fromLatin1(kFields[i].objectName));
    *edits[i] = edit;
    addRow(kFields[i].caption, edit);
  }
  passfile_->setPlaceholderText(QStringLiteral("~/.pgpass"));
  port_->setPlaceholderText(QStringLiteral("5432"));
  sslMode_ = new QComboBox(this);
  sslMode_->setObjectName(QStringLiteral("ServerSslMode"));
  for (const std::string_view mode : log::pg::kSslModes)
    sslMode_->addItem(QString::fromLatin1(mode.data(), mode.size()));
  // An empty stored mode is shown as prefer, and values() then returns prefer, so 确定 passes it on
  // by name. The box is not editable: a stored mode missing from the list leaves the first entry
  // selected.
  sslMode_->setCurrentText(stored.server.sslmode.empty() ? QStringLiteral("prefer")
                                                         : QString::fromStdString(stored.server.sslmode));
  addRow(kSslCaption, sslMode_);
  benchName_ = new QLineEdit(stored.benchName, this);
  benchName_->setObjectName(QStringLiteral("BenchName"));
  addRow(kBenchNameCaption, benchName_);
  benchIdLabel_ = new QLabel(benchId_, this);
  benchIdLabel_->setObjectName(QStringLiteral("BenchId"));
  benchIdLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  addRow(kBenchIdCaption, benchIdLabel_);

  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("ServerResult"));
  result_->setTextFormat(Qt::PlainText);
  result_->setWordWrap(true);
  // Room for three lines from the start keeps the buttons in place when a short message gives way
  // to a wrapped one.
  result_->setMinimumHeight(fontMetrics().lineSpacing() * 3);
  result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* buttons = new QDialogButtonBox(this);
  test_ = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
  test_->setObjectName(QStringLiteral("TestConnection"));
  ok_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("ServerOk"));
  cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("ServerCancel"));
  connect(test_, &QPushButton::clicked, this, &ServerDialog::testConnection);
  connect(buttons, &QDialogButtonBox::accepted, this, &ServerDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ServerDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(result_);
  layout->addWidget(buttons);
  setMinimumWidth(520);
  // Comes last because it writes to widgets created all through the constructor; until then the
  // captions and buttons are blank.
  retranslateUi();
}

ServerDialog::~ServerDialog() = default;

void ServerDialog::retranslateUi() {
  setWindowTitle(tr("数据库服务器"));
  for (QLabel* label : captions_) label->setText(tr(label->property("source").toString().toUtf8().constData()));
  test_->setText(tr("测试连接"));
  ok_->setText(tr("确定"));
  cancel_->setText(tr("取消"));
  benchName_->setPlaceholderText(QString());
  host_->setPlaceholderText(tr("空：不使用服务器"));
}

// The null test keeps a language change that arrives during construction away from widgets not
// built yet.
void ServerDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && test_ != nullptr) retranslateUi();
  QDialog::changeEvent(event);
}

// Reads the widgets and not the settings, so the trial and 确定 both work on what is typed at that
// moment, stored or not. Nothing is trimmed here.
BenchServerSettings ServerDialog::values() const {
  BenchServerSettings out;
  out.server.host = fieldText(host_);
  out.server.port = fieldText(port_);
  out.server.database = fieldText(database_);
  out.server.user = fieldText(user_);
  out.server.passfile = fieldText(passfile_);
  out.server.service = fieldText(service_);
  out.server.sslmode = sslMode_->currentText().toStdString();
  out.benchName = benchName_->text();
  out.benchId = benchId_;
  return out;
}

QString ServerDialog::resultText() const { return result_->text(); }

void ServerDialog::showProblem(const QString& text) { result_->setText(text); }

// Fields that are wrong or name no server end the call at once, with testFinished emitted before
// it returns, so a listener must be connected beforehand. Otherwise the signal comes later, from
// the event loop.
void ServerDialog::testConnection() {
  const BenchServerSettings now = values();
  const std::string problem = log::pg::settingsProblem(now.server);
  if (!problem.empty()) {
    showProblem(tr("设置有误：%1").arg(QString::fromStdString(problem)));
    emit testFinished();
    return;
  }
  if (!log::pg::isConfigured(now.server)) {
    showProblem(tr("未设置主机或服务名：本机只使用自己的记录"));
    emit testFinished();
    return;
  }
  testing_ = true;
  test_->setEnabled(false);
  showProblem(tr("正在连接……"));
  const int number = ++trialNumber_;
  // Written by the thread and read by the finished handler, which runs only after the thread's
  // function has returned, so no lock is needed. Shared ownership keeps it alive if the dialog
  // goes first.
  auto outcome = std::make_shared<log::pg::ConnectionTrial>();
  // The thread holds copies only: the dialog may close while it waits for the server.
  QThread* thread = QThread::create(
      [trial = seams_.trial, conninfo = log::pg::composeConninfo(now.server), outcome] { *outcome = trial(conninfo); });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  // With the dialog as context, the handler runs on the dialog's thread, where widgets may be
  // touched, and Qt drops the connection when the dialog is destroyed.
  connect(thread, &QThread::finished, this, [this, number, outcome] {
    // The button is disabled during a trial, but testConnection can also be called directly. If
    // trial 1 ends while trial 2 runs, 1 differs from 2 and nothing changes: the button stays
    // disabled until trial 2 reports.
    if (number != trialNumber_) return;
    testing_ = false;
    test_->setEnabled(true);
    showTrial(*outcome);
    emit testFinished();
  });
  thread->start();
}

void ServerDialog::showTrial(const log::pg::ConnectionTrial& trial) {
  if (trial.problem != ServerProblem::kNone) {
    showProblem(serverProblemLine(trial.problem, trial.line));
    return;
  }
  // Version 0 is still a success: the server answered but holds no tables yet.
  showProblem(trial.schemaVersion == 0 ? tr("连接成功：服务器上还没有数据表，本机第一次上传时建立")
                                       : tr("连接成功：服务器数据库版本 %1").arg(trial.schemaVersion));
}

// A refusal returns before QDialog::accept, so the dialog stays open with the reason in the result
// line. No successful trial is required for storing.
void ServerDialog::accept() {
  const BenchServerSettings now = values();
  const std::string problem = log::pg::settingsProblem(now.server);
  if (!problem.empty()) {
    showProblem(tr("设置有误：%1").arg(QString::fromStdString(problem)));
    return;
  }
  // Trimmed for this test only: a name of three spaces is refused, while an accepted name is
  // passed on as typed.
  if (now.benchName.trimmed().isEmpty()) {
    showProblem(tr("请填写工作台名称：各工作台的记录按它区分"));
    return;
  }
  // Stored before the signal, so a listener that reloads the settings finds the new values.
  saveServerSettings(settings_, now);
  emit settingsChanged();
  QDialog::accept();
}

// Gives null for a name that belongs to no line edit, such as ServerSslMode, which is a combo box.
QLineEdit* ServerDialog::field(const char* objectName) const {
  return findChild<QLineEdit*>(QString::fromLatin1(objectName));
}

}  // namespace varnodek
