// intensity/: histograms, thresholds, value range and point transforms.
#include "binder.h"

#include <tavrel/intensity/detail/thresholds.h>

namespace tavrel::python {

// Each Def only queues its overload; Finish defines them later in this order, which is also the
// order in which pybind11 tries the overloads of one name.
void BindIntensity(Binder& b) {
  b.Def<VI(const V2UC&)>("Histo", &Histo);
  b.Def<VI(const V3UC&)>("Histo", &Histo);
  b.Def("Histo16bits", &Histo16bits);
  // The four VI& are outputs, so Python passes three images and gets a tuple of five, the bool
  // first.
  b.Def<bool(const V2UC&, const V2UC&, const V2UC&, VI&, VI&, VI&, VI&)>("Histo", &Histo);
  // Over the arrays' own rows: no copy in or out.
  b.Def(
      "Thr", +[](const ImageArg<uint8_t>& I, VUC _s, int type) {
        // The callback moves _s into ThrRows, so it can serve one run only; a second would find _s
        // moved from.
        return OverRows<uint8_t>(
            I, [&](const auto& in, auto& out) { detail::ThrRows(in, std::move(_s), type, out); });
      });
  b.Def(
      "Thr", +[](const ImageArg<uint8_t>& I, VI _s, int type) {
        return OverRows<uint8_t>(
            I, [&](const auto& in, auto& out) { detail::ThrRows(in, std::move(_s), type, out); });
      });
  b.Def(
      "Thr", +[](const ImageArg<uint8_t>& I, int _s, int type) {
        // The single threshold becomes a VI of one value, 128 giving {128}, so the list form of
        // ThrRows covers this case too.
        return OverRows<uint8_t>(I,
                                 [&](const auto& in, auto& out) { detail::ThrRows(in, VI{_s}, type, out); });
      });
  b.Def<V2D(const V2D&, double, double, double)>("Thr", &Thr);
  // A void function with three outputs: Python gets the three images as a tuple, with no return
  // value in front.
  b.Def<void(const V2UC&, const VI&, V2UC&, V2UC&, V2UC&)>("ThrCouleur", &ThrCouleur);
  b.Def<void(const V2UC&, const VUC&, V2UC&, V2UC&, V2UC&)>("ThrCouleur", &ThrCouleur);

  b.Def<int(const V2UC&)>("ValMax", &ValMax);
  b.Def<int(const V2I&)>("ValMax", &ValMax);
  b.Def<double(const V2D&)>("ValMax", &ValMax);
  b.Def<int(const V2UC&)>("ValMin", &ValMin);
  b.Def<int(const V2I&)>("ValMin", &ValMin);
  b.Def<double(const V2D&)>("ValMin", &ValMin);
  b.Def<V2UC(const V2UC&)>("Inv", &Inv);
  b.Def<V3UC(const V3UC&)>("Inv", &Inv);
  b.Def<V2I(const V2I&)>("Inv", &Inv);
  b.Def<V2D(const V2D&)>("Inv", &Inv);
  b.Def<VD(const VD&)>("Inv", &Inv);
  // In place in C++: Python gets the stretched copy and the stretched input.
  b.Def<V2UC(V2UC&), InOut(0)>("DynamiqueCorrection", &DynamiqueCorrection);
  b.Def<VUC(const VUC&, const VUC&, double&)>("MiseEnCorrespondanceL1", &MiseEnCorrespondanceL1);
  b.Def("StreamMax", &StreamMax);
}

}  // namespace tavrel::python
