// Saves to a path given by the caller (a command line's -o FILE), as workbook and as CSV:
// exactly that file or nothing; a taken name or a missing folder is refused and left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "export/csv_export.h"
#include "export/export_faults.h"
#include "export/export_fixture.h"
#include "export/workbook_export.h"
#include "support/csv_readback.h"
#include "support/workbook_readback.h"

using namespace varnodek;
using namespace varnodek::testing;

namespace {

// " 0.123" has the leading space of a sign slot: a workbook is expected to hold it as a number,
// the CSV to keep the space. "OL" must stay text in both.
const TextTable kTable({{"编号", "内阻(mΩ)"}, {"1", " 0.123"}, {"2", "OL"}});
const TextTable kSummary({{"数量"}, {"2"}});

// One way to save to a path, and the check that a file holds what it saved.
struct Format {
  const char* name;
  // Used just to build file names for the tests; saving must also work for a name without it.
  const char* extension;
  // Empty hooks leave the real file operations in place.
  std::function<ExportResult(const fs::path& file, const ExportFileHooks& hooks)> save;
  // Returns void because the ASSERT macros need it. A fatal failure inside ends this check alone,
  // not the test that called it.
  std::function<void(const fs::path& file)> expectSaved;
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// openpyxl opens only names ending in .xlsx: a file saved under another name is read
// through a link that has one.
Readback readWorkbook(const fs::path& file) {
  if (file.extension() == ".xlsx") return readBack(file.string());
  // The process number keeps test processes that run side by side from using the same link.
  const fs::path link = fs::path(::testing::TempDir()) / ("varnodek-readback-" + std::to_string(::getpid()) + ".xlsx");
  std::error_code ec;
  // A link left by an earlier run would make create_symlink throw. The error code overload accepts
  // that there is usually nothing to remove.
  fs::remove(link, ec);
  // The path is made absolute because a relative link target is resolved from the link's own
  // folder, not from the working folder.
  fs::create_symlink(fs::absolute(file), link);
  Readback rb = readBack(link.string());
  fs::remove(link, ec);
  return rb;
}

void expectWorkbookTable(const Readback& rb) {
  ASSERT_EQ(rb.status, 0) << rb.raw;
  // Two columns by three rows. The count stays 6 for the workbook with two sheets, so the
  // summary's cells are not among these. It is asserted first because at() throws on a missing
  // cell.
  ASSERT_EQ(rb.cells.size(), 6u) << rb.raw;
  EXPECT_EQ(rb.cells.at("A1").value, "编号");
  // The text " 0.123" has become a number in the sheet.
  EXPECT_EQ(rb.cells.at("B2").type, "float");
  EXPECT_EQ(rb.cells.at("B3").value, "OL");
}

const Format kFormats[] = {
    {"TableWorkbook", ".xlsx",
     [](const fs::path& file, const ExportFileHooks& hooks) {
       return SaveTableWorkbookToPath(kTable, {0, 1}, file, hooks);
     },
     [](const fs::path& file) {
       const Readback rb = readWorkbook(file);
       EXPECT_EQ(rb.sheets, std::vector<std::string>{kTableSheetName});
       expectWorkbookTable(rb);
     }},
    {"TwoSheetWorkbook", ".xlsx",
     [](const fs::path& file, const ExportFileHooks& hooks) {
       // Each sheet points to its table, and the tables live at namespace scope, so they outlast
       // the save.
       const std::array<SheetSpec, 2> sheets = {SheetSpec{"cells", &kTable, {0, 1}},
                                                SheetSpec{"summary", &kSummary, {0, 0}}};
       return SaveWorkbookToPath(sheets, file, hooks);
     },
     [](const fs::path& file) {
       const Readback rb = readWorkbook(file);
       // Asserted, as the lookup of "summary" below would throw without that sheet.
       ASSERT_EQ(rb.sheets, (std::vector<std::string>{"cells", "summary"})) << rb.raw;
       expectWorkbookTable(rb);
       EXPECT_EQ(rb.cellsBySheet.at("summary").at("A2").type, "int");
     }},
    {"Csv", ".csv",
     [](const fs::path& file, const ExportFileHooks& hooks) {
       return SaveTableCsvToPath(kTable, {0, 1}, file, hooks);
     },
     [](const fs::path& file) {
       const CsvReadback rb = readCsvBack(file.string());
       ASSERT_EQ(rb.status, 0) << rb.raw;
       EXPECT_TRUE(rb.bom);
       // Compared with the table's own rows, so the space in " 0.123" must survive, which it does
       // by being quoted.
       EXPECT_EQ(rb.rows, kTable.rows) << rb.raw;
     }},
};

class PathExportTest : public ScratchFolderTest, public ::testing::WithParamInterface<Format> {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    // Saving to a given path refuses a missing folder, so the tests have to make it themselves.
    // The base SetUp runs first because it sets folder_.
    fs::create_directories(folder_);
  }
  // A fresh, empty export folder for the next case of a table.
  void emptyFolder() {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ExportResult save(const fs::path& file, const ExportFileHooks& hooks = {}) { return GetParam().save(file, hooks); }
  std::string nameWithExtension(const std::string& stem) { return stem + GetParam().extension; }
};

TEST_P(PathExportTest, WritesExactlyThatFile) {
  // A name with a space and Chinese letters, one without an extension, which must not get one, and
  // one that looks numbered, which must be used as it is.
  for (const std::string& name : {nameWithExtension("测量 结果"), std::string("out"), nameWithExtension("Data1")}) {
    SCOPED_TRACE(name);
    emptyFolder();
    const ExportResult result = save(folder_ / name);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.path, folder_ / name);
    // One entry under exactly that name also shows that no scratch file stays behind.
    EXPECT_EQ(entries(folder_), std::set<std::string>{name});
    GetParam().expectSaved(folder_ / name);
  }
}

TEST_P(PathExportTest, RelativePathIsInTheWorkingFolder) {
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process. It is put back before the assertions, because
  // one that ends the test early would leave later tests in a folder that TearDown removes.
  fs::current_path(folder_);
  // A bare name has an empty parent path, which has to count as the working folder and not as a
  // missing one.
  const ExportResult result = save(nameWithExtension("out"));
  fs::current_path(before);

  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(entries(folder_), std::set<std::string>{nameWithExtension("out")});
  GetParam().expectSaved(folder_ / nameWithExtension("out"));
}

TEST_P(PathExportTest, TakenNameIsRefusedAndLeftAlone) {
  const fs::path target = folder_ / nameWithExtension("out");
  const struct {
    const char* name;
    // Puts something under the target name; expectUnchanged then checks that the very same thing
    // is still there.
    std::function<void()> take;
    std::function<void()> expectUnchanged;
  } cases[] = {
      {"File", [&] { writeFile(target, "old"); }, [&] { EXPECT_EQ(readFile(target), "old"); }},
      {"DanglingLink", [&] { fs::create_symlink(root_ / "nowhere", target); },
       [&] {
         EXPECT_TRUE(fs::is_symlink(target));
         EXPECT_FALSE(fs::exists(root_ / "nowhere"));
       }},
      {"Folder", [&] { fs::create_directory(target); }, [&] { EXPECT_TRUE(fs::is_empty(target)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emptyFolder();
    c.take();
    const ExportResult result = save(target);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, target);
    // The same reason for a file, a link to nowhere and a folder: what counts is that the name is
    // in use, not what it leads to.
    EXPECT_EQ(result.error, "File exists");
    c.expectUnchanged();
    EXPECT_EQ(entries(folder_), std::set<std::string>{target.filename().string()});
  }
}

TEST_P(PathExportTest, MissingOrWrongFolderIsRefusedAndNotCreated) {
  // A regular file where a path expects a folder, for the "Not a directory" case.
  writeFile(root_ / "blocker", "a file");
  const struct {
    const char* name;
    fs::path file;
    // The path the result must name. For a bad folder it is the folder, not the file:
    // root_/a/b/out reports root_/a/b, though a is missing as well. Where the path names no file,
    // it is the path as given.
    fs::path reported;
    const char* reason;
  } cases[] = {
      {"MissingFolder", root_ / "missing" / "out", root_ / "missing", "No such file or directory"},
      {"MissingParents", root_ / "a" / "b" / "out", root_ / "a" / "b", "No such file or directory"},
      {"FileAsFolder", root_ / "blocker" / "out", root_ / "blocker", "Not a directory"},
      {"NoFileName", folder_ / "", folder_ / "", "Is a directory"},
      {"DotDot", folder_ / "..", folder_ / "..", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExportResult result = save(c.file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, c.reported);
    EXPECT_EQ(result.error, c.reason);
    // The same two names after each case, so neither the missing folders nor any of their parents
    // were made.
    EXPECT_EQ(entries(root_), (std::set<std::string>{"Varnodek", "blocker"}));
    EXPECT_TRUE(fs::is_empty(folder_));
  }
}

// Hides the function of the same name in varnodek::testing, since lookup stops at this unnamed
// namespace before it reaches names brought in by the using directive.
void truncateToHalf(const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }

TEST_P(PathExportTest, FailedWriteLeavesNoFileAndNoScratchFile) {
  const struct {
    const char* name;
    // An empty function in this field or the next leaves that step to the real operation, so each
    // case breaks just one.
    std::function<int(const fs::path&, const ExportFileHooks::Write&)> writeHook;
    std::function<int(const fs::path&, const fs::path&)> linkHook;
    const char* reason;
  } cases[] = {
      {"DiskFullMidSave",
       [](const fs::path& temp, const ExportFileHooks::Write& write) {
         // The whole file is written and then cut, so a partial file really exists when the error
         // is returned and has to be cleaned up.
         EXPECT_EQ(write(), 0);
         truncateToHalf(temp);
         return ENOSPC;
       },
       {},
       "No space left on device"},
      {"WriterClaimsSuccessButFileIsShort",
       [](const fs::path& temp, const ExportFileHooks::Write& write) {
         const int rc = write();
         truncateToHalf(temp);
         // Returns the writer's own success over a halved file, so only a check of the finished
         // file can find the fault.
         return rc;
       },
       {},
       "Input/output error"},
      {"NamingFailsWithDiskFull",
       {},
       [](const fs::path&, const fs::path&) { return ENOSPC; },
       "No space left on device"},
  };
  const fs::path target = folder_ / nameWithExtension("out");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emptyFolder();
    ExportFileHooks hooks;
    // The CSV format goes through this hook too, in spite of its name.
    hooks.writeWorkbook = c.writeHook;
    hooks.link = c.linkHook;
    const ExportResult result = save(target, hooks);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, target);
    EXPECT_EQ(result.error, c.reason);
    EXPECT_TRUE(fs::is_empty(folder_)) << entries(folder_).size() << " entries left";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PathExportTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the name is taken while the file is written ----

class PathPublishTest : public ScratchFolderTest,
                        public ::testing::WithParamInterface<std::tuple<Format, Publish, bool>> {};

TEST_P(PathPublishTest, NeverReplacesAFileThatAppearedMeanwhile) {
  const auto& [format, how, race] = GetParam();
  fs::create_directories(folder_);
  const fs::path target = folder_ / (std::string("out") + format.extension);
  // Runs just before a link or rename attempt. For kLink the intruder appears before the link. For
  // kRename the link is refused with EPERM and the intruder appears before the rename. For kCopy
  // it appears before the rename, which then fails with EINVAL, so the copy meets a taken name.
  const ExportFileHooks hooks = publishHooks(how, [&](const fs::path& name) {
    if (race) writeFile(name, "intruder");
  });

  const ExportResult result = format.save(target, hooks);

  // Holds in both outcomes: the one entry is either the intruder or the saved file, and the
  // scratch file is gone.
  EXPECT_EQ(entries(folder_), std::set<std::string>{target.filename().string()});
  if (race) {
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, target);
    EXPECT_EQ(result.error, "File exists");
    EXPECT_EQ(readFile(target), "intruder");
  } else {
    ASSERT_TRUE(result.ok) << result.error;
    format.expectSaved(target);
  }
}

// Three formats, three ways to publish and a free or taken name make 18 tests.
INSTANTIATE_TEST_SUITE_P(Ways, PathPublishTest,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::Values(Publish::kLink, Publish::kRename, Publish::kCopy),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as Csv_Copy_NameTakenMeanwhile. GoogleTest needs
                           // them unique and made of letters, digits and underscores.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  publishName(std::get<1>(info.param)) +
                                  (std::get<2>(info.param) ? "_NameTakenMeanwhile" : "_NameFree");
                         });

}  // namespace
