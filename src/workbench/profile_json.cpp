// Profiles as JSON with Qt's reader: every field checked for its type, so a hand-edited
// file with a typo is reported instead of grading by zeros.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cells/combined_grade.h"
#include "util/translated_text.h"
#include "workbench/profile_json.h"

namespace varnodek {

namespace {

// The reasons are the operator's words in the language shown (context ProfileJson).
struct ProfileJson {
  // Declares a static tr() in the translation context ProfileJson, so the free functions below can
  // translate their reasons without being QObject members.
  Q_DECLARE_TR_FUNCTIONS(ProfileJson)
};

// The length is passed explicitly, so the text is not cut at an embedded NUL.
QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A bin's capacity limits are in mAh unless this key says "%" (of the nominal capacity).
constexpr const char* kCapacityUnitKey = "capacityUnit";
// The default unit. profileFromJsonObject accepts it spelled out as well as a missing key, but
// binToJson leaves the key out for mAh.
constexpr const char* kMilliampHour = "mAh";
constexpr const char* kPercentOfNominal = "%";

// The keys are spelled here and again in profileFromJsonObject, so renaming one means changing
// both, and files already written still hold the old key. An unset limit is left out, not written
// as null, because number() refuses null.
QJsonObject binToJson(const sorting::GradeBin& b) {
  QJsonObject o;
  o[QStringLiteral("name")] = QString::fromStdString(b.name);
  o[QStringLiteral("colour")] = QString::fromStdString(b.colour);
  o[QStringLiteral("maxResistanceMilliohm")] = b.maxResistanceMilliohm;
  if (b.minResistanceMilliohm) o[QStringLiteral("minResistanceMilliohm")] = *b.minResistanceMilliohm;
  o[QStringLiteral("minVoltageVolt")] = b.minVoltageVolt;
  o[QStringLiteral("maxVoltageVolt")] = b.maxVoltageVolt;
  // The battery records' limits only where set, so a profile without them reads as before.
  const auto optional = [&](const char* key, const std::optional<double>& value) {
    // QLatin1String takes the key byte by byte as Latin-1, so keys passed here must stay plain
    // ASCII.
    if (value) o[QLatin1String(key)] = *value;
  };
  optional("minCapacity", b.minCapacity);
  optional("maxCapacity", b.maxCapacity);
  if (b.capacityBasis == sorting::CapacityBasis::PercentOfNominal)
    o[QLatin1String(kCapacityUnitKey)] = QLatin1String(kPercentOfNominal);
  optional("maxSelfDischargeMillivoltPerDay", b.maxSelfDischargeMillivoltPerDay);
  optional("minDcResistanceMilliohm", b.minDcResistanceMilliohm);
  optional("maxDcResistanceMilliohm", b.maxDcResistanceMilliohm);
  return o;
}

// Reads one numeric field. A missing optional key succeeds and leaves out as the caller set it,
// which is why present exists: it tells a missing key from one that holds the same value. Only a
// JSON number passes, so the string "3.2" is refused, and so is null, which counts as present.
bool number(const QJsonObject& o, const char* key, double& out, QString& problem, bool optional = false,
            bool* present = nullptr) {
  const QJsonValue v = o.value(QLatin1String(key));
  // Set before the type check, so a key of the wrong type is also reported as present.
  if (present) *present = !v.isUndefined();
  if (v.isUndefined() && optional) return true;
  if (!v.isDouble()) {
    problem = ProfileJson::tr("“%1”须为数字").arg(QLatin1String(key));
    return false;
  }
  out = v.toDouble();
  return true;
}

// Keeps "no limit" apart from a limit of zero: "minCapacity": 0 stores 0 in out, while a missing
// key leaves out untouched, which means unset for a freshly made bin.
bool optionalNumber(const QJsonObject& o, const char* key, std::optional<double>& out, QString& problem) {
  double value = 0;
  bool present = false;
  if (!number(o, key, value, problem, true, &present)) return false;
  if (present) out = value;
  return true;
}

}  // namespace

// The bins go into an array rather than an object keyed by name, so their order survives a round
// trip through the file.
QJsonObject profileToJsonObject(const sorting::GradeProfile& p) {
  QJsonArray bins;
  for (const auto& b : p.bins) bins.append(binToJson(b));
  QJsonObject o;
  o[QStringLiteral("name")] = QString::fromStdString(p.name);
  o[QStringLiteral("bins")] = bins;
  if (p.selfDischargeRestDays) o[QStringLiteral("selfDischargeRestDays")] = *p.selfDischargeRestDays;
  if (p.selfDischargeLimitMillivoltPerDay)
    o[QStringLiteral("selfDischargeLimitMillivoltPerDay")] = *p.selfDischargeLimitMillivoltPerDay;
  return o;
}

// Works from shape to meaning: the types of the fields first, then gradeProfileProblemText on the
// assembled profile. It stops at the first fault and returns nothing, so a caller never gets a
// half-read profile; problem is written only on failure.
std::optional<sorting::GradeProfile> profileFromJsonObject(const QJsonObject& o, QString& problem) {
  sorting::GradeProfile p;
  // A missing key yields an undefined value, which is not a string either, so this one test covers
  // both a missing and a mistyped name. The tests for the bins and for their names and colours
  // work the same way.
  if (!o.value(QStringLiteral("name")).isString()) {
    problem = ProfileJson::tr("方案须有文字的“name”");
    return std::nullopt;
  }
  p.name = o.value(QStringLiteral("name")).toString().toStdString();
  // Read before the bins because each later message names the profile it is about.
  const QString name = fromUtf8(p.name);
  if (!o.value(QStringLiteral("bins")).isArray()) {
    problem = ProfileJson::tr("方案“%1”须有“bins”列表").arg(name);
    return std::nullopt;
  }
  // An empty list passes through this loop without a complaint; judging the finished profile is
  // left to the check at the end.
  for (const QJsonValue& v : o.value(QStringLiteral("bins")).toArray()) {
    if (!v.isObject()) {
      problem = ProfileJson::tr("方案“%1”：等级须为对象").arg(name);
      return std::nullopt;
    }
    const QJsonObject b = v.toObject();
    sorting::GradeBin bin;
    // Checked before the numbers, since their error messages quote the bin's name.
    if (!b.value(QStringLiteral("name")).isString() || !b.value(QStringLiteral("colour")).isString()) {
      problem = ProfileJson::tr("方案“%1”：等级须有文字的“name”和“colour”").arg(name);
      return std::nullopt;
    }
    bin.name = b.value(QStringLiteral("name")).toString().toStdString();
    bin.colour = b.value(QStringLiteral("colour")).toString().toStdString();
    QString fieldProblem;
    double minR = 0;
    bool hasMinR = false;
    // The || chain stops at the first failing field, so fieldProblem describes exactly that one.
    // Only the minimum resistance may be missing here; the other three limits are required.
    if (!number(b, "maxResistanceMilliohm", bin.maxResistanceMilliohm, fieldProblem) ||
        !number(b, "minResistanceMilliohm", minR, fieldProblem, true, &hasMinR) ||
        !number(b, "minVoltageVolt", bin.minVoltageVolt, fieldProblem) ||
        !number(b, "maxVoltageVolt", bin.maxVoltageVolt, fieldProblem)) {
      problem = ProfileJson::tr("方案“%1”的等级“%2”：%3").arg(name, fromUtf8(bin.name), fieldProblem);
      return std::nullopt;
    }
    // Without the flag, a missing minimum would turn into a real limit of 0.
    if (hasMinR) bin.minResistanceMilliohm = minR;
    if (!optionalNumber(b, "minCapacity", bin.minCapacity, fieldProblem) ||
        !optionalNumber(b, "maxCapacity", bin.maxCapacity, fieldProblem) ||
        !optionalNumber(b, "maxSelfDischargeMillivoltPerDay", bin.maxSelfDischargeMillivoltPerDay, fieldProblem) ||
        !optionalNumber(b, "minDcResistanceMilliohm", bin.minDcResistanceMilliohm, fieldProblem) ||
        !optionalNumber(b, "maxDcResistanceMilliohm", bin.maxDcResistanceMilliohm, fieldProblem)) {
      problem = ProfileJson::tr("方案“%1”的等级“%2”：%3").arg(name, fromUtf8(bin.name), fieldProblem);
      return std::nullopt;
    }
    // Comparing QJsonValues compares type and content together. A number or null under this key
    // equals neither string and is refused, as is "mah", because the match is case-sensitive. A
    // missing key leaves the bin's default basis.
    const QJsonValue unit = b.value(QLatin1String(kCapacityUnitKey));
    if (unit == QJsonValue(QLatin1String(kPercentOfNominal))) {
      bin.capacityBasis = sorting::CapacityBasis::PercentOfNominal;
    } else if (!unit.isUndefined() && unit != QJsonValue(QLatin1String(kMilliampHour))) {
      problem = ProfileJson::tr("方案“%1”的等级“%2”：“capacityUnit”须为 \"mAh\" 或 \"%\"").arg(name, fromUtf8(bin.name));
      return std::nullopt;
    }
    p.bins.push_back(bin);
  }
  {
    // These two limits belong to the whole profile, so they are read from o rather than from a
    // bin, and the message names no bin.
    QString fieldProblem;
    if (!optionalNumber(o, "selfDischargeRestDays", p.selfDischargeRestDays, fieldProblem) ||
        !optionalNumber(o, "selfDischargeLimitMillivoltPerDay", p.selfDischargeLimitMillivoltPerDay, fieldProblem)) {
      problem = ProfileJson::tr("方案“%1”：%2").arg(name, fieldProblem);
      return std::nullopt;
    }
  }
  // Runs last because it needs the complete profile. saveProfiles applies the same check before
  // writing.
  if (const OperatorText bad = cells::gradeProfileProblemText(p); !bad.empty()) {
    problem = translated(bad);
    return std::nullopt;
  }
  return p;
}

std::string profileToJson(const sorting::GradeProfile& profile) {
  return QJsonDocument(profileToJsonObject(profile)).toJson(QJsonDocument::Compact).toStdString();
}

// The reason is always gathered in why, so problem may be null when the caller only wants to know
// whether the text was usable.
std::optional<sorting::GradeProfile> profileFromJson(const std::string& json, QString* problem) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  QString why;
  if (error.error != QJsonParseError::NoError) {
    why = ProfileJson::tr("不是有效的JSON（第 %1 个字符）").arg(error.offset);
  } else if (!doc.isObject()) {
    // Text such as [1] is valid JSON and parses without error, but a profile has to be an object.
    why = ProfileJson::tr("不是JSON对象");
  } else if (auto p = profileFromJsonObject(doc.object(), why)) {
    // Success returns without touching *problem, so callers should judge by the returned optional,
    // not by whether the string is empty.
    return p;
  }
  if (problem) *problem = why;
  return std::nullopt;
}

}  // namespace varnodek
