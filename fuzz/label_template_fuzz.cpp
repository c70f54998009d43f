// Fuzz target for the label templates file: any bytes through the reader; a text it takes
// must satisfy the template checks, write back to the same templates, and give a label
// whose symbol (for an ID taken from the input) is either made and fitted or refused.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "labels/barcode_symbol.h"
#include "labels/label_template_file.h"

namespace {

void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "label_template_fuzz: invariant broken at line %d\n", line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnodek::labels;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString problem;
  const auto templates = labelTemplatesFromJson(bytes, problem);
  check(templates.has_value() == problem.isEmpty());
  if (!templates) return 0;
  check(!templates->empty());
  for (const LabelTemplate& t : *templates) check(templateProblemText(t).empty());
  QString again;
  const auto back = labelTemplatesFromJson(labelTemplatesToJson(*templates), again);
  check(back.has_value() && *back == *templates);
  // The input's last bytes as an ID, in the first template's symbol.
  const std::string id(reinterpret_cast<const char*>(data) + (size > 24 ? size - 24 : 0), size > 24 ? 24 : size);
  const SymbolResult r = makeSymbol(templates->front().symbol, id, 300);
  check(r.ok() == (r.problem == SymbolProblem::kNone));
  if (r.ok()) check(r.symbol->placement.moduleDots >= minModuleDots(300));
  return 0;
}
