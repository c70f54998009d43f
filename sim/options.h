// The simulator's command line: flags to instrument, fault and line options, with clear messages
// for anything it does not understand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/faults.h"
#include "serial/port_name.h"
#include "sim/instrument.h"

namespace varnodek::sim {

inline constexpr int kDefaultSlot = 3;

// A value or the reason there is none.
template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

// --wire: the real line's pace, 115200 8N1 (ten bits a byte).
inline constexpr double kWireByteUs = 10 * 1e6 / 115200;  // 86.8 µs
inline constexpr int kDefaultTurnaroundUs = 1000;
inline constexpr int kMaxTurnaroundUs = 60'000'000;
// --pieces: a reply is cut into at most this many writes.
inline constexpr int kMaxPieces = 256;

struct SimOptions {
  InstrumentOptions instrument;  // the clock is the PC's, set by the program at start
  FaultOptions faults;
  // Replies at the line's rate, a byte every kWireByteUs, after the request's own wire
  // time and this turnaround (instead of the reply delay).
  bool wire = false;
  int turnaroundUs = kDefaultTurnaroundUs;
  // With --wire: each reply reaches the host in this many pieces, each when its last byte
  // is through, as a USB serial adapter hands bytes on in packets; 0: byte by byte.
  int pieces = 0;
  int slot = kDefaultSlot;
  std::string device;  // a real serial device instead of a published pseudo-terminal
  std::string cellsFile;  // a cell script to play as the live reading (read by the program)
  int demoCells = 0;      // or a looped demonstration crate of this many cells
  bool verbose = false;
  bool help = false;
  bool version = false;
};

// "A=120,B=0,C=300": memories not named hold no records; letters A..J in either case, each once,
// counts 0..65535.
Parsed<RecordCounts> parseRecordCounts(std::string_view text);

// The arguments after the program name.
Parsed<SimOptions> parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace varnodek::sim
