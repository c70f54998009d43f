// Test helper: hex text "01 04 00 ..." to bytes and back, for golden frames, and byte
// streams built from request frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/frames.h"

inline std::vector<std::uint8_t> hexBytes(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) out.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
  return out;
}

template <typename Container>
std::string hexText(const Container& bytes) {
  std::string out;
  char buf[4];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(b));
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

inline std::vector<std::uint8_t> bytesOf(const varnodek::RequestFields& r) {
  const varnodek::RequestFrame f = r.frame();
  return {f.begin(), f.end()};
}

// Concatenation, for streams of several frames and noise.
inline std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
