#pragma once
// Small helpers the Qt forms of the dialogs share.

#include <QImage>
#include <QLabel>
#include <QString>

#include "framework/core/SXString.h"

class CSXImageStore;
class QDate;
class QDateEdit;
class QSpinBox;

// The filter of the picture file dialogs.
QString LMPictureFileFilter();
// Draws the stored picture into the label, inset by 2 pixels, its aspect ratio kept and centred;
// clears the label when the store does not hold the id.
void LMShowStoredPicture(QLabel* label, CSXImageStore* store, int32_t id);
// The picture of the id as a Qt image; null when there is none.
QImage LMStoredImage(CSXImageStore* store, int32_t id);
// Set what a box shows only when it changes: a spin box or a date box given its own value
// again redraws itself, and the panes are filled again after every key. A box being typed in
// is set anyway, so that it shows the value again.
void LMSetValue(QSpinBox* box, int value);
void LMSetDate(QDateEdit* box, const QDate& date);
