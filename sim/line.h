// The simulator's end of the serial line: a raw pseudo-terminal published as the host's override
// link comN, or a real serial device at 115200 8N1. POSIX only; failures come back as messages.
#pragma once

#include <string>

namespace varnodek::sim {

// An open line: the descriptor the simulator reads and writes, and the path the host opens.
struct OpenedLine {
  int fd = -1;
  std::string path;
  std::string error;  // set when fd is -1
};

// A pseudo-terminal pair in raw mode at 115200 8N1; only the master stays open, so the line
// behaves like a port no program has opened until the host opens path.
OpenedLine openPtyLine();

// A serial device, raw, 115200 8N1, no flow control, modem lines ignored.
OpenedLine openSerialDevice(const std::string& path);

// True when some program has the pseudo-terminal's slave open (the master shows no hang-up).
bool ptyPeerOpen(int masterFd);

// Drops what the host left unread on the pseudo-terminal. A closed serial port keeps nothing, but a
// pseudo-terminal would hand old replies to the next program that opens it.
void discardUnread(const std::string& slavePath);

// $XDG_CONFIG_HOME/varnodek when that is an absolute path, else $HOME/.config/varnodek; empty when
// neither is known.
std::string linkDirectory();
std::string linkPathFor(const std::string& directory, int slot);

// Creates the directory and points linkPath at target. An existing symbolic link is replaced; any
// other file there is left alone and reported. Returns an error message, empty on success.
std::string publishLink(const std::string& linkPath, const std::string& target);

// Removes linkPath only while it still points at target (another simulator may have taken the slot).
void withdrawLink(const std::string& linkPath, const std::string& target);

}  // namespace varnodek::sim
