// The workbench table's texts and colours. Sort keys are the values themselves, so a
// sort by resistance is by number, not by text.
#include "ui/workbench_cells_model.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QStringList>
#include <algorithm>
#include <limits>

#include "protocol/value_text.h"
#include "records/battery_tables.h"

namespace varnodek {

namespace {

// The newly captured row, drawn over the plain background for a moment.
const QColor kFlashColour(0xFF, 0xEE, 0x58);
// Text colour of an outlier's resistance; data() pairs it with a bold font.
const QColor kOutlierColour(0xC6, 0x28, 0x28);

// The length is passed along, so the text is not cut at an embedded null byte.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QColor textColourOn(const QColor& background) {
  // Relative luminance by the usual weights: a dark bin colour gets white text.
  const double y = 0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
  // Pure red gives 0.299 and gets white text; pure green gives 0.587 and gets black.
  return y < 0.55 ? QColor(Qt::white) : QColor(Qt::black);
}

WorkbenchCellsModel::WorkbenchCellsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Three fixed decimals, so 0.1876 shows as 0.188. Two cells with the same text can still sort
// apart, because sortKey compares the unrounded values.
QString WorkbenchCellsModel::resistanceText(double milliohm) { return QString::number(milliohm, 'f', 3); }
QString WorkbenchCellsModel::voltageText(double volt) { return QString::number(volt, 'f', 3); }

// The namespace is needed: inside the class, plain verdictText would find this member instead of
// the free function.
QString WorkbenchCellsModel::verdictText(int verdict) { return QString::fromStdString(varnodek::verdictText(verdict)); }

QString WorkbenchCellsModel::onRecordText(const std::optional<BatteryOnRecord>& record) {
  if (!record) return {};
  QStringList parts;
  if (record->grade) parts << fromUtf8(records::gradeText(*record->grade));
  if (record->capacityMilliampHour) parts << QString::number(*record->capacityMilliampHour, 'f', 0) + QStringLiteral(" mAh");
  // Measured before, but neither graded nor with a capacity: still a battery seen before.
  if (parts.isEmpty()) return tr("已测");
  return parts.join(QStringLiteral(" · "));
}

// Both the colours and the sort keys of the grade column come from the profile, so that whole
// column is announced as changed. An empty table has no last row to name and is skipped.
void WorkbenchCellsModel::setProfile(const sorting::GradeProfile& profile) {
  profile_ = profile;
  if (!cells_.empty()) emit dataChanged(index(0, kGrade), index(rowCount() - 1, kGrade));
}

// The flash is dropped with the old rows, as its index would otherwise point at an unrelated cell.
void WorkbenchCellsModel::reset(const std::vector<WorkbenchCell>& cells) {
  beginResetModel();
  cells_ = cells;
  flashed_ = -1;
  endResetModel();
}

// The row is clamped rather than refused: a negative one inserts at the top, one past the end
// appends.
void WorkbenchCellsModel::add(int row, const WorkbenchCell& cell) {
  row = std::clamp(row, 0, rowCount());
  beginInsertRows({}, row, row);
  cells_.insert(cells_.begin() + row, cell);
  // Keeps the highlight on the same cell: with row 2 flashed, an insert at 2 moves it to 3, while
  // an insert at 3 leaves it alone.
  if (flashed_ >= row) ++flashed_;
  endInsertRows();
}

// The whole cell is overwritten, its outlier flag included, while a flash on this row stays. A row
// out of range is ignored.
void WorkbenchCellsModel::replace(int row, const WorkbenchCell& cell) {
  if (row < 0 || row >= rowCount()) return;
  cells_[static_cast<std::size_t>(row)] = cell;
  rowChanged(row);
}

void WorkbenchCellsModel::remove(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows({}, row, row);
  cells_.erase(cells_.begin() + row);
  // The highlight goes with its own row, and moves up one when an earlier row leaves: flashed 4,
  // removed 1, now 3.
  if (flashed_ == row) {
    flashed_ = -1;
  } else if (flashed_ > row) {
    --flashed_;
  }
  endRemoveRows();
}

// Only the resistance column is announced, since data() reads the flag nowhere else.
void WorkbenchCellsModel::setOutlier(int row, bool outlier) {
  if (row < 0 || row >= rowCount()) return;
  cells_[static_cast<std::size_t>(row)].outlier = outlier;
  emit dataChanged(index(row, kResistance), index(row, kResistance));
}

// flashed_ is changed before either row is announced, so a view that asks again at once gets the
// new background for both. The old index is still valid here because add, remove and reset keep it
// in step with the rows. A row out of range just ends the flash.
void WorkbenchCellsModel::flash(int row) {
  const int old = flashed_;
  flashed_ = row >= 0 && row < rowCount() ? row : -1;
  if (old >= 0) rowChanged(old);
  if (flashed_ >= 0) rowChanged(flashed_);
}

void WorkbenchCellsModel::endFlash() { flash(-1); }

int WorkbenchCellsModel::outlierCount() const {
  return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](const auto& c) { return c.outlier; }));
}

void WorkbenchCellsModel::retranslate() {
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  // Only the texts depend on the language, so views are told to fetch those two roles and not the
  // colours or fonts.
  if (!cells_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

void WorkbenchCellsModel::rowChanged(int row) { emit dataChanged(index(row, 0), index(row, kColumnCount - 1)); }

// A table has no child rows, so a valid parent, meaning one of the cells, has none.
int WorkbenchCellsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int WorkbenchCellsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QColor WorkbenchCellsModel::gradeColour(const std::string& grade) const {
  return QColor(QString::fromStdString(sorting::gradeColour(profile_, grade)));
}

// A missing temperature and a retest count of 0 are shown as blanks; sortKey still gives both a
// value to compare.
QVariant WorkbenchCellsModel::display(const WorkbenchCell& c, int column) const {
  switch (column) {
    case kId: return fromUtf8(c.cellId);
    case kTime: return QDateTime::fromMSecsSinceEpoch(c.capturedMs).toString(QStringLiteral("HH:mm:ss"));
    case kResistance: return resistanceText(c.resistanceMilliohm);
    case kVoltage: return voltageText(c.voltageVolt);
    case kTemperature: return c.temperatureCelsius ? QString::number(*c.temperatureCelsius, 'f', 1) : QString();
    case kVerdict: return verdictText(c.instrumentVerdict);
    case kGrade: return fromUtf8(c.grade);
    case kRetests: return c.retests > 0 ? QString::number(c.retests) : QString();
    case kRecord: return onRecordText(c.onRecord);
    default: return {};
  }
}

// Times, numbers and the verdict are returned in their own types, so a proxy comparing this role
// orders 9 before 10, which their texts would not.
QVariant WorkbenchCellsModel::sortKey(const WorkbenchCell& c, int column) const {
  switch (column) {
    case kId: return fromUtf8(c.cellId);
    case kTime: return QVariant::fromValue<qlonglong>(c.capturedMs);
    case kResistance: return c.resistanceMilliohm;
    case kVoltage: return c.voltageVolt;
    // A cell without a temperature sorts before every measured one.
    case kTemperature: return c.temperatureCelsius.value_or(-std::numeric_limits<double>::infinity());
    case kVerdict: return c.instrumentVerdict;
    case kGrade: {
      // The profile's order (best bin first), Reject last.
      for (std::size_t i = 0; i < profile_.bins.size(); ++i)
        if (profile_.bins[i].name == c.grade) return static_cast<int>(i);
      // With three bins the keys are 0 to 2, and a grade that matches no bin name gets 3.
      return static_cast<int>(profile_.bins.size());
    }
    case kRetests: return c.retests;
    case kRecord: return onRecordText(c.onRecord);
    default: return {};
  }
}

QVariant WorkbenchCellsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
  const WorkbenchCell& c = cells_[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole: return display(c, column);
    case kWorkbenchSortRole: return sortKey(c, column);
    case Qt::TextAlignmentRole:
      if (column == kId || column == kGrade || column == kRecord) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      // Tested before the flash, so the grade cell keeps its bin's colour while the rest of the
      // row is highlighted.
      if (column == kGrade) return QBrush(gradeColour(c.grade));
      if (index.row() == flashed_) return QBrush(kFlashColour);
      return {};
    case Qt::ForegroundRole:
      // Derived from the same colour as the background above, so the text stays legible when the
      // profile changes.
      if (column == kGrade) return QBrush(textColourOn(gradeColour(c.grade)));
      if (column == kResistance && c.outlier) return QBrush(kOutlierColour);
      return {};
    case Qt::FontRole:
      if (column == kResistance && c.outlier) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::ToolTipRole:
      // The deviation is not computed here: the flag arrives with the cell or through setOutlier,
      // and the text must match the rule applied there.
      if (column == kResistance && c.outlier) return tr("离群值：与平均内阻相差超过3个标准差");
      if (column == kId && c.manual) return tr("手动采集");
      if (column == kRecord && c.onRecord) {
        QString tip = tr("电池档案中已有此电池（本次采集之前）");
        if (c.onRecord->lastMeasuredMs)
          tip += tr("，上次测量 %1").arg(QDateTime::fromMSecsSinceEpoch(*c.onRecord->lastMeasuredMs)
                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        return tip + tr("。双击打开其档案。");
      }
      return {};
      return {};
    default: return {};
  }
}

QVariant WorkbenchCellsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row numbers start at 1: section 0 is headed 1.
  if (orientation == Qt::Vertical) return section + 1;
  static const char* const kTitles[kColumnCount] = {QT_TR_NOOP("电池编号"), QT_TR_NOOP("时间"),
                                                    QT_TR_NOOP("内阻(mΩ)"), QT_TR_NOOP("电压(V)"),
                                                    QT_TR_NOOP("温度(℃)"),  QT_TR_NOOP("仪器判定"),
                                                    QT_TR_NOOP("等级"),     QT_TR_NOOP("复测次数"),
                                                    QT_TR_NOOP("档案记录")};
  // Titles are stored untranslated and looked up at each call, which is why retranslate only has
  // to announce the header as changed.
  return section >= 0 && section < kColumnCount ? tr(kTitles[section]) : QVariant();
}

}  // namespace varnodek
