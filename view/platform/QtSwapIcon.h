#pragma once
// An icon whose picture is swapped under it. A widget given a new icon lays itself and its
// parents out again (a toolbar, a pane, the main window); a widget whose one icon shows another
// picture is only drawn again.

#include <QIcon>
#include <memory>

class QtSwapIcon {
 public:
  QtSwapIcon();
  // What widgets are given, once.
  const QIcon& Icon() const { return icon_; }
  // The picture every copy of Icon() shows from now on; the widgets showing it need an update().
  void SetPicture(QIcon picture) { *shown_ = std::move(picture); }
  const QIcon& Picture() const { return *shown_; }

 private:
  std::shared_ptr<QIcon> shown_;
  QIcon icon_;
};
