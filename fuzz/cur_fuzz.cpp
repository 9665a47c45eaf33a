// CUR curve files: every reader on arbitrary bytes. The full reader's style
// lists stay parallel, no curve comes back without an x value, and the
// labels' colour lists never outgrow their sizes.
#include <cstdint>
#include <string>
#include <vector>

#include <tavrel/datafiles/curves.h>
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = tavrel::fuzz::WriteScratch(data, size, ".cur");
  std::vector<tavrel::VD> x, y;
  tavrel::VI t;
  tavrel::VUC r, g, b, a;
  if (tavrel::LectureCUR(path, x, y, t, r, g, b, a)) {
    if (x.size() != y.size() || r.size() != t.size() || g.size() != t.size() || b.size() != t.size() ||
        a.size() != t.size())
      __builtin_trap();
    for (const tavrel::VD& curve : x)
      if (curve.empty()) __builtin_trap();
  }
  std::vector<tavrel::CodePageString> text;
  tavrel::VD posX, posY, sizes;
  tavrel::VI type;
  tavrel::VUC lr, lg, lb, la;
  tavrel::LectureTEXTCUR(path, text, posX, posY, type, sizes, lr, lg, lb, la);
  if (lr.size() > sizes.size() || la.size() > lr.size() || text.size() > type.size() ||
      posX.size() > text.size())
    __builtin_trap();
  tavrel::LectureTITRECUR(path);
  std::string titre, xl, yl;
  bool xc = false, yc = false;
  if (!tavrel::LectureXYLEGENDTITRECUR(path, titre, xl, yl, xc, yc)) __builtin_trap();
  return 0;
}
