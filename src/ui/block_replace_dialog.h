// The confirmation before a string's block is replaced: names the block and the battery taken
// out, and takes the new battery's ID typed or scanned (empty: the log numbers it).
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnodek {

class BlockReplaceDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(BlockReplaceDialog)

 public:
  BlockReplaceDialog(int position, const QString& oldBatteryId, QWidget* parent = nullptr);

  // The ID as typed or scanned, trimmed; empty for the log's own next ID.
  QString newBatteryId() const;
  QLineEdit* idEdit() const { return id_; }
  QPushButton* replaceButton() const { return replace_; }

 private:
  QLabel* question_ = nullptr;
  QLineEdit* id_ = nullptr;
  QPushButton* replace_ = nullptr;
};

}  // namespace varnodek
