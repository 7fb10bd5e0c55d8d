/*
 * Draws and runs a modal start-up picture with clickable spots, a single splash window and an
 * about box with scrolling credits. On the start-up screen clicks and keys end in Choose, which
 * records a choice, copies it to the controller's data and closes the dialog, except for the
 * tutorial. The splash sits behind static functions that share one enable flag and one guarded
 * pointer; while it is up it filters the whole application's events and closes at the first press.
 * The about box paints its two picture widgets from an event filter, and a click on its emblem
 * opens the same splash with another picture.
 */
#include "dialogs/platform/CLMDlgStartup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

#include "dialogs/startup/CLMStartupDlgController.h"

namespace {
constexpr int kCreditsHeight = 680;
constexpr int kCreditsWidth = 132;
constexpr int kTickMs = 60;
constexpr int kPauseMs = 5000;
// SplashSpot is fixed in dialog coordinates while the product picture moves with this margin, so a
// larger margin shifts the emblem left and up inside the picture. A margin above 14 would cut off
// the emblem's top.
constexpr int kAboutMargin = 12;
const QColor kCreditsGreen(6, 153, 72);

const char* const kCredits[] = {
    "Quorvane IDEORA 5",
    "",
    "Design",
    "The Ideora team",
    "",
    "Mind-map kernel",
    "Planning kernel",
    "Drawing kernel",
    "",
    "Built with",
    "Qt 6",
    "Hunspell",
    "libxml2",
    "libzip",
    "libcurl",
    "",
    "Thank you for",
    "mapping your ideas",
};
}  // namespace

// ---- start-up screen

CLMDlgStartup::CLMDlgStartup(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Welcome to Quorvane IDEORA"));
  setObjectName(QStringLiteral("startupDialog"));
  setFixedSize(kLMStartupWidth, kLMStartupHeight);
  // Without tracking, Qt sends move events only while a button is held, and the spots would not
  // light up under a passing mouse.
  setMouseTracking(true);
}

// Copies the choice and the check spot into the controller's data. Returns false and writes
// nothing when there is no controller or its data is of another type.
bool CLMDlgStartup::ApplyToData() {
  auto* data =
      GetController() ? dynamic_cast<CLMStartupDlgData*>(GetController()->GetData()) : nullptr;
  if (!data) return false;
  data->choice = choice_;
  data->dontShow = dontShow_;
  return true;
}

// Starts each run with no choice and nothing hovered, but leaves dontShow_ as the last run left
// it. The result is always true; what the user picked is read from the data, not from here.
bool CLMDlgStartup::RunModal() {
  choice_ = kStartupNothing;
  hovered_ = -1;
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  exec();
  // Choose has already written the data on the ways out that pass through it. This write covers
  // the others, such as the window system closing the dialog: choice_ is then still
  // kStartupNothing, but dontShow_ may have changed.
  ApplyToData();
  return true;
}

// The tutorial leaves choice_ and the data untouched and the dialog open. Any other choice is
// stored before accept ends exec, so the data is ready when RunModal resumes.
void CLMDlgStartup::Choose(int32_t choice) {
  if (choice == kStartupTutorial) {
    if (onTutorial) onTutorial();
    return;
  }
  choice_ = choice;
  ApplyToData();
  accept();
}

// A negative id means the point is outside the spots. The check spot only flips dontShow_ and
// repaints; the new state reaches the data when the dialog ends.
void CLMDlgStartup::ClickAt(const QPoint& point) {
  const int id = LMStartupSpotAt(point.x(), point.y());
  if (id < 0) return;
  if (id == kLMStartupDontShowId) {
    dontShow_ = !dontShow_;
    update();
    return;
  }
  Choose(LMStartupChoiceOf(id));
}

void CLMDlgStartup::mouseMoveEvent(QMouseEvent* event) {
  int id = LMStartupSpotAt(event->position().x(), event->position().y());
  if (id == kLMStartupDontShowId) id = -1;  // the check spot does not hover
  if (id != hovered_) {
    hovered_ = id;
    update();
  }
}

void CLMDlgStartup::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ClickAt(event->position().toPoint());
}

// Enter acts as a click on the hovered spot, or closes with no choice when none is hovered. It
// can't flip the check spot, which is never stored in hovered_. Escape goes through Choose as
// well, so it ends the dialog by accept instead of QDialog's usual reject.
void CLMDlgStartup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Choose(hovered_ >= 0 ? LMStartupChoiceOf(hovered_) : kStartupNothing);
  } else if (event->key() == Qt::Key_Escape) {
    Choose(kStartupNothing);
  } else {
    QDialog::keyPressEvent(event);
  }
}

void CLMDlgStartup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0, QColor(250, 252, 255));
  background.setColorAt(1, QColor(205, 222, 240));
  p.fillRect(rect(), background);
  p.setPen(QColor(40, 70, 110));
  QFont title = font();
  title.setPointSize(18);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(16, 12, 540, 40), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Quorvane IDEORA 5"));
  QFont label = font();
  label.setPointSize(10);
  label.setBold(true);
  p.setFont(label);
  for (const SLMStartupSpot& spot : LMStartupSpots()) {
    const QRectF area(spot.area.left, spot.area.top, spot.area.right - spot.area.left,
                      spot.area.bottom - spot.area.top);
    const bool hot = spot.resultId == hovered_;
    // The check spot is drawn as a white ellipse with its label to the right, not inside, and
    // never in the hover colours; the continue skips the button drawing below.
    if (spot.resultId == kLMStartupDontShowId) {
      p.setPen(QPen(QColor(40, 70, 110), 2));
      p.setBrush(Qt::white);
      p.drawEllipse(area);
      if (dontShow_) {
        QPainterPath tick;
        tick.moveTo(area.left() + 6, area.center().y());
        tick.lineTo(area.center().x() - 1, area.bottom() - 6);
        tick.lineTo(area.right() - 5, area.top() + 6);
        p.setPen(QPen(QColor(20, 120, 40), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
      }
      p.setPen(QColor(40, 70, 110));
      p.drawText(QRectF(area.right() + 6, area.top(), 170, area.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(spot.label));
      continue;
    }
    p.setPen(QPen(hot ? QColor(230, 120, 0) : QColor(60, 100, 150), hot ? 3 : 2));
    p.setBrush(hot ? QColor(255, 226, 170) : QColor(225, 236, 250));
    p.drawEllipse(area);
    p.setPen(QColor(30, 50, 80));
    if (spot.resultId == kLMStartupCloseId) {
      p.drawText(area, Qt::AlignCenter, QStringLiteral("X"));
    } else {
      p.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                 QString::fromLatin1(spot.label));
    }
  }
}

// ---- splash

namespace {
// Read by Show alone, so switching it off does not close a splash that is already up.
bool g_splashEnabled = true;

// The one splash window. From construction until it closes it filters the events of the whole
// application, so a press meant for another widget closes the splash and goes no further. It
// deletes itself on close.
class SplashWindow : public QWidget {
 public:
  SplashWindow(QWidget* owner, CLMDlgSplash::Picture picture)
      : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
        owner_(owner),
        picture_(picture) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown over the main window while it starts, never in its way: the keys stay there.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("splash"));
    setWindowTitle(QString::fromLatin1(CLMDlgSplash::kTitle));
    setCursor(Qt::ArrowCursor);
    if (picture == CLMDlgSplash::Picture::kAbout) {
      setFixedSize(600, 398);
    } else {
      setFixedSize(504, 404);
    }
    // A filter on the application object sees an event before its target does, which lets the
    // splash react to keys without holding the focus.
    qApp->installEventFilter(this);
  }
  // Needed when the splash is destroyed without being closed, for example together with its owner.
  // After a normal close the filter is already gone and removing it again does nothing.
  ~SplashWindow() override { qApp->removeEventFilter(this); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool about = picture_ == CLMDlgSplash::Picture::kAbout;
    QLinearGradient sky(0, 0, width(), height());
    sky.setColorAt(0, about ? QColor(12, 120, 70) : QColor(40, 90, 160));
    sky.setColorAt(1, about ? QColor(4, 60, 40) : QColor(10, 40, 90));
    p.fillRect(rect(), sky);
    // A small map: a central idea with its branches.
    const QPointF centre(width() / 2.0, height() * 0.38);
    const QPointF ends[] = {{-150, -60}, {150, -70}, {-165, 55}, {160, 60}, {0, -110}};
    p.setPen(QPen(QColor(255, 255, 255, 150), 3));
    for (const QPointF& end : ends) p.drawLine(centre, centre + end);
    p.setBrush(about ? QColor(40, 150, 100) : QColor(70, 120, 190));
    for (const QPointF& end : ends) p.drawEllipse(centre + end, 26, 14);
    p.setBrush(QColor(255, 200, 60));
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(centre, 60, 30);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(24);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, height() * 2 / 3 - 24, width(), 44), Qt::AlignCenter,
               QStringLiteral("Quorvane IDEORA 5"));
    QFont line = font();
    line.setPointSize(10);
    p.setFont(line);
    p.drawText(
        QRect(0, height() * 2 / 3 + 24, width(), 24), Qt::AlignCenter,
        about ? QStringLiteral("Thank you for mapping your ideas") : QStringLiteral("Starting..."));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // The key is the splash's: no menu shortcut runs with it.
        event->accept();
        return true;
      // An accepted ShortcutOverride makes Qt deliver the key as an ordinary KeyPress, which
      // arrives here and closes the splash.
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
        // Closing from inside the filter works because WA_DeleteOnClose deletes the window later,
        // from the event loop, and not during this call.
        close();
        return true;
      case QEvent::Show:
        // An owner shown after the splash does not cover it.
        if (watched == owner_ && isVisible()) raise();
        return false;
      default:
        return false;
    }
  }
  void closeEvent(QCloseEvent* event) override {
    // The closed window lives on until its deferred deletion. Left installed, the filter would go
    // on swallowing keys and clicks in that time.
    qApp->removeEventFilter(this);
    QWidget::closeEvent(event);
    // The main window is drawn again at once where the splash lay.
    if (owner_) owner_->update();
  }

 private:
  QPointer<QWidget> owner_;
  CLMDlgSplash::Picture picture_;
};

// Holds the one splash; the QPointer turns null by itself when the window is deleted. Between
// close and deletion it still points to the hidden window, so IsShown asks for visibility too.
QPointer<SplashWindow>& Splash() {
  static QPointer<SplashWindow> splash;
  return splash;
}
}  // namespace

void CLMDlgSplash::Enable(bool on) {
  g_splashEnabled = on;
}

bool CLMDlgSplash::IsEnabled() {
  return g_splashEnabled;
}

// Does nothing while splashing is off or a splash still exists. The closing timer has the splash
// as its context object, so it does not fire for one that a press has closed and Qt has deleted.
void CLMDlgSplash::Show(QWidget* owner, bool autoClose, Picture picture) {
  if (!g_splashEnabled || Splash()) return;
  auto* splash = new SplashWindow(owner, picture);
  Splash() = splash;
  // Over the owner when it is shown, else in the middle of the screen.
  QScreen* screen = QApplication::primaryScreen();
  const QRect area = owner && owner->isVisible()
                         ? owner->frameGeometry()
                         : (screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
  // Centres by subtracting the middle of the splash from the middle of the area. With neither
  // owner nor screen, the area's middle is (511, 383) and that of the 504 x 404 picture (251,
  // 201), so it goes to (260, 182).
  splash->move(area.center() - splash->rect().center());
  splash->show();
  // Drawn now, before the rest of start-up keeps the event loop waiting.
  splash->repaint();
  // Lets the window system's paint and show events through, but leaves keys and clicks queued, so
  // no user command runs in the middle of the caller's work.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Its time counts from when it could be seen: on a slow start the drawing alone outlasted it.
  if (autoClose) QTimer::singleShot(kAutoCloseMs, splash, [splash] { splash->close(); });
}

void CLMDlgSplash::Hide() {
  if (Splash()) Splash()->close();
}

bool CLMDlgSplash::IsShown() {
  return !Splash().isNull() && Splash()->isVisible();
}

QWidget* CLMDlgSplash::Window() {
  return Splash().data();
}

// ---- about box

CLMDlgAbout::CLMDlgAbout(const QString& version, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Quorvane IDEORA 5"));
  setObjectName(QStringLiteral("aboutDialog"));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kAboutMargin, kAboutMargin, kAboutMargin, kAboutMargin);
  auto* left = new QVBoxLayout;
  product_ = new QWidget(this);
  product_->setObjectName(QStringLiteral("productPicture"));
  product_->setFixedSize(260, 90);
  // The product and credits widgets are plain QWidgets; eventFilter does their painting, so
  // without these filters both would stay blank.
  product_->installEventFilter(this);
  left->addWidget(product_);
  left->addWidget(new QLabel(QStringLiteral("Version: ") + version, this));
  left->addWidget(new QLabel(QStringLiteral("Web support resource"), this));
  auto* link = new QLabel(
      QStringLiteral("<a href=\"https://www.tolvarik.example/ideora\">www.tolvarik.example</a>"),
      this);
  link->setOpenExternalLinks(true);
  left->addWidget(link);
  left->addStretch();
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  left->addWidget(ok);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addLayout(left);
  credits_ = new QWidget(this);
  credits_->setFixedSize(kCreditsWidth, 220);
  credits_->installEventFilter(this);
  layout->addWidget(credits_);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_->start(kTickMs);
  installEventFilter(this);  // clicks on the dialog itself
}

// Counts the opening pause first: 84 ticks of 60 ms bring pause_ to 5040, and from the next tick
// the credits climb one pixel at a time. pause_ is never reset, so later rounds start without a
// wait. At 680 the offset jumps to a negative value that puts the text low in the panel: a dialog
// 244 high gives -183, so the first line starts again 183 pixels down.
void CLMDlgAbout::Tick() {
  if (pause_ < kPauseMs) {
    pause_ += kTickMs;
  } else {
    ++offset_;
  }
  if (offset_ >= kCreditsHeight) offset_ = static_cast<int>(-0.75 * height());
  credits_->update();
}

// Paints the two child widgets and watches for presses on the emblem. Returning true for a Paint
// event keeps the widget's own painting from running afterwards.
bool CLMDlgAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == credits_ && event->type() == QEvent::Paint) {
    QPainter p(credits_);
    const QRect frame = credits_->rect();
    p.fillRect(frame, kCreditsGreen);
    p.setPen(Qt::white);
    int y = -offset_;
    for (const char* line : kCredits) {
      p.drawText(QRect(0, y, frame.width(), 20), Qt::AlignCenter, QString::fromLatin1(line));
      // Spreads the lines over the scroll height: 680 / 18 gives 37 pixels each. The last line
      // then starts at 629 and is 20 high, so it has left the panel before the offset wraps at
      // 680.
      y += kCreditsHeight / static_cast<int>(std::size(kCredits));
    }
    return true;
  }
  if (watched == product_ && event->type() == QEvent::Paint) {
    // The product picture: the name, and the emblem over which a click shows the splash.
    QPainter p(product_);
    p.setRenderHint(QPainter::Antialiasing);
    QFont name = font();
    name.setPointSize(15);
    name.setBold(true);
    p.setFont(name);
    p.setPen(QColor(30, 60, 110));
    p.drawText(QRect(0, 34, product_->width(), 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Quorvane IDEORA 5"));
    QFont line = font();
    line.setPointSize(9);
    p.setFont(line);
    p.drawText(QRect(0, 62, product_->width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Mind maps and plans"));
    // Turns the dialog's click area into the picture's own coordinates, so the emblem is painted
    // exactly where clicks count. With the picture at (12, 12), the spot at (200, 14) is drawn at
    // (188, 2).
    const QRect emblem(SplashSpot().topLeft() - product_->pos(), SplashSpot().size());
    p.setPen(QPen(QColor(6, 153, 72), 2));
    p.setBrush(QColor(255, 200, 60));
    p.drawEllipse(QRectF(emblem).adjusted(1, 1, -1, -1));
    return true;
  }
  // A left click on the emblem shows the splash until the next press.
  if (event->type() == QEvent::MouseButtonPress && (watched == product_ || watched == this)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The press may come from the picture or from the dialog, so its point is mapped to dialog
    // coordinates, in which SplashSpot is given.
    const QPoint at = static_cast<QWidget*>(watched)->mapTo(this, mouse->position().toPoint());
    if (mouse->button() == Qt::LeftButton && SplashSpot().contains(at)) {
      // Show does nothing while splashing is off, and a click here must work even then. The flag
      // stays on afterwards.
      CLMDlgSplash::Enable(true);
      CLMDlgSplash::Show(this, false, CLMDlgSplash::Picture::kAbout);
      // Ends the press here. Passed on to the dialog, it would run through the new splash's
      // application filter and close the splash at once.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
