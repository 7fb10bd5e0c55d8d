/*
 * Helpers that fetch a stored picture, draw it into a label, and refresh spin and date boxes
 * without needless redraws. A missing picture travels as a null QImage, which the drawing turns
 * into an empty label.
 */
#include "dialogs/platform/LMDialogWidgets.h"

#include <QDateEdit>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>

#include "framework/values/CSXImageStore.h"
#include "view/graphics/TKBMContext.h"

QString LMPictureFileFilter() {
  return QStringLiteral(
      "Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff *.svg);;All files (*)");
}

QImage LMStoredImage(CSXImageStore* store, int32_t id) {
  auto* picture = store && id != -1 ? dynamic_cast<TKBMContext*>(store->GetPicture(id)) : nullptr;
  return picture ? picture->Image() : QImage();
}

void LMShowStoredPicture(QLabel* label, CSXImageStore* store, int32_t id) {
  const QImage image = LMStoredImage(store, id);
  if (image.isNull() || image.height() == 0) {
    label->setPixmap(QPixmap());
    return;
  }
  const QRect area = label->contentsRect().adjusted(2, 2, -2, -2);
  QPixmap canvas(label->contentsRect().size());
  canvas.fill(Qt::transparent);
  QPainter p(&canvas);
  const QImage scaled = image.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Centres what the kept aspect ratio leaves over. In a 104 by 54 label the area is 100 by 50; a
  // 200 by 50 picture shrinks to 100 by 25 and starts at y = 2 + 12 = 14.
  p.drawImage(area.left() + (area.width() - scaled.width()) / 2,
              area.top() + (area.height() - scaled.height()) / 2, scaled);
  // Painting must be finished before the canvas is handed to the label.
  p.end();
  label->setPixmap(canvas);
}

void LMSetValue(QSpinBox* box, int value) {
  if (box->value() != value || box->hasFocus()) box->setValue(value);
}

void LMSetDate(QDateEdit* box, const QDate& date) {
  if (box->date() != date || box->hasFocus()) box->setDate(date);
}
