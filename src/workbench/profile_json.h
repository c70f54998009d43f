// Grade profiles as JSON: the text stored with a session and the entries of profiles.json.
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>

#include "sorting/grading.h"

namespace varnodek {

QJsonObject profileToJsonObject(const sorting::GradeProfile& profile);
// The profile, or nothing and the reason in problem, in the operator's language (a missing
// or mistyped field, or a profile that fails the checks).
std::optional<sorting::GradeProfile> profileFromJsonObject(const QJsonObject& object, QString& problem);

std::string profileToJson(const sorting::GradeProfile& profile);
std::optional<sorting::GradeProfile> profileFromJson(const std::string& json, QString* problem = nullptr);

}  // namespace varnodek
