// components/: labelling, component filters, per-component measures, extreme
// points and centres, attribute openings, perimeters.
#include "binder.h"

#include <tavrel/components/detail/filters.h>
#include <tavrel/components/detail/run_labelling.h>

namespace tavrel::python {

void BindComponents(Binder& b) {
  // Over the arrays' own rows: no copy in or out.
  b.Def(
      "LabelCC", +[](const ImageArg<uint8_t>& T, int& nblabelR) {
        // Labels are written as int because their number can pass 255, which a byte could not
        // hold. The count reaches the caller through nblabelR, captured by reference. The unary
        // plus turns the outer lambda into a plain function pointer, so that lambda must stay
        // without captures.
        return OverRows<int>(T, [&](const auto& in, auto& out) {
          detail::LabelImage(in, detail::Connectivity::Eight, nblabelR, out);
        });
      });
  b.Def(
      "LabelCC4C", +[](const ImageArg<uint8_t>& T, int& nblabelR) {
        return OverRows<int>(T, [&](const auto& in, auto& out) {
          // Same labelling with 4 neighbours: two pixels touching only at a corner form one
          // component under LabelCC but two here.
          detail::LabelImage(in, detail::Connectivity::Four, nblabelR, out);
        });
      });
  b.Def("LabelVal", &LabelVal);

  b.Def(
      "BorderKill", +[](const ImageArg<uint8_t>& T) {
        // The generic parameters leave the row types to OverRows; input and output are both bytes.
        return OverRows<uint8_t>(T, [](const auto& in, auto& out) { detail::BorderKillRows(in, out); });
      });
  b.Def(
      "BoucheTrou", +[](const ImageArg<uint8_t>& I) {
        return OverRows<uint8_t>(I, [](const auto& in, auto& out) { detail::BoucheTrouRows(in, out); });
      });
  b.Def("OnlyTheBiggestCC", &OnlyTheBiggestCC);

  b.Def("SurfaceCC", &SurfaceCC);
  b.Def<VI(const V2UC&, VI&, VI&, VI&, VI&)>("DiamFerretCC", &DiamFerretCC);
  b.Def<VI(const V2UC&, const V2UC&, VI&, VI&)>("DynamiqueCC", &DynamiqueCC);

  // The explicit signature picks one overload, as the address of an overloaded name is ambiguous
  // by itself. The 3-D version has one more double& for the third coordinate.
  b.Def<V2UC(const V2UC&, double&, double&)>("CentreInertie", &CentreInertie);
  b.Def<V3UC(const V3UC&, double&, double&, double&)>("CentreInertie", &CentreInertie);
  b.Def("CentreInertieCC", &CentreInertieCC);
  // Two families of results for the same argument: the marker image with the
  // lengths, and (X1=True) the label image with the coordinates.
  b.Def<V2UC(const V2UC&, VD&, VD&, VD&)>("PointsExtremesCC", &PointsExtremesCC);
  // Both signatures take a single V2UC and differ only in their reference outputs, so the
  // arguments alone could not tell them apart.
  b.DefSelected<V2I(const V2UC&, VI&, VI&, VI&, VI&, VI&)>("PointsExtremesCC", &PointsExtremesCC, "X1");
  b.Def("LgeoCC", &LgeoCC);
  b.Def("LeucCC", &LeucCC);
  b.Def("TorCC", &TorCC);
  b.Def("PointsExtremesCC_Obj4C", &PointsExtremesCC_Obj4C);
  b.Def("PointsExtremesEtCentreMorphoCC", &PointsExtremesEtCentreMorphoCC);
  b.Def("CentreMorphoCC", &CentreMorphoCC);
  b.Def("NEWPointsExtremesCC", &NEWPointsExtremesCC);
  b.Def("NEWPointsExtremesCCConvexe", &NEWPointsExtremesCCConvexe);

  b.Def("OuvCritSurfTab", &OuvCritSurfTab);
  b.Def("OuvCritSurf", &OuvCritSurf);
  b.Def("OuvCritDiamFerretTab", &OuvCritDiamFerretTab);
  b.Def("OuvCritDiamFerret", &OuvCritDiamFerret);
  b.Def("OuvCritLgeoTab", &OuvCritLgeoTab);
  b.Def("OuvCritLgeo", &OuvCritLgeo);
  b.Def("OuvCritTorTab", &OuvCritTorTab);
  b.Def("OuvCritTor", &OuvCritTor);
  b.Def("OuvCritDynamique", &OuvCritDynamique);
  b.Def("FillHole", &FillHole);

  // A bare address compiles while the C++ name has a single overload; adding another one means
  // spelling the signature out here, as for CentreInertie.
  b.Def("PerimetreFreeman", &PerimetreFreeman);
  b.Def("Perimetre", &Perimetre);
  b.Def("PerimetreFreemanCC", &PerimetreFreemanCC);
  b.Def("PerimetreCC", &PerimetreCC);
  b.Def("PerimetreFreemanListePoints", &PerimetreFreemanListePoints);
  b.Def("PerimetreFreemanFilaireListePoints", &PerimetreFreemanFilaireListePoints);
  b.Def("DistanceCC", &DistanceCC);
}

}  // namespace tavrel::python
