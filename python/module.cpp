// The Python module `tavrel`: the library's functions over numpy arrays.
// Each family binds its functions in python/bind_<family>.cpp; this file
// lists the families, translates the library's exceptions and holds the
// header comments that document everything.
#include <dlfcn.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include <tavrel/io/file_error.h>
#include <tavrel/version.h>

#include "binder.h"
#include "buffers.h"
#include "header_docs.inc"

namespace tavrel::python {

const std::vector<HeaderEntry>& HeaderEntries() {
  static const std::vector<HeaderEntry> entries{TAVREL_HEADER_ENTRIES};
  return entries;
}

const std::vector<std::pair<const char*, const char*>>& HeaderTops() {
  static const std::vector<std::pair<const char*, const char*>> tops{TAVREL_HEADER_TOPS};
  return tops;
}

namespace {

// The folder of the module's pure-Python submodules (tavrel.batch): "tavrel"
// beside the module's own file, wherever it was loaded from. Empty when the
// loader cannot say.
std::string SubmoduleFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&SubmoduleFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  return (slash == std::string::npos ? std::string(".") : file.substr(0, slash)) + "/tavrel";
}

std::string ModuleDoc() {
  std::string doc =
      "Tavrel: image containers, file formats, histograms and thresholds, mathematical\n"
      "morphology and connected components over numpy arrays.\n\n"
      "Every function has the name and the documentation of its C++ declaration.\n"
      "Containers are numpy arrays: VUC/VI/VD/VCX are 1-D arrays of uint8, int32,\n"
      "float64 and complex128; V2UC, V2I, V2UI, V2D, V2CX are 2-D arrays indexed\n"
      "[y, x] (uint32 for UI); V3* are 3-D arrays indexed [z, y, x]. Inputs may have\n"
      "any strides; the dtype and the number of dimensions must match (TypeError\n"
      "otherwise). Parameters that C++ writes are returned after the return value:\n"
      "labels, n = LabelCC(mask). File errors raise tavrel.FileError, an OSError\n"
      "carrying the path in .filename.\n\n"
      "The families and their conventions, as their headers state them:\n";
  for (const auto& [header, top] : HeaderTops()) {
    doc += "\n<tavrel/" + std::string(header) + ">\n";
    std::string text = top;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = text.find('\n', start);
      doc += "    " + text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return doc;
}

}  // namespace

}  // namespace tavrel::python

PYBIND11_MODULE(tavrel, m) {
  namespace tp = tavrel::python;
  namespace py = pybind11;
  m.doc() = tp::ModuleDoc();
  m.attr("__version__") = TAVREL_VERSION_STRING;
  // A __path__ makes the module a package whose submodules are searched in
  // that folder: `import tavrel.batch` finds tavrel/batch.py there.
  const std::string submodules = tp::SubmoduleFolder();
  if (!submodules.empty()) m.attr("__path__") = py::make_tuple(submodules);

  // tavrel::FileError: an OSError with the path in .filename, the reason in
  // .strerror and the system's error number, when there is one, in .errno.
  static py::exception<tavrel::FileError> file_error(m, "FileError", PyExc_OSError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const tavrel::FileError& e) {
      py::object err = py::reinterpret_borrow<py::object>(file_error)(e.what());
      err.attr("filename") = py::str(e.path());
      err.attr("strerror") = py::str(e.reason());
      if (e.code()) err.attr("errno") = e.code().value();
      PyErr_SetObject(file_error.ptr(), err.ptr());
    }
  });

  tp::Binder b(m);
  // The families, in the order of the library's layers.
  tp::BindContainers(b);
  tp::BindIo(b);
  tp::BindDatafiles(b);
  tp::BindIntensity(b);
  tp::BindMorphology(b);
  tp::BindComponents(b);
  tp::BindDistance(b);
  tp::BindApp(b);

  m.attr("_undocumented") = py::cast(b.Finish());
  m.def(
      "_header_entries",
      [] {
        py::list out;
        for (const tp::HeaderEntry& e : tp::HeaderEntries())
          out.append(py::make_tuple(e.kind, e.scope, e.name, e.types, e.header));
        return out;
      },
      "The declarations of the public headers: (kind, scope, name, parameter types, header).");
  m.def(
      "_kept_result_buffers",
      [] {
        return py::make_tuple(tp::ResultBuffer::Keeping(), tp::ResultBuffer::KeptCount(),
                              tp::ResultBuffer::KeptBytes());
      },
      "The large result buffers kept for the next results: (whether they are kept, count, bytes).");
}
