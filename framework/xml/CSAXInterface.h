#pragma once
// Turns libxml2's SAX callbacks into virtual calls. Only element, text, CDATA, locator and
// message callbacks are installed: no entity, DTD, comment or processing-instruction ones, so
// declared entities are never recorded and never expanded.

#include <memory>
#include <string>

struct _xmlSAXHandler;
struct _xmlSAXLocator;

class CSAXInterface {
 public:
  CSAXInterface();
  virtual ~CSAXInterface();
  CSAXInterface(const CSAXInterface&) = delete;
  CSAXInterface& operator=(const CSAXInterface&) = delete;

  virtual void InitSAXHandler();
  bool IsSAXInitialized() const { return initialized_; }
  _xmlSAXHandler* GetSAXHandler() { return handler_.get(); }

 protected:
  virtual void OnSetDocumentLocator(_xmlSAXLocator* /*locator*/) {}
  virtual void OnStartDocument() {}
  virtual void OnEndDocument() {}
  // `attributes`: name, value, name, value ... then null (or null for none), UTF-8.
  virtual void OnStartElement(const char* /*name*/, const char** /*attributes*/) {}
  virtual void OnEndElement(const char* /*name*/) {}
  virtual void OnCharacters(const char* /*utf8*/, int /*length*/) {}
  virtual void OnCDataBlock(const char* /*utf8*/, int /*length*/) {}
  virtual void OnWarning(const std::string& /*message*/) {}
  virtual void OnFatalError(const std::string& /*message*/) {}

 private:
  static void SetDocumentLocator(void* self, _xmlSAXLocator* locator);
  static void StartDocument(void* self);
  static void EndDocument(void* self);
  static void StartElement(void* self, const unsigned char* name, const unsigned char** attributes);
  static void EndElement(void* self, const unsigned char* name);
  static void Characters(void* self, const unsigned char* text, int length);
  static void CDataBlock(void* self, const unsigned char* text, int length);
  static void Warning(void* self, const char* format, ...);
  static void Error(void* self, const char* format, ...);
  static void FatalError(void* self, const char* format, ...);

  bool initialized_ = false;
  std::unique_ptr<_xmlSAXHandler> handler_;
};
