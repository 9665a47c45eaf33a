// Tolerant number reading on arbitrary bytes under each convention set; a
// reading that succeeds must give a finite value, and the quick paths (with
// bytes to read ahead, as in a line of a file, and without) must give the
// full scanner's result bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <tavrel/io/detail/number_reading.h>
#include <tavrel/io/numbers.h>

namespace {

bool Same(bool readA, double a, bool readB, double b) {
  return readA == readB && (!readA || std::memcmp(&a, &b, sizeof a) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The text followed by digits, which the quick paths must not take in.
  const std::string padded = text + std::string(64, '7');
  const std::string_view view(padded.data(), text.size());
  const char* readable = padded.data() + padded.size();
  static const tavrel::NumberConventions sets[] = {
      tavrel::NumberConventions{}, tavrel::NumberConventions::French(), tavrel::NumberConventions::English()};
  using tavrel::detail::TolerantReading;
  for (const auto& set : sets) {
    tavrel::GetIntFromStr(text, set);
    if (!std::isfinite(tavrel::GetDoubleFromStr(text, set))) __builtin_trap();
    for (auto style : {tavrel::NumberStyle::kPlain, tavrel::NumberStyle::kPermissive}) {
      tavrel::ParseInt(text, set, style);
      auto d = tavrel::ParseDouble(text, set, style);
      if (d && !std::isfinite(*d)) __builtin_trap();
      if (TolerantReading::QuickApplies(set, style)) {
        double full = 0, quick = 0;
        const bool fullRead = TolerantReading::ReadDouble(view, set, style, false, full);
        const bool quickRead = TolerantReading::ReadDouble(view, set, style, true, quick, readable);
        if (!Same(fullRead, full, quickRead, quick)) __builtin_trap();
      }
    }
    const TolerantReading reading(&set);
    double ahead = 0, alone = 0;
    const bool aheadRead = reading.Double(view, ahead, readable);
    const bool aloneRead = reading.Double(view, alone);
    double full = 0;
    const bool fullRead = TolerantReading::ReadDouble(view, set, tavrel::NumberStyle::kPlain, false, full) ||
                          TolerantReading::ReadDouble(view, TolerantReading::French(),
                                                      tavrel::NumberStyle::kPermissive, false, full) ||
                          TolerantReading::ReadDouble(view, TolerantReading::English(),
                                                      tavrel::NumberStyle::kPermissive, false, full);
    if (!Same(fullRead, full, aheadRead, ahead) || !Same(fullRead, full, aloneRead, alone)) __builtin_trap();
  }
  return 0;
}
