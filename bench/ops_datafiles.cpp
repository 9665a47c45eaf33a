// Data-file readers for bench/peers_datafiles.py: --param names the file to
// read (the input picture is not used); the result is every column read, as
// doubles, the columns one after the other, laid out for writing after the
// timing (numpy.loadtxt's array is compared as it is returned).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tavrel/datafiles/curves.h>
#include <tavrel/datafiles/exports.h>
#include "ops.h"

namespace {

using tavrel::VD;
using tavrel::bench::Inputs;
using tavrel::bench::Output;

// The columns read, handed to ops_tool as one raw result of the given shape:
// copied into `raw` by `finish`, after the timing.
void Columns(Output& out, std::vector<VD> columns, std::vector<long long> shape) {
  out.dtype = "f8";
  out.shape = std::move(shape);
  auto kept = std::make_shared<std::vector<VD>>(std::move(columns));
  out.finish = [kept](Output& o) {
    size_t total = 0;
    for (const VD& c : *kept) total += c.size();
    o.raw.clear();
    o.raw.reserve(total * sizeof(double));
    for (const VD& c : *kept) {
      const char* p = reinterpret_cast<const char*>(c.data());
      o.raw.insert(o.raw.end(), p, p + c.size() * sizeof(double));
    }
  };
}

void TwoColumns(Output& out, VD x, VD y) {
  const long long n = static_cast<long long>(x.size());
  const long long shape1 = x.size() == y.size() ? n : -1;
  std::vector<VD> columns;
  columns.push_back(std::move(x));
  columns.push_back(std::move(y));
  Columns(out, std::move(columns), {2, shape1});
}

[[maybe_unused]] const tavrel::bench::RegisterOps kOps{
    {"lecture_colonne",
     {"LectureColonneFromFile(P, 0, X, 1, Y, \"\", ';'): X and Y stacked",
      [](const Inputs& in, Output& out) {
        VD x, y;
        tavrel::LectureColonneFromFile(in.param, 0, x, 1, y, "", ';');
        TwoColumns(out, std::move(x), std::move(y));
      }}},
    {"lecture_arw",
     {"LectureARW(P, X, Y): X and Y stacked",
      [](const Inputs& in, Output& out) {
        VD x, y;
        tavrel::LectureARW(in.param, x, y);
        TwoColumns(out, std::move(x), std::move(y));
      }}},
    {"lecture_cur",
     {"LectureCUR(P, tabx, taby): every x vector, then every y vector",
      [](const Inputs& in, Output& out) {
        std::vector<VD> x, y;
        tavrel::LectureCUR(in.param, x, y);
        const long long curves = static_cast<long long>(x.size());
        const long long n = x.empty() ? 0 : static_cast<long long>(x[0].size());
        std::vector<VD> columns = std::move(x);
        for (VD& c : y) columns.push_back(std::move(c));
        Columns(out, std::move(columns), {2, curves, n});
      }}},
};

}  // namespace
