// Reading and writing profiles.json: a broken file is never overwritten, only moved aside.
#include "workbench/profile_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <set>

#include "cells/combined_grade.h"
#include "util/translated_text.h"
#include "util/user_folders.h"
#include "workbench/profile_json.h"

namespace varnodek {

namespace {

// Carries the translation context ProfileStore for the messages of the free functions below.
struct ProfileStore {
  Q_DECLARE_TR_FUNCTIONS(ProfileStore)
};

QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Finds an unused name beside the original. The stamp is only exact to the second, so a second
// broken file within that second gets "-2" appended, then "-3". The search matters because a
// rename on POSIX silently replaces an existing target, which would lose the earlier copy.
std::filesystem::path asideName(const std::filesystem::path& path) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  std::filesystem::path aside = path.string() + ".broken-" + stamp.toStdString();
  for (int n = 2; std::filesystem::exists(aside); ++n)
    aside = path.string() + ".broken-" + stamp.toStdString() + "-" + std::to_string(n);
  return aside;
}

}  // namespace

std::filesystem::path defaultProfilesPath() {
  const std::filesystem::path config = configHome();
  // An empty folder is passed on as it is; appending to it would give a relative path, and the
  // file would land in the current working directory.
  return config.empty() ? config : config / "varnodek" / "profiles.json";
}

// Each fault found while reading is put into why, and an empty why is the sole sign of success.
// Only then are the profiles read from the file returned; otherwise the code falls through to the
// end, which moves the file aside and substitutes the examples.
ProfilesLoaded loadProfiles(const std::filesystem::path& path) {
  ProfilesLoaded out;
  if (path.empty()) {
    out.profiles = sorting::exampleProfiles();
    out.problem = ProfileStore::tr("不知道用户的主目录：暂用示例方案，修改无法保存。");
    return out;
  }
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    out.profiles = sorting::exampleProfiles();
    // Written so the operator has a file to edit; a failure here costs nothing.
    (void)saveProfiles(path, out.profiles);
    return out;
  }
  QFile file(pathText(path));
  QString why;
  if (!file.open(QIODevice::ReadOnly)) {
    why = file.errorString();
  } else {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError) {
      why = ProfileStore::tr("不是有效的JSON（第 %1 个字符）").arg(error.offset);
    } else if (!doc.isObject() || !doc.object().value(QStringLiteral("profiles")).isArray()) {
      why = ProfileStore::tr("缺少 \"profiles\" 列表");
    } else {
      // One bad entry rejects the whole list, so the operator never works with a silently
      // shortened set of profiles.
      for (const QJsonValue& v : doc.object().value(QStringLiteral("profiles")).toArray()) {
        QString problem;
        auto p = v.isObject() ? profileFromJsonObject(v.toObject(), problem) : std::nullopt;
        if (!p) {
          // problem is still empty when the entry was not an object, because profileFromJsonObject
          // was never called for it.
          why = problem.isEmpty() ? ProfileStore::tr("方案须为对象") : problem;
          out.profiles.clear();
          break;
        }
        out.profiles.push_back(*p);
      }
      // An empty list is treated as a broken file, which keeps the promise that the returned
      // profiles are never empty.
      if (why.isEmpty() && out.profiles.empty()) why = ProfileStore::tr("没有分选方案");
    }
  }
  if (why.isEmpty()) {
    // A hand-edited file may name two profiles alike; the chooser picks by name, so the
    // second would never be reachable. Both stay, the second under a name of its own.
    QStringList renamed;
    std::set<std::string> names;
    for (auto& p : out.profiles) {
      // insert reports false in second when the name is already taken, so the first profile of a
      // name keeps it.
      if (names.insert(p.name).second) continue;
      const std::string original = p.name;
      // The condition does the work: it assigns the next candidate name and tries to reserve it.
      // Three profiles called "A" become "A", "A (2)" and "A (3)". With "A", "A", "A (2)" the
      // second takes "A (2)", so the third becomes "A (2) (2)".
      for (int n = 2; !names.insert(p.name = original + " (" + std::to_string(n) + ")").second; ++n) {
      }
      renamed << ProfileStore::tr("“%1”另一个改称“%2”").arg(QString::fromStdString(original),
                                                           QString::fromStdString(p.name));
    }
    if (!renamed.isEmpty())
      out.problem = ProfileStore::tr("分选方案文件 %1 中有重名的方案：%2。保存时以新名称写入。")
                        .arg(pathText(path), renamed.join(ProfileStore::tr("；")));
    return out;
  }

  out.profiles = sorting::exampleProfiles();
  const std::filesystem::path aside = asideName(path);
  // The error_code overload does not throw, so a failed rename still ends with the examples in
  // use; ec then selects the wording of the message.
  std::filesystem::rename(path, aside, ec);
  if (!ec) out.keptAside = aside;
  const QString kept = ec ? ProfileStore::tr("未作改动") : ProfileStore::tr("已移至 %1").arg(pathText(aside));
  out.problem = ProfileStore::tr("分选方案文件 %1 有误（%2），%3，暂用示例方案。").arg(pathText(path), why, kept);
  return out;
}

// Checks and converts every profile before touching the disk, so one that fails the checks leaves
// the existing file as it was.
QString saveProfiles(const std::filesystem::path& path, const std::vector<sorting::GradeProfile>& profiles) {
  if (path.empty()) return ProfileStore::tr("不知道用户的主目录");
  QJsonArray list;
  for (const auto& p : profiles) {
    if (const OperatorText bad = cells::gradeProfileProblemText(p); !bad.empty()) return translated(bad);
    list.append(profileToJsonObject(p));
  }
  std::error_code ec;
  // The result is not examined here: if the folder could not be made, opening the file below fails
  // and supplies the reason.
  std::filesystem::create_directories(path.parent_path(), ec);
  QSaveFile file(pathText(path));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  QJsonObject root;
  root[QStringLiteral("profiles")] = list;
  // A failed write needs no test of its own, because QSaveFile remembers it and commit() then
  // returns false.
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace varnodek
