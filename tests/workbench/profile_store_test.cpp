// profiles.json: the examples written when there is none, a round trip, and broken files
// (not JSON, a wrong type, a profile that fails the checks) kept aside with the examples used.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "support/qstring_print.h"
#include "workbench/profile_json.h"
#include "workbench/profile_store.h"

namespace varnodek::testing {
namespace {

// Checks how grade profiles are saved and loaded by driving saveProfiles and loadProfiles against
// real files and comparing both what they return and what is left on disk. The file tests work in
// their own temporary directory, put a file there by saving or by writing raw text, load it, then
// look at the profiles, the problem text and the path of a file set aside. The JSON conversion is
// also checked without a file. The default path test instead changes process-wide environment
// variables, which it has to put back.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  // A file that can't be opened gives an empty string, the same as an empty file.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ProfileStore, NoFileGivesTheExamplesAndWritesThemForEditing) {
  QTemporaryDir dir;
  // The varnodek folder does not exist yet, so the load has to create it as well as the file.
  const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "varnodek" / "profiles.json";
  const ProfilesLoaded loaded = loadProfiles(path);
  EXPECT_TRUE(loaded.problem.isEmpty());
  EXPECT_EQ(loaded.profiles, sorting::exampleProfiles());
  // Must come before the second load: with no file there, that load would also return the examples
  // and prove nothing about reading them back.
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(loadProfiles(path).profiles, sorting::exampleProfiles()) << "the written file reads back";
}

TEST(ProfileStore, SavedProfilesReadBackExactly) {
  QTemporaryDir dir;
  const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "profiles.json";
  std::vector<sorting::GradeProfile> profiles = sorting::exampleProfiles();
  profiles[0].bins[1].minResistanceMilliohm = 12.5;
  // Quotes and Chinese text must survive JSON escaping, and the nullopt must come back as absent,
  // not as zero.
  profiles.push_back({"电池 \"特\"", {{"甲", "#123456", 1e4, std::nullopt, 0, 60}}});
  // The return value is the problem text, so an empty string means the save succeeded.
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
  // All but the first case parse as JSON, so they get past the parser and must be caught by the
  // checks on content, such as a minimum of 4.3 V above a maximum of 4.2 V.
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
    // The unnamed stream above ends with its own statement, so the text is flushed and closed
    // before this reads it.
    const ProfilesLoaded loaded = loadProfiles(path);
    EXPECT_FALSE(loaded.problem.isEmpty());
    EXPECT_EQ(loaded.profiles, sorting::exampleProfiles());
    ASSERT_FALSE(loaded.keptAside.empty());
    EXPECT_EQ(read(loaded.keptAside), c.text) << "kept as it was";
    // The file is moved, not copied, so the next load finds none and starts from the examples.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(loaded.problem.contains(QString::fromStdString(loaded.keptAside.string())));
  }
}

TEST(ProfileJson, ASessionsProfileTextRoundTrips) {
  for (const auto& p : sorting::exampleProfiles()) {
    const auto back = profileFromJson(profileToJson(p));
    // Stops here on failure, since the next line dereferences the optional.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
  }
  QString problem;
  // Valid JSON, but an array where a profile is expected. The problem argument may be left out, as
  // in the loop above.
  EXPECT_FALSE(profileFromJson("[1,2]", &problem));
  EXPECT_FALSE(problem.isEmpty());
}

// What is wrong with a hand-edited file is said in the operator's words: no English
// fragment from the reader inside the Chinese sentence.
TEST(ProfileStore, ProblemsAreSaidInTheOperatorsLanguage) {
  const struct {
    const char* what;
    const char* text;
    const char* words;
  } cases[] = {
      {"not JSON", "{ \"profiles\": [ ", "不是有效的JSON"},
      {"a number as text", R"({"profiles":[{"name":"P","bins":[{"name":"A","colour":"#00FF00",
          "maxResistanceMilliohm":"25","minVoltageVolt":4.0,"maxVoltageVolt":4.2}]}]})",
       "“maxResistanceMilliohm”须为数字"},
      {"a bin that is not an object", R"({"profiles":[{"name":"P","bins":[3]}]})", "等级须为对象"},
      {"no name", R"({"profiles":[{"bins":[]}]})", "方案须有文字的“name”"},
      {"a profile that is not an object", R"({"profiles":[7]})", "方案须为对象"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "profiles.json";
    { std::ofstream(path) << c.text; }
    const QString problem = loadProfiles(path).problem;
    EXPECT_TRUE(problem.contains(QString::fromUtf8(c.words))) << problem.toStdString();
    // Looks for particular English words rather than any Latin letters, because a message may
    // rightly quote a field name such as maxResistanceMilliohm.
    for (const char* english : {"must", "needs", "object", "illegal", "unterminated", "value"})
      EXPECT_FALSE(problem.contains(QString::fromLatin1(english))) << problem.toStdString();
  }
}

TEST(ProfileStore, TwoProfilesOfOneNameAreBothKeptAndSaid) {
  QTemporaryDir dir;
  const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "profiles.json";
  std::vector<sorting::GradeProfile> profiles = sorting::exampleProfiles();
  ASSERT_EQ(saveProfiles(path, profiles), QString());
  // Edited by hand: the second profile given the first one's name, twice over.
  std::string text = read(path);
  const std::string first = profiles[0].name, second = profiles[1].name;
  // Replaces only the first occurrence. If the name were not in the text, find would give npos and
  // replace would throw, failing the test.
  text.replace(text.find(second), second.size(), first);
  { std::ofstream(path, std::ios::trunc) << text; }
  const ProfilesLoaded loaded = loadProfiles(path);
  ASSERT_EQ(loaded.profiles.size(), 2u);
  EXPECT_EQ(loaded.profiles[0].name, first);
  EXPECT_EQ(loaded.profiles[1].name, first + " (2)") << "not shadowed by the first";
  EXPECT_EQ(loaded.profiles[1].bins, profiles[1].bins);
  // A problem can be reported while the file's own profiles are still used, so problem text alone
  // does not mean the file was set aside.
  EXPECT_TRUE(loaded.problem.contains(QStringLiteral("重名"))) << loaded.problem.toStdString();
  EXPECT_TRUE(loaded.keptAside.empty()) << "the file is usable: nothing is moved";
  // The new name exists only in the loaded result; loading does not rewrite the user's file.
  EXPECT_EQ(read(path), text);
}

TEST(ProfileStore, DefaultPathIsTheUsersOwnNeverASharedFolder) {
  // Copies the value, because the pointer from getenv may not outlive a later setenv, and keeps
  // unset distinct from set but empty.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
  // An absolute XDG_CONFIG_HOME wins, a relative or unset one falls back to .config under HOME,
  // and when HOME is unusable too the account's home directory is taken.
  const struct {
    const char* xdg;
    const char* home;
    std::string expected;  // empty: the account's home directory
  } cases[] = {
      {"/cfg", "/home/op", "/cfg/varnodek/profiles.json"},
      {"relative", "/home/op", "/home/op/.config/varnodek/profiles.json"},
      {nullptr, "/home/op", "/home/op/.config/varnodek/profiles.json"},
      {nullptr, nullptr, ""},
      {"relative", "also/relative", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    const std::filesystem::path got = defaultProfilesPath();
    if (!c.expected.empty()) {
      EXPECT_EQ(got, c.expected);
    } else {
      // The account's home differs between machines, so only the shape of the path can be checked.
      EXPECT_TRUE(got.is_absolute()) << got;
      EXPECT_TRUE(got.string().ends_with("/.config/varnodek/profiles.json")) << got;
    }
    EXPECT_FALSE(got.string().starts_with(std::filesystem::temp_directory_path().string())) << got;
  }
  // The loop uses only EXPECT checks, so a failed case still reaches this restore; an ASSERT would
  // return early and leave the changed variables to later tests.
  xdg ? ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace varnodek::testing
