// Command-line parsing for varnodek-sim: "--flag value" or "--flag=value", last one wins.
// Every flag checks its value's range here, so the program never runs with a value it cannot use.
#include "sim/options.h"

#include <charconv>
#include <functional>
#include <map>

namespace varnodek::sim {

namespace {

// The whole text must be the number: "12" gives 12, while "12x", " 12" and "+12" give nothing,
// since std::from_chars skips no blanks and takes no plus sign. A value too large for T gives
// nothing as well. For double it also reads "nan" and "inf", so callers must check the range.
template <typename T>
std::optional<T> number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both bounds are allowed values. A number beyond int, such as 99999999999, is already refused by
// number, so the comparison never sees a wrapped value.
std::optional<int> intIn(std::string_view text, int lo, int hi) {
  const auto v = number<int>(text);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

std::optional<double> probability(std::string_view text) {
  const auto v = number<double>(text);
  // Written as a negated "inside the range" because "nan" parses as a double and is false in every
  // ordered comparison; with *v < 0 || *v > 1 it would pass.
  if (!v || !(*v >= 0.0 && *v <= 1.0)) return std::nullopt;
  return v;
}

constexpr int kMaxDelayMs = 60000;

}  // namespace

// Takes one LETTER=COUNT item per turn off the front of the text and stops at the first bad one,
// so no partial counts are returned. "a=120,C=300" sets index 0 to 120 and index 2 to 300, the
// rest staying 0. A trailing comma leaves an empty last item, which is refused.
Parsed<RecordCounts> parseRecordCounts(std::string_view text) {
  RecordCounts counts{};
  std::array<bool, kMemories> seen{};
  if (text.empty()) return {std::nullopt, "empty list (expected e.g. A=120,B=0,C=300)"};
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t eq = item.find('=');
    // The equals sign at index 1 means exactly one character before it, and also makes item[0] and
    // substr(2) below valid: for "A=" the count is an empty string, which intIn refuses.
    if (eq != 1) return {std::nullopt, "'" + std::string(item) + "' is not LETTER=COUNT"};
    // Folded to upper case so that "a" and "A" share one index and count as the same memory in the
    // duplicate check.
    const char letter = static_cast<char>(item[0] >= 'a' && item[0] <= 'z' ? item[0] - 'a' + 'A' : item[0]);
    if (letter < 'A' || letter > 'J')
      return {std::nullopt, "memory '" + std::string(1, item[0]) + "' is not one of A..J"};
    const auto memory = static_cast<std::size_t>(letter - 'A');
    // A count of 0 is allowed, so counts alone could not tell "A=0" from a memory not yet named;
    // seen does.
    if (seen[memory]) return {std::nullopt, "memory " + std::string(1, letter) + " given twice"};
    const auto count = intIn(item.substr(2), 0, kMaxRecords);
    if (!count)
      return {std::nullopt, "count '" + std::string(item.substr(2)) + "' for memory " + std::string(1, letter) +
                                " is not a number 0.." + std::to_string(kMaxRecords)};
    seen[memory] = true;
    counts[memory] = *count;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return {counts, {}};
}

// Fills o through two tables: switches point straight at its flags, and the other options have a
// setter that checks the value and stores it. Both tables refer to o, so they may not outlive this
// call. The first bad argument ends the parse with an error and no options; --help and --version
// are only recorded, so an error elsewhere on the line wins over them.
Parsed<SimOptions> parseCommandLine(const std::vector<std::string>& args) {
  SimOptions o;
  // These record that an option was given, which its value cannot show: --slot 3 leaves o.slot at
  // the default it already had.
  bool slotGiven = false;
  bool turnaroundGiven = false;
  bool piecesGiven = false;
  bool replyDelayGiven = false;
  using Setter = std::function<std::string(std::string_view)>;  // empty result: accepted
  const auto probabilityOf = [](double& target) {
    return Setter([&target](std::string_view v) -> std::string {
      const auto p = probability(v);
      if (!p) return "expects a probability 0..1";
      target = *p;
      return {};
    });
  };
  const auto delayOf = [](int& target) {
    return Setter([&target](std::string_view v) -> std::string {
      const auto ms = intIn(v, 0, kMaxDelayMs);
      if (!ms) return "expects milliseconds 0.." + std::to_string(kMaxDelayMs);
      target = *ms;
      return {};
    });
  };
  const std::map<std::string_view, Setter> withValue = {
      {"--slot",
       [&](std::string_view v) -> std::string {
         const auto n = intIn(v, kFirstSlot, kLastSlot);
         if (!n) return "expects a port number " + std::to_string(kFirstSlot) + ".." + std::to_string(kLastSlot);
         o.slot = *n;
         slotGiven = true;
         return {};
       }},
      {"--device",
       [&](std::string_view v) -> std::string {
         // The check at the end reads an empty device as "none given", so an empty path must not
         // get through.
         if (v.empty()) return "expects a device path";
         o.device = v;
         return {};
       }},
      {"--records",
       [&](std::string_view v) -> std::string {
         auto counts = parseRecordCounts(v);
         if (!counts) return counts.error;
         o.instrument.counts = *counts.value;
         return {};
       }},
      {"--seed",
       [&](std::string_view v) -> std::string {
         // from_chars takes no minus sign for an unsigned type, so "-1" is refused instead of
         // wrapping to the largest seed.
         const auto seed = number<std::uint64_t>(v);
         if (!seed) return "expects a whole number 0..18446744073709551615";
         o.instrument.seed = *seed;
         return {};
       }},
      {"--refuse-clock-step",
       [&](std::string_view v) -> std::string {
         const auto k = intIn(v, 0, 2);
         if (!k) return "expects a clock step 0, 1 or 2";
         o.instrument.refuseClockStep = *k;
         return {};
       }},
      {"--vanish-after",
       [&](std::string_view v) -> std::string {
         const auto n = intIn(v, 1, 1000000000);
         if (!n) return "expects a number of replies, at least 1";
         o.faults.vanishAfter = *n;
         return {};
       }},
      {"--cells",
       [&](std::string_view v) -> std::string {
         if (v.empty()) return "expects a file of cells";
         o.cellsFile = v;
         return {};
       }},
      {"--demo-cells",
       [&](std::string_view v) -> std::string {
         const auto n = intIn(v, 1, 10000);
         if (!n) return "expects a number of cells 1..10000";
         o.demoCells = *n;
         return {};
       }},
      {"--demo-rest-days",
       [&](std::string_view v) -> std::string {
         const auto days = number<double>(v);
         if (!days || !(*days >= 0 && *days <= 365)) return "expects days 0..365 (decimals allowed)";
         o.demoRestDays = *days;
         return {};
       }},
      {"--turnaround",
       [&](std::string_view v) -> std::string {
         const auto ms = number<double>(v);
         // The limit is compared in microseconds and as a double, before the cast: converting a
         // huge value or "nan" to int would be undefined.
         if (!ms || !(*ms >= 0 && *ms * 1000 <= kMaxTurnaroundUs))
           return "expects milliseconds 0.." + std::to_string(kMaxTurnaroundUs / 1000) + " (decimals allowed)";
         // Adding 0.5 rounds to the nearest microsecond: 0.0868 ms becomes 87.3 and is cut to 87.
         o.turnaroundUs = static_cast<int>(*ms * 1000 + 0.5);
         turnaroundGiven = true;
         return {};
       }},
      {"--pieces",
       [&](std::string_view v) -> std::string {
         const auto n = intIn(v, 1, kMaxPieces);
         if (!n) return "expects a number of pieces 1.." + std::to_string(kMaxPieces);
         o.pieces = *n;
         piecesGiven = true;
         return {};
       }},
      {"--reply-delay",
       [&, delay = delayOf(o.faults.replyDelayMs)](std::string_view v) -> std::string {
         replyDelayGiven = true;
         return delay(v);
       }},
      {"--late", delayOf(o.faults.lateMs)},
      {"--late-rate", probabilityOf(o.faults.lateRate)},
      {"--drop", probabilityOf(o.faults.drop)},
      {"--corrupt", probabilityOf(o.faults.corrupt)},
      {"--split", probabilityOf(o.faults.split)},
      {"--duplicate", probabilityOf(o.faults.duplicate)},
  };
  const std::map<std::string_view, bool*> switches = {
      {"--silent", &o.faults.silent}, {"--wire", &o.wire}, {"--verbose", &o.verbose}, {"--help", &o.help},
      {"-h", &o.help}, {"--version", &o.version}};

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    // No value and an empty value differ: "--device=" has a value, the empty one, and does not go
    // on to take the next argument.
    std::optional<std::string_view> inlineValue;
    // Cut at the first equals sign only, so "--records=A=120,B=0" gives the name --records and the
    // value "A=120,B=0".
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    if (const auto s = switches.find(name); s != switches.end()) {
      if (inlineValue) return {std::nullopt, std::string(name) + " takes no value"};
      *s->second = true;
      continue;
    }
    const auto f = withValue.find(name);
    if (f == withValue.end()) return {std::nullopt, "unknown option '" + std::string(arg) + "'"};
    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size()) {
      // The next argument is the value whatever it looks like: "--cells --wire" names a file
      // called "--wire" and does not turn the wire on.
      value = args[++i];
    } else {
      return {std::nullopt, std::string(name) + " needs a value"};
    }
    // An empty string is a setter's acceptance; otherwise its text is framed with option and
    // value, as in "--drop: expects a probability 0..1 (got '2')".
    if (const std::string problem = f->second(value); !problem.empty()) {
      return {std::nullopt, std::string(name) + ": " + problem + " (got '" + std::string(value) + "')"};
    }
  }
  // Combinations are checked once all arguments are read, so their order does not matter:
  // --turnaround may stand before --wire.
  if (slotGiven && !o.device.empty()) return {std::nullopt, "--slot and --device cannot be used together"};
  // No "given" flag is needed here, as an accepted --cells is never empty and an accepted
  // --demo-cells is at least 1.
  if (!o.cellsFile.empty() && o.demoCells > 0) return {std::nullopt, "--cells and --demo-cells cannot be used together"};
  if (turnaroundGiven && !o.wire) return {std::nullopt, "--turnaround needs --wire"};
  if (piecesGiven && !o.wire) return {std::nullopt, "--pieces needs --wire"};
  if (replyDelayGiven && o.wire) return {std::nullopt, "--reply-delay and --wire cannot be used together (use --turnaround)"};
  // On the wire the turnaround stands where the reply delay stood; fault gaps still count from it.
  if (o.wire) o.faults.replyDelayMs = 0;
  return {o, {}};
}

// Ranges and defaults are typed out in the text, so a change to kDefaultSlot, kDefaultTurnaroundUs
// or a limit in a setter has to be repeated here.
std::string usageText() {
  return "usage: varnodek-sim [options]\n"
         "Plays the battery tester on a pseudo-terminal published as the host's port COM<slot>\n"
         "($XDG_CONFIG_HOME/varnodek/com<slot>, default ~/.config/varnodek), or on a serial device.\n"
         "\n"
         "  --slot N               port number 1..16 to publish (default 3)\n"
         "  --device PATH          use this serial device (115200 8N1) instead of a pseudo-terminal\n"
         "  --records A=120,B=0,.. records per memory A..J; memories not named are empty\n"
         "                         (default A=120,B=0,C=300,D=3,E=17)\n"
         "  --seed N               seed of the stored and live data and of the faults (default 1)\n"
         "  --cells FILE           the live reading plays the cells in FILE: lines \"R V [HOLD]\" (mΩ, V,\n"
         "                         seconds held, default 4) with open probes (OL) between them;\n"
         "                         \"gap S\" sets the open time (default 2), \"loop\" repeats the list\n"
         "  --demo-cells N         a looped crate of N 18650 cells instead of a file\n"
         "  --demo-rest-days D     with --demo-cells: the same crate D days later, each cell's voltage\n"
         "                         lower by its own self-discharge, each cell to be scanned first:\n"
         "                         20 s of open probes at the start, 6 s between cells\n"
         "  --reply-delay MS       time before each reply (default 5)\n"
         "  --wire                 send replies at the real line's rate (115200 8N1: 86.8 us a byte),\n"
         "                         after the request's own wire time and the turnaround\n"
         "  --turnaround MS        with --wire: the instrument's time to answer (default 1; decimals allowed)\n"
         "  --pieces N             with --wire: each reply arrives in N pieces, each when its last byte is\n"
         "                         through, as a USB serial adapter passes bytes on (default: byte by byte)\n"
         "  --drop P               share of replies not sent (0..1)\n"
         "  --corrupt P            share of replies with one byte changed\n"
         "  --split P              share of replies sent in two halves 200 ms apart\n"
         "  --duplicate P          share of replies sent twice, 300 ms apart\n"
         "  --late MS              send late replies after MS instead of the reply delay\n"
         "  --late-rate P          share of replies that are late (default 1: all, when --late is given)\n"
         "  --refuse-clock-step K  refuse clock step 0, 1 or 2\n"
         "  --silent               never answer\n"
         "  --vanish-after N       close the line after N replies, like an unplugged adapter\n"
         "  --verbose              log every frame in and out, in hex with a time stamp, to stderr\n"
         "  --version              print the version\n"
         "  --help                 show this text\n";
}

}  // namespace varnodek::sim
