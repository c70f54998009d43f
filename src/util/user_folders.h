// The one rule for the user's own folders: $HOME (or the account's home directory), and the
// XDG configuration and data homes under it. Never a folder shared with other users.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace varnodek {

// $HOME when it is an absolute path, else the account's home directory from the password
// database; empty when neither is known.
inline std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// The XDG variable when it holds an absolute path (XDG base directories ignore relative
// ones), else fallback under the home folder; empty when no home is known.
inline std::filesystem::path xdgFolder(const char* variable, const char* underHome) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const std::filesystem::path home = homeFolder();
  return home.empty() ? home : home / underHome;
}

// $XDG_CONFIG_HOME, by default ~/.config.
inline std::filesystem::path configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
// $XDG_DATA_HOME, by default ~/.local/share.
inline std::filesystem::path dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

}  // namespace varnodek
