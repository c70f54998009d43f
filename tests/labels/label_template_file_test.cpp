// The templates file as hostile input: texts that are not JSON, of the wrong shape or with
// a mistyped key or value each give their reason, files that are not regular files or too
// large are refused unread, and a broken file is never changed or replaced.
#include "labels/label_template_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "labels/label_fixture.h"
#include "support/permissions_bind.h"

namespace varnodek::labels {
namespace {

namespace fs = std::filesystem;
using testing::exampleTemplate;

// The valid text that most hostile cases start from. It comes from the real writer, so a case made
// from it differs from a good file only in the change it makes.
QByteArray examplesJson() { return labelTemplatesToJson(exampleTemplates()); }

// The examples' JSON with one change made to the first template.
QByteArray withFirst(const std::function<void(QJsonObject&)>& change) {
  // Qt's JSON getters return copies, so a change to the first template reaches the text only when
  // each level is put back into the one above: template into list, list into root.
  QJsonObject root = QJsonDocument::fromJson(examplesJson()).object();
  QJsonArray list = root.value(QStringLiteral("templates")).toArray();
  QJsonObject first = list.at(0).toObject();
  change(first);
  list[0] = first;
  root[QStringLiteral("templates")] = list;
  return QJsonDocument(root).toJson();
}

// Gives a copy: a caller that changes it has to store it again with setFirstField.
QJsonObject firstField(const QJsonObject& t) { return t.value(QStringLiteral("fields")).toArray().at(0).toObject(); }

// Replaces the first field and leaves the others as they are. The template needs at least one
// field already, since fields[0] must exist.
void setFirstField(QJsonObject& t, const QJsonObject& f) {
  QJsonArray fields = t.value(QStringLiteral("fields")).toArray();
  fields[0] = f;
  t[QStringLiteral("fields")] = fields;
}

// Makes a change for withFirst that sets one key of the first field, or removes the key when v is
// Undefined. A JSON null is a value here and is stored, so "missing" and "null" are separate
// cases. The lambda keeps the key's pointer and not its text, so pass a string literal.
std::function<void(QJsonObject&)> fieldChange(const char* key, QJsonValue v) {
  return [key, v](QJsonObject& t) {
    QJsonObject f = firstField(t);
    if (v.isUndefined())
      f.remove(QLatin1String(key));
    else
      f[QLatin1String(key)] = v;
    setFirstField(t, f);
  };
}

// The same for a key of the template itself, with the same meaning of Undefined. A key the format
// does not know, such as "widht", is simply added, which is how the mistyped keys are made.
std::function<void(QJsonObject&)> templateChange(const char* key, QJsonValue v) {
  return [key, v](QJsonObject& t) {
    if (v.isUndefined())
      t.remove(QLatin1String(key));
    else
      t[QLatin1String(key)] = v;
  };
}

// Compares whole templates, so a member that the writer drops or the reader changes shows up here
// once an example uses it.
TEST(TemplatesJson, TheExamplesRoundTrip) {
  QString problem;
  const auto back = labelTemplatesFromJson(examplesJson(), problem);
  ASSERT_TRUE(back) << problem.toStdString();
  EXPECT_EQ(*back, exampleTemplates());
}

TEST(TemplatesJson, OptionalKeysTakeTheirDefaults) {
  // Undefined takes the key out altogether, so the reader has to supply false by itself and must
  // not report a missing key as it does for fontPt.
  const QByteArray json = withFirst(fieldChange("bold", QJsonValue::Undefined));
  QString problem;
  const auto back = labelTemplatesFromJson(json, problem);
  ASSERT_TRUE(back) << problem.toStdString();
  EXPECT_FALSE(back->front().fields.front().bold);
  EXPECT_EQ(back->front().fields.front().align, FieldAlign::kLeft);
  EXPECT_EQ(back->front().fields.front().caption, "");
}

// One refused text. The name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct JsonCase {
  const char* name;
  QByteArray json;
  const char* problem;  // a part of the reason
};

// GoogleTest finds this through the namespace of JsonCase. A failure then shows the case's name
// and not the JSON, which can be 65 templates long.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class HostileJson : public ::testing::TestWithParam<JsonCase> {};

// A refusal has two halves: no templates come back, not even the good ones beside a bad one, and
// the reason holds the expected part. The part is matched anywhere, so the text around it can
// change.
TEST_P(HostileJson, IsRefusedWithItsReason) {
  const JsonCase& c = GetParam();
  QString problem;
  const auto got = labelTemplatesFromJson(c.json, problem);
  EXPECT_FALSE(got);
  EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
}

// Copies the first example n times as t0, t1 and so on. The names have to differ, or the list
// would be refused for duplicates and not for its length.
QByteArray manyTemplates(int n) {
  QJsonArray list;
  const QJsonObject one = QJsonDocument::fromJson(examplesJson()).object()[QStringLiteral("templates")][0].toObject();
  for (int i = 0; i < n; ++i) {
    QJsonObject t = one;
    t[QStringLiteral("name")] = QStringLiteral("t%1").arg(i);
    list.append(t);
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("templates"), list}}).toJson();
}

// Puts depth lists inside each other as the value of "templates". Depth 3 gives
// {"templates":[[[]]]}, which is valid JSON whose first template is a list; depth 5000 is beyond
// the nesting that Qt's JSON parser accepts.
QByteArray nested(int depth) {
  return QByteArray("{\"templates\":") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

// The cases go from the whole text inwards: syntax, top level, template, symbol, field, then
// limits and duplicates. BinaryGarbage gives its length because its first byte is zero and would
// end a plain C string. UnknownTopKey also has an empty list, yet its reason must name the key.
// WidthTooLarge is a valid JSON number, so only the range check can stop it. A new limit needs a
// case just past it here and one at the limit that is accepted, as 65 and 64 templates are.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostileJson,
    ::testing::Values(
        JsonCase{"Empty", "", "不是有效的JSON"}, JsonCase{"Truncated", examplesJson().left(200), "不是有效的JSON"},
        JsonCase{"BinaryGarbage", QByteArray("\x00\xff\xfe{", 4), "不是有效的JSON"},
        JsonCase{"AList", "[]", "缺少“templates”列表"}, JsonCase{"NoTemplatesKey", "{}", "缺少“templates”"},
        JsonCase{"TemplatesNotAList", "{\"templates\": {}}", "“templates”须为列表"},
        JsonCase{"NoTemplates", "{\"templates\": []}", "没有标签模板"},
        JsonCase{"UnknownTopKey", "{\"templates\": [], \"version\": 2}", "未知的键“version”"},
        JsonCase{"TemplateNotAnObject", "{\"templates\": [1]}", "第 1 个模板：模板须为对象"},
        JsonCase{"DeepNesting", nested(5000), "JSON"},
        JsonCase{"NestedListsAsTemplates", nested(3), "第 1 个模板：模板须为对象"},
        JsonCase{"NameMissing", withFirst(templateChange("name", QJsonValue::Undefined)), "缺少“name”"},
        JsonCase{"NameANumber", withFirst(templateChange("name", 7)), "“name”须为文字"},
        JsonCase{"MediaUnknown", withFirst(templateChange("media", QStringLiteral("roll"))),
                 "“media”的值“roll”无效，可用：continuous, label"},
        JsonCase{"WidthAText", withFirst(templateChange("widthMm", QStringLiteral("62"))), "“widthMm”须为数字"},
        JsonCase{"WidthNull", withFirst(templateChange("widthMm", QJsonValue::Null)), "“widthMm”须为数字"},
        JsonCase{"WidthTooLarge", withFirst(templateChange("widthMm", 1e300)), "标签的宽和高须在 5 到 500 毫米之间"},
        JsonCase{"MistypedKey", withFirst(templateChange("widht", 62)), "未知的键“widht”"},
        JsonCase{"SymbolNotAnObject", withFirst(templateChange("symbol", QStringLiteral("qr"))), "“symbol”须为对象"},
        JsonCase{"SymbolUnknownType", withFirst([](QJsonObject& t) {
                   QJsonObject s = t[QStringLiteral("symbol")].toObject();
                   // A known symbology that these labels do not offer; the reason has to list the
                   // usable ones.
                   s[QStringLiteral("type")] = QStringLiteral("pdf417");
                   t[QStringLiteral("symbol")] = s;
                 }),
                 "条码：“type”的值“pdf417”无效，可用：qr, datamatrix, code128"},
        JsonCase{"SymbolMissingHeight", withFirst([](QJsonObject& t) {
                   QJsonObject s = t[QStringLiteral("symbol")].toObject();
                   // Only the height goes, so the reason must name that key and say that it
                   // belongs to the symbol.
                   s.remove(QStringLiteral("heightMm"));
                   t[QStringLiteral("symbol")] = s;
                 }),
                 "条码：缺少“heightMm”"},
        JsonCase{"FieldsNotAList", withFirst(templateChange("fields", QJsonObject())), "“fields”须为列表"},
        JsonCase{"FieldNotAnObject", withFirst(templateChange("fields", QJsonArray{3})), "第 1 个字段：字段须为对象"},
        JsonCase{"FieldUnknownKind", withFirst(fieldChange("field", QStringLiteral("weight"))),
                 "第 1 个字段：“field”的值“weight”无效"},
        JsonCase{"FieldBoldAText", withFirst(fieldChange("bold", QStringLiteral("yes"))), "“bold”须为 true 或 false"},
        JsonCase{"FieldAlignUnknown", withFirst(fieldChange("align", QStringLiteral("middle"))),
                 "“align”的值“middle”无效，可用：left, centre, right"},
        JsonCase{"FieldCaptionANumber", withFirst(fieldChange("caption", 5)), "“caption”须为文字"},
        JsonCase{"FieldFontMissing", withFirst(fieldChange("fontPt", QJsonValue::Undefined)), "缺少“fontPt”"},
        JsonCase{"FieldMistypedKey", withFirst(fieldChange("fontSize", 9)), "未知的键“fontSize”"},
        JsonCase{"FieldOverTheSymbol", withFirst(fieldChange("xMm", 10)), "压在条码区上"},
        JsonCase{"TooManyFields", withFirst([](QJsonObject& t) {
                   QJsonArray fields;
                   // 17 copies are one more than the limit of 16. Each is a copy of a field that
                   // is accepted on its own.
                   for (int i = 0; i < 17; ++i) fields.append(firstField(t));
                   t[QStringLiteral("fields")] = fields;
                 }),
                 "字段太多（最多 16 个）"},
        JsonCase{"TooManyTemplates", manyTemplates(65), "模板太多（最多 64 个）"},
        JsonCase{"DuplicateNames",
                 "{\"templates\": [" +
                     QJsonDocument(
                         QJsonDocument::fromJson(examplesJson()).object()[QStringLiteral("templates")][0].toObject())
                         .toJson() +
                     "," +
                     QJsonDocument(
                         QJsonDocument::fromJson(examplesJson()).object()[QStringLiteral("templates")][0].toObject())
                         .toJson() +
                     "]}",
                 "模板名称“roll-62mm”重复"}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted side of the limit that TooManyTemplates passes by one.
TEST(TemplatesJson, SixtyFourTemplatesAreKept) {
  QString problem;
  const auto got = labelTemplatesFromJson(manyTemplates(64), problem);
  ASSERT_TRUE(got) << problem.toStdString();
  EXPECT_EQ(got->size(), 64u);
}

// Each test has its own temporary folder, so links, FIFOs and files without permissions cannot
// disturb another test.
class TemplatesFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  fs::path path(const char* name = "labels.json") const { return fs::path(dir_.path().toStdString()) / name; }

  // The stream closes on return, so the bytes can be loaded straight afterwards. A file already
  // there is overwritten.
  static void write(const fs::path& p, const QByteArray& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
  }

  // A file that cannot be opened reads as empty, which cannot pass for the broken text it is
  // compared with.
  static QByteArray read(const fs::path& p) {
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Sorted, because a directory iterator gives names in no fixed order and two listings are
  // compared.
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path().toStdString())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A broken file: the examples are used, the reason names the file, and it is as it was.
  void expectRefusedAndUntouched(const fs::path& p, const char* reason) {
    // The listing compares names only: it shows that nothing was added, removed or renamed. A test
    // that also cares about the bytes compares them itself, as the broken file's test does.
    const std::vector<std::string> before = folderEntries();
    const TemplatesLoaded loaded = loadLabelTemplates(p);
    EXPECT_FALSE(loaded.fromFile);
    EXPECT_EQ(loaded.templates, exampleTemplates());
    EXPECT_TRUE(loaded.problem.contains(QString::fromStdString(p.string()))) << loaded.problem.toStdString();
    EXPECT_TRUE(loaded.problem.contains(QString::fromUtf8(reason))) << loaded.problem.toStdString();
    EXPECT_EQ(folderEntries(), before);
  }

  QTemporaryDir dir_;
};

// The config/varnodek folders do not exist yet, so the loader has to create them too. The first
// load reports fromFile as false because its templates are the built-in ones; the second reads
// what the first wrote and gets the same list.
TEST_F(TemplatesFile, WithoutAFileTheExamplesAreWrittenThereToEdit) {
  const fs::path p = path("config/varnodek/labels.json");
  const TemplatesLoaded loaded = loadLabelTemplates(p);
  EXPECT_TRUE(loaded.problem.isEmpty()) << loaded.problem.toStdString();
  EXPECT_FALSE(loaded.fromFile);
  EXPECT_EQ(loaded.templates, exampleTemplates());
  ASSERT_TRUE(fs::is_regular_file(p));
  const TemplatesLoaded again = loadLabelTemplates(p);
  EXPECT_TRUE(again.fromFile);
  EXPECT_EQ(again.templates, exampleTemplates());
  // No scratch file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(p.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(TemplatesFile, AnEditedFileIsReadAsItIs) {
  std::vector<LabelTemplate> mine = {exampleTemplate("wrap-25x10mm")};
  mine[0].name = "我的标签";
  // The space at the end is part of the caption and has to survive the file.
  mine[0].fields[0].caption = "ID ";
  write(path(), labelTemplatesToJson(mine));
  const TemplatesLoaded loaded = loadLabelTemplates(path());
  EXPECT_TRUE(loaded.fromFile);
  EXPECT_TRUE(loaded.problem.isEmpty()) << loaded.problem.toStdString();
  EXPECT_EQ(loaded.templates, mine);
  ASSERT_NE(findTemplate(loaded.templates, "我的标签"), nullptr);
  // A file's templates take the place of the examples and are not added to them, so the example's
  // old name is gone.
  EXPECT_EQ(findTemplate(loaded.templates, "wrap-25x10mm"), nullptr);
}

TEST_F(TemplatesFile, ABrokenFileIsLeftAsItWasAndTheExamplesAreUsed) {
  // A single wrong value in one field is enough to refuse the whole file; the other templates in
  // it are not used either.
  const QByteArray broken = withFirst(fieldChange("fontPt", QStringLiteral("big")));
  write(path(), broken);
  expectRefusedAndUntouched(path(), "“fontPt”须为数字");
  EXPECT_EQ(read(path()), broken);
}

TEST_F(TemplatesFile, AFolderInItsPlaceIsRefused) {
  fs::create_directory(path());
  expectRefusedAndUntouched(path(), "不是普通文件");
}

TEST_F(TemplatesFile, AFifoInItsPlaceIsRefusedWithoutWaitingForAWriter) {
  // An ordinary open for reading waits until some process opens the FIFO for writing, and none
  // does here, so the loader must find out what the path is without waiting.
  ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  expectRefusedAndUntouched(path(), "不是普通文件");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(TemplatesFile, ADeviceIsRefused) {
  // /dev/zero never reaches an end, so a loader that read first and checked afterwards would not
  // come back.
  const TemplatesLoaded loaded = loadLabelTemplates("/dev/zero");
  EXPECT_FALSE(loaded.fromFile);
  EXPECT_TRUE(loaded.problem.contains(QStringLiteral("不是普通文件"))) << loaded.problem.toStdString();
}

TEST_F(TemplatesFile, ALargeFileIsRefusedUnread) {
  QByteArray big = examplesJson();
  // Spaces after the closing brace are allowed in JSON, so the size is the only reason left to
  // refuse this text: it is over the limit by the length of the examples.
  big.append(QByteArray(kMaxTemplatesFileBytes, ' '));  // still valid JSON, but too much of it
  write(path(), big);
  expectRefusedAndUntouched(path(), "文件太大（超过 256 KB）");
}

TEST_F(TemplatesFile, AFileExactlyAtTheLimitIsRead) {
  QByteArray json = examplesJson();
  // Pads the examples to exactly the limit, which is still accepted; only a larger file is
  // refused. The examples must stay shorter than the limit for this to work.
  json.append(QByteArray(kMaxTemplatesFileBytes - json.size(), ' '));
  write(path(), json);
  const TemplatesLoaded loaded = loadLabelTemplates(path());
  EXPECT_TRUE(loaded.fromFile) << loaded.problem.toStdString();
}

TEST_F(TemplatesFile, ALinkToAFileIsFollowedADanglingOneIsNotWrittenThrough) {
  write(path("real.json"), examplesJson());
  fs::create_symlink(path("real.json"), path());
  EXPECT_TRUE(loadLabelTemplates(path()).fromFile);

  const fs::path dangling = path("dangling.json");
  // Opening this link fails as if there were no file, the case in which the examples are normally
  // written. Writing through it would create nowhere.json, so the link must count as unreadable
  // and not as absent.
  fs::create_symlink(path("nowhere.json"), dangling);
  expectRefusedAndUntouched(dangling, "无法读取");
  EXPECT_FALSE(fs::exists(path("nowhere.json")));
}

TEST_F(TemplatesFile, AnUnreadableFileIsRefused) {
  write(path(), examplesJson());
  // The file is written first, since its owner could not write it afterwards. Without permissions
  // it still exists, so the loader must not treat it as absent and put the examples there.
  fs::permissions(path(), fs::perms::none);
  test::PermissionsBind bind;
  // Root can read a file whatever its mode, so the refusal can be tested only where permissions
  // bind.
  if (!bind.binds()) GTEST_SKIP() << "this process reads any file";
  expectRefusedAndUntouched(path(), "无法读取");
}

TEST_F(TemplatesFile, SavingReplacesTheFileAndRefusesABadList) {
  write(path(), examplesJson());
  std::vector<LabelTemplate> two = {exampleTemplate("roll-62mm"), exampleTemplate("wrap-25x10mm")};
  // An empty text means success. Saving replaces an existing file, unlike loading, which leaves
  // even a broken one alone.
  EXPECT_TRUE(saveLabelTemplates(path(), two).isEmpty());
  EXPECT_EQ(loadLabelTemplates(path()).templates, two);

  std::vector<LabelTemplate> duplicate = {two[0], two[0]};
  EXPECT_TRUE(saveLabelTemplates(path(), duplicate).contains(QStringLiteral("重复")));
  std::vector<LabelTemplate> bad = two;
  // 1 mm is below the 5 mm minimum. The fault is in the second template, so the check has to go
  // past the first.
  bad[1].widthMm = 1;
  EXPECT_FALSE(saveLabelTemplates(path(), bad).isEmpty());
  EXPECT_TRUE(saveLabelTemplates(path(), {}).contains(QStringLiteral("没有标签模板")));
  // After the three refusals the file still holds the two templates saved before: a bad list is
  // turned down before it can cost the user the good one.
  EXPECT_EQ(loadLabelTemplates(path()).templates, two);
}

}  // namespace
}  // namespace varnodek::labels
