// Streaming XML for workbook parts, hardened for files from outside: no
// document type declarations (so no entities at all), bounded nesting, and no
// token that makes the parser buffer without end.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace lumaro::import {

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // Names are local names: a namespace prefix ("x:c") is dropped. Attributes
  // come as name, value pairs ending with a null name; names are prefixed as written.
  virtual void startElement(const char* name, const char** attributes) = 0;
  virtual void endElement(const char* name) = 0;
  // Character data, in pieces; only while wantsText() is true.
  virtual void text(const char* data, std::size_t length) = 0;
  bool wantsText() const { return wantsText_; }

 protected:
  bool wantsText_ = false;
};

struct XmlStreamLimits {
  std::size_t maxDepth;
  std::size_t maxPendingBytes;
};

// Fills `buffer` with up to `capacity` bytes of the document; 0 at its end.
using XmlSource = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// Parses a whole document from `source` into `handler`. Throws ImportError
// (unreadable) for malformed XML, a DOCTYPE, or the limits; exceptions thrown
// by the handler or the source pass through unchanged.
void parseXml(const XmlSource& source, XmlHandler& handler, const XmlStreamLimits& limits);

// The name without its namespace prefix.
inline const char* localName(const char* name) {
  const char* local = name;
  for (const char* p = name; *p; ++p) {
    if (*p == ':') local = p + 1;
  }
  return local;
}

// The value of the attribute whose local name is `name`, or null.
const char* findAttribute(const char** attributes, std::string_view name);

}  // namespace lumaro::import
