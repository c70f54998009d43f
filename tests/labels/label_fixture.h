// Shared by the label tests: a cell's label data, the example templates by name with any
// symbol, IDs that hold every character a barcode scanner can type, and the decoders that
// read a symbol back from an image (zbarimg for QR and Code 128, dmtxread for Data Matrix,
// which zbar does not read).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "labels/label_data.h"
#include "labels/label_template.h"
#include "support/program_run.h"

namespace varnodek::testing {

inline labels::LabelData sampleLabel(std::string id = "B01-0001") {
  labels::LabelData d;
  d.id = std::move(id);
  d.grade = "A";
  d.resistanceMilliohm = 23.456;
  d.voltageVolt = 3.652;
  d.capacityMah = 3012;
  d.date = CivilDate{2025, 3, 14};
  d.packId = "P-0001";
  d.position = labels::PackPosition{3, 2};
  return d;
}

inline labels::LabelTemplate exampleTemplate(const std::string& name) {
  for (const labels::LabelTemplate& t : labels::exampleTemplates())
    if (t.name == name) return t;
  ADD_FAILURE() << "no example template " << name;
  return {};
}

inline labels::LabelTemplate withSymbol(labels::LabelTemplate t, labels::SymbolKind kind) {
  t.symbol.kind = kind;
  return t;
}

// Printable ASCII ('!' .. '~') cut into IDs of length characters (the last one may be
// shorter), each with a space in its middle: a scanner types spaces too, and an ID never
// starts or ends with one.
inline std::vector<std::string> printableIds(std::size_t length) {
  std::string all;
  for (char c = '!'; c <= '~'; ++c) all += c;
  std::vector<std::string> ids;
  const std::size_t chunk = length - 1;
  for (std::size_t at = 0; at < all.size(); at += chunk) {
    std::string id = all.substr(at, chunk);
    if (id.size() < 2) id = all.substr(all.size() - chunk);  // no one-character tail
    id.insert(id.size() / 2, " ");
    ids.push_back(id);
  }
  return ids;
}

// The symbol's text decoded from a PNG, or the decoder's complaint after "!".
inline std::string decodeSymbol(labels::SymbolKind kind, const std::string& png) {
  ProgramOutput run;
  if (kind == labels::SymbolKind::kDataMatrix) {
    run = runProgram(VARNODEK_DMTXREAD, {"--stop-after=1", "--milliseconds=20000", png}, {true, nullptr});
  } else {
    const char* only = kind == labels::SymbolKind::kQrCode ? "-Sqrcode.enable" : "-Scode128.enable";
    run = runProgram(VARNODEK_ZBARIMG, {"-q", "--raw", "--nodbus", "-Sdisable", only, png}, {true, nullptr});
    if (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
  }
  if (run.status != 0) return "!exit " + std::to_string(run.status) + ": " + run.errors;
  return run.output;
}

// Every QR symbol zbarimg finds on an image (a page of labels), one text each.
inline std::vector<std::string> decodeAllQr(const std::string& png) {
  const ProgramOutput run =
      runProgram(VARNODEK_ZBARIMG, {"-q", "--raw", "--nodbus", "-Sdisable", "-Sqrcode.enable", png}, {true, nullptr});
  std::vector<std::string> texts;
  std::string line;
  for (const char c : run.output) {
    if (c == '\n') {
      texts.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) texts.push_back(line);
  return texts;
}

}  // namespace varnodek::testing
