// Docstring lookup and the deferred definitions of the binder (binder.h).
#include "binder.h"

#include <map>
#include <set>

namespace tavrel::python {

namespace {

// Header entries by scope, name and parameter spellings.
const std::multimap<std::string, const HeaderEntry*>& EntriesByName() {
  // Built on first use and never freed, so no destructor runs at exit. The values point into the
  // vector of HeaderEntries(), which must therefore not change afterwards.
  static const auto* index = [] {
    auto* m = new std::multimap<std::string, const HeaderEntry*>();
    // Free functions have an empty scope, so their keys start with the dot: ".Erode", but
    // "TextWriter.Open".
    for (const HeaderEntry& e : HeaderEntries()) m->emplace(std::string(e.scope) + "." + e.name, &e);
    return m;
  }();
  return *index;
}

std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string s;
  for (size_t i = 0; i < parts.size(); ++i) s += (i ? sep : "") + parts[i];
  return s;
}

}  // namespace

// Empty text gives no parts rather than one empty part, so a function without parameters has arity
// 0 in Find. Empty fields elsewhere are kept: "a,,b" gives three parts.
std::vector<std::string> Binder::Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

const char* Binder::Keep(std::string s) {
  // A deque does not move its elements when it grows at the end, so earlier pointers stay valid.
  // The queued definitions hold these names until Finish runs.
  static std::deque<std::string> kept;
  kept.push_back(std::move(s));
  return kept.back().c_str();
}

const HeaderEntry* Binder::Find(const std::string& scope, const std::string& name,
                                const std::vector<std::string>& spellings) const {
  // For example "const V2UC&|int", the form in which the entries store their types.
  const std::string types = Join(spellings, "|");
  const auto [begin, end] = EntriesByName().equal_range(scope + "." + name);
  for (auto it = begin; it != end; ++it) {
    if (std::string(it->second->kind) == "function" && types == it->second->types) return it->second;
  }
  // Otherwise (a template, a type without a spelling): the declarations of
  // the same arity, when they all share one block.
  const HeaderEntry* first = nullptr;
  for (auto it = begin; it != end; ++it) {
    const HeaderEntry* e = it->second;
    if (std::string(e->kind) != "function") continue;
    // A "?" for an unspelled type defeats the exact match above, so only the number of parameters
    // is compared here.
    if (Split(e->types, '|').size() != spellings.size()) continue;
    if (first == nullptr) {
      first = e;
    } else if (std::string(first->block) != e->block) {
      // Two candidates with different comments: a guess could show the wrong one, so the overload
      // counts as not found.
      return nullptr;
    }
  }
  return first;
}

const char* Binder::Doc(const std::string& scope, const std::string& name) const {
  const auto [begin, end] = EntriesByName().equal_range(scope + "." + name);
  for (auto it = begin; it != end; ++it) {
    // The first entry with a comment wins; declarations without one are passed over.
    if (it->second->block[0] != '\0') return it->second->block;
  }
  return "";
}

// Runs after all bindings are queued, since each docstring depends on the later overloads of its
// name. An overload without an entry is reported but still defined, with an empty docstring.
std::vector<std::string> Binder::Finish() {
  std::vector<std::string> missing;
  for (size_t i = 0; i < pending_.size(); ++i) {
    Pending& p = pending_[i];
    const HeaderEntry* e = p.entry;
    if (e == nullptr) missing.push_back((p.scope.empty() ? "" : p.scope + ".") + p.name);
    // The next overload of the same name: when it shares this block, the
    // block waits for the last overload of the run.
    const Pending* next = nullptr;
    for (size_t j = i + 1; j < pending_.size() && next == nullptr; ++j) {
      if (pending_[j].scope == p.scope && pending_[j].name == p.name) next = &pending_[j];
    }
    std::string doc;
    if (e != nullptr && !(next && next->entry && std::string(next->entry->block) == e->block)) {
      // The declarations of the run: the preceding overloads of this name with the same block.
      std::vector<std::string> decls;
      for (size_t j = 0; j <= i; ++j) {
        const Pending& q = pending_[j];
        if (q.scope == p.scope && q.name == p.name && q.entry && std::string(q.entry->block) == e->block) {
          decls.push_back(q.entry->decl);
        } else if (q.scope == p.scope && q.name == p.name) {
          // Another block, or no entry, breaks the run. With blocks A, B, B the last overload
          // drops A's declaration and lists the two of B.
          decls.clear();
        }
      }
      doc = std::string(e->block) + "\n\nC++ (<tavrel/" + e->header + ">):\n    " + Join(decls, "\n    ");
    }
    // pybind11 copies the docstring, so the local string may end here.
    p.define(doc.c_str());
  }
  pending_.clear();
  return missing;
}

std::string Binder::PythonName(std::string name) {
  // Only reserved words: Python accepts soft keywords such as match as parameter names.
  static const char* const kKeywords[] = {
      "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
      "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
      "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
      "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};
  for (const char* k : kKeywords)
    if (name == k) return name + "_";
  return name;
}

}  // namespace tavrel::python
