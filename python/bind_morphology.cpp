// morphology/: structuring elements, erosion and dilation, reconstruction,
// regional extrema, watershed, gradient and two-phase volume statistics.
#include "binder.h"

#include <tavrel/morphology/detail/se_runs.h>

namespace tavrel::python {

void BindMorphology(Binder& b) {
  b.Def("SEDisk", &SEDisk);
  b.Def("SESegment", &SESegment);
  b.Def("SESegmentVertical", &SESegmentVertical);
  b.Def("SECarre", &SECarre);
  // Over the arrays' own rows: no copy in or out.
  b.Def(
      "Erode", +[](const ImageArg<uint8_t>& I, const V2UC& SE, int xcSE, int ycSE) {
        // The structuring element is captured by reference and used only during this call.
        // ErodeRows writes its result straight into out, so the lambda returns nothing.
        return OverRows<uint8_t>(
            I, [&](const auto& in, auto& out) { detail::ErodeRows(in, SE, xcSE, ycSE, out); });
      });
  b.Def(
      "Dilate", +[](const ImageArg<uint8_t>& I, const V2UC& SE, int xcSE, int ycSE) {
        return OverRows<uint8_t>(
            I, [&](const auto& in, auto& out) { detail::DilateRows(in, SE, xcSE, ycSE, out); });
      });

  // pybind11 tries overloads in the order they were defined, first without conversions and then
  // with them. The byte form thus comes before the int and double ones; moving these lines can
  // change which form an argument that needs converting reaches.
  b.Def<V2UC(const V2UC&, const V2UC&)>("RecMorpho", &RecMorpho);
  b.Def<V2I(const V2I&, const V2I&)>("RecMorpho", &RecMorpho);
  b.Def<V2D(const V2D&, const V2D&)>("RecMorpho", &RecMorpho);
  b.Def<VD(const VD&, const VD&)>("RecMorpho", &RecMorpho);
  b.Def("RemovePS", &RemovePS);

  b.Def<V2UC(const V2UC&, int)>("HMaxima", &HMaxima);
  b.Def<V2UC(const V2D&, double)>("HMaxima", &HMaxima);
  b.Def<VD(const VD&, double)>("HMaxima", &HMaxima);
  b.Def<V2UC(const V2UC&, int)>("HMinima", &HMinima);
  b.Def<VD(const VD&, double)>("HMinima", &HMinima);
  b.Def<V2UC(const V2UC&, int)>("HMaximaAll", &HMaximaAll);
  b.Def<V2UC(const V2I&, int)>("HMaximaAll", &HMaximaAll);
  b.Def("Maxima", &Maxima);
  b.Def("Minima", &Minima);

  // The hierarchical queue of the flooding, for callers who flood their own way.
  py::class_<FAH> queue(b.module(), "FAH", b.Doc("", "FAH"));
  queue.def(py::init<>())
      .def(py::init<std::vector<uint32_t>, int, int>(), py::arg("counts"), py::arg("late"), py::arg("levels"),
           b.Doc("FAH", "FAH"));
  b.Method(queue, "Levels", &FAH::Levels);
  b.Method(queue, "Empty", &FAH::Empty);
  b.Method(queue, "Push", &FAH::Push);
  b.Method(queue, "PushRaisedOrLate", &FAH::PushRaisedOrLate);
  b.Method(queue, "Peek", &FAH::Peek);
  b.Method(queue, "Pop", &FAH::Pop);
  // Set on the class itself, so Python reads it as FAH.kNone without a queue.
  queue.attr("kNone") = FAH::kNone;
  b.Def("ProchaineF", &ProchaineF);

  // The markers are taken and come back rewritten, after the line image.
  b.Def<V2UC(V2I, V2I&), InOut(1)>("LPE", &LPE);
  // Bit 1 marks the markers as input and output: Python passes both images and gets a pair. The
  // markers come back in the type they are declared with, here V2UC, whatever the type of the
  // flooded image.
  b.Def<V2UC(const V2UC&, V2UC&), InOut(1)>("LPE", &LPE);
  b.Def<V2UC(const V2I&, V2UC&), InOut(1)>("LPE", &LPE);
  b.Def<V2UC(const V2UC&, V2I&), InOut(1)>("LPE", &LPE);
  b.Def<V2UC(const V2D&, V2I&), InOut(1)>("LPE", &LPE);
  // The image is taken by value, and the adapter moves its converted argument into it, which
  // spares a second copy of the volume.
  b.Def<V3UC(V3I, V3I&), InOut(1)>("LPE", &LPE);
  b.Def<V3UC(const V3UC&, V3UC&), InOut(1)>("LPE", &LPE);
  b.Def<V3UC(const V3D&, V3UC&), InOut(1)>("LPE", &LPE);

  // Both forms take two arguments; the type of the second, a number or an image, selects one.
  b.Def<V2UC(const V2UC&, int)>("GradMorpho", &GradMorpho);
  b.Def<V2UC(const V2UC&, const V2UC&)>("GradMorpho", &GradMorpho);
  b.Def("Complementaire", &Complementaire);
  b.Def("Volume", &Volume);
  b.Def("Vv", &Vv);
  b.Def("DilateV6", &DilateV6);
  b.Def("DilateV27", &DilateV27);
  b.Def("CovW", &CovW);
  b.Def("CovH", &CovH);
  b.Def("CovZ", &CovZ);
  b.Def("Prob3xOy", &Prob3xOy);
  b.Def("Prob3xOz", &Prob3xOz);
  b.Def("Prob3yOz", &Prob3yOz);
}

}  // namespace tavrel::python
