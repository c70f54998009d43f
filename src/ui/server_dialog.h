// The 数据库服务器 dialog: where this bench forwards its log (host, port, database, role, the
// passfile or service the password comes from, TLS mode) and the bench's name, with a
// 测试连接 button that says in one line what failed. No password is asked for or kept.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "log/pg_settings.h"
#include "records/server_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

namespace varnodek {

struct ServerDialogSeams {
  // The trial connect, run on a thread of its own. Empty: log::pg::tryConnection.
  std::function<log::pg::ConnectionTrial(const std::string& conninfo)> trial;
};

class ServerDialog : public QDialog {
  Q_OBJECT

 public:
  // The settings are read now and written on 确定; not owned, they must outlive the dialog.
  ServerDialog(QSettings& settings, ServerDialogSeams seams, QWidget* parent = nullptr);
  ~ServerDialog() override;

  // What the fields say now.
  BenchServerSettings values() const;
  // Tries the fields' connection; the result line follows when the trial ends.
  void testConnection();
  bool testing() const { return testing_; }
  QString resultText() const;

  // For tests and the screenshot.
  QLineEdit* field(const char* objectName) const;
  QComboBox* sslModeBox() const { return sslMode_; }
  QPushButton* testButton() const { return test_; }

 signals:
  void testFinished();
  // 确定 stored new settings.
  void settingsChanged();

 public slots:
  void accept() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslateUi();
  void showTrial(const log::pg::ConnectionTrial& trial);
  void showProblem(const QString& text);

  QSettings& settings_;
  ServerDialogSeams seams_;
  QString benchId_;
  QLineEdit* host_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* database_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* passfile_ = nullptr;
  QLineEdit* service_ = nullptr;
  QComboBox* sslMode_ = nullptr;
  QLineEdit* benchName_ = nullptr;
  QLabel* benchIdLabel_ = nullptr;
  QLabel* result_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QList<QLabel*> captions_;
  bool testing_ = false;
  // Bumped by every trial: a late answer to an older trial is not shown.
  int trialNumber_ = 0;
};

}  // namespace varnodek
