// A scanner types the ID and presses Enter: Enter replaces, so a scan is one step; Esc or
// 取消 leaves the string as it is.
#include "ui/block_replace_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnodek {

// The position goes in with the first arg() and the battery ID with the last, so a percent sign in
// a scanned ID is not taken for a placeholder.
BlockReplaceDialog::BlockReplaceDialog(int position, const QString& oldBatteryId, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BlockReplaceDialog"));
  setWindowTitle(tr("更换电池"));
  auto* layout = new QVBoxLayout(this);
  question_ = new QLabel(this);
  question_->setObjectName(QStringLiteral("BlockReplaceQuestion"));
  question_->setText(tr("第 %1 节的电池 %2 将被换下：其档案记为报废，历史保留。\n"
                        "新电池从下一次测量起建立自己的基准。")
                         .arg(position)
                         .arg(oldBatteryId));
  question_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(question_);
  auto* form = new QFormLayout;
  id_ = new QLineEdit(this);
  id_->setObjectName(QStringLiteral("BlockReplaceId"));
  id_->setPlaceholderText(tr("输入或扫描；留空则自动编号"));
  // The field is at least as wide as its hint plus 24 pixels, so the hint, which says what an
  // empty ID means, is not cut off in any language.
  id_->setMinimumWidth(id_->fontMetrics().horizontalAdvance(id_->placeholderText()) + 24);
  form->addRow(tr("新电池编号："), id_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  replace_ = buttons->addButton(tr("更换"), QDialogButtonBox::AcceptRole);
  replace_->setObjectName(QStringLiteral("BlockReplaceConfirm"));
  // A line edit passes Enter on to the dialog's default button; without this line a scan might not
  // confirm.
  replace_->setDefault(true);
  buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A scanner types wherever the focus is, so the ID field must have it from the start.
  id_->setFocus();
}

// A scan of blanks alone comes out empty and so counts as no ID.
QString BlockReplaceDialog::newBatteryId() const { return id_->text().trimmed(); }

}  // namespace varnodek
