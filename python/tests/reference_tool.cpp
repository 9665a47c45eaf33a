// The C++ side of the module's tests: calls the library directly on fixed
// inputs (the standard images of bench/standard_images.h, small sizes) and
// writes the inputs and the results as .npy files, which the pytest suite
// loads to call the same functions from Python on the same pixels.
//
//   reference_tool FOLDER     writes FOLDER/<case>.<name>.npy for every case
//
// Each family adds its cases to kCases.
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <standard_images.h>
#include <tavrel/tavrel.h>

namespace {

using namespace tavrel;

// ---------------------------------------------------------------- .npy files

template <class T>
struct Leaf {
  using type = T;
  // A scalar ends the recursion: it adds no dimension, so the shape holds one entry for each level
  // of vector around it.
  static void Shape(const T&, std::vector<size_t>&) {}
  static void Append(const T& v, std::string& out) {
    // The bytes go out as they lie in memory, which agrees with the '<' codes of Descr on a
    // little-endian machine.
    out.append(reinterpret_cast<const char*>(&v), sizeof(T));
  }
};
// Each vector level peels off one dimension and passes the rest to the Leaf of its element, so a
// V3UC goes through three levels before it reaches uint8_t, the type that Descr is asked about.
template <class T>
struct Leaf<std::vector<T>> {
  using type = typename Leaf<T>::type;
  static void Shape(const std::vector<T>& c, std::vector<size_t>& shape) {
    shape.push_back(c.size());
    // Only the first element is measured, so the nested vectors must be rectangular: a shorter
    // later row would leave fewer values than the shape announces. An empty vector stops the
    // descent, so an image without rows gets the shape (0,) and not two dimensions.
    if (!c.empty()) Leaf<T>::Shape(c[0], shape);
  }
  static void Append(const std::vector<T>& c, std::string& out) {
    // The last index varies fastest, which is the C order that Put declares with 'fortran_order':
    // False.
    for (const T& e : c) Leaf<T>::Append(e, out);
  }
};

// Gives numpy's code for an element type: byte order, kind and size in bytes, with '|' where byte
// order has no meaning. A new element type needs its own branch here before Put can write it.
template <class T>
const char* Descr() {
  if constexpr (std::is_same_v<T, uint8_t>) return "|u1";
  if constexpr (std::is_same_v<T, int>) return "<i4";
  if constexpr (std::is_same_v<T, uint32_t>) return "<u4";
  if constexpr (std::is_same_v<T, double>) return "<f8";
  if constexpr (std::is_same_v<T, CompX>) return "<c16";
}

// Writes the files of one case after another. The case name is state: Case must be called before
// Put or Path, because both build their file names from it, and it stays in force until the next
// Case.
class Writer {
 public:
  explicit Writer(std::string folder) : folder_(std::move(folder)) {}
  void Case(const std::string& name) { case_ = name; }
  // A file of the case, beside its arrays: FOLDER/<case>.<name>.
  std::string Path(const std::string& name) const { return folder_ + "/" + case_ + "." + name; }

  // Builds the whole file in memory, the fixed prefix, then the padded header, then the data, and
  // writes it in one go. The header needs the shape and the element type, so the container is
  // walked twice: once for its sizes, once for its values.
  template <class C>
  void Put(const std::string& name, const C& c) {
    std::vector<size_t> shape;
    std::string data;
    // A plain number leaves the shape empty, which prints as () and loads as a zero-dimensional
    // array.
    if constexpr (std::is_arithmetic_v<C>) {
      Leaf<C>::Append(c, data);
    } else {
      Leaf<C>::Shape(c, shape);
      Leaf<C>::Append(c, data);
    }
    std::string header = std::string("{'descr': '") + Descr<typename Leaf<C>::type>() +
                         "', 'fortran_order': False, 'shape': (";
    // The comma after each size is needed for one dimension: (5,) is a Python tuple while (5) is
    // just a number. With two sizes, (17,23,) is still valid.
    for (size_t d : shape) header += std::to_string(d) + ",";
    // The spaces bring prefix, header and line feed to a multiple of 64 bytes. For an int image of
    // 17 rows and 23 columns the text has 61 characters; 10 + 61 + 1 = 72, so 56 spaces are added
    // and the data starts at byte 128.
    header += "), }";
    while ((10 + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    std::string file = "\x93NUMPY\x01";
    // The zero of format version 1.0 is added on its own, because a string built from a literal
    // would stop at it.
    file += '\0';
    // The header length takes two bytes, low byte first: 118 gives 0x76 and then 0x00. It counts
    // the padding and the line feed but not the 10 bytes before the header.
    file += static_cast<char>(header.size() & 0xFF);
    file += static_cast<char>(header.size() >> 8);
    file += header + data;
    const std::string path = folder_ + "/" + case_ + "." + name + ".npy";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The result of fclose counts too, since buffered bytes may reach the disk only then and a
    // full disk would show up there.
    if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "reference_tool: cannot write %s\n", path.c_str());
      std::exit(1);
    }
  }

 private:
  std::string folder_, case_;
};

// ---------------------------------------------------------------- inputs

V2D DoubleImage(int W, int H) {
  V2D d = CreateV2D(W, H);
  const V2UC r = bench::Relief(W, H, 7);
  // Grey 100 becomes 0, grey 0 about -14.29 and grey 255 about 22.14, so the image can hold
  // negative and fractional values.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) d[y][x] = (r[y][x] - 100.0) / 7.0;
  return d;
}

V2I IntImage(int W, int H) {
  V2I v = CreateV2I(W, H);
  const V2UC r = bench::Noise(W, H, 3);
  // Grey 128 in column 5 gives 5 and grey 0 in column 0 gives -128000. Adding x makes equal greys
  // of one row differ from column to column.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) v[y][x] = (r[y][x] - 128) * 1000 + x;
  return v;
}

V3UC Volume(int W, int H, int Z) {
  V3UC v(Z);
  // The third argument changes with z, 11 to 14 for four slices, so the slices are not all
  // requested with the same arguments.
  for (int z = 0; z < Z; ++z) v[z] = bench::Relief(W, H, 11 + z);
  return v;
}

// ---------------------------------------------------------------- cases

const std::map<std::string, std::function<void(Writer&)>> kCases{
    {"containers",
     [](Writer& w) {
       const V2I I = IntImage(23, 17);
       const V2D D = DoubleImage(23, 17);
       const V3UC V = Volume(9, 7, 4);
       w.Put("I", I);
       w.Put("D", D);
       w.Put("V", V);
       w.Put("ToV2D", ToV2D(I));
       w.Put("ToV2UC_int", ToV2UC(I));
       w.Put("ToV2UC_double", ToV2UC(D));
       const V2CX C = ToV2CX(D, ToV2D(ToV2UC(D)));
       w.Put("ToV2CX", C);
       w.Put("GetMod", GetMod(C));
       w.Put("ToV3CX", ToV3CX(V));
       w.Put("Rescale3", Rescale(V));
     }},
    {"intensity",
     [](Writer& w) {
       const V2UC R = bench::Relief(37, 23, 1);
       w.Put("R", R);
       w.Put("Histo", Histo(R));
       // The three calls use different overloads: thresholds as VI, thresholds as VUC, and a
       // single integer.
       w.Put("Thr_mean", Thr(R, VI{50, 120, 200}, 1));
       w.Put("Thr_mode", Thr(R, VUC{40, 90, 160}, 2));
       w.Put("Thr_one", Thr(R, 128, 0));
       V2UC r, g, b;
       ThrCouleur(R, VI{60, 90, 130}, r, g, b);
       w.Put("ThrCouleur_r", r);
       w.Put("ThrCouleur_g", g);
       w.Put("ThrCouleur_b", b);
       w.Put("Inv_double", Inv(DoubleImage(11, 5)));
       const VD signal = ToVD(VUC(R[3].begin(), R[3].end()));
       w.Put("signal", signal);
       w.Put("StreamMax", StreamMax(signal, 5));
       double score = 0;
       const VUC ref(R[4].begin(), R[4].end()), A(R[6].begin(), R[6].end());
       w.Put("ref", ref);
       w.Put("A", A);
       // The arguments of Put are evaluated before it runs, so score is filled by the time the
       // call returns and must be written after this line, not before.
       w.Put("Match", MiseEnCorrespondanceL1(ref, A, score));
       w.Put("score", VD{score});
     }},
    {"morphology",
     [](Writer& w) {
       const V2UC R = bench::Relief(37, 23, 2);
       w.Put("R", R);
       w.Put("Erode_disk1", Erode(R, SEDisk(1), -1, -1));
       w.Put("Erode_disk2", Erode(R, SEDisk(2), -1, -1));
       w.Put("Dilate_disk3", Dilate(R, SEDisk(3), -1, -1));
       w.Put("Dilate_square1_origin01", Dilate(R, SECarre(1), 0, 1));
       V2UC marker = R;
       // The marker is R lowered by 40 with a floor at 0: 200 becomes 160 and 30 becomes 0. The
       // test keeps the unsigned value from wrapping round, so the marker is nowhere above R.
       for (auto& row : marker)
         for (auto& v : row) v = v > 40 ? v - 40 : 0;
       w.Put("marker", marker);
       w.Put("RecMorpho", RecMorpho(R, marker));
       w.Put("RemovePS", RemovePS(R));
       w.Put("HMaxima_10", HMaxima(R, 10));
       w.Put("HMinima_10", HMinima(R, 10));
       w.Put("HMaximaAll", HMaximaAll(R, 1));
       const VD signal = ToVD(VUC(R[5].begin(), R[5].end()));
       w.Put("signal", signal);
       w.Put("HMaxima_signal", HMaxima(signal, 4.0));
       w.Put("Maxima", Maxima(signal));
       w.Put("Minima", Minima(signal));
       V2UC markers = HMinima(R, 10);
       w.Put("markers", markers);
       V2I labels = LabelCC(markers);
       w.Put("labels", labels);
       const V2UC G = GradMorpho(R, 1);
       w.Put("GradMorpho_1", G);
       w.Put("GradMorpho_square2", GradMorpho(R, SECarre(2)));
       // LPE receives a copy of the labels, and that copy is written after the call as
       // LPE_markers. The file labels keeps the input and LPE_markers the state of the argument
       // afterwards.
       V2I rewritten = labels;
       w.Put("LPE", LPE(G, rewritten));
       w.Put("LPE_markers", rewritten);
       V3UC volume = CreateV3UC(9, 7, 5);
       // Slice z takes the rows of R from z onwards, so neighbouring slices are the same pattern
       // moved by one row. The highest row read is 6 + 4 = 10, inside the 23 rows of R.
       for (int z = 0; z < 5; ++z)
         for (int y = 0; y < 7; ++y)
           for (int x = 0; x < 9; ++x) volume[z][y][x] = R[y + z][x] > 120 ? 255 : 0;
       w.Put("volume", volume);
       w.Put("CovW", CovW(volume));
       w.Put("Prob3yOz", Prob3yOz(volume));
       w.Put("DilateV6", DilateV6(volume));
       w.Put("Vv", VD{Vv(volume)});
     }},
    {"components",
     [](Writer& w) {
       const V2UC B = bench::Blobs(41, 29, 5);
       const V2UC R = bench::Relief(41, 29, 5);
       w.Put("B", B);
       w.Put("R", R);
       int n = 0;
       w.Put("LabelCC", LabelCC(B, n));
       w.Put("n", VI{n});
       w.Put("LabelCC4C", LabelCC4C(B));
       VI dh, dv, x1, y1;
       w.Put("DiamFerretCC", DiamFerretCC(B, dh, dv, x1, y1));
       w.Put("dh", dh);
       w.Put("dv", dv);
       w.Put("x1", x1);
       w.Put("y1", y1);
       w.Put("BoucheTrou", BoucheTrou(B));
       VI imin, imax;
       w.Put("DynamiqueCC", DynamiqueCC(R, B, imin, imax));
       w.Put("imin", imin);
       w.Put("imax", imax);
     }},
    {"shape",
     [](Writer& w) {
       const V2UC B = bench::Blobs(43, 31, 9);
       w.Put("B", B);
       VD lgeo, leuc, tor;
       w.Put("PointsExtremesCC", PointsExtremesCC(B, lgeo, leuc, tor));
       w.Put("Lgeo", lgeo);
       w.Put("Tor", tor);
       VI x1, y1, x2, y2, dist;
       w.Put("PointsExtremesCC_labels", PointsExtremesCC(B, x1, y1, x2, y2, dist));
       w.Put("X2", x2);
       w.Put("Dist", dist);
       VD cx, cy;
       w.Put("CentreInertieCC", CentreInertieCC(B, cx, cy));
       w.Put("cx", cx);
       w.Put("OuvCritSurf", OuvCritSurf(B, 20, 200));
       w.Put("PerimetreCC", PerimetreCC(B, true));
       V2UC seeds = CreateV2UC(43, 31);
       seeds[15][20] = 255;
       w.Put("seeds", seeds);
       w.Put("DistanceCC", DistanceCC(B, seeds));
     }},
    {"distance",
     [](Writer& w) {
       const V2UC B = bench::Blobs(37, 29, 3);
       V2UC start = CreateV2UC(37, 29);
       // Indices are row then column, while CreateV2UC takes width then height: the two start
       // pixels lie at x = 4, y = 3 and x = 30, y = 20.
       start[3][4] = start[20][30] = 255;
       w.Put("Support", B);
       w.Put("Start", start);
       V2I X, Y;
       w.Put("ConstrainedDistance", ConstrainedDistance(B, start, X, Y, true));
       w.Put("X", X);
       w.Put("Y", Y);
       V2I Px, Py;
       w.Put("Distance", Distance(start, Px, Py));
       w.Put("Px", Px);
       V3UC s3 = CreateV3UC(6, 5, 4);
       s3[1][2][3] = 255;
       w.Put("Start3", s3);
       w.Put("ConstrainedDistance3", ConstrainedDistance(s3, true));
       const V2UC R = bench::Relief(37, 29, 3);
       w.Put("Relief", R);
       w.Put("DistanceTransformGray", DistanceTransformGray(R, start, true));
       w.Put("DistanceTransformGray_minima", DistanceTransformGray(R));
       w.Put("FastGreyDistanceTransform", FastGreyDistanceTransform(R, start, 1.5, 2));
     }},
    {"glow",
     [](Writer& w) {
       const V2UC R = bench::Relief(29, 17, 8);
       w.Put("R", R);
       VUC r, g, b;
       CreateLUTGlow(r, g, b);
       w.Put("lut_g", g);
       V2UC TR, TG, TB;
       ApplyLUT(R, r, g, b, TR, TG, TB);
       w.Put("TR", TR);
       w.Put("TB", TB);
       const V2UC L = bench::LobeImage(96, 48, 4);
       w.Put("L", L);
       Surface view = LobeView(L, AnalyseLobe(L, 0.5), NumberConventions::English());
       // The planes of the LUT result are reused here, so TR and TB had to be written before this
       // call.
       view.ToPlanes(TR, TG, TB);
       w.Put("view_TR", TR);
       w.Put("view_TB", TB);
     }},
    {"datafiles",
     [](Writer& w) {
       // Two curves of different lengths and a title, under the C locale.
       const VD x1{0.0, 0.5, 1.25}, y1{3.0, -1.0, 2.5}, x2{10.0, 11.0}, y2{1e-5, 7.0};
       const std::string cur = w.Path("curves.cur");
       SauvegardeCUR(cur, x1, y1, 2, 255, 0, 0, 255, false);
       SauvegardeCUR(cur, x2, y2, 1, 0, 128, 0, 255, true);
       SauvegardeCUR(cur, std::string("Spectre"), true);
       w.Put("x1", x1);
       w.Put("y1", y1);
       w.Put("x2", x2);
       w.Put("y2", y2);
       SauvegardeARW(w.Path("signal.arw"), x1, y1);
     }},
    {"app",
     [](Writer& w) {
       const V2UC L = bench::LobeImage(96, 48, 4);
       w.Put("L", L);
       const LobeResult r = AnalyseLobe(L, 0.5);
       w.Put("red", r.red);
       w.Put("green", r.green);
       w.Put("blue", r.blue);
       const LobeMeasures& m = r.measures;
       // The measures become one array of five values; a reader finds them by position, so this
       // order must not change.
       w.Put("measures", VD{m.Distance, m.RadialDeviation, m.TangentialDeviation, m.XPosition, m.YPosition});
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reference_tool FOLDER\n");
    return 2;
  }
  Writer w(argv[1]);
  // The map runs the cases in alphabetical order, not in the order they are listed. Each case
  // builds its own inputs, so none depends on another, but the name must be set before the case
  // runs.
  for (const auto& [name, run] : kCases) {
    w.Case(name);
    run(w);
  }
  return 0;
}
