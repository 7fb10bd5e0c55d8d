#pragma once
// Picture files of the map: a bitmap written in the format its file name's extension names,
// through the registered image service.

#include <string>

#include "framework/core/SXString.h"

class TKBMContext;

// Writes the picture; the format is the text after the path's last '.' (bmp, jpg or jpeg, gif,
// tif or tiff, png, in any case). The file is written beside the target and renamed into place,
// so a failed write leaves no partial picture. False for an empty path or picture, a format the
// service cannot write, and a file that cannot be written.
bool SaveBitmapAsImageFile(const SXString& path, const TKBMContext* bitmap);

// The format the image service is asked for: the extension lower-cased, "jpeg" as "jpg" and
// "tif" as "tiff"; without a '.', the whole path (which no encoder knows).
std::string LMPictureFormatOf(const SXString& path);
