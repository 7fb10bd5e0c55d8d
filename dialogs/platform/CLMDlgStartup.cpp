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
  setMouseTracking(true);
}

bool CLMDlgStartup::ApplyToData() {
  auto* data =
      GetController() ? dynamic_cast<CLMStartupDlgData*>(GetController()->GetData()) : nullptr;
  if (!data) return false;
  data->choice = choice_;
  data->dontShow = dontShow_;
  return true;
}

bool CLMDlgStartup::RunModal() {
  choice_ = kStartupNothing;
  hovered_ = -1;
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  exec();
  ApplyToData();
  return true;
}

void CLMDlgStartup::Choose(int32_t choice) {
  if (choice == kStartupTutorial) {
    if (onTutorial) onTutorial();
    return;
  }
  choice_ = choice;
  ApplyToData();
  accept();
}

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
bool g_splashEnabled = true;

class SplashWindow : public QWidget {
 public:
  explicit SplashWindow(QWidget* owner)
      : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("splash"));
    setFixedSize(504, 404);
    qApp->installEventFilter(this);
  }
  ~SplashWindow() override { qApp->removeEventFilter(this); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(10, 40, 90));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Quorvane IDEORA 5"));
  }
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::NonClientAreaMouseButtonPress:
        close();
        return true;
      default:
        return false;
    }
  }
};

QPointer<SplashWindow>& Splash() {
  static QPointer<SplashWindow> splash;
  return splash;
}
}  // namespace

void CLMDlgSplash::Enable(bool on) {
  g_splashEnabled = on;
}

void CLMDlgSplash::Show(QWidget* owner, bool autoClose) {
  if (!g_splashEnabled || Splash()) return;
  auto* splash = new SplashWindow(owner);
  Splash() = splash;
  const QRect area =
      owner ? owner->frameGeometry()
            : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                             : QRect(0, 0, 1024, 768));
  splash->move(area.center() - splash->rect().center());
  splash->show();
  splash->repaint();
  if (autoClose) QTimer::singleShot(1500, splash, [splash] { splash->close(); });
}

void CLMDlgSplash::Hide() {
  if (Splash()) Splash()->close();
}

bool CLMDlgSplash::IsShown() {
  return !Splash().isNull() && Splash()->isVisible();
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
  auto* left = new QVBoxLayout;
  auto* product =
      new QLabel(QStringLiteral("<h2>Quorvane IDEORA 5</h2><p>Mind maps and plans</p>"), this);
  product->setObjectName(QStringLiteral("productPicture"));
  product->installEventFilter(this);
  left->addWidget(product);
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
}

void CLMDlgAbout::Tick() {
  if (pause_ < kPauseMs) {
    pause_ += kTickMs;
  } else {
    ++offset_;
  }
  if (offset_ >= kCreditsHeight) offset_ = static_cast<int>(-0.75 * height());
  credits_->update();
}

bool CLMDlgAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == credits_ && event->type() == QEvent::Paint) {
    QPainter p(credits_);
    const QRect frame = credits_->rect();
    p.fillRect(frame, kCreditsGreen);
    p.setPen(Qt::white);
    int y = -offset_;
    for (const char* line : kCredits) {
      p.drawText(QRect(0, y, frame.width(), 20), Qt::AlignCenter, QString::fromLatin1(line));
      y += kCreditsHeight / static_cast<int>(std::size(kCredits));
    }
    return true;
  }
  // A click on the product picture shows the splash until the next press.
  if (event->type() == QEvent::MouseButtonPress && watched != credits_) {
    CLMDlgSplash::Enable(true);
    CLMDlgSplash::Show(this, false);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
