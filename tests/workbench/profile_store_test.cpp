// profiles.json: the examples written when there is none, a round trip, and broken files
// (not JSON, a wrong type, a profile that fails the checks) kept aside with the examples used.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "support/qstring_print.h"
#include "workbench/profile_json.h"
#include "workbench/profile_store.h"

namespace varnodek::testing {
namespace {

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ProfileStore, NoFileGivesTheExamplesAndWritesThemForEditing) {
  QTemporaryDir dir;
  const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "varnodek" / "profiles.json";
  const ProfilesLoaded loaded = loadProfiles(path);
  EXPECT_TRUE(loaded.problem.isEmpty());
  EXPECT_EQ(loaded.profiles, sorting::exampleProfiles());
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(loadProfiles(path).profiles, sorting::exampleProfiles()) << "the written file reads back";
}

TEST(ProfileStore, SavedProfilesReadBackExactly) {
  QTemporaryDir dir;
  const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "profiles.json";
  std::vector<sorting::GradeProfile> profiles = sorting::exampleProfiles();
  profiles[0].bins[1].minResistanceMilliohm = 12.5;
  profiles.push_back({"电池 \"特\"", {{"甲", "#123456", 1e4, std::nullopt, 0, 60}}});
  ASSERT_EQ(saveProfiles(path, profiles), QString());
  const ProfilesLoaded loaded = loadProfiles(path);
  EXPECT_TRUE(loaded.problem.isEmpty()) << loaded.problem.toStdString();
  EXPECT_EQ(loaded.profiles, profiles);
  // A profile that fails the checks is not saved, and the file stays as it was.
  const std::string before = read(path);
  auto broken = profiles;
  broken[0].bins[0].colour = "green";
  EXPECT_FALSE(saveProfiles(path, broken).isEmpty());
  EXPECT_EQ(read(path), before);
}

TEST(ProfileStore, BrokenFilesAreKeptAsideAndTheExamplesUsed) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"not JSON", "{ \"profiles\": [ "},
      {"no list", "{\"name\": \"x\"}"},
      {"a number as text", R"({"profiles":[{"name":"P","bins":[{"name":"A","colour":"#00FF00",
          "maxResistanceMilliohm":"25","minVoltageVolt":4.0,"maxVoltageVolt":4.2}]}]})"},
      {"min above max", R"({"profiles":[{"name":"P","bins":[{"name":"A","colour":"#00FF00",
          "maxResistanceMilliohm":25,"minVoltageVolt":4.3,"maxVoltageVolt":4.2}]}]})"},
      {"no bins", R"({"profiles":[{"name":"P","bins":[]}]})"},
      {"empty list", R"({"profiles":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "profiles.json";
    { std::ofstream(path) << c.text; }
    const ProfilesLoaded loaded = loadProfiles(path);
    EXPECT_FALSE(loaded.problem.isEmpty());
    EXPECT_EQ(loaded.profiles, sorting::exampleProfiles());
    ASSERT_FALSE(loaded.keptAside.empty());
    EXPECT_EQ(read(loaded.keptAside), c.text) << "kept as it was";
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(loaded.problem.contains(QString::fromStdString(loaded.keptAside.string())));
  }
}

TEST(ProfileJson, ASessionsProfileTextRoundTrips) {
  for (const auto& p : sorting::exampleProfiles()) {
    const auto back = profileFromJson(profileToJson(p));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
  }
  std::string problem;
  EXPECT_FALSE(profileFromJson("[1,2]", &problem));
  EXPECT_FALSE(problem.empty());
}

}  // namespace
}  // namespace varnodek::testing
