// containers/: creating, sizing and measuring containers; conversions.
#include "binder.h"

namespace tavrel::python {

namespace {

// The accessors are templates over the element type: one instance per
// container type.
template <class T>
void BindAccessors(Binder& b) {
  using V1 = std::vector<T>;
  using V2 = std::vector<V1>;
  using V3 = std::vector<V2>;
  // GetW exists for all three ranks, GetH from two dimensions up and GetZ for three only. With the
  // five element types below this makes 15 GetW, 10 GetH and 5 GetZ bindings. The target signature
  // is what lets the compiler deduce the template instance.
  b.Def<int(const V1&)>("GetW", &GetW);
  b.Def<int(const V2&)>("GetW", &GetW);
  b.Def<int(const V3&)>("GetW", &GetW);
  b.Def<int(const V2&)>("GetH", &GetH);
  b.Def<int(const V3&)>("GetH", &GetH);
  b.Def<int(const V3&)>("GetZ", &GetZ);
}

}  // namespace

void BindContainers(Binder& b) {
  // The order of these calls is the order of registration, and pybind11 takes the first overload
  // that accepts an argument. Input that would fit several element types therefore goes to the
  // earliest, bytes first.
  BindAccessors<uint8_t>(b);
  BindAccessors<int>(b);
  BindAccessors<uint32_t>(b);
  BindAccessors<double>(b);
  BindAccessors<CompX>(b);

  // Resize returns void: its whole result is argument 0, which InOut(0) marks as both read and
  // written.
  b.Def<void(VUC&, int), InOut(0)>("Resize", &Resize);
  b.Def<void(VI&, int), InOut(0)>("Resize", &Resize);
  b.Def<void(VD&, int), InOut(0)>("Resize", &Resize);
  b.Def<void(VCX&, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V2UC&, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V2I&, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V2UI&, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V2D&, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V2CX&, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V3UC&, int, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V3I&, int, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V3UI&, int, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V3D&, int, int, int), InOut(0)>("Resize", &Resize);
  b.Def<void(V3CX&, int, int, int), InOut(0)>("Resize", &Resize);

  b.Def<VUC(int)>("CreateVUC", &CreateVUC);
  // pybind11 checks the range of a uint8_t argument, so a fill value of 300 is refused with a
  // TypeError and does not wrap to 44.
  b.Def<VUC(int, uint8_t)>("CreateVUC", &CreateVUC);
  b.Def("CreateVI", &CreateVI);
  b.Def<VD(int)>("CreateVD", &CreateVD);
  b.Def<VD(int, double)>("CreateVD", &CreateVD);
  b.Def<VCX(int)>("CreateVCX", &CreateVCX);
  b.Def<VCX(int, double, double)>("CreateVCX", &CreateVCX);
  b.Def("CreateV2UC", &CreateV2UC);
  b.Def("CreateV2I", &CreateV2I);
  b.Def("CreateV2UI", &CreateV2UI);
  b.Def<V2D(int, int)>("CreateV2D", &CreateV2D);
  b.Def<V2D(int, int, double)>("CreateV2D", &CreateV2D);
  b.Def("CreateV2CX", &CreateV2CX);
  b.Def("CreateV3UC", &CreateV3UC);
  b.Def("CreateV3I", &CreateV3I);
  b.Def("CreateV3UI", &CreateV3UI);
  b.Def<V3D(int, int, int)>("CreateV3D", &CreateV3D);
  b.Def<V3D(int, int, int, double)>("CreateV3D", &CreateV3D);
  b.Def("CreateV3CX", &CreateV3CX);

  b.Def<VD(const VI&)>("ToVD", &ToVD);
  b.Def<VD(const VUC&)>("ToVD", &ToVD);
  b.Def<VCX(const VD&)>("ToVCX", &ToVCX);
  // Told apart from the overload above by the number of arguments, whereas the two ToV2D overloads
  // below differ by element type.
  b.Def<VCX(const VD&, const VD&)>("ToVCX", &ToVCX);
  b.Def<V2D(const V2UC&)>("ToV2D", &ToV2D);
  b.Def<V2D(const V2I&)>("ToV2D", &ToV2D);
  b.Def("ToV2I", &ToV2I);
  b.Def<V2CX(const V2UC&)>("ToV2CX", &ToV2CX);
  b.Def<V2CX(const V2D&)>("ToV2CX", &ToV2CX);
  b.Def<V2CX(const V2UC&, const V2UC&)>("ToV2CX", &ToV2CX);
  b.Def<V2CX(const V2D&, const V2D&)>("ToV2CX", &ToV2CX);
  b.Def("ToV3D", &ToV3D);
  b.Def("ToV3I", &ToV3I);
  b.Def<V3CX(const V3UC&)>("ToV3CX", &ToV3CX);
  b.Def<V3CX(const V3D&)>("ToV3CX", &ToV3CX);
  b.Def<VD(const VCX&)>("GetRe", &GetRe);
  b.Def<VD(const VCX&)>("GetIm", &GetIm);
  b.Def<VD(const VCX&)>("GetMod", &GetMod);
  b.Def<V2D(const V2CX&)>("GetRe", &GetRe);
  b.Def<V2D(const V2CX&)>("GetIm", &GetIm);
  b.Def<V2D(const V2CX&)>("GetMod", &GetMod);
  b.Def("ToV2UC_no_normalization", &ToV2UC_no_normalization);
  b.Def("ToVUC", &ToVUC);
  // The double overload is registered before the int one, so an int array reaches the V2I version
  // only if the V2D caster has refused it first. Keep this in mind when changing the casters or
  // the order.
  b.Def<V2UC(const V2D&)>("ToV2UC", &ToV2UC);
  b.Def<V3UC(const V3D&)>("ToV3UC", &ToV3UC);
  b.Def<V2UC(const V2I&)>("ToV2UC", &ToV2UC);
  b.Def<V3UC(const V3I&)>("ToV3UC", &ToV3UC);
  b.Def<V2UC(const V2UC&)>("Rescale", &Rescale);
  b.Def<V3UC(const V3UC&)>("Rescale", &Rescale);
  b.Def("ToV2UCwithMask", &ToV2UCwithMask);
  b.Def("ToCLIArray", &ToCLIArray);
  b.Def("ToList", &ToList);
}

}  // namespace tavrel::python
