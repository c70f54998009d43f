// capacity_mappings.json: every field checked on load, words for the enums (the file is read
// and hand-edited by people), and a broken file moved aside like profiles.json.
#include "records/mapping_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "util/user_folders.h"

namespace varnodek::records {

namespace {

// Turns capacity mappings into JSON and back, and keeps a list of them in one file. A save checks
// the names, then builds each entry with toJsonObject; a load puts each entry through
// fromJsonObject, which refuses the whole mapping at the first bad field. One refused entry makes
// the load drop the list and try to move the file aside, so the result is the full list or none.
// The word tables serve both directions. No state is kept between calls: the list belongs to the
// caller and is passed in each time.
struct MappingStore {
  // Gives the free functions below a tr() whose translation context is "MappingStore"; renaming
  // the struct would cut its texts off from their translations.
  Q_DECLARE_TR_FUNCTIONS(MappingStore)
};

QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The comparison is exact, case included: "mAh" is found in kUnits, "mah" is not and gives
// nullopt, which the callers treat as a broken entry.
template <typename E, std::size_t N>
std::optional<E> fromWord(const std::array<std::pair<E, const char*>, N>& words, const QString& word) {
  for (const auto& [value, text] : words)
    if (word == QString::fromUtf8(text)) return value;
  return std::nullopt;
}

// A value without a row in its table comes out as an empty word, which fromWord then refuses on
// the next load. A new enum value therefore needs its row before it can be saved.
template <typename E, std::size_t N>
QString toWord(const std::array<std::pair<E, const char*>, N>& words, E value) {
  for (const auto& [v, text] : words)
    if (v == value) return QString::fromUtf8(text);
  return {};
}

constexpr std::array<std::pair<cells::TextEncoding, const char*>, 4> kEncodings = {{
    {cells::TextEncoding::Detect, "detect"},
    {cells::TextEncoding::Utf8, "utf-8"},
    {cells::TextEncoding::Gb18030, "gb18030"},
    {cells::TextEncoding::Utf16, "utf-16"},
}};
constexpr std::array<std::pair<cells::Separator, const char*>, 4> kSeparators = {{
    {cells::Separator::Detect, "detect"},
    {cells::Separator::Comma, "comma"},
    {cells::Separator::Semicolon, "semicolon"},
    {cells::Separator::Tab, "tab"},
}};
constexpr std::array<std::pair<cells::HeaderRow, const char*>, 3> kHeaders = {{
    {cells::HeaderRow::Detect, "detect"},
    {cells::HeaderRow::Present, "present"},
    {cells::HeaderRow::Absent, "absent"},
}};
constexpr std::array<std::pair<cells::DecimalMarkChoice, const char*>, 3> kDecimalMarks = {{
    {cells::DecimalMarkChoice::Detect, "detect"},
    {cells::DecimalMarkChoice::Point, "point"},
    {cells::DecimalMarkChoice::Comma, "comma"},
}};
// Capacity, energy, resistance and voltage units share one table, so finding a word here does not
// yet make it right for a field; the readers check its quantity as well.
constexpr std::array<std::pair<cells::Unit, const char*>, 8> kUnits = {{
    {cells::Unit::MilliampHour, "mAh"},
    {cells::Unit::AmpHour, "Ah"},
    {cells::Unit::WattHour, "Wh"},
    {cells::Unit::MilliwattHour, "mWh"},
    {cells::Unit::Milliohm, "mOhm"},
    {cells::Unit::Ohm, "Ohm"},
    {cells::Unit::Volt, "V"},
    {cells::Unit::Millivolt, "mV"},
}};

// The largest column index a file can have (cells::ReadLimits::maxColumns is far below it).
constexpr double kMaxIndex = 1'000'000;

// Writes just the parts that are set, so that columnFromJson leaves the other at its default. The
// index goes through double because JSON has a single number type.
QJsonObject columnToJson(const cells::ColumnChoice& c) {
  QJsonObject o;
  if (!c.header.empty()) o[QStringLiteral("header")] = QString::fromStdString(c.header);
  if (c.index) o[QStringLiteral("index")] = static_cast<double>(*c.index);
  return o;
}

// False means a broken entry, not a missing one: an absent or null column returns true with out
// untouched, and fromJsonObject decides later which columns are required.
bool columnFromJson(const QJsonValue& v, cells::ColumnChoice& out) {
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isObject()) return false;
  const QJsonObject o = v.toObject();
  const QJsonValue header = o.value(QStringLiteral("header"));
  const QJsonValue index = o.value(QStringLiteral("index"));
  if (!header.isUndefined()) {
    if (!header.isString()) return false;
    out.header = header.toString().toStdString();
  }
  if (!index.isUndefined()) {
    // The fallback of -1 lets a value that is no number fail the range test too. Of the numbers, 3
    // passes, while 2.5 (floor gives 2), -1 and 1000001 are refused, so the cast to size_t below
    // gets a whole number in range.
    const double n = index.toDouble(-1);
    if (!index.isDouble() || n < 0 || n > kMaxIndex || std::floor(n) != n) return false;
    out.index = static_cast<std::size_t>(n);
  }
  return true;
}

bool unitFromJson(const QJsonValue& v, std::optional<cells::Unit>& out, cells::Quantity quantity) {
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isString()) return false;
  out = fromWord(kUnits, v.toString());
  // Testing out first keeps an unknown word from being dereferenced; a known unit of another
  // quantity is refused as well.
  return out && cells::quantityOf(*out) == quantity;
}

// The keys written here must match those fromJsonObject reads. Columns not chosen and units not
// set are left out rather than written as null, whereas the four enum words and the shape are
// written each time.
QJsonObject toJsonObject(const cells::CapacityMapping& m) {
  QJsonObject o;
  o[QStringLiteral("name")] = QString::fromStdString(m.name);
  o[QStringLiteral("encoding")] = toWord(kEncodings, m.read.encoding);
  o[QStringLiteral("separator")] = toWord(kSeparators, m.read.separator);
  o[QStringLiteral("header")] = toWord(kHeaders, m.read.header);
  o[QStringLiteral("decimalMark")] = toWord(kDecimalMarks, m.decimalMark);
  const auto column = [&](const char* key, const cells::ColumnChoice& c) {
    if (c.chosen()) o[QString::fromLatin1(key)] = columnToJson(c);
  };
  const auto unit = [&](const char* key, const std::optional<cells::Unit>& u) {
    if (u) o[QString::fromLatin1(key)] = toWord(kUnits, *u);
  };
  column("id", m.id);
  column("capacity", m.capacity);
  unit("capacityUnit", m.capacityUnit);
  column("dcResistance", m.dcResistance);
  unit("dcResistanceUnit", m.dcResistanceUnit);
  column("endVoltage", m.endVoltage);
  unit("endVoltageUnit", m.endVoltageUnit);
  column("testDate", m.testDate);
  QJsonObject shape;
  shape[QStringLiteral("columns")] = static_cast<double>(m.shape.columnCount);
  QJsonArray headers;
  for (const std::string& h : m.shape.headers) headers.append(QString::fromStdString(h));
  shape[QStringLiteral("headers")] = headers;
  o[QStringLiteral("shape")] = shape;
  return o;
}

// Starts from a default mapping and overwrites what the entry holds, so an absent optional field
// keeps its default. Keys it does not know are ignored.
std::optional<cells::CapacityMapping> fromJsonObject(const QJsonObject& o) {
  cells::CapacityMapping m;
  const QJsonValue name = o.value(QStringLiteral("name"));
  // The trimmed text is used for the test alone: a name of spaces is refused, but " A " is kept
  // with its spaces.
  if (!name.isString() || name.toString().trimmed().isEmpty()) return std::nullopt;
  m.name = name.toString().toStdString();
  // Absent leaves the default and passes; present must be a known word. Unlike the columns and
  // units, a null here fails, since it is neither undefined nor a string.
  const auto word = [&](const char* key, const auto& words, auto& out) {
    const QJsonValue v = o.value(QString::fromLatin1(key));
    if (v.isUndefined()) return true;
    const auto found = v.isString() ? fromWord(words, v.toString()) : std::nullopt;
    if (found) out = *found;
    return found.has_value();
  };
  if (!word("encoding", kEncodings, m.read.encoding) || !word("separator", kSeparators, m.read.separator) ||
      !word("header", kHeaders, m.read.header) || !word("decimalMark", kDecimalMarks, m.decimalMark))
    return std::nullopt;
  if (!columnFromJson(o.value(QStringLiteral("id")), m.id) ||
      !columnFromJson(o.value(QStringLiteral("capacity")), m.capacity) ||
      !columnFromJson(o.value(QStringLiteral("dcResistance")), m.dcResistance) ||
      !columnFromJson(o.value(QStringLiteral("endVoltage")), m.endVoltage) ||
      !columnFromJson(o.value(QStringLiteral("testDate")), m.testDate))
    return std::nullopt;
  // The capacity unit is of capacity or energy: both are capacity columns.
  const QJsonValue capacityUnit = o.value(QStringLiteral("capacityUnit"));
  if (!capacityUnit.isUndefined() && !capacityUnit.isNull()) {
    // Not done through unitFromJson, which accepts a single quantity, while this column may hold
    // either of two.
    m.capacityUnit = capacityUnit.isString() ? fromWord(kUnits, capacityUnit.toString()) : std::nullopt;
    if (!m.capacityUnit) return std::nullopt;
    const cells::Quantity q = cells::quantityOf(*m.capacityUnit);
    if (q != cells::Quantity::Capacity && q != cells::Quantity::Energy) return std::nullopt;
  }
  if (!unitFromJson(o.value(QStringLiteral("dcResistanceUnit")), m.dcResistanceUnit, cells::Quantity::Resistance) ||
      !unitFromJson(o.value(QStringLiteral("endVoltageUnit")), m.endVoltageUnit, cells::Quantity::Voltage))
    return std::nullopt;
  // The id and the capacity are the two columns a mapping cannot do without; this has to come
  // after both were read, because columnFromJson lets an absent one through.
  if (!m.id.chosen() || !m.capacity.chosen()) return std::nullopt;
  const QJsonValue shape = o.value(QStringLiteral("shape"));
  // An entry without a shape is accepted and keeps the default one. Once a shape is there, its
  // column count is required and its headers remain optional.
  if (!shape.isUndefined()) {
    if (!shape.isObject()) return std::nullopt;
    const QJsonValue columns = shape.toObject().value(QStringLiteral("columns"));
    const double n = columns.toDouble(-1);
    if (!columns.isDouble() || n < 0 || n > kMaxIndex || std::floor(n) != n) return std::nullopt;
    m.shape.columnCount = static_cast<std::size_t>(n);
    const QJsonValue headers = shape.toObject().value(QStringLiteral("headers"));
    if (!headers.isUndefined()) {
      if (!headers.isArray()) return std::nullopt;
      for (const QJsonValue& h : headers.toArray()) {
        if (!h.isString()) return std::nullopt;
        m.shape.headers.push_back(h.toString().toStdString());
      }
    }
  }
  return m;
}

// The stamp has a resolution of one second, so a second broken file in that second would meet the
// first one's name. The loop then tries "-2", "-3" and so on until a name is free, which keeps the
// rename from replacing an earlier copy.
std::filesystem::path asideName(const std::filesystem::path& path) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  std::filesystem::path aside = path.string() + ".broken-" + stamp.toStdString();
  for (int n = 2; std::filesystem::exists(aside); ++n)
    aside = path.string() + ".broken-" + stamp.toStdString() + "-" + std::to_string(n);
  return aside;
}

}  // namespace

// An empty folder is passed on as it is: joined with the names it would become a relative path,
// and the file would land in the working directory.
std::filesystem::path defaultMappingsPath() {
  const std::filesystem::path config = configHome();
  return config.empty() ? config : config / "varnodek" / "capacity_mappings.json";
}

std::string mappingToJson(const cells::CapacityMapping& mapping) {
  return QJsonDocument(toJsonObject(mapping)).toJson(QJsonDocument::Compact).toStdString();
}

// Text that does not parse gives a null document, which is not an object, so one test covers both
// bad JSON and JSON of another kind.
std::optional<cells::CapacityMapping> mappingFromJson(std::string_view json) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  if (!doc.isObject()) return std::nullopt;
  return fromJsonObject(doc.object());
}

// The reason in why steers the rest: while it is empty the list is good and names are made unique;
// once set, the file is moved aside and the list returned is empty.
MappingsLoaded loadMappings(const std::filesystem::path& path) {
  MappingsLoaded out;
  std::error_code ec;
  // With the error code, exists returns false instead of throwing, so a path that cannot be looked
  // up counts as no file: empty list, no problem text.
  if (path.empty() || !std::filesystem::exists(path, ec)) return out;
  QFile file(pathText(path));
  QString why;
  if (!file.open(QIODevice::ReadOnly)) {
    why = file.errorString();
  } else {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Closed before the checks, so the file is no longer open here when a broken one is renamed.
    file.close();
    if (error.error != QJsonParseError::NoError) {
      why = MappingStore::tr("不是有效的JSON（第 %1 个字符）").arg(error.offset);
    } else if (!doc.isObject() || !doc.object().value(QStringLiteral("mappings")).isArray()) {
      why = MappingStore::tr("缺少 \"mappings\" 列表");
    } else {
      int n = 0;
      for (const QJsonValue& v : doc.object().value(QStringLiteral("mappings")).toArray()) {
        ++n;
        auto m = v.isObject() ? fromJsonObject(v.toObject()) : std::nullopt;
        if (!m) {
          why = MappingStore::tr("第 %1 个列对应无法读取").arg(n);
          // Entries before the bad one were already added; clearing them keeps a partial list from
          // being taken for the whole and saved back.
          out.mappings.clear();
          break;
        }
        out.mappings.push_back(std::move(*m));
      }
    }
  }
  if (why.isEmpty()) {
    QStringList renamed;
    std::set<std::string> names;
    for (auto& m : out.mappings) {
      if (names.insert(m.name).second) continue;
      const std::string original = m.name;
      // Each try goes through the set, so a new name cannot meet one already seen. For A, "A (2)",
      // A the third tries "A (2)", finds it taken and becomes "A (3)". The file itself is not
      // rewritten here.
      for (int n = 2; !names.insert(m.name = original + " (" + std::to_string(n) + ")").second; ++n) {
      }
      renamed << MappingStore::tr("“%1”另一个改称“%2”")
                     .arg(QString::fromStdString(original), QString::fromStdString(m.name));
    }
    if (!renamed.isEmpty())
      out.problem = MappingStore::tr("列对应文件 %1 中有重名的列对应：%2。保存时以新名称写入。")
                        .arg(pathText(path), renamed.join(MappingStore::tr("；")));
    return out;
  }
  const std::filesystem::path aside = asideName(path);
  std::filesystem::rename(path, aside, ec);
  // Set only when the rename worked; otherwise keptAside stays empty and the message says the file
  // was left unchanged.
  if (!ec) out.keptAside = aside;
  const QString kept = ec ? MappingStore::tr("未作改动") : MappingStore::tr("已移至 %1").arg(pathText(aside));
  out.problem =
      MappingStore::tr("列对应文件 %1 有误（%2），%3，已保存的列对应暂不可用。").arg(pathText(path), why, kept);
  return out;
}

// The names are checked while the list is built, before the file is opened, so a refused list
// leaves the saved one as it was.
QString saveMappings(const std::filesystem::path& path, const std::vector<cells::CapacityMapping>& mappings) {
  if (path.empty()) return MappingStore::tr("不知道用户的主目录");
  QJsonArray list;
  std::set<std::string> names;
  for (const auto& m : mappings) {
    if (m.name.empty()) return MappingStore::tr("列对应须有名称");
    if (!names.insert(m.name).second) return MappingStore::tr("列对应名称“%1”重复").arg(QString::fromStdString(m.name));
    list.append(toJsonObject(m));
  }
  std::error_code ec;
  // The error code is not looked at: without the folder the open below fails and its reason is
  // returned.
  std::filesystem::create_directories(path.parent_path(), ec);
  QSaveFile file(pathText(path));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  QJsonObject root;
  root[QStringLiteral("mappings")] = list;
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  // Until commit the old file stays in place; a write that failed earlier makes commit fail too
  // and is reported here.
  if (!file.commit()) return file.errorString();
  return {};
}

// A replaced mapping keeps its place in the list; a new one goes to the end, which mappingsFitting
// reads first.
void putMapping(std::vector<cells::CapacityMapping>& mappings, const cells::CapacityMapping& mapping) {
  for (auto& m : mappings) {
    if (m.name == mapping.name) {
      m = mapping;
      return;
    }
  }
  mappings.push_back(mapping);
}

// The pointer goes into the caller's list and is good only until that list is changed, for
// instance by a putMapping that adds an entry.
const cells::CapacityMapping* mappingNamed(const std::vector<cells::CapacityMapping>& mappings, std::string_view name) {
  for (const auto& m : mappings)
    if (m.name == name) return &m;
  return nullptr;
}

std::vector<cells::CapacityMapping> mappingsFitting(const std::vector<cells::CapacityMapping>& mappings,
                                                    std::string_view bytes) {
  std::vector<cells::CapacityMapping> out;
  // Walks the list from its end, so of two mappings that fit, the one nearer the end is offered
  // first.
  for (auto m = mappings.rbegin(); m != mappings.rend(); ++m)
    if (cells::mappingFits(*m, bytes)) out.push_back(*m);
  return out;
}

}  // namespace varnodek::records
