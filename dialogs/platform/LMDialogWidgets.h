#pragma once
// Small helpers the Qt forms of the dialogs share.

#include <QImage>
#include <QLabel>
#include <QString>

#include "framework/core/SXString.h"

class CSXImageStore;

// The filter of the picture file dialogs.
QString LMPictureFileFilter();
// Draws the stored picture into the label, inset by 2 pixels, its aspect ratio kept and centred;
// clears the label when the store does not hold the id.
void LMShowStoredPicture(QLabel* label, CSXImageStore* store, int32_t id);
// The picture of the id as a Qt image; null when there is none.
QImage LMStoredImage(CSXImageStore* store, int32_t id);
