// PDFs read back by poppler's tools, independent of Qt: the text (pdftotext), the page
// count and sizes (pdfinfo), and a page as a PNG (pdftoppm).
#pragma once

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace varnodek::testing {

// The document's text in reading order, UTF-8; "!" and the complaint when it fails.
inline std::string pdfText(const std::string& pdf, bool layout = false) {
  std::vector<std::string> args = {"-enc", "UTF-8"};
  if (layout) args.push_back("-layout");
  args.insert(args.end(), {pdf, "-"});
  const ProgramOutput run = runProgram(VARNODEK_PDFTOTEXT, args, {true, nullptr});
  return run.status == 0 ? run.output : "!" + run.errors;
}

// The text of one page (from 1).
inline std::string pdfPageText(const std::string& pdf, int page) {
  const std::string n = std::to_string(page);
  const ProgramOutput run =
      runProgram(VARNODEK_PDFTOTEXT, {"-enc", "UTF-8", "-f", n, "-l", n, pdf, "-"}, {true, nullptr});
  return run.status == 0 ? run.output : "!" + run.errors;
}

struct PdfPageSize {
  double widthPt = 0;
  double heightPt = 0;
};

struct PdfInfo {
  int pages = -1;
  std::vector<PdfPageSize> sizes;  // every page's, in order
  std::string title;
  std::string creator;
};

inline PdfInfo pdfInfo(const std::string& pdf) {
  PdfInfo info;
  const ProgramOutput run = runProgram(VARNODEK_PDFINFO, {"-f", "1", "-l", "100000", pdf}, {true, nullptr});
  if (run.status != 0) return info;
  std::istringstream lines(run.output);
  std::string line;
  static const std::regex pageSize(R"(^Page\s+\d+ size:\s+([0-9.]+) x ([0-9.]+) pts)");
  std::smatch m;
  // "Key:   value" -> value; empty when the value is.
  const auto value = [](const std::string& l, std::size_t keyLength) {
    const std::size_t at = l.find_first_not_of(' ', keyLength);
    return at == std::string::npos ? std::string() : l.substr(at);
  };
  while (std::getline(lines, line)) {
    if (line.rfind("Pages:", 0) == 0) info.pages = std::stoi(value(line, 6));
    if (line.rfind("Title:", 0) == 0) info.title = value(line, 6);
    if (line.rfind("Creator:", 0) == 0) info.creator = value(line, 8);
    if (std::regex_search(line, m, pageSize)) info.sizes.push_back({std::stod(m[1]), std::stod(m[2])});
  }
  return info;
}

// Renders one page (from 1) at dpi into png (the path without ".png" added by the tool).
inline bool renderPdfPage(const std::string& pdf, int page, int dpi, const std::string& pngWithoutSuffix) {
  const std::string n = std::to_string(page);
  const ProgramOutput run =
      runProgram(VARNODEK_PDFTOPPM,
                 {"-r", std::to_string(dpi), "-f", n, "-l", n, "-png", "-gray", "-singlefile", pdf, pngWithoutSuffix},
                 {true, nullptr});
  return run.status == 0;
}

inline constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace varnodek::testing
