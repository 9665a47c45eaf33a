// UTF-8 encoding and repair.
#include "utf8.h"

#include <cstring>

namespace tavrel::detail {

// Does not check `cp`: a surrogate or a value past U+10FFFF would be encoded as malformed bytes,
// so callers pass scalar values only. Example: 0x20AC takes the three-byte branch and gives E2 82
// AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t WellFormedPrefix(std::string_view in, size_t& bad) {
  const size_t n = in.size();
  size_t i = 0;
  for (;;) {
    // ASCII runs 32 bytes at a time, then a word at a time.
    while (i + 32 <= n) {
      uint64_t w[4];
      // Copying through memcpy lets the words be read at any alignment of `in`.
      std::memcpy(w, in.data() + i, 32);
      if (((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) != 0) break;
      i += 32;
    }
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, in.data() + i, 8);
      if ((w & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    while (i < n && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    if (i == n) return n;
    const unsigned char c = static_cast<unsigned char>(in[i]);
    size_t len = 0;
    uint32_t cp = 0, least = 0;
    // C0 and C1 could only start overlong forms and F5 upwards only values beyond U+10FFFF, so
    // they keep `len` 0, as stray continuation bytes do.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, least = 0x10000;
    }
    // Starts at 1 so that `bad` is never 0, without which AppendValidUtf8 would loop forever.
    size_t k = 1;
    if (len > 0) {
      for (; k < len && i + k < n && (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
      }
    }
    // E2 82 41 stops with `k` at 2, so the 'A' survives; E0 80 80 decodes to 0, below `least`, and
    // is rejected as 3 bytes.
    if (len == 0 || k != len || cp < least || !IsScalar(cp)) {
      bad = k;
      return i;
    }
    i += len;
  }
}

void AppendValidUtf8(std::string& out, std::string_view in) {
  while (!in.empty()) {
    size_t bad = 0;
    const size_t good = WellFormedPrefix(in, bad);
    out.append(in.data(), good);
    if (good == in.size()) break;
    out += kReplacementUtf8;
    in.remove_prefix(good + bad);
  }
}

std::string ValidUtf8(std::string_view in) {
  std::string out;
  // Only a first guess: a single bad byte grows to three.
  out.reserve(in.size());
  AppendValidUtf8(out, in);
  return out;
}

}  // namespace tavrel::detail
