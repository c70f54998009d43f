// Profiles as JSON with Qt's reader: every field checked for its type, so a hand-edited
// file with a typo is reported instead of grading by zeros.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "workbench/profile_json.h"

namespace varnodek {

namespace {

QJsonObject binToJson(const sorting::GradeBin& b) {
  QJsonObject o;
  o[QStringLiteral("name")] = QString::fromStdString(b.name);
  o[QStringLiteral("colour")] = QString::fromStdString(b.colour);
  o[QStringLiteral("maxResistanceMilliohm")] = b.maxResistanceMilliohm;
  if (b.minResistanceMilliohm) o[QStringLiteral("minResistanceMilliohm")] = *b.minResistanceMilliohm;
  o[QStringLiteral("minVoltageVolt")] = b.minVoltageVolt;
  o[QStringLiteral("maxVoltageVolt")] = b.maxVoltageVolt;
  return o;
}

bool number(const QJsonObject& o, const char* key, double& out, std::string& problem, bool optional = false,
            bool* present = nullptr) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (present) *present = !v.isUndefined();
  if (v.isUndefined() && optional) return true;
  if (!v.isDouble()) {
    problem = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = v.toDouble();
  return true;
}

}  // namespace

QJsonObject profileToJsonObject(const sorting::GradeProfile& p) {
  QJsonArray bins;
  for (const auto& b : p.bins) bins.append(binToJson(b));
  QJsonObject o;
  o[QStringLiteral("name")] = QString::fromStdString(p.name);
  o[QStringLiteral("bins")] = bins;
  return o;
}

std::optional<sorting::GradeProfile> profileFromJsonObject(const QJsonObject& o, std::string& problem) {
  sorting::GradeProfile p;
  if (!o.value(QStringLiteral("name")).isString()) {
    problem = "a profile needs a \"name\" text";
    return std::nullopt;
  }
  p.name = o.value(QStringLiteral("name")).toString().toStdString();
  if (!o.value(QStringLiteral("bins")).isArray()) {
    problem = "profile \"" + p.name + "\" needs a \"bins\" list";
    return std::nullopt;
  }
  for (const QJsonValue& v : o.value(QStringLiteral("bins")).toArray()) {
    if (!v.isObject()) {
      problem = "profile \"" + p.name + "\": a bin must be an object";
      return std::nullopt;
    }
    const QJsonObject b = v.toObject();
    sorting::GradeBin bin;
    if (!b.value(QStringLiteral("name")).isString() || !b.value(QStringLiteral("colour")).isString()) {
      problem = "profile \"" + p.name + "\": a bin needs \"name\" and \"colour\" texts";
      return std::nullopt;
    }
    bin.name = b.value(QStringLiteral("name")).toString().toStdString();
    bin.colour = b.value(QStringLiteral("colour")).toString().toStdString();
    std::string fieldProblem;
    double minR = 0;
    bool hasMinR = false;
    if (!number(b, "maxResistanceMilliohm", bin.maxResistanceMilliohm, fieldProblem) ||
        !number(b, "minResistanceMilliohm", minR, fieldProblem, true, &hasMinR) ||
        !number(b, "minVoltageVolt", bin.minVoltageVolt, fieldProblem) ||
        !number(b, "maxVoltageVolt", bin.maxVoltageVolt, fieldProblem)) {
      problem = "profile \"" + p.name + "\", bin \"" + bin.name + "\": " + fieldProblem;
      return std::nullopt;
    }
    if (hasMinR) bin.minResistanceMilliohm = minR;
    p.bins.push_back(bin);
  }
  if (const std::string bad = sorting::profileProblem(p); !bad.empty()) {
    problem = bad;
    return std::nullopt;
  }
  return p;
}

std::string profileToJson(const sorting::GradeProfile& profile) {
  return QJsonDocument(profileToJsonObject(profile)).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<sorting::GradeProfile> profileFromJson(const std::string& json, std::string* problem) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  std::string why;
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    why = "not a JSON object: " + error.errorString().toStdString();
  } else if (auto p = profileFromJsonObject(doc.object(), why)) {
    return p;
  }
  if (problem) *problem = why;
  return std::nullopt;
}

}  // namespace varnodek
