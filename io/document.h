// Parameter documents: a parsed XML document, lookups of elements by name in
// document order, attribute texts, and attributes read as numbers.
//
// Parsing is strict XML 1.0 well-formedness with the parser's size limits on.
// A document is outside input: nothing is fetched from the network, no DTD is
// loaded or validated and no external entity is read. Entities declared in the
// document's internal subset are expanded in attribute values; elements that
// an entity reference would bring into the content are not looked up.
//
// Names are matched exactly and case-sensitively on the full name as written,
// namespace prefix included: an element "p:IN" is not "IN", an attribute
// "p:Value" is not "Value".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "numbers.h"

struct _xmlDoc;
struct _xmlNode;

namespace tavrel {

class Document;

// What loading a document gave.
enum class DocumentStatus {
  kLoaded,         // parsed; the lookups see its elements
  kUnreadable,     // the file could not be opened or read
  kNotWellFormed,  // the text is not a well-formed XML document (an empty text included)
};

// One element of a document, or no element (the default). A handle into its
// document: valid while the document lives.
class Element {
 public:
  // No element.
  Element() = default;
  // True for an element, false for no element.
  explicit operator bool() const { return node_ != nullptr; }
  // Full name as written, "prefix:local" for a prefixed element; "" for no element.
  std::string Name() const;

 private:
  friend class Document;
  friend std::string GetAttribute(const Element& elem, const std::string& AttributeName);
  explicit Element(const _xmlNode* node) : node_(node) {}
  const _xmlNode* node_ = nullptr;
};

// A parsed XML document (owns the tree). A default or failed document has no
// elements, so every lookup in it finds nothing.
class Document {
 public:
  // A document without elements; documents move, they are not copied.
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads and parses the file at `path` (read in chunks, so a huge file fails
  // on the parser's limits without being held whole in memory). Status
  // kUnreadable when it cannot be opened or read (a directory included),
  // kNotWellFormed when the parser rejects it. Reports no error of its own on
  // any output stream.
  static Document FromFile(const std::string& path);
  // Parses a document held in memory; kLoaded or kNotWellFormed.
  static Document FromText(std::string_view text);

  // What loading gave; IsLoaded: whether it is kLoaded.
  DocumentStatus Status() const { return status_; }
  bool IsLoaded() const { return status_ == DocumentStatus::kLoaded; }
  // One line saying why loading failed (with the parser's line number when it
  // has one); empty when loaded.
  const std::string& Error() const { return error_; }

 private:
  friend std::vector<Element> GetTag(const Document& doc, const std::string& TagName);
  friend std::string GetStrFromTagAttribute(const Document& doc, const std::string& TagName,
                                            const std::string& AttributeName);
  template <class Next>
  static Document ParseChunks(Next next);
  template <class Visit>
  void WalkElements(std::string_view name, Visit visit) const;
  struct Free {
    void operator()(_xmlDoc* doc) const;
  };
  std::unique_ptr<_xmlDoc, Free> doc_;
  DocumentStatus status_ = DocumentStatus::kNotWellFormed;
  std::string error_;
};

// All elements of `doc` whose full name equals `TagName`, at any depth, in
// document order (a pre-order walk: an element comes before its descendants
// and its following siblings). Empty when there is none or the document did
// not load. Cost: linear in the number of nodes.
std::vector<Element> GetTag(const Document& doc, const std::string& TagName);

// Text of the attribute `AttributeName` of `elem` (entity and character
// references expanded); the empty text when `elem` is no element or has no such
// attribute.
std::string GetAttribute(const Element& elem, const std::string& AttributeName);

// `GetAttribute` of the first element of `GetTag(doc, TagName)`; the empty text
// when there is none.
std::string GetStrFromTagAttribute(const Document& doc, const std::string& TagName,
                                   const std::string& AttributeName);

// `GetIntFromStr` / `GetDoubleFromStr` of that text: 0 when it is missing or no
// reading succeeds. The forms with `current` take it as the first attempt's
// conventions instead of the process locale's.
int GetIntFromTagAttribute(const Document& doc, const std::string& TagName, const std::string& AttributeName);
int GetIntFromTagAttribute(const Document& doc, const std::string& TagName, const std::string& AttributeName,
                           const NumberConventions& current);
double GetDoubleFromTagAttribute(const Document& doc, const std::string& TagName,
                                 const std::string& AttributeName);
double GetDoubleFromTagAttribute(const Document& doc, const std::string& TagName,
                                 const std::string& AttributeName, const NumberConventions& current);

}  // namespace tavrel
