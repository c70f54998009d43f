// The operator's words for each problem: one table of reasons, one of places, so the preview,
// the import's verdict and the command line say the same thing.
#include "cells/read_problem.h"

#include <tuple>

namespace varnodek::cells {

namespace {

// Turns a ReadProblem into operator text in steps: one pattern is picked for the place, one for
// the reason, and problemMessage renders both and sets them into a last pattern. Placeholders are
// numbered and their arguments travel beside the pattern in an OperatorText, so a translation may
// order them as its language needs. comesBefore stands apart and gives a list of problems the
// order of the file. No state is kept between calls.
constexpr const char* kTextContext = "Cells";

// The reason's source text; %1 is the cell as shown, %2 the detail.
const char* reasonSource(ReadProblemKind kind) {
  using K = ReadProblemKind;
  // There is no default case, so a compiler that checks enum switches can point out a new kind
  // that has no text; at run time it would get the empty string.
  switch (kind) {
    case K::FileTooLarge: return VARNODEK_TEXT("Cells", "文件大于 %2 MB，未读取");
    case K::EncodingUnavailable: return VARNODEK_TEXT("Cells", "本机无法转换 %2 编码");
    case K::NoDataRows: return VARNODEK_TEXT("Cells", "文件中没有数据行");
    case K::TooManyRows: return VARNODEK_TEXT("Cells", "文件超过 %2 行，其后的行未读取");
    case K::TooManyCells: return VARNODEK_TEXT("Cells", "文件超过 %2 个单元格，其后的行未读取");
    case K::TooManyColumns: return VARNODEK_TEXT("Cells", "该行超过 %2 列，其后的列未读取");
    case K::FieldTooLong: return VARNODEK_TEXT("Cells", "内容超过 %2 字节，其余未读取");
    case K::UnclosedQuote: return VARNODEK_TEXT("Cells", "引号没有闭合，直到文件末尾");
    case K::ColumnNotChosen: return VARNODEK_TEXT("Cells", "没有选择");
    case K::ColumnNotFound: return VARNODEK_TEXT("Cells", "文件中没有“%2”列");
    case K::ColumnAmbiguous: return VARNODEK_TEXT("Cells", "文件中有多个“%2”列");
    // Needs both arguments: column 9 asked of a file with 4 has shown "9" and detail "4".
    case K::ColumnOutOfRange: return VARNODEK_TEXT("Cells", "没有第 %1 列：文件只有 %2 列");
    case K::ColumnUsedTwice: return VARNODEK_TEXT("Cells", "第 %2 列已选作另一项");
    case K::CapacityUnitUnknown: return VARNODEK_TEXT("Cells", "容量单位未知：请选择 mAh、Ah 或 Wh");
    case K::UnitNotForColumn: return VARNODEK_TEXT("Cells", "单位 %2 不适用于这一列");
    case K::MissingCell: return VARNODEK_TEXT("Cells", "该行没有这一列");
    case K::Undecodable: return VARNODEK_TEXT("Cells", "“%1”含有无法按 %2 解码的字节（编码可能选错）");
    case K::IdEmpty: return VARNODEK_TEXT("Cells", "编号为空");
    case K::IdTooLong: return VARNODEK_TEXT("Cells", "编号“%1”超过 %2 个字符");
    case K::IdHiddenCharacter: return VARNODEK_TEXT("Cells", "编号“%1”含有控制字符或不可见字符");
    case K::CapacityEmpty: return VARNODEK_TEXT("Cells", "容量为空");
    case K::NotANumber: return VARNODEK_TEXT("Cells", "“%1”不是数字");
    case K::ThousandsSeparator: return VARNODEK_TEXT("Cells", "“%1”含有千位分隔符，无法确定数值");
    case K::MixedDecimalMarks: return VARNODEK_TEXT("Cells", "“%1”的小数点与文件中其他数值（%2）不同，无法确定数值");
    case K::OtherDecimalMark: return VARNODEK_TEXT("Cells", "“%1”的小数点不是所选的“%2”，无法确定数值");
    case K::UnknownUnit: return VARNODEK_TEXT("Cells", "“%1”的单位无法识别");
    case K::WrongUnit: return VARNODEK_TEXT("Cells", "“%1”的单位不属于这一列");
    case K::Negative: return VARNODEK_TEXT("Cells", "“%1”是负数");
    case K::OutOfRange: return VARNODEK_TEXT("Cells", "“%1”超出范围");
    case K::NotADate: return VARNODEK_TEXT("Cells", "“%1”不是日期");
    case K::DateOrderUnclear: return VARNODEK_TEXT("Cells", "“%1”的日和月无法区分");
    case K::TimeNotLocal: return VARNODEK_TEXT("Cells", "“%1”不是本地有效时间");
  }
  return "";
}

const char* roleSource(MappedColumn role) {
  switch (role) {
    case MappedColumn::Id: return VARNODEK_TEXT("Cells", "编号列");
    case MappedColumn::Capacity: return VARNODEK_TEXT("Cells", "容量列");
    case MappedColumn::DcResistance: return VARNODEK_TEXT("Cells", "直流内阻列");
    case MappedColumn::EndVoltage: return VARNODEK_TEXT("Cells", "终止电压列");
    case MappedColumn::TestDate: return VARNODEK_TEXT("Cells", "测试日期列");
    case MappedColumn::None: break;
  }
  return VARNODEK_TEXT("Cells", "文件");
}

}  // namespace

// A missing column counts as 0 and a real one as its index plus 1, so a problem of a whole line
// sorts before one in that line's first column. The kind is not compared: two problems of one cell
// are equivalent here, and only a stable sort keeps their order.
bool comesBefore(const ReadProblem& a, const ReadProblem& b) {
  const auto column = [](const ReadProblem& p) { return p.column ? *p.column + 1 : 0; };
  return std::make_tuple(a.line, column(a)) < std::make_tuple(b.line, column(b));
}

OperatorText placeText(const ReadProblem& problem) {
  if (problem.line <= 0) return {kTextContext, roleSource(problem.role), {}};
  const std::string line = std::to_string(problem.line);
  if (!problem.column) return {kTextContext, VARNODEK_TEXT("Cells", "第%1行"), {line}};
  const std::string column = std::to_string(*problem.column + 1);
  if (problem.header.empty()) return {kTextContext, VARNODEK_TEXT("Cells", "第%1行，第%2列"), {line, column}};
  return {kTextContext, VARNODEK_TEXT("Cells", "第%1行，第%2列（%3）"), {line, column, problem.header}};
}

OperatorText reasonText(const ReadProblem& problem) {
  return {kTextContext, reasonSource(problem.kind), {problem.shown, problem.detail}};
}

std::string problemMessage(const ReadProblem& problem, const Say& say) {
  // Calling an empty std::function throws, so `say` is tested before use.
  const auto text = [&](const OperatorText& t) { return say ? say(t) : t.text(); };
  // Place and reason are rendered first and passed on as finished strings, which leaves the outer
  // pattern, colon included, to be translated by itself.
  return text(OperatorText{
      kTextContext, VARNODEK_TEXT("Cells", "%1：%2"), {text(placeText(problem)), text(reasonText(problem))}});
}

}  // namespace varnodek::cells
