// Reading the templates file as hostile input: only a regular file of sane size is read
// (opened without blocking, so a FIFO in its place cannot hang the program), every key
// must be known and every value of its type, then each template passes the checks.
#include "labels/label_template_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <set>

#include "export/file_publish.h"
#include "util/translated_text.h"

namespace varnodek::labels {

namespace {

// Only lends its name as the translation context for tr(), so free functions can produce
// translated messages. Renaming it detaches every message here from its existing translations.
struct LabelTemplateFile {
  Q_DECLARE_TR_FUNCTIONS(LabelTemplateFile)
};

QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
QString keyText(const char* key) { return QString::fromLatin1(key); }

// The file's bytes, or the reason it is not read.
struct FileBytes {
  // The caller tells success from failure by problem alone: empty data with an empty problem is a
  // file of zero bytes, which then fails as JSON.
  QByteArray data;
  QString problem;
};

FileBytes readSmallRegularFile(const std::filesystem::path& path, qint64 maxBytes) {
  FileBytes out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    out.problem = LabelTemplateFile::tr("无法读取：%1").arg(QString::fromStdString(reasonText(errno)));
    return out;
  }
  // Asking the open descriptor, not the path, ties the type and size checks to the very file read
  // below, even if the path is replaced in between.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.problem = LabelTemplateFile::tr("无法读取：%1").arg(QString::fromStdString(reasonText(errno)));
  } else if (!S_ISREG(st.st_mode)) {
    out.problem = LabelTemplateFile::tr("不是普通文件");
  } else if (st.st_size > maxBytes) {
    out.problem = LabelTemplateFile::tr("文件太大（超过 %1 KB）").arg(maxBytes / 1024);
  } else {
    // Read at most one byte past the limit: a file that grows meanwhile is still refused.
    out.data.resize(maxBytes + 1);
    // With a limit of 262144 bytes the buffer holds 262145. A file of exactly 262144 ends with got
    // at the limit and is accepted; one that has grown fills the extra byte, so got exceeds the
    // limit and it is refused.
    qint64 got = 0;
    while (got < out.data.size()) {
      const ssize_t n = ::read(fd, out.data.data() + got, static_cast<std::size_t>(out.data.size() - got));
      // A signal may interrupt a read before any byte arrives; that is no failure, so the same
      // read is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.problem = LabelTemplateFile::tr("无法读取：%1").arg(QString::fromStdString(reasonText(errno)));
        break;
      }
      // Zero means end of file. Short reads are normal, so only this, a full buffer or an error
      // ends the loop.
      if (n == 0) break;
      got += n;
    }
    // Cuts off the unused rest of the buffer, which would otherwise reach the JSON parser as
    // trailing bytes.
    out.data.resize(got);
    if (out.problem.isEmpty() && got > maxBytes)
      out.problem = LabelTemplateFile::tr("文件太大（超过 %1 KB）").arg(maxBytes / 1024);
  }
  ::close(fd);
  // A partial read must not pass for the whole file, so data and a problem are never returned
  // together.
  if (!out.problem.isEmpty()) out.data.clear();
  return out;
}

// Reads one JSON object's members, keeping the first problem.
class ObjectReader {
 public:
  // The problem string belongs to the caller, must outlive the reader and should be empty at the
  // start: whether it is empty is the reader's whole state. Readers of nested objects share the
  // same string, so a failure in one stops the others too.
  ObjectReader(QJsonObject object, QString& problem) : o_(std::move(object)), problem_(problem) {}

  bool ok() const { return problem_.isEmpty(); }

  // Keys the object may have; any other is a typo worth telling.
  void allowOnly(std::initializer_list<const char*> known) {
    // An earlier problem is kept, as in every method here; the first unknown key found ends the
    // search.
    if (!ok()) return;
    for (auto it = o_.begin(); it != o_.end(); ++it) {
      bool found = false;
      for (const char* k : known) found = found || it.key() == QLatin1String(k);
      if (!found) {
        problem_ = LabelTemplateFile::tr("未知的键“%1”").arg(it.key());
        return;
      }
    }
  }

  // After any failure the getters return a neutral value, here 0, and leave the first message
  // alone. Callers can therefore read a run of members and test ok() once, but must do so before
  // using the values.
  double number(const char* key) {
    const QJsonValue v = value(key, true);
    if (!ok()) return 0;
    if (!v.isDouble()) {
      problem_ = LabelTemplateFile::tr("“%1”须为数字").arg(keyText(key));
      return 0;
    }
    return v.toDouble();
  }

  std::string text(const char* key, bool required = true) {
    const QJsonValue v = value(key, required);
    // An optional key that is absent gives empty text. A JSON null is present, not undefined, so
    // it falls through and is refused as not being text.
    if (!ok() || v.isUndefined()) return {};
    if (!v.isString()) {
      problem_ = LabelTemplateFile::tr("“%1”须为文字").arg(keyText(key));
      return {};
    }
    return v.toString().toStdString();
  }

  // The key is optional and absent means false, which is why templateToJson writes "bold" only
  // when it is true.
  bool boolean(const char* key) {
    const QJsonValue v = value(key, false);
    if (!ok() || v.isUndefined()) return false;
    if (!v.isBool()) {
      problem_ = LabelTemplateFile::tr("“%1”须为 true 或 false").arg(keyText(key));
      return false;
    }
    return v.toBool();
  }

  QJsonObject object(const char* key) {
    const QJsonValue v = value(key, true);
    if (!ok()) return {};
    if (!v.isObject()) {
      problem_ = LabelTemplateFile::tr("“%1”须为对象").arg(keyText(key));
      return {};
    }
    return v.toObject();
  }

  QJsonArray array(const char* key) {
    const QJsonValue v = value(key, true);
    if (!ok()) return {};
    if (!v.isArray()) {
      problem_ = LabelTemplateFile::tr("“%1”须为列表").arg(keyText(key));
      return {};
    }
    return v.toArray();
  }

  // One of the names in keys (the file's spelling), through parse.
  template <typename Enum, typename Parse, std::size_t N>
  Enum choice(const char* key, Parse parse, const Enum (&all)[N], std::string_view (*name)(Enum), bool required,
              Enum fallback) {
    const std::string s = text(key, required);
    // Only an absent optional key gets the fallback. A key present with empty text goes on to
    // parse and, if not a known name, is reported instead of being silently replaced.
    if (!ok() || (s.empty() && !required && o_.value(QLatin1String(key)).isUndefined())) return fallback;
    if (const std::optional<Enum> e = parse(s)) return *e;
    QStringList names;
    for (const Enum e : all) names << QString::fromLatin1(name(e).data(), static_cast<qsizetype>(name(e).size()));
    // The three values go into one arg() call, so a "%3" inside the operator's own text is not
    // taken for a placeholder.
    problem_ = LabelTemplateFile::tr("“%1”的值“%2”无效，可用：%3")
                   .arg(keyText(key), QString::fromStdString(s), names.join(QStringLiteral(", ")));
    return fallback;
  }

  // The four numbers sit directly in the object being read, beside its other keys, not in a nested
  // object. Ranges are left to templateProblemText.
  BoxMm box() {
    BoxMm b;
    b.xMm = number("xMm");
    b.yMm = number("yMm");
    b.widthMm = number("widthMm");
    b.heightMm = number("heightMm");
    return b;
  }

 private:
  QJsonValue value(const char* key, bool required) {
    const QJsonValue v = o_.value(QLatin1String(key));
    // Sets the message only while there is none, so after one failure further missing keys do not
    // overwrite it.
    if (v.isUndefined() && required && ok()) problem_ = LabelTemplateFile::tr("缺少“%1”").arg(keyText(key));
    return v;
  }

  const QJsonObject o_;  // shared with the document, not copied
  QString& problem_;
};

// These two lists supply the names offered when a value is invalid. A new enumerator must be added
// here too, or the message leaves it out.
constexpr LabelMedia kAllMedia[] = {LabelMedia::kContinuousRoll, LabelMedia::kDieCut};
constexpr FieldAlign kAllAligns[] = {FieldAlign::kLeft, FieldAlign::kCentre, FieldAlign::kRight};

std::optional<LabelField> fieldFromJson(const QJsonValue& value, QString& problem) {
  if (!value.isObject()) {
    problem = LabelTemplateFile::tr("字段须为对象");
    return std::nullopt;
  }
  const QJsonObject o = value.toObject();
  ObjectReader r(o, problem);
  r.allowOnly({"field", "xMm", "yMm", "widthMm", "heightMm", "fontPt", "bold", "align", "caption"});
  LabelField f;
  f.kind = r.choice("field", fieldKindFromKey, kAllFieldKinds, fieldKindKey, true, FieldKind::kId);
  f.box = r.box();
  f.fontSizePt = r.number("fontPt");
  f.bold = r.boolean("bold");
  f.align = r.choice("align", alignFromKey, kAllAligns, alignKey, false, FieldAlign::kLeft);
  f.caption = r.text("caption", false);
  // The one test for all the reads above; until it passes, f may hold fallback values.
  if (!r.ok()) return std::nullopt;
  return f;
}

std::optional<LabelTemplate> templateFromJson(const QJsonValue& value, QString& problem) {
  if (!value.isObject()) {
    problem = LabelTemplateFile::tr("模板须为对象");
    return std::nullopt;
  }
  const QJsonObject o = value.toObject();
  ObjectReader r(o, problem);
  r.allowOnly({"name", "media", "widthMm", "heightMm", "symbol", "fields"});
  LabelTemplate t;
  t.name = r.text("name");
  t.media = r.choice("media", mediaFromKey, kAllMedia, mediaKey, true, LabelMedia::kDieCut);
  t.widthMm = r.number("widthMm");
  t.heightMm = r.number("heightMm");
  const QJsonObject symbol = r.object("symbol");
  // After an earlier failure symbol is just an empty object, and reading it would put the symbol's
  // prefix on a problem from elsewhere.
  if (r.ok()) {
    ObjectReader s(symbol, problem);
    s.allowOnly({"type", "xMm", "yMm", "widthMm", "heightMm"});
    t.symbol.kind = s.choice("type", symbolKindFromKey, kAllSymbolKinds, symbolKindKey, true, SymbolKind::kQrCode);
    t.symbol.box = s.box();
    // The problem was empty on entering this block, so whatever is there now came from the symbol.
    if (!problem.isEmpty()) problem = LabelTemplateFile::tr("条码：%1").arg(problem);
  }
  const QJsonArray fields = r.array("fields");
  if (!r.ok()) return std::nullopt;
  // Counted before any field is converted: 16 fields pass, 17 are refused.
  if (static_cast<std::size_t>(fields.size()) > kMaxFieldsPerTemplate) {
    problem = LabelTemplateFile::tr("字段太多（最多 %1 个）").arg(kMaxFieldsPerTemplate);
    return std::nullopt;
  }
  for (qsizetype i = 0; i < fields.size(); ++i) {
    std::optional<LabelField> f = fieldFromJson(fields.at(i), problem);
    if (!f) {
      // Each level puts its place in front of the message, counting from 1. If the third field of
      // the second template lacks "fontPt", the operator reads “第 2 个模板：第 3 个字段：缺少“fontPt””.
      problem = LabelTemplateFile::tr("第 %1 个字段：%2").arg(i + 1).arg(problem);
      return std::nullopt;
    }
    t.fields.push_back(std::move(*f));
  }
  // The reads above settle only keys and types; sizes, overlaps and limits are judged here, once
  // the template is complete.
  if (const OperatorText bad = templateProblemText(t); !bad.empty()) {
    problem = translated(bad);
    return std::nullopt;
  }
  return t;
}

// Takes the object by value and returns it with the box's keys added, so the keys the caller has
// already set are kept.
QJsonObject boxToJson(const BoxMm& b, QJsonObject o) {
  o[QStringLiteral("xMm")] = b.xMm;
  o[QStringLiteral("yMm")] = b.yMm;
  o[QStringLiteral("widthMm")] = b.widthMm;
  o[QStringLiteral("heightMm")] = b.heightMm;
  return o;
}

QString keyString(std::string_view key) { return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())); }

QJsonObject templateToJson(const LabelTemplate& t) {
  QJsonObject symbol;
  symbol[QStringLiteral("type")] = keyString(symbolKindKey(t.symbol.kind));
  QJsonArray fields;
  for (const LabelField& f : t.fields) {
    QJsonObject o;
    o[QStringLiteral("field")] = keyString(fieldKindKey(f.kind));
    o[QStringLiteral("fontPt")] = f.fontSizePt;
    // Bold, alignment and caption are written only when they differ from what fieldFromJson
    // assumes for an absent key. A changed default must be changed on both sides, or saved
    // templates read back differently.
    if (f.bold) o[QStringLiteral("bold")] = true;
    if (f.align != FieldAlign::kLeft) o[QStringLiteral("align")] = keyString(alignKey(f.align));
    if (!f.caption.empty()) o[QStringLiteral("caption")] = QString::fromStdString(f.caption);
    fields.append(boxToJson(f.box, o));
  }
  QJsonObject o;
  o[QStringLiteral("name")] = QString::fromStdString(t.name);
  o[QStringLiteral("media")] = keyString(mediaKey(t.media));
  o[QStringLiteral("widthMm")] = t.widthMm;
  o[QStringLiteral("heightMm")] = t.heightMm;
  o[QStringLiteral("symbol")] = boxToJson(t.symbol.box, symbol);
  o[QStringLiteral("fields")] = fields;
  return o;
}

// What is wrong with a list of templates as a whole, empty when it can be kept.
QString listProblem(const std::vector<LabelTemplate>& templates) {
  // Refusing an empty list is what keeps TemplatesLoaded::templates from being empty when the file
  // is used.
  if (templates.empty()) return LabelTemplateFile::tr("没有标签模板");
  if (templates.size() > kMaxTemplatesInFile)
    return LabelTemplateFile::tr("模板太多（最多 %1 个）").arg(kMaxTemplatesInFile);
  std::set<std::string> names;
  for (const LabelTemplate& t : templates) {
    // Templates being saved have not been through templateFromJson, so this is their check before
    // they are written.
    if (const OperatorText bad = templateProblemText(t); !bad.empty()) return translated(bad);
    // Names are compared exactly, so two that differ only in case both pass. Uniqueness matters
    // because findTemplate stops at the first match.
    if (!names.insert(t.name).second)
      return LabelTemplateFile::tr("模板名称“%1”重复").arg(QString::fromStdString(t.name));
  }
  return {};
}

}  // namespace

std::optional<std::vector<LabelTemplate>> labelTemplatesFromJson(const QByteArray& json, QString& problem) {
  // The readers take any text in problem as an earlier failure, so what the caller left there must
  // go first.
  problem.clear();
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    problem = LabelTemplateFile::tr("不是有效的JSON：%1（第 %2 个字节）").arg(error.errorString()).arg(error.offset);
    return std::nullopt;
  }
  if (!doc.isObject()) {
    problem = LabelTemplateFile::tr("缺少“templates”列表");
    return std::nullopt;
  }
  ObjectReader root(doc.object(), problem);
  root.allowOnly({"templates"});
  const QJsonArray list = root.array("templates");
  if (!root.ok()) return std::nullopt;
  if (static_cast<std::size_t>(list.size()) > kMaxTemplatesInFile) {
    problem = LabelTemplateFile::tr("模板太多（最多 %1 个）").arg(kMaxTemplatesInFile);
    return std::nullopt;
  }
  std::vector<LabelTemplate> out;
  for (qsizetype i = 0; i < list.size(); ++i) {
    std::optional<LabelTemplate> t = templateFromJson(list.at(i), problem);
    if (!t) {
      problem = LabelTemplateFile::tr("第 %1 个模板：%2").arg(i + 1).arg(problem);
      return std::nullopt;
    }
    out.push_back(std::move(*t));
  }
  // The count and each template were checked on the way in; what this adds is the empty list and
  // repeated names.
  problem = listProblem(out);
  if (!problem.isEmpty()) return std::nullopt;
  return out;
}

QByteArray labelTemplatesToJson(const std::vector<LabelTemplate>& templates) {
  QJsonArray list;
  for (const LabelTemplate& t : templates) list.append(templateToJson(t));
  QJsonObject root;
  root[QStringLiteral("templates")] = list;
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

TemplatesLoaded loadLabelTemplates(const std::filesystem::path& path) {
  TemplatesLoaded out;
  std::error_code ec;
  // The link itself is looked at, not its target. A dangling link therefore counts as a file and
  // ends in a reported read problem, not in examples being written.
  const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
  if (!std::filesystem::exists(st)) {
    out.templates = exampleTemplates();
    // Written so the operator has a file to edit; a failure here costs nothing.
    std::filesystem::create_directories(path.parent_path(), ec);
    const QByteArray json = labelTemplatesToJson(out.templates);
    (void)writeFileAt(path, [&](const ScratchFile& scratch) {
      return writeAllBytes(scratch.fd, std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
    });
    return out;
  }
  const FileBytes bytes = readSmallRegularFile(path, kMaxTemplatesFileBytes);
  // Starts as the read problem, and when there is none labelTemplatesFromJson fills it, so the
  // message below has one reason whichever step failed.
  QString why = bytes.problem;
  if (why.isEmpty()) {
    if (std::optional<std::vector<LabelTemplate>> templates = labelTemplatesFromJson(bytes.data, why)) {
      out.templates = std::move(*templates);
      out.fromFile = true;
      return out;
    }
  }
  out.templates = exampleTemplates();
  out.problem = LabelTemplateFile::tr("标签模板文件 %1 有误（%2），未作改动，暂用示例模板。").arg(pathText(path), why);
  return out;
}

QString saveLabelTemplates(const std::filesystem::path& path, const std::vector<LabelTemplate>& templates) {
  // Checked before the disk is touched, so a list that loading would refuse does not replace a
  // good file.
  if (const QString bad = listProblem(templates); !bad.isEmpty()) return bad;
  std::error_code ec;
  // The error is not looked at here: without the folder, open() below fails and gives the reason.
  std::filesystem::create_directories(path.parent_path(), ec);
  QSaveFile file(pathText(path));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // The result needs no test, because QSaveFile remembers a failed write and commit() then returns
  // false, leaving the old file in place.
  file.write(labelTemplatesToJson(templates));
  if (!file.commit()) return file.errorString();
  return {};
}

// The pointer leads into the caller's vector and lasts only until that vector is changed or
// destroyed.
const LabelTemplate* findTemplate(const std::vector<LabelTemplate>& templates, std::string_view name) {
  for (const LabelTemplate& t : templates)
    if (t.name == name) return &t;
  return nullptr;
}

}  // namespace varnodek::labels
