// Internal to io: UTF-8 encoding and repair, shared by the text files (which
// hand out valid UTF-8 whatever they read) and the glow text (which lays out
// the characters of any byte string it is given).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel::detail {

// U+FFFD, the replacement character, in UTF-8.
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// True for a Unicode scalar value: at most U+10FFFF and not a surrogate.
inline bool IsScalar(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Appends the UTF-8 form of the scalar value `cp`.
void AppendUtf8(std::string& out, uint32_t cp);

// The length of the longest well-formed UTF-8 prefix of `in`. Where it stops
// short, `bad` receives the length of the malformed sequence there (a bad lead
// byte, missing continuation bytes, an overlong form, a surrogate, a value
// beyond U+10FFFF), which one U+FFFD replaces. ASCII runs are skipped a word
// at a time.
size_t WellFormedPrefix(std::string_view in, size_t& bad);

// Copies UTF-8, replacing each malformed sequence (a bad lead byte, missing
// continuation bytes, an overlong form, a surrogate, a value beyond U+10FFFF)
// by one U+FFFD. Cost: one pass; ASCII runs are copied whole.
void AppendValidUtf8(std::string& out, std::string_view in);
std::string ValidUtf8(std::string_view in);

}  // namespace tavrel::detail
