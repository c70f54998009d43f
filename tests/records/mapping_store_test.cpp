// Saved mappings: every field back as saved, a broken file kept aside and reported, names
// unique, and the saved mappings that fit a new file offered, the latest first.
#include "records/mapping_store.h"

#include <gtest/gtest.h>

#include "log/log_fixture.h"

namespace varnodek::records {

namespace {

using log::testing::TempFolder;

// Mixes columns found by header with columns found by index, and sets units, so that a round trip
// exercises both ways. Indexes count from 0: capacity at 1 and end voltage at 3 are the second and
// fourth names in the shape.
cells::CapacityMapping full() {
  cells::CapacityMapping m;
  m.name = "恒翼 CT-4008";
  m.read = {cells::TextEncoding::Gb18030, cells::Separator::Semicolon, cells::HeaderRow::Present};
  m.decimalMark = cells::DecimalMarkChoice::Comma;
  m.id.header = "电池编号";
  m.capacity.index = 1;
  m.capacityUnit = cells::Unit::AmpHour;
  m.dcResistance.header = "内阻";
  m.dcResistanceUnit = cells::Unit::Ohm;
  m.endVoltage.index = 3;
  m.endVoltageUnit = cells::Unit::Millivolt;
  m.testDate.header = "时间";
  m.shape = {5, {"电池编号", "容量", "内阻", "终止电压", "时间"}};
  return m;
}

// Sorted because directory_iterator gives its entries in no specified order.
std::vector<std::string> folderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(MappingStore, SavedAndLoadedAsTheyWere) {
  TempFolder folder;
  // The folder "sub" does not exist yet, so saving has to create it.
  const auto path = folder.path() / "sub" / "capacity_mappings.json";
  cells::CapacityMapping bare;
  bare.name = "bare";
  // Index 0 is a real column and must not come back as "no column". The fields left unset here
  // must come back unset.
  bare.id.index = 0;
  bare.capacity.header = "Capacity(mAh)";
  // An empty text means that the save worked; otherwise the text says what went wrong.
  ASSERT_TRUE(saveMappings(path, {full(), bare}).isEmpty());
  const MappingsLoaded loaded = loadMappings(path);
  EXPECT_TRUE(loaded.problem.isEmpty()) << loaded.problem.toStdString();
  ASSERT_EQ(loaded.mappings.size(), 2U);
  EXPECT_EQ(loaded.mappings[0], full());
  EXPECT_EQ(loaded.mappings[1], bare);
  EXPECT_EQ(mappingFromJson(mappingToJson(full())), std::optional<cells::CapacityMapping>(full()));
  // Saved before the decimal mark could be chosen: it is detected, as it was then.
  const auto older = mappingFromJson(R"({"name": "old", "id": {"index": 0}, "capacity": {"index": 1}})");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->decimalMark, cells::DecimalMarkChoice::Detect);
}

TEST(MappingStore, NoFileIsNoMappingsAndNoProblem) {
  TempFolder folder;
  const MappingsLoaded loaded = loadMappings(folder.path() / "capacity_mappings.json");
  EXPECT_TRUE(loaded.mappings.empty());
  EXPECT_TRUE(loaded.problem.isEmpty());
  // Loading must leave no trace: no empty file and no copy set aside.
  EXPECT_TRUE(folderNames(folder.path()).empty());
}

TEST(MappingStore, ABrokenFileIsKeptAsideAndSaid) {
  // The cases break at different depths: the JSON itself, the list, an entry, then single fields
  // with a wrong type, an unknown word or a unit that does not suit the column. Each has to end
  // the same way.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"notJson", "{\"mappings\": ["},
      {"noList", "{\"other\": []}"},
      {"entryNotObject", "{\"mappings\": [3]}"},
      {"noName", "{\"mappings\": [{\"id\": {\"index\": 0}, \"capacity\": {\"index\": 1}}]}"},
      {"noCapacityColumn", "{\"mappings\": [{\"name\": \"x\", \"id\": {\"index\": 0}}]}"},
      {"negativeIndex", "{\"mappings\": [{\"name\": \"x\", \"id\": {\"index\": -1}, \"capacity\": {\"index\": 1}}]}"},
      {"fractionIndex", "{\"mappings\": [{\"name\": \"x\", \"id\": {\"index\": 0.5}, \"capacity\": {\"index\": 1}}]}"},
      {"unknownEncoding",
       "{\"mappings\": [{\"name\": \"x\", \"encoding\": \"latin9\", \"id\": {\"index\": 0}, \"capacity\": {\"index\": "
       "1}}]}"},
      {"unknownDecimalMark",
       "{\"mappings\": [{\"name\": \"x\", \"decimalMark\": \"dot\", \"id\": {\"index\": 0}, \"capacity\": "
       "{\"index\": 1}}]}"},
      {"voltageUnitForCapacity",
       "{\"mappings\": [{\"name\": \"x\", \"capacityUnit\": \"V\", \"id\": {\"index\": 0}, \"capacity\": {\"index\": "
       "1}}]}"},
      {"headerNotText", "{\"mappings\": [{\"name\": \"x\", \"id\": {\"header\": 7}, \"capacity\": {\"index\": 1}}]}"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that neither the file nor the copy set aside by one case can
    // be found by the next.
    TempFolder folder;
    const auto path = folder.path() / "capacity_mappings.json";
    log::testing::writeFile(path.string(), c.text);
    const MappingsLoaded loaded = loadMappings(path);
    EXPECT_TRUE(loaded.mappings.empty()) << c.name;
    EXPECT_FALSE(loaded.problem.isEmpty()) << c.name;
    // The broken file has left its usual path, so a later save there cannot overwrite what the
    // operator had.
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    ASSERT_FALSE(loaded.keptAside.empty()) << c.name;
    EXPECT_EQ(log::testing::fileBytes(loaded.keptAside.string()).size(), std::string(c.text).size()) << c.name;
    // The message names the path of the copy, so whoever reads it can find the file.
    EXPECT_TRUE(loaded.problem.contains(QString::fromStdString(loaded.keptAside.string()))) << c.name;
  }
}

TEST(MappingStore, NamesAreUniqueOnSaveAndMadeUniqueOnLoad) {
  TempFolder folder;
  const auto path = folder.path() / "capacity_mappings.json";
  cells::CapacityMapping a = full();
  EXPECT_FALSE(saveMappings(path, {a, a}).isEmpty());
  a.name.clear();
  EXPECT_FALSE(saveMappings(path, {a}).isEmpty());
  // Both refusals, for a repeated name and for an empty one, come before anything is written.
  EXPECT_FALSE(std::filesystem::exists(path));

  const std::string one = mappingToJson(full());
  // Written by hand, since saveMappings refuses a list with a repeated name.
  log::testing::writeFile(path.string(), "{\"mappings\": [" + one + "," + one + "]}");
  const MappingsLoaded loaded = loadMappings(path);
  ASSERT_EQ(loaded.mappings.size(), 2U);
  // The first entry keeps its name and the later one gets the suffix.
  EXPECT_EQ(loaded.mappings[1].name, full().name + " (2)");
  // A problem text does not always mean that loading failed: here both mappings are usable and the
  // file stays where it was, unlike a broken one.
  EXPECT_FALSE(loaded.problem.isEmpty());
  EXPECT_TRUE(std::filesystem::exists(path));

  std::vector<cells::CapacityMapping> list = loaded.mappings;
  cells::CapacityMapping changed = full();
  changed.capacityUnit = cells::Unit::MilliampHour;
  // The name is the key: a known name replaces its entry and the list stays at 2, while the name
  // "new" below makes it 3.
  putMapping(list, changed);
  ASSERT_EQ(list.size(), 2U);
  // The pointer is null for a name not in the list, as the last check shows.
  EXPECT_EQ(mappingNamed(list, full().name)->capacityUnit, std::optional(cells::Unit::MilliampHour));
  changed.name = "new";
  putMapping(list, changed);
  EXPECT_EQ(list.size(), 3U);
  EXPECT_EQ(mappingNamed(list, "none"), nullptr);
}

TEST(MappingStore, TheMappingsThatFitAFileAreOfferedLatestFirst) {
  const std::string file = "ID,Capacity(mAh)\nA1,3000\n";
  cells::CapacityMapping first;
  first.name = "first";
  first.id.header = "ID";
  first.capacity.header = "Capacity(mAh)";
  // Takes the shape from the file's own bytes, so it matches whatever the store will see when it
  // is given the same file.
  first.shape = cells::peekShape(file);
  cells::CapacityMapping second = first;
  second.name = "second";
  cells::CapacityMapping other = first;
  other.name = "other";
  // Has both header names that the mapping needs but three columns where the file has two: a
  // differing shape alone rules it out.
  other.shape = {3, {"ID", "Capacity(mAh)", "Note"}};
  // The latest is the one nearest the end of the list, as nothing in these mappings holds a time.
  // From first, other, second the answer is second, then first.
  const auto fitting = mappingsFitting({first, other, second}, file);
  ASSERT_EQ(fitting.size(), 2U);
  EXPECT_EQ(fitting[0].name, "second");
  EXPECT_EQ(fitting[1].name, "first");
}

}  // namespace varnodek::records
