// Reading and writing profiles.json: a broken file is never overwritten, only moved aside.
#include "workbench/profile_store.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdlib>

#include "workbench/profile_json.h"

namespace varnodek {

namespace {

QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

std::filesystem::path asideName(const std::filesystem::path& path) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  std::filesystem::path aside = path.string() + ".broken-" + stamp.toStdString();
  for (int n = 2; std::filesystem::exists(aside); ++n)
    aside = path.string() + ".broken-" + stamp.toStdString() + "-" + std::to_string(n);
  return aside;
}

}  // namespace

std::filesystem::path defaultProfilesPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "varnodek" / "profiles.json";
}

ProfilesLoaded loadProfiles(const std::filesystem::path& path) {
  ProfilesLoaded out;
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
      why = QStringLiteral("不是有效的JSON: ") + error.errorString();
    } else if (!doc.isObject() || !doc.object().value(QStringLiteral("profiles")).isArray()) {
      why = QStringLiteral("缺少 \"profiles\" 列表");
    } else {
      for (const QJsonValue& v : doc.object().value(QStringLiteral("profiles")).toArray()) {
        std::string problem;
        auto p = v.isObject() ? profileFromJsonObject(v.toObject(), problem) : std::nullopt;
        if (!p) {
          why = QString::fromStdString(problem.empty() ? std::string("a profile must be an object") : problem);
          out.profiles.clear();
          break;
        }
        out.profiles.push_back(*p);
      }
      if (why.isEmpty() && out.profiles.empty()) why = QStringLiteral("没有分选方案");
    }
  }
  if (why.isEmpty()) return out;

  out.profiles = sorting::exampleProfiles();
  const std::filesystem::path aside = asideName(path);
  std::filesystem::rename(path, aside, ec);
  if (!ec) out.keptAside = aside;
  out.problem = QStringLiteral("分选方案文件 ") + pathText(path) + QStringLiteral(" 有误（") + why +
                QStringLiteral("），") +
                (ec ? QStringLiteral("未作改动") : QStringLiteral("已移至 ") + pathText(aside)) +
                QStringLiteral("，暂用示例方案。");
  return out;
}

QString saveProfiles(const std::filesystem::path& path, const std::vector<sorting::GradeProfile>& profiles) {
  QJsonArray list;
  for (const auto& p : profiles) {
    if (const std::string bad = sorting::profileProblem(p); !bad.empty()) return QString::fromStdString(bad);
    list.append(profileToJsonObject(p));
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  QSaveFile file(pathText(path));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  QJsonObject root;
  root[QStringLiteral("profiles")] = list;
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace varnodek
