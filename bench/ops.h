// The operations that ops_tool runs for bench/peers.py: their inputs, their
// outputs and the registry they are listed in. ops_tool.cpp registers the
// operations of the first families; each further family registers its own
// from bench/ops_<family>.cpp, linked into ops_tool:
//
//   const tavrel::bench::RegisterOps kOps{
//       {"hmaxima", {"HMaxima(I, P), P = h", [](const Inputs& in, Output& out) { ... }}},
//   };
#pragma once

#include <tavrel/containers/containers.h>
#include <tavrel/morphology/erosion.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrel::bench {

struct Inputs {
  V2UC image;         // the input PGM
  V2UC marker;        // --marker, a second PGM (markers, seeds, a second image)
  std::string param;  // --param, the operation's own argument
  V2UC se;            // the structuring element that --param names, if it names one
};

// What an operation hands back: exactly one of the image kinds, or vectors,
// or raw samples of any element type.
struct Output {
  V2UC bytes;               // written as a PGM
  V2I labels;               // written as little-endian int32, H rows of W
  std::vector<VI> vectors;  // per-component vectors, one after the other
  long long count = -1;     // component count where the operation reports one
  std::string extra;        // extra JSON members, without braces
  // Any other result: the samples as they lie in memory (little-endian), of
  // numpy dtype `dtype` ("u1", "i4", "f8", ...), with `shape` (outermost
  // first) reported in the JSON report as "dtype" and "shape".
  std::string dtype;
  std::vector<long long> shape;
  std::vector<char> raw;
  // Work that only lays the result out for writing (a copy into `raw` of
  // what the operation returned, SetRawLater), which ops_tool runs after the
  // timing and the memory measurement, as the peers' results are compared
  // untimed.
  std::function<void(Output&)> finish;

  // Keeps the result and sets the raw samples from it once the memory has
  // been measured.
  template <typename C>
  void SetRawLater(C c) {
    auto kept = std::make_shared<C>(std::move(c));
    finish = [kept](Output& out) { out.SetRaw(*kept); };
  }

  // Sets the raw result from a container of any depth (VD, V2D, V3I, ...).
  template <typename C>
  void SetRaw(const C& c) {
    raw.clear();
    shape.clear();
    Shape(c, 0);
    Append(c);
    dtype = Dtype<Leaf<C>>();
  }

  bool WriteRaw(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(raw.data(), 1, raw.size(), f) == raw.size();
    return std::fclose(f) == 0 && ok;
  }

  std::string RawJson() const {
    if (dtype.empty()) return "";
    std::string s = ", \"dtype\": \"" + dtype + "\", \"shape\": [";
    for (size_t i = 0; i < shape.size(); ++i) s += (i ? ", " : "") + std::to_string(shape[i]);
    return s + "]";
  }

 private:
  template <typename T>
  struct LeafOf {
    using type = T;
  };
  template <typename T>
  struct LeafOf<std::vector<T>> {
    using type = typename LeafOf<T>::type;
  };
  template <typename C>
  using Leaf = typename LeafOf<C>::type;

  template <typename T>
  static const char* Dtype() {
    if constexpr (std::is_same_v<T, uint8_t>)
      return "u1";
    else if constexpr (std::is_same_v<T, int>)
      return "i4";
    else if constexpr (std::is_same_v<T, unsigned>)
      return "u4";
    else if constexpr (std::is_same_v<T, double>)
      return "f8";
    else
      static_assert(sizeof(T) == 0, "no dtype for this element type");
  }
  template <typename C>
  void Shape(const C& c, size_t depth) {
    if constexpr (!std::is_arithmetic_v<C>) {
      if (shape.size() <= depth) shape.push_back(static_cast<long long>(c.size()));
      if (!c.empty()) Shape(c[0], depth + 1);
    }
  }
  template <typename C>
  void Append(const C& c) {
    if constexpr (std::is_arithmetic_v<typename C::value_type>) {
      const char* p = reinterpret_cast<const char*>(c.data());
      raw.insert(raw.end(), p, p + c.size() * sizeof(typename C::value_type));
    } else {
      for (const auto& e : c) Append(e);
    }
  }
};

struct Op {
  const char* help;
  std::function<void(const Inputs&, Output&)> run;
};

// Every operation ops_tool knows, by name.
inline std::map<std::string, Op>& OpRegistry() {
  static std::map<std::string, Op> ops;
  return ops;
}

// Adds operations to the registry at start-up (a namespace-scope constant).
struct RegisterOps {
  RegisterOps(std::initializer_list<std::pair<const std::string, Op>> ops) {
    for (const auto& op : ops) OpRegistry().insert(op);
  }
};

inline bool ParseInt(const std::string& text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

inline int IntParam(const Inputs& in, int fallback) {
  int v = fallback;
  return ParseInt(in.param, v) ? v : fallback;
}

// The structuring element named by a --param of the form diskR, squareL,
// segmentL or vsegmentL (SEDisk, SECarre, SESegment, SESegmentVertical); an
// SE with no rows for any other text.
inline V2UC ElementParam(const std::string& p) {
  for (const auto& [prefix, make] : {std::pair{"disk", &SEDisk},
                                     {"square", &SECarre},
                                     {"segment", &SESegment},
                                     {"vsegment", &SESegmentVertical}}) {
    const std::string name = prefix;
    int size = 0;
    if (p.rfind(name, 0) == 0 && ParseInt(p.substr(name.size()), size)) return make(size);
  }
  return V2UC();
}

}  // namespace tavrel::bench
