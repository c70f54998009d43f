// Reading and writing profiles.json: a broken file is never overwritten, only moved aside.
#include "workbench/profile_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStringList>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "cells/combined_grade.h"
#include "util/translated_text.h"
#include "util/user_folders.h"
#include "workbench/profile_json.h"

namespace varnodek {

namespace {

struct ProfileStore {
  Q_DECLARE_TR_FUNCTIONS(ProfileStore)
};

QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

std::filesystem::path asideName(const std::filesystem::path& path) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  std::filesystem::path aside = path.string() + ".broken-" + stamp.toStdString();
  for (int n = 2; std::filesystem::exists(aside); ++n)
    aside = path.string() + ".broken-" + stamp.toStdString() + "-" + std::to_string(n);
  return aside;
}

// The file's bytes, or why it is not read: only a regular file is opened for reading (a FIFO
// would block, a device such as /dev/zero never ends, a folder is no file), and one larger
// than kMaxProfilesFileBytes is not read at all.
QByteArray readProfilesFile(const std::filesystem::path& path, QString& why) {
  // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = QString::fromLocal8Bit(std::strerror(errno));
    return {};
  }
  struct stat st {};
  QByteArray bytes;
  if (::fstat(fd, &st) != 0) {
    why = QString::fromLocal8Bit(std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    why = ProfileStore::tr("不是普通文件");
  } else if (st.st_size > static_cast<off_t>(kMaxProfilesFileBytes)) {
    why = ProfileStore::tr("文件有 %1 字节，最多 %2 字节").arg(st.st_size).arg(kMaxProfilesFileBytes);
  } else {
    // A file that grows while it is read stops at the limit too.
    bytes.resize(static_cast<qsizetype>(kMaxProfilesFileBytes) + 1);
    qsizetype got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        break;
      }
      if (n == 0) break;
      got += n;
    }
    if (why.isEmpty() && got > static_cast<qsizetype>(kMaxProfilesFileBytes))
      why = ProfileStore::tr("文件超过 %1 字节").arg(kMaxProfilesFileBytes);
    bytes.resize(got);
  }
  ::close(fd);
  if (!why.isEmpty()) return {};
  return bytes;
}

}  // namespace

std::vector<sorting::GradeProfile> profilesFromJsonText(const QByteArray& text, QString& why) {
  std::vector<sorting::GradeProfile> profiles;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    why = ProfileStore::tr("不是有效的JSON（第 %1 个字符）").arg(error.offset);
    return {};
  }
  if (!doc.isObject() || !doc.object().value(QStringLiteral("profiles")).isArray()) {
    why = ProfileStore::tr("缺少 \"profiles\" 列表");
    return {};
  }
  const QJsonArray list = doc.object().value(QStringLiteral("profiles")).toArray();
  if (list.size() > static_cast<qsizetype>(kMaxProfiles)) {
    why = ProfileStore::tr("有 %1 个分选方案，最多 %2 个").arg(list.size()).arg(kMaxProfiles);
    return {};
  }
  for (const QJsonValue& v : list) {
    QString problem;
    auto p = v.isObject() ? profileFromJsonObject(v.toObject(), problem) : std::nullopt;
    if (!p) {
      why = problem.isEmpty() ? ProfileStore::tr("方案须为对象") : problem;
      return {};
    }
    profiles.push_back(std::move(*p));
  }
  if (profiles.empty()) why = ProfileStore::tr("没有分选方案");
  return profiles;
}

QByteArray profilesToJsonText(const std::vector<sorting::GradeProfile>& profiles) {
  QJsonArray list;
  for (const auto& p : profiles) list.append(profileToJsonObject(p));
  QJsonObject root;
  root[QStringLiteral("profiles")] = list;
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::filesystem::path defaultProfilesPath() {
  const std::filesystem::path config = configHome();
  return config.empty() ? config : config / "varnodek" / "profiles.json";
}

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
  QString why;
  const QByteArray bytes = readProfilesFile(path, why);
  if (why.isEmpty()) out.profiles = profilesFromJsonText(bytes, why);
  if (why.isEmpty()) {
    // A hand-edited file may name two profiles alike; the chooser picks by name, so the
    // second would never be reachable. Both stay, the second under a name of its own.
    QStringList renamed;
    std::set<std::string> names;
    for (auto& p : out.profiles) {
      if (names.insert(p.name).second) continue;
      const std::string original = p.name;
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
  std::filesystem::rename(path, aside, ec);
  if (!ec) out.keptAside = aside;
  const QString kept = ec ? ProfileStore::tr("未作改动") : ProfileStore::tr("已移至 %1").arg(pathText(aside));
  out.problem = ProfileStore::tr("分选方案文件 %1 有误（%2），%3，暂用示例方案。").arg(pathText(path), why, kept);
  return out;
}

QString saveProfiles(const std::filesystem::path& path, const std::vector<sorting::GradeProfile>& profiles) {
  if (path.empty()) return ProfileStore::tr("不知道用户的主目录");
  for (const auto& p : profiles)
    if (const OperatorText bad = cells::gradeProfileProblemText(p); !bad.empty()) return translated(bad);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  QSaveFile file(pathText(path));
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  file.write(profilesToJsonText(profiles));
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace varnodek
