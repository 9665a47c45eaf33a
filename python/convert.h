// Conversions between numpy arrays and the library's containers, written once
// for every container: a container of rank N (1: VUC, VI, ...; 2: V2UC, ...;
// 3: V3UC, ...) over one element type is the numpy array of N dimensions of
// the matching dtype:
//
//   uint8_t  uint8      int  int32      uint32_t  uint32
//   double   float64    CompX  complex128
//
// In: any strides (C or Fortran order, slices, negative steps, broadcast
// views), copied into the rows; the dtype must be the element's exactly, in
// native byte order, and the number of dimensions the container's rank,
// otherwise the overload does not match and pybind11 raises TypeError with
// the expected signatures (`numpy.ndarray[uint8, 2-D]`). Python lists and
// tuples of numbers are taken too when every value converts exactly.
// A dimension above 2^31 - 1 raises ValueError: sizes are int in the library.
// Out: a new C-ordered array of the container's shape, (H, W) from the row
// count and the length of row 0, (Z, H, W) for a volume; an image without
// rows gives shape (0, 0). A result whose rows differ in length (curves of a
// file) comes out as a list of arrays of one dimension less instead.
//
// The copies run without the GIL when they are large, so that other Python
// threads go on meanwhile.
//
// The hot operations read and write arrays in place instead (ImageArg,
// ImageResult below): the library's cores work over row tables
// (containers/detail/rows.h), which can point into a numpy array as well as
// into the library's own rows.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <tavrel/containers/containers.h>
#include <tavrel/containers/detail/rows.h>

#include "buffers.h"

namespace tavrel::python {

namespace py = pybind11;

// The dtype of each element type: numpy's kind letter and name.
template <class T>
struct Dtype;
#define TAVREL_DTYPE(T, letter, text)                          \
  template <>                                                  \
  struct Dtype<T> {                                            \
    static constexpr char kind = letter;                       \
    static constexpr auto name = py::detail::const_name(text); \
  };
TAVREL_DTYPE(uint8_t, 'u', "uint8")
TAVREL_DTYPE(int, 'i', "int32")
TAVREL_DTYPE(uint32_t, 'u', "uint32")
TAVREL_DTYPE(double, 'f', "float64")
TAVREL_DTYPE(CompX, 'c', "complex128")
#undef TAVREL_DTYPE
static_assert(sizeof(CompX) == 2 * sizeof(double) && std::is_trivially_copyable_v<CompX>);

// Rank and element type of a container.
template <class C>
struct Shape {
  static constexpr int rank = 0;
  using element = C;
};
template <class T>
struct Shape<std::vector<T>> {
  static constexpr int rank = Shape<T>::rank + 1;
  using element = typename Shape<T>::element;
};

// Copies of this many bytes or more run without the GIL.
inline constexpr size_t kReleaseBytes = 1 << 16;

// Whether n elements from p, `stride` bytes apart, are contiguous and aligned.
template <class T>
bool Contiguous(const char* p, ssize_t stride, ssize_t n) {
  return (n <= 1 || stride == static_cast<ssize_t>(sizeof(T))) &&
         reinterpret_cast<uintptr_t>(p) % alignof(T) == 0;
}

// Copies n elements, `stride` bytes apart from p, to dst, element by element
// (numpy arrays may be unaligned views into a buffer).
template <class T>
void CopyStrided(const char* p, ssize_t stride, ssize_t n, T* dst) {
  for (ssize_t x = 0; x < n; ++x) std::memcpy(dst + x, p + x * stride, sizeof(T));
}

// Copies one strided row of n elements into `row`: at once when the row is
// contiguous and aligned (no zero-filling first), element by element
// otherwise.
template <class T>
void CopyRowIn(const char* p, ssize_t stride, ssize_t n, std::vector<T>& row) {
  if (Contiguous<T>(p, stride, n)) {
    const T* first = reinterpret_cast<const T*>(p);
    row.assign(first, first + n);
    return;
  }
  row.resize(static_cast<size_t>(n));
  CopyStrided(p, stride, n, row.data());
}

// Array (already checked: rank, dtype) to container.
template <class C>
C FromArray(const py::array& a) {
  constexpr int N = Shape<C>::rank;
  const char* base = static_cast<const char*>(a.data());
  const ssize_t* shape = a.shape();
  const ssize_t* strides = a.strides();
  C out;
  if constexpr (N == 1) {
    CopyRowIn(base, strides[0], shape[0], out);
  } else if constexpr (N == 2) {
    out.resize(static_cast<size_t>(shape[0]));
    for (ssize_t y = 0; y < shape[0]; ++y)
      CopyRowIn(base + y * strides[0], strides[1], shape[1], out[static_cast<size_t>(y)]);
  } else {
    out.resize(static_cast<size_t>(shape[0]));
    for (ssize_t z = 0; z < shape[0]; ++z) {
      auto& plane = out[static_cast<size_t>(z)];
      plane.resize(static_cast<size_t>(shape[1]));
      for (ssize_t y = 0; y < shape[1]; ++y)
        CopyRowIn(base + z * strides[0] + y * strides[1], strides[2], shape[2],
                  plane[static_cast<size_t>(y)]);
    }
  }
  return out;
}

// Container to a new C-ordered array. Rows shorter than row 0 (which no
// library result has) are padded with zeros, longer ones cut.
template <class C>
py::array ToArray(const C& c) {
  using T = typename Shape<C>::element;
  constexpr int N = Shape<C>::rank;
  std::vector<ssize_t> shape;
  if constexpr (N == 1) {
    shape = {static_cast<ssize_t>(c.size())};
  } else if constexpr (N == 2) {
    shape = {static_cast<ssize_t>(c.size()), c.empty() ? 0 : static_cast<ssize_t>(c[0].size())};
  } else {
    const ssize_t h = c.empty() ? 0 : static_cast<ssize_t>(c[0].size());
    const ssize_t w = h == 0 ? 0 : static_cast<ssize_t>(c[0][0].size());
    shape = {static_cast<ssize_t>(c.size()), h, w};
  }
  py::array a(py::dtype(std::string(1, Dtype<T>::kind) + std::to_string(sizeof(T))), shape);
  char* out = static_cast<char*>(a.mutable_data());
  size_t total = sizeof(T);
  for (ssize_t s : shape) total *= static_cast<size_t>(s);
  auto copy_row = [](const auto& row, size_t w, char* dst) {
    const size_t n = std::min(row.size(), w);
    if (n > 0) std::memcpy(dst, row.data(), n * sizeof(T));
    if (n < w) std::memset(dst + n * sizeof(T), 0, (w - n) * sizeof(T));
  };
  auto copy_all = [&] {
    if constexpr (N == 1) {
      copy_row(c, static_cast<size_t>(shape[0]), out);
    } else if constexpr (N == 2) {
      const size_t w = static_cast<size_t>(shape[1]);
      for (size_t y = 0; y < c.size(); ++y) copy_row(c[y], w, out + y * w * sizeof(T));
    } else {
      const size_t h = static_cast<size_t>(shape[1]), w = static_cast<size_t>(shape[2]);
      for (size_t z = 0; z < c.size(); ++z) {
        char* plane = out + z * h * w * sizeof(T);
        const size_t rows = std::min(c[z].size(), h);
        for (size_t y = 0; y < rows; ++y) copy_row(c[z][y], w, plane + y * w * sizeof(T));
        if (rows < h) std::memset(plane + rows * w * sizeof(T), 0, (h - rows) * w * sizeof(T));
      }
    }
  };
  if (total >= kReleaseBytes) {
    py::gil_scoped_release release;
    copy_all();
  } else {
    copy_all();
  }
  return a;
}

// Whether the rows of an image (the planes and rows of a volume) all have the
// sizes of the first.
template <class C>
bool Rectangular(const C& c) {
  constexpr int N = Shape<C>::rank;
  if constexpr (N == 1) {
    return true;
  } else {
    for (const auto& part : c) {
      if (part.size() != c[0].size()) return false;
      if constexpr (N == 3) {
        for (const auto& row : part)
          if (row.size() != c[0][0].size()) return false;
      }
    }
    return true;
  }
}

// A result as Python gets it: an array when it is rectangular; otherwise (a
// list of curves of different lengths, say) a list of arrays of one
// dimension less, so that nothing is cut or padded.
template <class C>
py::object ToPython(const C& c) {
  if constexpr (Shape<C>::rank == 1) {
    return ToArray(c);
  } else {
    if (Rectangular(c)) return ToArray(c);
    py::list parts;
    for (const auto& part : c) parts.append(ToPython(part));
    return parts;
  }
}

// Whether `a` has the container's rank and dtype, in native byte order.
template <class C>
bool Matches(const py::array& a) {
  using T = typename Shape<C>::element;
  const py::dtype dt = a.dtype();
  return a.ndim() == Shape<C>::rank && dt.kind() == Dtype<T>::kind &&
         dt.itemsize() == static_cast<ssize_t>(sizeof(T)) && dt.attr("isnative").cast<bool>();
}

// A Python list or tuple as an array of the container's dtype, when every
// value converts exactly; none otherwise.
template <class C>
py::object FromSequence(py::handle src) {
  using T = typename Shape<C>::element;
  if (!py::isinstance<py::list>(src) && !py::isinstance<py::tuple>(src)) return py::none();
  py::module_ np = py::module_::import("numpy");
  py::array plain;
  try {
    plain = np.attr("asarray")(src);
  } catch (const py::error_already_set&) {
    return py::none();  // ragged or not numbers
  }
  if (plain.ndim() != Shape<C>::rank) return py::none();
  const py::dtype target(std::string(1, Dtype<T>::kind) + std::to_string(sizeof(T)));
  if (plain.size() == 0) return np.attr("zeros")(plain.attr("shape"), target);
  const std::string allowed = Dtype<T>::kind == 'c' ? "iufc" : Dtype<T>::kind == 'f' ? "iuf" : "iu";
  if (allowed.find(plain.dtype().kind()) == std::string::npos) return py::none();
  py::object converted;
  try {
    py::object errstate = np.attr("errstate")(py::arg("all") = "ignore");
    errstate.attr("__enter__")();
    converted = plain.attr("astype")(target);
    errstate.attr("__exit__")(py::none(), py::none(), py::none());
  } catch (const py::error_already_set&) {
    return py::none();
  }
  if (!np.attr("array_equal")(converted, plain).cast<bool>()) return py::none();
  return converted;
}

// An image argument (a 2-D array of T) that the library reads where it lies.
// Loaded like a V2* container argument (same dtypes, ranks, sequences and
// errors), but not copied: Rows gives the array's own rows when each of them
// is contiguous and aligned (C order, slices of rows, negative or zero row
// steps), and one C-ordered copy otherwise (Fortran order, column steps,
// unaligned views). Plain data, so that it is used without the GIL.
template <class T>
struct ImageArg {
  const char* data = nullptr;
  ssize_t h = 0, w = 0;                  // shape
  ssize_t rowStride = 0, colStride = 0;  // strides, in bytes

  // The rows; `copy` receives them when they cannot be read in place. An
  // array without rows gives no rows and width 0, like a container.
  detail::ConstRows<T> Rows(std::vector<T>& copy) const {
    if (h == 0) return detail::ConstRows<T>();
    const int W = static_cast<int>(w), H = static_cast<int>(h);
    const bool rowsAligned = h <= 1 || rowStride % static_cast<ssize_t>(alignof(T)) == 0;
    if (rowsAligned && Contiguous<T>(data, colStride, w)) {
      const ssize_t stride = h <= 1 ? 0 : rowStride / static_cast<ssize_t>(sizeof(T));
      return detail::ConstRows<T>(reinterpret_cast<const T*>(data), stride, W, H);
    }
    copy.resize(static_cast<size_t>(h) * static_cast<size_t>(w));
    for (ssize_t y = 0; y < h; ++y) CopyStrided(data + y * rowStride, colStride, w, copy.data() + y * w);
    return detail::ConstRows<T>(copy.data(), w, W, H);
  }
};

// An image result of W x H elements of T, allocated here (so without the
// GIL; large buffers are kept warm between calls, see buffers.h) and handed
// to numpy as it is: the array owns the buffer. Shape (H, W), C order;
// (0, 0) for no rows, as a container without rows gives.
template <class T>
class ImageResult {
 public:
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  ImageResult(int W, int H)
      : W_(H == 0 ? 0 : W), H_(H), buffer_(static_cast<size_t>(W_) * static_cast<size_t>(H_) * sizeof(T)) {}

  // The rows the cores write.
  detail::Rows<T> Rows() { return detail::Rows<T>(static_cast<T*>(buffer_.data()), W_, W_, H_); }

  // The numpy array that takes the buffer over; called once, with the GIL.
  py::array Release() {
    void* p = buffer_.data();
    const ssize_t item = static_cast<ssize_t>(sizeof(T));
    py::capsule owner = buffer_.Release();
    return py::array(py::dtype(std::string(1, Dtype<T>::kind) + std::to_string(sizeof(T))),
                     {static_cast<ssize_t>(H_), static_cast<ssize_t>(W_)}, {W_ * item, item}, p, owner);
  }

 private:
  int W_, H_;
  ResultBuffer buffer_;
};

// The result of core(rows of I, rows of the result), a new array of I's
// shape; the core runs over the array's own rows where it can.
template <class Out, class In, class Core>
ImageResult<Out> OverRows(const ImageArg<In>& I, Core&& core) {
  std::vector<In> copy;
  const detail::ConstRows<In> in = I.Rows(copy);
  ImageResult<Out> result(in.W(), in.H());
  detail::Rows<Out> out = result.Rows();
  core(in, out);
  return result;
}

// Refuses sizes the library cannot index.
inline void CheckSizes(const py::array& a) {
  for (ssize_t d = 0; d < a.ndim(); ++d) {
    if (a.shape(d) > INT_MAX)
      throw py::value_error("array dimension " + std::to_string(d) + " has " + std::to_string(a.shape(d)) +
                            " elements; at most 2147483647 are supported");
  }
}

// A file name: str, bytes or any os.PathLike (pathlib.Path, ...), as UTF-8.
struct PathArg {
  std::string value;
  operator const std::string&() const { return value; }
};

// The keyword-only flag of a selected overload (binder.h): only True.
struct Selected {};

// Bytes that are not text (a code page's), returned to Python as bytes.
struct Bytes {
  std::string value;
};

}  // namespace tavrel::python

namespace pybind11::detail {

// One caster for every container; each container type gets it below by an
// explicit specialization, which takes precedence over pybind11's list
// conversion of std::vector.
template <class C>
struct container_caster {
  using T = typename tavrel::python::Shape<C>::element;
  static constexpr auto name = const_name("numpy.ndarray[") + tavrel::python::Dtype<T>::name +
                               const_name(", ") + const_name<tavrel::python::Shape<C>::rank>() +
                               const_name("-D]");
  template <typename U>
  using cast_op_type = movable_cast_op_type<U>;

  // Checks the array only: pybind11 tries the overloads of a function one
  // after the other, and the copy is made once, for the one that is called.
  bool load(handle src, bool convert) {
    if (!LoadArray(src, convert, array_)) return false;
    copied_ = false;
    return true;
  }

  // `src` as an array of the container's rank and dtype (a list or tuple
  // converted when `convert`), in `out`; false when it is not one.
  static bool LoadArray(handle src, bool convert, array& out) {
    namespace tp = tavrel::python;
    object held;
    if (!isinstance<array>(src)) {
      if (!convert) return false;
      held = tp::FromSequence<C>(src);
      if (held.is_none()) return false;
      src = held;
    }
    auto a = reinterpret_borrow<array>(src);
    if (!tp::Matches<C>(a)) return false;
    tp::CheckSizes(a);
    out = std::move(a);
    return true;
  }

  operator C*() { return &Value(); }
  operator C&() { return Value(); }
  operator C&&() && { return std::move(Value()); }

  static handle cast(const C& src, return_value_policy, handle) {
    return tavrel::python::ToPython(src).release();
  }
  static handle cast(const C* src, return_value_policy policy, handle parent) {
    return src == nullptr ? none().release() : cast(*src, policy, parent);
  }

 private:
  C& Value() {
    namespace tp = tavrel::python;
    if (!copied_) {
      if (static_cast<size_t>(array_.nbytes()) >= tp::kReleaseBytes) {
        gil_scoped_release release;
        value_ = tp::FromArray<C>(array_);
      } else {
        value_ = tp::FromArray<C>(array_);
      }
      copied_ = true;
    }
    return value_;
  }

  array array_;
  C value_;
  bool copied_ = false;
};

#define TAVREL_CONTAINER_CASTER(C) \
  template <>                      \
  struct type_caster<C> : container_caster<C> {};
TAVREL_CONTAINER_CASTER(tavrel::VUC)
TAVREL_CONTAINER_CASTER(tavrel::VI)
TAVREL_CONTAINER_CASTER(tavrel::VD)
TAVREL_CONTAINER_CASTER(tavrel::VCX)
TAVREL_CONTAINER_CASTER(std::vector<uint32_t>)
TAVREL_CONTAINER_CASTER(tavrel::V2UC)
TAVREL_CONTAINER_CASTER(tavrel::V2I)
TAVREL_CONTAINER_CASTER(tavrel::V2UI)
TAVREL_CONTAINER_CASTER(tavrel::V2D)
TAVREL_CONTAINER_CASTER(tavrel::V2CX)
TAVREL_CONTAINER_CASTER(tavrel::V3UC)
TAVREL_CONTAINER_CASTER(tavrel::V3I)
TAVREL_CONTAINER_CASTER(tavrel::V3UI)
TAVREL_CONTAINER_CASTER(tavrel::V3D)
TAVREL_CONTAINER_CASTER(tavrel::V3CX)
#undef TAVREL_CONTAINER_CASTER

// Image arguments read in place: loaded as the V2* container of their
// element type is, and shown with the same name in signatures.
template <class T>
struct type_caster<tavrel::python::ImageArg<T>> {
  using Container = std::vector<std::vector<T>>;
  PYBIND11_TYPE_CASTER(tavrel::python::ImageArg<T>, container_caster<Container>::name);
  bool load(handle src, bool convert) {
    if (!container_caster<Container>::LoadArray(src, convert, array_)) return false;
    value.data = static_cast<const char*>(array_.data());
    value.h = array_.shape(0);
    value.w = array_.shape(1);
    value.rowStride = array_.strides(0);
    value.colStride = array_.strides(1);
    return true;
  }
  static handle cast(const tavrel::python::ImageArg<T>&, return_value_policy, handle) {
    return none().release();
  }

 private:
  array array_;  // keeps the pixels alive during the call
};

// Image results: the array takes the buffer over.
template <class T>
struct type_caster<tavrel::python::ImageResult<T>> {
  static constexpr auto name = container_caster<std::vector<std::vector<T>>>::name;
  static handle cast(tavrel::python::ImageResult<T>&& r, return_value_policy, handle) {
    return r.Release().release();
  }
};

// Complex samples as Python complex numbers.
template <>
struct type_caster<tavrel::CompX> {
  PYBIND11_TYPE_CASTER(tavrel::CompX, const_name("complex"));
  bool load(handle src, bool convert) {
    if (!src || (!convert && !PyComplex_Check(src.ptr()))) return false;
    const Py_complex c = PyComplex_AsCComplex(src.ptr());
    if (c.real == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    value = tavrel::CompX(c.real, c.imag);
    return true;
  }
  static handle cast(const tavrel::CompX& c, return_value_policy, handle) {
    return PyComplex_FromDoubles(c.re, c.im);
  }
};

template <>
struct type_caster<tavrel::python::PathArg> {
  PYBIND11_TYPE_CASTER(tavrel::python::PathArg, const_name("str | os.PathLike[str]"));
  bool load(handle src, bool) {
    if (!src) return false;
    object path;
    if (PyUnicode_Check(src.ptr()) || PyBytes_Check(src.ptr())) {
      path = reinterpret_borrow<object>(src);
    } else {
      PyObject* p = PyOS_FSPath(src.ptr());
      if (p == nullptr) {
        PyErr_Clear();
        return false;
      }
      path = reinterpret_steal<object>(p);
    }
    if (PyBytes_Check(path.ptr())) {
      value.value =
          std::string(PyBytes_AS_STRING(path.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(path.ptr())));
      return true;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(path.ptr(), &size);
    if (text == nullptr) {
      PyErr_Clear();
      return false;
    }
    value.value.assign(text, static_cast<size_t>(size));
    return true;
  }
  static handle cast(const tavrel::python::PathArg& p, return_value_policy, handle) {
    return PyUnicode_DecodeUTF8(p.value.data(), static_cast<Py_ssize_t>(p.value.size()), "surrogateescape");
  }
};

template <>
struct type_caster<tavrel::python::Selected> {
  PYBIND11_TYPE_CASTER(tavrel::python::Selected, const_name("Literal[True]"));
  bool load(handle src, bool) { return src.ptr() == Py_True; }
  static handle cast(tavrel::python::Selected, return_value_policy, handle) { return none().release(); }
};

template <>
struct type_caster<tavrel::python::Bytes> {
  PYBIND11_TYPE_CASTER(tavrel::python::Bytes, const_name("bytes"));
  bool load(handle, bool) { return false; }
  static handle cast(const tavrel::python::Bytes& b, return_value_policy, handle) {
    return PyBytes_FromStringAndSize(b.value.data(), static_cast<Py_ssize_t>(b.value.size()));
  }
};

}  // namespace pybind11::detail
