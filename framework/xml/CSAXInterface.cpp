/*
 * Bridges libxml2's C callback table to virtual methods. The table starts out empty and
 * InitSAXHandler fills it; from then on each static callback turns the parser's user-data pointer
 * back into the object and forwards to the matching On... method. The parser must therefore be
 * given this object as its user data.
 */
#include "framework/xml/CSAXInterface.h"

#include <libxml/parser.h>

#include <cstdarg>
#include <cstring>

#include "framework/xml/SXXmlText.h"

namespace {
// The cast from void* adjusts nothing, so the pointer must have been a CSAXInterface* when it
// became void*; a derived pointer passed directly is right only if both addresses agree.
CSAXInterface* Self(void* p) {
  return static_cast<CSAXInterface*>(p);
}
}  // namespace

CSAXInterface::CSAXInterface() : handler_(std::make_unique<xmlSAXHandler>()) {
  std::memset(handler_.get(), 0, sizeof(xmlSAXHandler));
}

// Defined here because unique_ptr needs the complete xmlSAXHandler to delete it, and the header
// only declares that type.
CSAXInterface::~CSAXInterface() = default;

void CSAXInterface::InitSAXHandler() {
  // Clearing first drops whatever an earlier call or a derived class had set; slots not filled
  // below stay null, and libxml2 skips those.
  std::memset(handler_.get(), 0, sizeof(xmlSAXHandler));
  // Version 1 callbacks: elements arrive with their qualified names ("ap:Topic").
  handler_->initialized = 1;
  handler_->setDocumentLocator = &SetDocumentLocator;
  handler_->startDocument = &StartDocument;
  handler_->endDocument = &EndDocument;
  handler_->startElement = &StartElement;
  handler_->endElement = &EndElement;
  handler_->characters = &Characters;
  handler_->cdataBlock = &CDataBlock;
  handler_->warning = &Warning;
  handler_->error = &Error;
  handler_->fatalError = &FatalError;
  initialized_ = true;
}

void CSAXInterface::SetDocumentLocator(void* self, _xmlSAXLocator* locator) {
  Self(self)->OnSetDocumentLocator(locator);
}
void CSAXInterface::StartDocument(void* self) {
  Self(self)->OnStartDocument();
}
void CSAXInterface::EndDocument(void* self) {
  Self(self)->OnEndDocument();
}
void CSAXInterface::StartElement(void* self, const xmlChar* name, const xmlChar** attributes) {
  Self(self)->OnStartElement(reinterpret_cast<const char*>(name),
                             reinterpret_cast<const char**>(attributes));
}
void CSAXInterface::EndElement(void* self, const xmlChar* name) {
  Self(self)->OnEndElement(reinterpret_cast<const char*>(name));
}
// The text is not null-terminated, so `length` must travel with it, and one run of text may arrive
// in several calls.
void CSAXInterface::Characters(void* self, const xmlChar* text, int length) {
  Self(self)->OnCharacters(reinterpret_cast<const char*>(text), length);
}
void CSAXInterface::CDataBlock(void* self, const xmlChar* text, int length) {
  Self(self)->OnCDataBlock(reinterpret_cast<const char*>(text), length);
}
void CSAXInterface::Warning(void* self, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatted before va_end, since the arguments cannot be read afterwards; the virtual method
  // gets a finished string.
  const std::string message = SXFormatV(format, args);
  va_end(args);
  Self(self)->OnWarning(message);
}
void CSAXInterface::Error(void* self, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = SXFormatV(format, args);
  va_end(args);
  // Errors arrive at the same method as warnings, so an override sees only the message and not
  // which of the two it was.
  Self(self)->OnWarning(message);
}
void CSAXInterface::FatalError(void* self, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = SXFormatV(format, args);
  va_end(args);
  Self(self)->OnFatalError(message);
}
