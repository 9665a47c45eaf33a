// Parameter documents over libxml2.
//
// The file is fed to libxml2's push parser in chunks, with the network off,
// no entity substitution, no DTD loading and the default size and depth
// limits (no XML_PARSE_HUGE), so that entity expansion bombs and oversized
// texts fail fast as not well-formed. libxml2's error printing is silenced for
// the time of the parse: its messages only feed Document::Error.
#include "document.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace tavrel {

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr size_t kChunk = 64 * 1024;

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

void SwallowStructured(void*, xmlErrorPtr) {}
void SwallowGeneric(void*, const char*, ...) {}

// Redirects libxml2's per-thread generic error channel (used by the few
// messages raised without a parser context, such as encoding conversion
// failures) to nothing, and restores the caller's channel on exit.
class QuietLibxml {
 public:
  QuietLibxml() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, SwallowGeneric);
  }
  ~QuietLibxml() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietLibxml(const QuietLibxml&) = delete;
  QuietLibxml& operator=(const QuietLibxml&) = delete;

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

struct FreeContext {
  void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using ContextPtr = std::unique_ptr<xmlParserCtxt, FreeContext>;

// One line describing the parser's last error: "line N: message".
std::string ParserError(xmlParserCtxtPtr ctxt) {
  const xmlError* err = xmlCtxtGetLastError(ctxt);
  if (err == nullptr || err->message == nullptr) return "not a well-formed XML document";
  std::string msg = err->message;
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ')) msg.pop_back();
  for (char& c : msg) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return "not well-formed XML (line " + std::to_string(err->line) + ": " + msg + ")";
}

// Full-name comparison without building the string: "prefix:local" when the
// node carries a namespace prefix, "local" otherwise.
bool FullNameIs(const xmlChar* name, const xmlNs* ns, std::string_view wanted) {
  const char* local = reinterpret_cast<const char*>(name);
  if (local == nullptr) return false;
  if (ns != nullptr && ns->prefix != nullptr) {
    const std::string_view prefix(reinterpret_cast<const char*>(ns->prefix));
    if (wanted.size() <= prefix.size() || wanted.substr(0, prefix.size()) != prefix ||
        wanted[prefix.size()] != ':') {
      return false;
    }
    wanted.remove_prefix(prefix.size() + 1);
  }
  return wanted == local;
}

}  // namespace

// The parse shared by both sources: `next(buf, n)` fills up to `n` bytes and
// returns how many (0 at the end), or -1 on a read error.
template <class Next>
Document Document::ParseChunks(Next next) {
  InitLibxml();
  QuietLibxml quiet;
  Document out;
  std::string buf(kChunk, '\0');
  long got = next(buf.data(), buf.size());
  if (got < 0) {
    out.status_ = DocumentStatus::kUnreadable;
    out.error_ = std::string("cannot be read: ") + std::strerror(errno);
    return out;
  }
  if (got == 0) {
    out.error_ = "not well-formed XML (the document is empty)";
    return out;
  }
  ContextPtr ctxt(xmlCreatePushParserCtxt(nullptr, nullptr, buf.data(), static_cast<int>(got), nullptr));
  if (!ctxt) {
    out.error_ = "cannot create an XML parser";
    return out;
  }
  xmlCtxtUseOptions(ctxt.get(), kParseOptions);
  ctxt->sax->serror = SwallowStructured;  // per-context channel, checked before the global ones
  bool readError = false;
  while (got > 0 && ctxt->wellFormed) {
    got = next(buf.data(), buf.size());
    if (got < 0) {
      readError = true;
      break;
    }
    if (got > 0) xmlParseChunk(ctxt.get(), buf.data(), static_cast<int>(got), 0);
  }
  if (readError) {
    out.status_ = DocumentStatus::kUnreadable;
    out.error_ = std::string("cannot be read: ") + std::strerror(errno);
  } else {
    if (ctxt->wellFormed) xmlParseChunk(ctxt.get(), nullptr, 0, 1);
    if (ctxt->wellFormed && ctxt->myDoc != nullptr) {
      out.doc_.reset(ctxt->myDoc);
      ctxt->myDoc = nullptr;
      out.status_ = DocumentStatus::kLoaded;
      return out;
    }
    out.error_ = ParserError(ctxt.get());
  }
  if (ctxt->myDoc != nullptr) {
    xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
  }
  return out;
}

void Document::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

Document::Document() = default;
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Document Document::FromFile(const std::string& path) {
  Document out;
  out.status_ = DocumentStatus::kUnreadable;
  // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is then
  // refused as not a regular file. Reads of regular files are not affected.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.error_ = std::string("cannot be opened: ") + std::strerror(errno);
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    out.error_ = "cannot be read: not a regular file";
    ::close(fd);
    return out;
  }
  out = ParseChunks([fd](char* buf, size_t n) -> long {
    for (;;) {
      const ssize_t r = ::read(fd, buf, n);
      if (r >= 0 || errno != EINTR) return static_cast<long>(r);
    }
  });
  ::close(fd);
  return out;
}

Document Document::FromText(std::string_view text) {
  return ParseChunks([&text](char* buf, size_t n) -> long {
    const size_t take = std::min(n, text.size());
    std::memcpy(buf, text.data(), take);
    text.remove_prefix(take);
    return static_cast<long>(take);
  });
}

std::string Element::Name() const {
  if (node_ == nullptr || node_->name == nullptr) return {};
  std::string name;
  if (node_->ns != nullptr && node_->ns->prefix != nullptr) {
    name = reinterpret_cast<const char*>(node_->ns->prefix);
    name += ':';
  }
  name += reinterpret_cast<const char*>(node_->name);
  return name;
}

// Iterative pre-order walk over the elements named `name` (entity references
// are not entered), so deep documents need no recursion; `visit` returns false
// to stop the walk.
template <class Visit>
void Document::WalkElements(std::string_view name, Visit visit) const {
  if (!doc_) return;
  const xmlNode* node = xmlDocGetRootElement(doc_.get());
  while (node != nullptr) {
    if (node->type == XML_ELEMENT_NODE && FullNameIs(node->name, node->ns, name) && !visit(Element(node)))
      return;
    const xmlNode* child = node->type == XML_ELEMENT_NODE ? node->children : nullptr;
    if (child != nullptr) {
      node = child;
      continue;
    }
    while (node != nullptr && node->next == nullptr) {
      node = node->parent;
      if (node != nullptr && node->type != XML_ELEMENT_NODE) node = nullptr;  // back at the document
    }
    if (node != nullptr) node = node->next;
  }
}

std::vector<Element> GetTag(const Document& doc, const std::string& TagName) {
  std::vector<Element> found;
  doc.WalkElements(TagName, [&found](Element e) {
    found.push_back(e);
    return true;
  });
  return found;
}

std::string GetAttribute(const Element& elem, const std::string& AttributeName) {
  if (!elem) return {};
  for (const xmlAttr* attr = elem.node_->properties; attr != nullptr; attr = attr->next) {
    if (!FullNameIs(attr->name, attr->ns, AttributeName)) continue;
    xmlChar* value = xmlNodeListGetString(elem.node_->doc, attr->children, 1);
    std::string text = value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
  }
  return {};
}

std::string GetStrFromTagAttribute(const Document& doc, const std::string& TagName,
                                   const std::string& AttributeName) {
  Element first;
  doc.WalkElements(TagName, [&first](Element e) {
    first = e;
    return false;  // the first in document order is the one used
  });
  return GetAttribute(first, AttributeName);
}

int GetIntFromTagAttribute(const Document& doc, const std::string& TagName, const std::string& AttributeName,
                           const NumberConventions& current) {
  return GetIntFromStr(GetStrFromTagAttribute(doc, TagName, AttributeName), current);
}

int GetIntFromTagAttribute(const Document& doc, const std::string& TagName,
                           const std::string& AttributeName) {
  return GetIntFromStr(GetStrFromTagAttribute(doc, TagName, AttributeName));
}

double GetDoubleFromTagAttribute(const Document& doc, const std::string& TagName,
                                 const std::string& AttributeName, const NumberConventions& current) {
  return GetDoubleFromStr(GetStrFromTagAttribute(doc, TagName, AttributeName), current);
}

double GetDoubleFromTagAttribute(const Document& doc, const std::string& TagName,
                                 const std::string& AttributeName) {
  return GetDoubleFromStr(GetStrFromTagAttribute(doc, TagName, AttributeName));
}

}  // namespace tavrel
