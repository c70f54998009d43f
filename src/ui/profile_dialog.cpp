// The profile editor's controls and its checks: numbers are read here (the operator's
// typing), the rules a profile must pass are the sorting module's own.
#include "ui/profile_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "cells/combined_grade.h"
#include "ui/workbench_cells_model.h"
#include "util/translated_text.h"
#include "workbench/profile_store.h"

namespace varnodek {

namespace {

// Limits written back with every digit they had, without trailing zeros.
constexpr int kLimitDigits = 15;
// Kept as source text and put through tr() when addProfile runs, so a new profile is named in the
// language in use at that moment.
constexpr const char* kNewProfileName = QT_TRANSLATE_NOOP("ProfileDialog", "新方案");
// Written as # and six digits, the form paintColour shows as a swatch, so a new bin's colour cell
// is painted at once.
const QString kNewBinColour = QStringLiteral("#808080");

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
QString limitText(double v) { return QString::number(v, 'g', kLimitDigits); }

// The order must be that of BinColumn, because the texts are later read back by column index. A
// bin without a lower resistance limit gives an empty text, which parse turns back into no limit.
QStringList binTexts(const sorting::GradeBin& b) {
  return {fromUtf8(b.name),
          fromUtf8(b.colour),
          limitText(b.maxResistanceMilliohm),
          b.minResistanceMilliohm ? limitText(*b.minResistanceMilliohm) : QString(),
          limitText(b.minVoltageVolt),
          limitText(b.maxVoltageVolt)};
}

const char* const kColumnTitles[ProfileDialog::kBinColumns] = {
    QT_TRANSLATE_NOOP("ProfileDialog", "名称"),         QT_TRANSLATE_NOOP("ProfileDialog", "颜色"),
    QT_TRANSLATE_NOOP("ProfileDialog", "内阻上限(mΩ)"), QT_TRANSLATE_NOOP("ProfileDialog", "内阻下限(mΩ)"),
    QT_TRANSLATE_NOOP("ProfileDialog", "电压下限(V)"),  QT_TRANSLATE_NOOP("ProfileDialog", "电压上限(V)")};

// Push buttons in a QDialog are auto-default unless told otherwise; left so, Enter in the name
// field could press one of these and add or remove something.
QPushButton* smallButton(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Turns the given profiles into drafts of plain text, and the editing works on those; the caller's
// profiles are not touched. The controls must exist before the list and the editor are filled.
// With no profiles at all, selectProfile(0) ends at -1 and the editor is shown disabled.
ProfileDialog::ProfileDialog(const std::vector<sorting::GradeProfile>& profiles, std::filesystem::path path,
                             QWidget* parent)
    : QDialog(parent), path_(std::move(path)) {
  setObjectName(QStringLiteral("ProfileDialog"));
  setWindowTitle(tr(kProfileDialogTitleSource));
  setModal(true);
  for (const auto& p : profiles) {
    Draft d;
    d.name = fromUtf8(p.name);
    for (const auto& b : p.bins) d.bins.push_back(binTexts(b));
    drafts_.push_back(std::move(d));
  }
  buildControls();
  refreshList();
  selectProfile(0);
  resize(960, 440);
}

// Makes the widgets first and connects their signals last, so nothing done while building runs a
// handler, and list_, name_ and bins_ are set by the time one does.
void ProfileDialog::buildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(tr("方案"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ProfileList"));
  left->addWidget(list_, 1);
  auto* profileButtons = new QHBoxLayout;
  QPushButton* addP = smallButton(tr("新增"), "AddProfile", this);
  QPushButton* removeP = smallButton(tr("删除"), "RemoveProfile", this);
  QPushButton* upP = smallButton(tr("上移"), "ProfileUp", this);
  QPushButton* downP = smallButton(tr("下移"), "ProfileDown", this);
  for (QPushButton* b : {addP, removeP, upP, downP}) profileButtons->addWidget(b);
  left->addLayout(profileButtons);
  body->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(tr("方案名称:"), this));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("ProfileName"));
  nameRow->addWidget(name_, 1);
  right->addLayout(nameRow);
  right->addWidget(
      new QLabel(tr("等级（自上而下，电池归入第一个符合的等级；限值含边界，内阻下限可空）"), this));
  bins_ = new QTableWidget(0, kBinColumns, this);
  bins_->setObjectName(QStringLiteral("BinTable"));
  QStringList titles;
  for (const char* t : kColumnTitles) titles << tr(t);
  bins_->setHorizontalHeaderLabels(titles);
  // Every title readable; the name column takes what is left.
  bins_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Must come after the mode for the whole header, which would otherwise overwrite this column's
  // own.
  bins_->horizontalHeader()->setSectionResizeMode(kBinName, QHeaderView::Stretch);
  bins_->setSelectionBehavior(QAbstractItemView::SelectRows);
  bins_->setSelectionMode(QAbstractItemView::SingleSelection);
  right->addWidget(bins_, 1);
  auto* binButtons = new QHBoxLayout;
  QPushButton* addB = smallButton(tr("新增等级"), "AddBin", this);
  QPushButton* removeB = smallButton(tr("删除等级"), "RemoveBin", this);
  QPushButton* upB = smallButton(tr("上移"), "BinUp", this);
  QPushButton* downB = smallButton(tr("下移"), "BinDown", this);
  QPushButton* colour = smallButton(tr("颜色…"), "BinColour", this);
  for (QPushButton* b : {addB, removeB, upB, downB, colour}) binButtons->addWidget(b);
  binButtons->addStretch(1);
  right->addLayout(binButtons);
  body->addLayout(right, 3);
  layout->addLayout(body, 1);

  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("ProfileProblem"));
  problem_->setWordWrap(true);
  // Problems quote names the operator typed; as plain text, a name with a tag in it is shown as
  // typed and not rendered.
  problem_->setTextFormat(Qt::PlainText);
  problem_->setStyleSheet(QStringLiteral("color: #C62828;"));
  layout->addWidget(problem_);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setText(tr("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  layout->addWidget(box);

  // OK goes through the overridden accept, which may refuse and leave the dialog open; Cancel
  // drops the drafts unsaved.
  connect(box, &QDialogButtonBox::accepted, this, &ProfileDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &ProfileDialog::reject);
  connect(addP, &QPushButton::clicked, this, &ProfileDialog::addProfile);
  connect(removeP, &QPushButton::clicked, this, &ProfileDialog::removeProfile);
  connect(upP, &QPushButton::clicked, this, [this] { moveProfile(-1); });
  connect(downP, &QPushButton::clicked, this, [this] { moveProfile(1); });
  connect(addB, &QPushButton::clicked, this, &ProfileDialog::addBin);
  connect(removeB, &QPushButton::clicked, this, &ProfileDialog::removeBin);
  connect(upB, &QPushButton::clicked, this, [this] { moveBin(-1); });
  connect(downB, &QPushButton::clicked, this, [this] { moveBin(1); });
  connect(colour, &QPushButton::clicked, this, &ProfileDialog::chooseColour);
  // The order matters: the controls still hold the profile being left, so they are stored under
  // the old current_ before it moves to the new row. The other way round, the old profile's fields
  // would overwrite the new one's.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (showing_) return;
    storeCurrent();
    current_ = row;
    showCurrent();
  });
  // textEdited comes from typing and not from setText, so showCurrent filling the field does not
  // come back here. The list entry follows the name letter by letter.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (current_ < 0) return;
    drafts_[static_cast<std::size_t>(current_)].name = text;
    if (QListWidgetItem* item = list_->item(current_)) item->setText(text);
  });
  // While showCurrent fills the table it paints the rows itself, hence the check of showing_.
  connect(bins_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!showing_ && item->column() == kBinColour) paintColour(item->row());
  });
}

QString ProfileDialog::problemText() const { return problem_->text(); }
void ProfileDialog::showProblem(const QString& text) { problem_->setText(text); }

// Rebuilds the list from the drafts. Clearing it and setting the row both move the list's current
// row, so showing_ is held to keep the handler from storing the editor's fields into the wrong
// draft.
void ProfileDialog::refreshList() {
  showing_ = true;
  list_->clear();
  for (const Draft& d : drafts_) list_->addItem(d.name);
  if (current_ >= 0 && current_ < list_->count()) list_->setCurrentRow(current_);
  showing_ = false;
}

// Stores what is being edited before moving on. An index outside the drafts becomes -1, no
// profile: with 3 drafts, 0 to 2 are accepted and 3 gives -1.
void ProfileDialog::selectProfile(int index) {
  storeCurrent();
  current_ = index >= 0 && index < static_cast<int>(drafts_.size()) ? index : -1;
  showing_ = true;
  list_->setCurrentRow(current_);
  showing_ = false;
  showCurrent();
}

// Copies the controls into the current draft, replacing its bins row by row, so afterwards a table
// row's number is also its bin's index. Must run before current_ or the drafts' order changes;
// with no current profile it does nothing.
void ProfileDialog::storeCurrent() {
  if (current_ < 0 || current_ >= static_cast<int>(drafts_.size())) return;
  Draft& d = drafts_[static_cast<std::size_t>(current_)];
  d.name = name_->text();
  d.bins.clear();
  for (int r = 0; r < bins_->rowCount(); ++r) {
    QStringList texts;
    for (int c = 0; c < kBinColumns; ++c) {
      const QTableWidgetItem* item = bins_->item(r, c);
      // A cell may have no item at all; it is read as an empty text.
      texts << (item ? item->text() : QString());
    }
    d.bins.push_back(texts);
  }
}

// Fills the controls from the current draft, the reverse of storeCurrent. The table is rebuilt, so
// its current cell is lost and callers who need one set it again afterwards. Unsaved typing is
// lost too, unless storeCurrent ran before.
void ProfileDialog::showCurrent() {
  showing_ = true;
  const bool any = current_ >= 0 && current_ < static_cast<int>(drafts_.size());
  name_->setEnabled(any);
  bins_->setEnabled(any);
  name_->setText(any ? drafts_[static_cast<std::size_t>(current_)].name : QString());
  bins_->setRowCount(0);
  if (any) {
    const Draft& d = drafts_[static_cast<std::size_t>(current_)];
    bins_->setRowCount(static_cast<int>(d.bins.size()));
    for (int r = 0; r < bins_->rowCount(); ++r) {
      for (int c = 0; c < kBinColumns; ++c)
        bins_->setItem(r, c, new QTableWidgetItem(d.bins[static_cast<std::size_t>(r)].value(c)));
      paintColour(r);
    }
  }
  showing_ = false;
}

// Paints the colour cell with the colour its text names, or puts the default look back while the
// text is not a full colour.
void ProfileDialog::paintColour(int row) {
  QTableWidgetItem* item = bins_->item(row, kBinColour);
  if (item == nullptr) return;
  const QColor c(item->text().trimmed());
  // Changing the brushes raises itemChanged for this same cell, which would call this method again
  // without end. The former value is put back at the end, since showCurrent calls this with the
  // flag already set.
  const bool wasShowing = std::exchange(showing_, true);
  // QColor also accepts short forms: "#FFF" is valid but four characters long, so it stays
  // unpainted until it is written out as "#FFFFFF".
  if (c.isValid() && item->text().trimmed().size() == 7) {
    item->setBackground(c);
    item->setForeground(textColourOn(c));
  } else {
    item->setBackground(QBrush());
    item->setForeground(QBrush());
  }
  showing_ = wasShowing;
}

// Stores the profile being edited, then appends a draft and makes it current. showCurrent has to
// refill the controls before the next storeCurrent, or the former profile's fields would land in
// the new draft. The name is selected so that typing replaces it.
void ProfileDialog::addProfile() {
  storeCurrent();
  Draft d;
  d.name = tr(kNewProfileName);
  // A start to adjust: the first example's bins.
  const std::vector<sorting::GradeProfile> examples = sorting::exampleProfiles();
  for (const auto& b : examples.front().bins) d.bins.push_back(binTexts(b));
  drafts_.push_back(std::move(d));
  current_ = static_cast<int>(drafts_.size()) - 1;
  refreshList();
  showCurrent();
  name_->setFocus();
  name_->selectAll();
}

// Nothing is stored first, as the draft is about to go. After the erase current_ may already mean
// the neighbour while the controls still hold the removed profile, so showCurrent must follow.
void ProfileDialog::removeProfile() {
  if (current_ < 0) return;
  drafts_.erase(drafts_.begin() + current_);
  // The next profile takes the place, or the one before it when the last was removed: removing
  // index 2 of 3 gives min(2, 1) = 1, and removing a sole profile gives min(0, -1) = -1.
  current_ = std::min(current_, static_cast<int>(drafts_.size()) - 1);
  refreshList();
  showCurrent();
}

// Swaps the current draft with its neighbour and keeps it current at its new index. The editor
// still shows the same profile, so the list alone is refreshed. At either end of the list nothing
// moves.
void ProfileDialog::moveProfile(int delta) {
  storeCurrent();
  const int to = current_ + delta;
  if (current_ < 0 || to < 0 || to >= static_cast<int>(drafts_.size())) return;
  std::swap(drafts_[static_cast<std::size_t>(current_)], drafts_[static_cast<std::size_t>(to)]);
  current_ = to;
  refreshList();
}

// Works on the draft and then redraws the table from it; storeCurrent comes first so that cells
// already typed survive the redraw.
void ProfileDialog::addBin() {
  if (current_ < 0) return;
  storeCurrent();
  Draft& d = drafts_[static_cast<std::size_t>(current_)];
  // The new bin starts as a copy of the last one's limits, to be narrowed or widened.
  QStringList texts = d.bins.empty() ? binTexts(sorting::exampleProfiles().front().bins.back()) : d.bins.back();
  // The name is left empty for the operator to type; the cell is made current below for that.
  texts[kBinName] = QString();
  texts[kBinColour] = kNewBinColour;
  d.bins.push_back(texts);
  showCurrent();
  bins_->setCurrentCell(bins_->rowCount() - 1, kBinName);
}

// Needs a current row in the table. storeCurrent makes the draft's bins match the rows, so the row
// number is a valid index to erase.
void ProfileDialog::removeBin() {
  const int row = bins_->currentRow();
  if (current_ < 0 || row < 0) return;
  storeCurrent();
  auto& bins = drafts_[static_cast<std::size_t>(current_)].bins;
  bins.erase(bins.begin() + row);
  showCurrent();
  // Keeps the selection near the removed bin: erasing row 2 of 3 leaves two bins and selects
  // min(2, 1) = 1, so repeated clicks go on removing.
  if (!bins.empty()) bins_->setCurrentCell(std::min(row, static_cast<int>(bins.size()) - 1), kBinName);
}

// Bin order decides the sorting, since a battery goes into the first bin that fits. The swap is
// made in the draft, and the moved bin stays current so that it can be moved again.
void ProfileDialog::moveBin(int delta) {
  const int row = bins_->currentRow();
  const int to = row + delta;
  if (current_ < 0 || row < 0 || to < 0 || to >= bins_->rowCount()) return;
  storeCurrent();
  auto& bins = drafts_[static_cast<std::size_t>(current_)].bins;
  std::swap(bins[static_cast<std::size_t>(row)], bins[static_cast<std::size_t>(to)]);
  // Read before showCurrent, which empties the table and with it the current cell.
  const int column = std::max(bins_->currentColumn(), 0);
  showCurrent();
  bins_->setCurrentCell(to, column);
}

void ProfileDialog::chooseColour() {
  const int row = bins_->currentRow();
  if (row < 0) return;
  QTableWidgetItem* item = bins_->item(row, kBinColour);
  if (item == nullptr) return;
  const QColor chosen = QColorDialog::getColor(QColor(item->text().trimmed()), this, tr("等级颜色"));
  // A cancelled chooser returns an invalid colour; the cell then keeps its text.
  if (!chosen.isValid()) return;
  // Setting the text raises itemChanged, and that handler paints the cell.
  item->setText(chosen.name(QColor::HexRgb).toUpper());
}

// Turns one draft into a profile, stopping at the first text that is not a number; problem then
// names the profile, the bin counted from 1, and the column. The profile's own rules are checked
// after the numbers, so they see a complete profile.
std::optional<sorting::GradeProfile> ProfileDialog::parse(const Draft& d, QString& problem) const {
  sorting::GradeProfile p;
  p.name = d.name.trimmed().toStdString();
  // The C locale takes a decimal point on any system, in step with limitText.
  const QLocale c = QLocale::c();
  for (std::size_t r = 0; r < d.bins.size(); ++r) {
    const QStringList& t = d.bins[r];
    const QString where = tr("方案“%1”第 %2 个等级：").arg(d.name.trimmed()).arg(r + 1);
    // Writes the problem itself, so callers just return when it gives false.
    const auto number = [&](int column, double& out) {
      bool ok = false;
      out = c.toDouble(t.value(column).trimmed(), &ok);
      if (!ok) problem = where + tr("%1 不是数字").arg(tr(kColumnTitles[column]));
      return ok;
    };
    sorting::GradeBin b;
    b.name = t.value(kBinName).trimmed().toStdString();
    // Upper case, so "#c62828" and "#C62828" are saved alike.
    b.colour = t.value(kBinColour).trimmed().toUpper().toStdString();
    if (!number(kBinMaxR, b.maxResistanceMilliohm)) return std::nullopt;
    // An empty lower limit means none, not zero, so it is tested before the text is read as a
    // number.
    if (!t.value(kBinMinR).trimmed().isEmpty()) {
      double minR = 0;
      if (!number(kBinMinR, minR)) return std::nullopt;
      b.minResistanceMilliohm = minR;
    }
    if (!number(kBinMinV, b.minVoltageVolt) || !number(kBinMaxV, b.maxVoltageVolt)) return std::nullopt;
    p.bins.push_back(b);
  }
  if (const OperatorText bad = cells::gradeProfileProblemText(p); !bad.empty()) {
    problem = translated(bad);
    return std::nullopt;
  }
  return p;
}

// Checks the drafts in list order and saves when they have all passed, so a bad profile leaves the
// file unwritten. saved_ is set once the save has succeeded, before the dialog closes.
void ProfileDialog::accept() {
  storeCurrent();
  if (drafts_.empty()) {
    showProblem(tr("至少需要一个分选方案。"));
    return;
  }
  std::vector<sorting::GradeProfile> profiles;
  QSet<QString> names;
  for (std::size_t i = 0; i < drafts_.size(); ++i) {
    QString problem;
    auto p = parse(drafts_[i], problem);
    // Names are compared as parsed, after trimming, so "A" and " A " count as the same.
    if (p && names.contains(fromUtf8(p->name))) {
      problem = tr("方案名称“%1”重复").arg(fromUtf8(p->name));
      // Emptied so that a duplicate takes the same way out as a profile that could not be parsed.
      p.reset();
    }
    if (!p) {
      // The profile at fault is shown, so the operator sees what the text names.
      selectProfile(static_cast<int>(i));
      showProblem(problem);
      return;
    }
    names.insert(fromUtf8(p->name));
    profiles.push_back(*p);
  }
  if (const QString failed = saveProfiles(path_, profiles); !failed.isEmpty()) {
    showProblem(tr("无法保存分选方案 %1：%2").arg(QString::fromStdString(path_.string()), failed));
    return;
  }
  saved_ = std::move(profiles);
  showProblem(QString());
  QDialog::accept();
}

}  // namespace varnodek
