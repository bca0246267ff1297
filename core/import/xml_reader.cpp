/*
 * Feeds a byte source through expat in chunks and passes elements and wanted text to an
 * XmlHandler. parseXml owns the parser and a Session, which expat's callbacks reach through the
 * user-data pointer to track depth and progress and to record a refusal or an exception. After
 * each chunk parseXml looks at that record, since callbacks can't throw through expat themselves.
 * A document type, too deep nesting or too long a stretch without an event ends the parse as an
 * unreadable file.
 */
#include "core/import/xml_reader.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>

#include "core/import/import_error.h"

namespace lumaro::import {
namespace {

// Must fit in an int, the type in which expat takes a chunk's length.
constexpr std::size_t CHUNK_BYTES = std::size_t{256} * 1024;

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// The state shared with expat's callbacks. No exception may cross expat's C
// frames: a callback that fails stores the exception and stops the parser.
struct Session {
  Session(XML_Parser p, XmlHandler& h, const XmlStreamLimits& l) : parser(p), handler(h), limits(l) {}

  XML_Parser parser;
  XmlHandler& handler;
  const XmlStreamLimits& limits;
  std::size_t depth = 0;
  // Byte offset of the latest event, for the pending-bytes check in parseXml.
  XML_Index lastEvent = 0;
  std::exception_ptr failure;
  bool refused = false;  // DOCTYPE, entity declaration or depth

  void progress() { lastEvent = XML_GetCurrentByteIndex(parser); }
  void refuse() {
    refused = true;
    // XML_FALSE stops for good rather than pausing, and the running parse call then reports an
    // error.
    XML_StopParser(parser, XML_FALSE);
  }
  template <typename Body>
  void guarded(Body&& body) {
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
      XML_StopParser(parser, XML_FALSE);
    }
  }
};

Session& sessionOf(void* data) { return *static_cast<Session*>(data); }

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  Session& s = sessionOf(data);
  s.progress();
  if (++s.depth > s.limits.maxDepth) {
    s.refuse();
    return;
  }
  s.guarded([&] { s.handler.startElement(localName(name), attributes); });
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
  Session& s = sessionOf(data);
  s.progress();
  // onStart raises the depth even for an element it refuses, so the count stays balanced if expat
  // still reports that element's end after the stop.
  --s.depth;
  s.guarded([&] { s.handler.endElement(localName(name)); });
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
  Session& s = sessionOf(data);
  s.progress();
  // Unwanted text is dropped here but has already counted as progress.
  if (s.handler.wantsText()) s.guarded([&] { s.handler.text(text, static_cast<std::size_t>(length)); });
}

// Refusing the document type at its start keeps entity definitions, and so their expansion, out of
// the parse.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  sessionOf(data).refuse();
}

void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
  sessionOf(data).refuse();
}

// These events don't reach the handler; they only record progress, so long runs of comments or
// instructions aren't taken for one unfinished token.
void XMLCALL onComment(void* data, const XML_Char*) { sessionOf(data).progress(); }
void XMLCALL onInstruction(void* data, const XML_Char*, const XML_Char*) { sessionOf(data).progress(); }
void XMLCALL onCdata(void* data) { sessionOf(data).progress(); }
void XMLCALL onDeclaration(void* data, const XML_Char*, const XML_Char*, int) { sessionOf(data).progress(); }

}  // namespace

const char* findAttribute(const char** attributes, std::string_view name) {
  // Expat gives names and values in turn, ended by a null pointer, hence the step of two.
  for (const char** a = attributes; *a; a += 2) {
    if (localName(a[0]) == name) return a[1];
  }
  return nullptr;
}

void parseXml(const XmlSource& source, XmlHandler& handler, const XmlStreamLimits& limits) {
  // Naming the encoding here overrides whatever the document declares.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate("UTF-8"));
  if (!parser) throw std::bad_alloc();
  Session session{parser.get(), handler, limits};
  XML_Parser p = parser.get();
  XML_SetUserData(p, &session);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetElementHandler(p, onStart, onEnd);
  XML_SetCharacterDataHandler(p, onText);
  XML_SetStartDoctypeDeclHandler(p, onDoctype);
  XML_SetEntityDeclHandler(p, onEntityDeclaration);
  XML_SetCommentHandler(p, onComment);
  XML_SetProcessingInstructionHandler(p, onInstruction);
  XML_SetStartCdataSectionHandler(p, onCdata);
  XML_SetEndCdataSectionHandler(p, onCdata);
  XML_SetXmlDeclHandler(p, onDeclaration);

  XML_Index fed = 0;
  while (true) {
    void* buffer = XML_GetBuffer(p, CHUNK_BYTES);
    if (!buffer) throw std::bad_alloc();
    const std::size_t length = source(static_cast<char*>(buffer), CHUNK_BYTES);
    fed += static_cast<XML_Index>(length);
    const bool last = length == 0;
    // An empty read marks the end; the final call with XML_TRUE lets expat report a document that
    // breaks off early.
    const XML_Status status = XML_ParseBuffer(p, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
    // Comes before the status check, because stopping the parser also yields an error status and
    // the handler's own exception would be lost behind the general one.
    if (session.failure) std::rethrow_exception(session.failure);
    if (status != XML_STATUS_OK || session.refused) throwUnreadableFile();
    if (last) break;
    // Bytes fed since the last event belong to markup expat may still be buffering, such as a huge
    // attribute value. With 524,288 bytes fed and the last event at 524,000, 288 are pending.
    if (static_cast<std::size_t>(fed - session.lastEvent) > limits.maxPendingBytes) throwUnreadableFile();
  }
}

}  // namespace lumaro::import
