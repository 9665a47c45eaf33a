// Tolerant number reading on arbitrary bytes under each convention set; a
// reading that succeeds must give a finite value.
#include <cmath>
#include <cstdint>
#include <string>

#include <tavrel/io/numbers.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const tavrel::NumberConventions sets[] = {
      tavrel::NumberConventions{}, tavrel::NumberConventions::French(), tavrel::NumberConventions::English()};
  for (const auto& set : sets) {
    tavrel::GetIntFromStr(text, set);
    if (!std::isfinite(tavrel::GetDoubleFromStr(text, set))) __builtin_trap();
    for (auto style : {tavrel::NumberStyle::kPlain, tavrel::NumberStyle::kPermissive}) {
      tavrel::ParseInt(text, set, style);
      auto d = tavrel::ParseDouble(text, set, style);
      if (d && !std::isfinite(*d)) __builtin_trap();
    }
  }
  return 0;
}
