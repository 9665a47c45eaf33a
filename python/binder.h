// Binding the library's functions as they are declared: one call per
// overload, with the C++ signature, and nothing else.
//
//   b.Def<V2I(const V2UC&, int&)>("LabelCC", &LabelCC);   // labels, n = LabelCC(mask)
//   b.Def("Erode", &Erode);                                // not overloaded: deduced
//   b.Def<void(V2UC&, int, int), InOut(0)>("Resize", &Resize);
//   b.Def<bool(Surface&, const std::string&, int, int), 0, InPlace(0)>(...);  // drawn on in place
//   b.DefSelected<V2I(const V2UC&, VI&, VI&)>("F", &F, "X1");            // F(I, X1=True)
//   b.Method(writer_class, "Open", &TextWriter::Open);
//
// Parameters that the function writes (non-const references, non-const
// pointers) are outputs: Python does not pass them, and they come back after
// the return value, in the order of the declaration (`ok, IM, IR, IG, IB =
// BmpToV2UC(path)`; a void function with one output returns it alone).
// A shorter overload that only drops outputs takes the same Python arguments
// as the full one and is not bound: the full one serves both; an overload
// with the same Python arguments and other results is selected by a
// keyword-only flag (DefSelected). Parameters marked InOut are taken from
// Python and returned as well (the in-place operations on arrays); objects
// marked in the third template argument are changed in place. File names
// (`const std::string&`) take str, bytes or os.PathLike. Free functions run
// without the GIL; methods of the stateful classes and functions that change
// an object in place keep it, so that two threads cannot use one object at
// once.
//
// A function over ImageArg and ImageResult (convert.h) in place of V2*
// containers reads and writes the arrays in place; bound under the C++
// signature's name and parameter types, it gets the same documentation:
//
//   b.Def("Erode", +[](const ImageArg<uint8_t>& I, const V2UC& SE, int xcSE, int ycSE) {
//     return OverRows<uint8_t>(I, [&](const auto& in, auto& out) { detail::ErodeRows(in, SE, xcSE, ycSE,
//     out); });
//   });
//
// Docstrings and parameter names come from the header comment above each
// declaration (python/header_docs.inc, written by scripts/header_docs.py at
// build time), matched by scope, name and parameter types: a function added
// to a header later gets its documentation by being bound. Overloads that
// share one comment block show it once, under the last of them.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <tavrel/tavrel.h>

#include "convert.h"

namespace tavrel::python {

// ---------------------------------------------------------------- spellings

// Each type as the headers spell it (after header_docs.py's normalisation),
// to find a declaration's comment block by its parameter types.
template <class T>
struct Spelled {
  static constexpr const char* text = nullptr;
};
// Usable in a bind file for a type of its own (inside namespace tavrel::python).
#define TAVREL_SPELLED_AS(T, s)            \
  template <>                              \
  struct Spelled<T> {                      \
    static constexpr const char* text = s; \
  };
TAVREL_SPELLED_AS(bool, "bool")
TAVREL_SPELLED_AS(int, "int")
TAVREL_SPELLED_AS(long long, "long long")
TAVREL_SPELLED_AS(double, "double")
TAVREL_SPELLED_AS(uint8_t, "uint8_t")
TAVREL_SPELLED_AS(std::string, "std::string")
TAVREL_SPELLED_AS(std::string_view, "std::string_view")
TAVREL_SPELLED_AS(VUC, "VUC")
TAVREL_SPELLED_AS(VI, "VI")
TAVREL_SPELLED_AS(VD, "VD")
TAVREL_SPELLED_AS(VCX, "VCX")
TAVREL_SPELLED_AS(V2UC, "V2UC")
TAVREL_SPELLED_AS(V2I, "V2I")
TAVREL_SPELLED_AS(V2UI, "V2UI")
TAVREL_SPELLED_AS(V2D, "V2D")
TAVREL_SPELLED_AS(V2CX, "V2CX")
TAVREL_SPELLED_AS(V3UC, "V3UC")
TAVREL_SPELLED_AS(V3I, "V3I")
TAVREL_SPELLED_AS(V3UI, "V3UI")
TAVREL_SPELLED_AS(V3D, "V3D")
TAVREL_SPELLED_AS(V3CX, "V3CX")
TAVREL_SPELLED_AS(ImageArg<uint8_t>, "V2UC")  // an image read in place (convert.h)
TAVREL_SPELLED_AS(Bitmap, "Bitmap")
TAVREL_SPELLED_AS(PixelLayout, "PixelLayout")
TAVREL_SPELLED_AS(Document, "Document")
TAVREL_SPELLED_AS(Element, "Element")
TAVREL_SPELLED_AS(NumberConventions, "NumberConventions")
TAVREL_SPELLED_AS(NumberStyle, "NumberStyle")
TAVREL_SPELLED_AS(TextEncoding, "TextEncoding")
TAVREL_SPELLED_AS(WriteMode, "WriteMode")
TAVREL_SPELLED_AS(TextWriter, "TextWriter")
TAVREL_SPELLED_AS(TextReader, "TextReader")
TAVREL_SPELLED_AS(LobeMeasures, "LobeMeasures")
TAVREL_SPELLED_AS(LobeResult, "LobeResult")
TAVREL_SPELLED_AS(LobeInput, "LobeInput")
TAVREL_SPELLED_AS(Parameters, "Parameters")
TAVREL_SPELLED_AS(Font, "Font")
TAVREL_SPELLED_AS(ResolvedFont, "ResolvedFont")
TAVREL_SPELLED_AS(TextBox, "TextBox")
TAVREL_SPELLED_AS(Colour, "Colour")
TAVREL_SPELLED_AS(Surface, "Surface")

template <class A>
std::string Spelling() {
  using NoRef = std::remove_reference_t<A>;
  using Pointee = std::remove_pointer_t<NoRef>;
  using Bare = std::remove_cv_t<Pointee>;
  const char* base = Spelled<Bare>::text;
  if (base == nullptr) return "?";
  std::string s = std::is_const_v<Pointee> ? std::string("const ") + base : base;
  if constexpr (std::is_pointer_v<NoRef>) s += "*";
  if constexpr (std::is_lvalue_reference_v<A>) s += "&";
  if constexpr (std::is_rvalue_reference_v<A>) s += "&&";
  return s;
}

// ---------------------------------------------------------------- adapter

// Parameter k (from 0) taken from Python and returned as well.
constexpr uint64_t InOut(int k) { return uint64_t{1} << k; }
// Parameter k (from 0), an object, changed in place.
constexpr uint64_t InPlace(int k) { return uint64_t{1} << k; }

enum class Role { kIn, kOut, kInOut };

template <class A>
constexpr bool kWritten = (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) ||
                          (std::is_pointer_v<A> && !std::is_const_v<std::remove_pointer_t<A>>);

template <class A>
using Bare = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<A>>>;

// What Python passes for an input parameter.
template <class A, Role role>
struct PythonIn {
  using type = std::conditional_t<role == Role::kInOut, Bare<A>, A>;
};
template <Role role>
struct PythonIn<const std::string&, role> {
  using type = const PathArg&;
};

// The Python-facing callable of a C++ function of signature R(A...): the
// inputs as parameters, the outputs in the result. `taken` marks writable
// parameters that are inputs (InOut), `kept` those that are inputs and are
// not returned (the object of a method).
template <uint64_t taken, uint64_t kept, bool release, class R, class... A>
struct Adapter {
  static constexpr size_t n = sizeof...(A);
  using Args = std::tuple<A...>;
  template <size_t k>
  using Arg = std::tuple_element_t<k, Args>;

  static constexpr std::array<bool, n> written{kWritten<A>...};
  static constexpr Role RoleOf(size_t k) {
    if (!written[k] || ((kept >> k) & 1)) return Role::kIn;
    return ((taken >> k) & 1) ? Role::kInOut : Role::kOut;
  }
  // Positions of the inputs, of the stored outputs and of the returned ones.
  template <class Pick>
  static constexpr auto Select(Pick pick) {
    std::array<size_t, n + 1> pos{};
    size_t count = 0;
    for (size_t k = 0; k < n; ++k)
      if (pick(RoleOf(k))) pos[count++] = k;
    pos[n] = count;
    return pos;
  }
  static constexpr auto ins = Select([](Role r) { return r != Role::kOut; });
  static constexpr auto stored = Select([](Role r) { return r == Role::kOut; });
  static constexpr auto returned = Select([](Role r) { return r != Role::kIn; });
  static constexpr size_t n_ins = ins[n], n_stored = stored[n], n_returned = returned[n];
  static constexpr size_t IndexIn(const std::array<size_t, n + 1>& pos, size_t k) {
    for (size_t i = 0; i < pos[n]; ++i)
      if (pos[i] == k) return i;
    return n;
  }

  template <size_t k>
  using Returned = Bare<Arg<k>>;
  // The return value as Python gets it: by value.
  using Value = std::remove_cvref_t<R>;

  template <size_t... i>
  static auto ResultType(std::index_sequence<i...>) {
    if constexpr (n_returned == 0) {
      return std::type_identity<Value>{};
    } else if constexpr (std::is_void_v<R> && n_returned == 1) {
      return std::type_identity<Returned<returned[0]>>{};
    } else if constexpr (std::is_void_v<R>) {
      return std::type_identity<std::tuple<Returned<returned[i]>...>>{};
    } else {
      return std::type_identity<std::tuple<Value, Returned<returned[i]>...>>{};
    }
  }
  using Result = typename decltype(ResultType(std::make_index_sequence<n_returned>{}))::type;

  template <size_t k, class Ins, class Store>
  static decltype(auto) Pass(Ins& in, Store& store) {
    if constexpr (RoleOf(k) == Role::kOut) {
      auto& v = std::get<IndexIn(stored, k)>(store);
      if constexpr (std::is_pointer_v<Arg<k>>) {
        return &v;
      } else {
        return (v);
      }
    } else {
      auto& v = std::get<IndexIn(ins, k)>(in);
      if constexpr (std::is_reference_v<Arg<k>> || RoleOf(k) == Role::kInOut) {
        return (v);
      } else {
        return std::move(v);
      }
    }
  }

  template <size_t k, class Ins, class Store>
  static Returned<k> Take(Ins& in, Store& store) {
    if constexpr (RoleOf(k) == Role::kOut) {
      return std::move(std::get<IndexIn(stored, k)>(store));
    } else {
      return std::move(std::get<IndexIn(ins, k)>(in));
    }
  }

  template <class F, class... P, size_t... s, size_t... k, size_t... r>
  static Result Run(F& f, std::index_sequence<s...>, std::index_sequence<k...>, std::index_sequence<r...>,
                    P&... args) {
    auto in = std::forward_as_tuple(args...);
    std::tuple<Bare<Arg<stored[s]>>...> store;
    auto call = [&]() -> decltype(auto) { return f(Pass<k>(in, store)...); };
    if constexpr (std::is_void_v<R>) {
      if constexpr (release) {
        py::gil_scoped_release unlocked;
        call();
      } else {
        call();
      }
      if constexpr (n_returned == 1) {
        return Take<returned[0]>(in, store);
      } else if constexpr (n_returned > 1) {
        return Result(Take<returned[r]>(in, store)...);
      }
    } else {
      auto value = [&] {
        if constexpr (release) {
          py::gil_scoped_release unlocked;
          return Value(call());
        } else {
          return Value(call());
        }
      }();
      if constexpr (n_returned == 0) {
        return value;
      } else {
        return Result(std::move(value), Take<returned[r]>(in, store)...);
      }
    }
  }

  template <bool flagged, class F, size_t... i>
  static auto Make(F f, std::index_sequence<i...>) {
    using S = std::make_index_sequence<n_stored>;
    using K = std::make_index_sequence<n>;
    using Rs = std::make_index_sequence<n_returned>;
    if constexpr (flagged) {
      return [f](typename PythonIn<Arg<ins[i]>, RoleOf(ins[i])>::type... args, Selected) mutable -> Result {
        return Run(f, S{}, K{}, Rs{}, args...);
      };
    } else {
      return [f](typename PythonIn<Arg<ins[i]>, RoleOf(ins[i])>::type... args) mutable -> Result {
        return Run(f, S{}, K{}, Rs{}, args...);
      };
    }
  }

  template <bool flagged, class F>
  static auto Make(F f) {
    return Make<flagged>(f, std::make_index_sequence<n_ins>{});
  }

  // Spellings of all parameters, and the positions of the Python ones.
  static std::vector<std::string> Spellings() { return {Spelling<A>()...}; }
  static std::vector<size_t> InputPositions() {
    std::vector<size_t> pos;
    for (size_t i = 0; i < n_ins; ++i) pos.push_back(ins[i]);
    return pos;
  }
};

template <uint64_t taken, uint64_t kept, bool release, class Sig>
struct AdapterOf;
template <uint64_t taken, uint64_t kept, bool release, class R, class... A>
struct AdapterOf<taken, kept, release, R(A...)> {
  using type = Adapter<taken, kept, release, R, A...>;
};

// ---------------------------------------------------------------- binder

// One declaration of a public header, as header_docs.py read it.
struct HeaderEntry {
  const char* kind;   // "function", "type" or "member"
  const char* scope;  // enclosing class ("" at namespace scope)
  const char* name;
  const char* types;   // parameter types, separated by |
  const char* names;   // parameter names, separated by ,
  const char* block;   // the comment block
  const char* decl;    // the declaration as written
  const char* header;  // path under tavrel/
};

const std::vector<HeaderEntry>& HeaderEntries();
// The block at the top of each header: (path, text).
const std::vector<std::pair<const char*, const char*>>& HeaderTops();

class Binder {
 public:
  explicit Binder(py::module_ m) : m_(std::move(m)) {}

  py::module_& module() { return m_; }

  // A free function; runs without the GIL. `taken`: parameters that are
  // taken and returned (InOut); `inplace`: objects changed in place (the GIL
  // is then kept, so that no other thread uses the object meanwhile).
  template <class Sig, uint64_t taken = 0, uint64_t inplace = 0>
  void Def(const char* name, Sig* f) {
    Add<taken, inplace, inplace == 0, false, Sig>(
        "", name, f, nullptr,
        [this, name](auto fn, const char* doc, auto... args) { m_.def(name, fn, py::doc(doc), args...); });
  }

  // An overload whose Python arguments are those of another one with other
  // results: called with the keyword-only `flag=True`.
  template <class Sig>
  void DefSelected(const char* name, Sig* f, const char* flag) {
    Add<0, 0, true, false, Sig>("", name, f, flag, [this, name](auto fn, const char* doc, auto... args) {
      m_.def(name, fn, py::doc(doc), args...);
    });
  }

  // A method of a bound class (`const` or not); keeps the GIL.
  template <class C, class R, class... A, class Class>
  void Method(Class& cls, const char* name, R (C::*pm)(A...)) {
    AddMethod<R(C&, A...)>(cls, name,
                           [pm](C& self, A... a) -> R { return (self.*pm)(std::forward<A>(a)...); });
  }
  template <class C, class R, class... A, class Class>
  void Method(Class& cls, const char* name, R (C::*pm)(A...) const) {
    AddMethod<R(const C&, A...)>(
        cls, name, [pm](const C& self, A... a) -> R { return (self.*pm)(std::forward<A>(a)...); });
  }

  // A static method of a bound class (looked up in the class's scope).
  template <class Sig, class Class>
  void Static(Class& cls, const char* name, Sig* f) {
    const std::string scope = py::str(cls.attr("__name__"));
    Add<0, 0, false, false, Sig>(scope, name, f, nullptr,
                                 [cls, name](auto fn, const char* doc, auto... args) mutable {
                                   cls.def_static(name, fn, py::doc(doc), args...);
                                 });
  }

  // The block of a type, a member or a constructor, by scope and name ("" when
  // the headers have none).
  const char* Doc(const std::string& scope, const std::string& name) const;

  // Defines everything added, with the docstrings of their groups. Returns
  // the overloads whose declaration was not found in the headers.
  std::vector<std::string> Finish();

 private:
  struct Pending {
    std::string scope, name;
    const HeaderEntry* entry;
    std::function<void(const char* doc)> define;
  };

  template <class Sig, class Class, class F>
  void AddMethod(Class& cls, const char* name, F f) {
    const std::string scope = py::str(cls.attr("__name__"));
    Add<0, 1, false, true, Sig>(scope, name, f, nullptr,
                                [cls, name](auto fn, const char* doc, auto... args) mutable {
                                  cls.def(name, fn, py::doc(doc), args...);
                                });
  }

  template <uint64_t taken, uint64_t kept, bool release, bool method, class Sig, class F, class Define>
  void Add(const std::string& scope, const char* name, F f, const char* flag, Define define) {
    using Ad = typename AdapterOf<taken, kept, release, Sig>::type;
    constexpr size_t self = method ? 1 : 0;  // the object of a method: no name
    std::vector<std::string> spellings = Ad::Spellings();
    spellings.erase(spellings.begin(), spellings.begin() + self);
    const HeaderEntry* entry = Find(scope, name, spellings);
    // Python parameter names: the header's, else arg0, arg1, ...
    std::vector<size_t> positions = Ad::InputPositions();
    positions.erase(positions.begin(), positions.begin() + self);
    for (size_t& p : positions) p -= self;
    std::vector<std::string> header_names = entry ? Split(entry->names, ',') : std::vector<std::string>();
    std::array<const char*, Ad::n_ins - self> names{};
    for (size_t i = 0; i < positions.size(); ++i) {
      const size_t p = positions[i];
      names[i] = Keep(PythonName(
          p < header_names.size() && !header_names[p].empty() ? header_names[p] : "arg" + std::to_string(p)));
    }
    if (flag == nullptr) {
      auto fn = Ad::template Make<false>(f);
      pending_.push_back({scope, name, entry, [fn, names, define](const char* doc) mutable {
                            DefineWithNames(define, fn, doc, names,
                                            std::make_index_sequence<Ad::n_ins - self>{});
                          }});
    } else {
      auto fn = Ad::template Make<true>(f);
      const char* flag_name = Keep(flag);
      pending_.push_back({scope, name, entry, [fn, names, define, flag_name](const char* doc) mutable {
                            DefineWithNames(define, fn, doc, names,
                                            std::make_index_sequence<Ad::n_ins - self>{}, py::kw_only(),
                                            py::arg(flag_name));
                          }});
    }
  }

  template <class Define, class Fn, size_t N, size_t... i, class... More>
  static void DefineWithNames(Define& define, Fn& fn, const char* doc,
                              const std::array<const char*, N>& names, std::index_sequence<i...>,
                              More... more) {
    define(fn, doc, py::arg(names[i])..., more...);
  }

  const HeaderEntry* Find(const std::string& scope, const std::string& name,
                          const std::vector<std::string>& spellings) const;
  static std::vector<std::string> Split(const std::string& text, char sep);
  // A parameter name as Python can spell it: a Python keyword (`raise`,
  // `lambda`, ...) gets a trailing underscore.
  static std::string PythonName(std::string name);
  static const char* Keep(std::string s);

  py::module_ m_;
  std::vector<Pending> pending_;
};

// The values of a bound enumeration, each with the comment of its header.
template <class E>
void EnumValues(Binder& b, py::enum_<E>& e, const char* scope,
                std::initializer_list<std::pair<const char*, E>> values) {
  for (const auto& [name, v] : values) e.value(name, v, b.Doc(scope, name));
}

// The families, each in its python/bind_<family>.cpp (module.cpp lists them).
void BindContainers(Binder& b);
void BindIo(Binder& b);
void BindIntensity(Binder& b);
void BindMorphology(Binder& b);
void BindDatafiles(Binder& b);
void BindComponents(Binder& b);
void BindDistance(Binder& b);
void BindApp(Binder& b);

}  // namespace tavrel::python
