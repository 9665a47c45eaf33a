// The parameter document: arbitrary bytes parsed as the program parses its
// parameter file, then the seven lookups of the program.
#include <cstdint>
#include <string_view>

#include <tavrel/app/parameters.h>
#include <tavrel/io/document.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tavrel::Document doc =
      tavrel::Document::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc.IsLoaded()) return 0;
  const tavrel::Parameters p = tavrel::ReadParameters(doc, tavrel::NumberConventions::French());
  (void)p;
  for (const char* key : {"IN", "OUT", "FileName", "OUTPREV", "fs1", "fnall", "Export"}) {
    for (const tavrel::Element& e : tavrel::GetTag(doc, key)) (void)tavrel::GetAttribute(e, "Value");
  }
  return 0;
}
