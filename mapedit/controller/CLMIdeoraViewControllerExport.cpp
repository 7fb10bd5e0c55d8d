/*
 * Forwards picture export calls to an exporter built for that one call over the controller's
 * document; without a document each returns 0 or false.
 */
#include "mapedit/controller/CLMIdeoraViewController.h"

#include "mapedit/export/CLMPictureExport.h"

int32_t CLMIdeoraViewController::ExportGraphicFile() {
  if (!document_) return 0;
  CLMPictureExport exporter(*document_);
  return exporter.ExportGraphicFile(*this);
}

// The settings travel by non-const reference, so the exporter can change the caller's object.
int32_t CLMIdeoraViewController::RenderPageToFiles(ILPProject* page,
                                                   SLMPictureExportSettings& settings) {
  if (!document_) return 0;
  CLMPictureExport exporter(*document_);
  return exporter.RenderPageToFiles(page, settings);
}

bool CLMIdeoraViewController::ExportAllPages(SLMPictureExportSettings& settings) {
  if (!document_) return false;
  CLMPictureExport exporter(*document_);
  return exporter.ExportAllPages(settings);
}
