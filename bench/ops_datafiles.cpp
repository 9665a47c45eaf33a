// Data-file readers for bench/peers_datafiles.py: --param names the file to
// read (the input picture is not used); the result is every column read, as
// doubles, the columns one after the other.
#include <string>
#include <vector>

#include <tavrel/datafiles/curves.h>
#include <tavrel/datafiles/exports.h>
#include "ops.h"

namespace {

using tavrel::VD;
using tavrel::bench::Inputs;
using tavrel::bench::Output;

// The columns as one raw result of the given shape, copied once (appended,
// not zeroed first).
void Columns(Output& out, const std::vector<const VD*>& columns, std::vector<long long> shape) {
  size_t total = 0;
  for (const VD* c : columns) total += c->size();
  out.raw.clear();
  out.raw.reserve(total * sizeof(double));
  for (const VD* c : columns) {
    const char* p = reinterpret_cast<const char*>(c->data());
    out.raw.insert(out.raw.end(), p, p + c->size() * sizeof(double));
  }
  out.dtype = "f8";
  out.shape = std::move(shape);
}

void TwoColumns(Output& out, const VD& x, const VD& y) {
  const long long n = static_cast<long long>(x.size());
  Columns(out, {&x, &y}, {2, x.size() == y.size() ? n : -1});
}

[[maybe_unused]] const tavrel::bench::RegisterOps kOps{
    {"lecture_colonne",
     {"LectureColonneFromFile(P, 0, X, 1, Y, \"\", ';'): X and Y stacked",
      [](const Inputs& in, Output& out) {
        VD x, y;
        tavrel::LectureColonneFromFile(in.param, 0, x, 1, y, "", ';');
        TwoColumns(out, x, y);
      }}},
    {"lecture_arw",
     {"LectureARW(P, X, Y): X and Y stacked",
      [](const Inputs& in, Output& out) {
        VD x, y;
        tavrel::LectureARW(in.param, x, y);
        TwoColumns(out, x, y);
      }}},
    {"lecture_cur",
     {"LectureCUR(P, tabx, taby): every x vector, then every y vector",
      [](const Inputs& in, Output& out) {
        std::vector<VD> x, y;
        tavrel::LectureCUR(in.param, x, y);
        std::vector<const VD*> columns;
        for (const VD& c : x) columns.push_back(&c);
        for (const VD& c : y) columns.push_back(&c);
        const long long n = x.empty() ? 0 : static_cast<long long>(x[0].size());
        Columns(out, columns, {2, static_cast<long long>(x.size()), n});
      }}},
};

}  // namespace
