/*
 * Connects the framework's image service, picture codec and file loader to the graphics classes at
 * start, and clears the three hooks in reverse order at the end.
 */
#include "view/graphics/TKGraphicsStartup.h"

#include "framework/platform/ISXImageService.h"
#include "framework/serialize/SXPictureArchive.h"
#include "view/graphics/CTKBrush.h"
#include "view/graphics/CTKPictureCodec.h"
#include "view/platform/QtImageService.h"

void GraphicsStartup() {
  TKPatternRows(0);
  SXRegisterQtImageService();
  SXSetPictureCodec(std::make_unique<CTKPictureCodec>());
  SXSetPictureFileLoader(
      [](const SXString& path) -> std::unique_ptr<ISXPicture> { return LoadBitmapFile(path); });
}

void GraphicsShutdown() {
  SXSetPictureFileLoader(SXPictureFileLoader());
  SXSetPictureCodec(nullptr);
  SXSetImageService(nullptr);
}
