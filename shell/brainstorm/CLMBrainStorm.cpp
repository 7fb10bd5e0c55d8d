/*
 * Lays a strip of controls above the map for a brainstorming session: a theme, a countdown and a
 * field for ideas. Place turns template units into pixels and records each control by id, and that
 * record is what showing, hiding and moving them works on. TogglePanel opens and closes the strip,
 * and Layout fits the map and the controls to the present width. Typed text goes to the view
 * controller, which is fetched through a callback at each use and may be null.
 */
#include "shell/brainstorm/CLMBrainStorm.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "shell/commands/LMCommandIds.h"
#include "shell/commands/LMFormatCommandIds.h"
#include "shell/commands/LMFrameHooks.h"
#include "shell/format/CLMCountdown.h"
#include "shell/frames/ILMViewController.h"
#include "shell/platform/LMToolbarIcons.h"
#include "view/platform/QtStrings.h"

namespace {
// Dialog units of the strip's template to pixels of its 8-point face.
int Dx(int units) {
  // Integer division drops the fraction: 115 units give 172 pixels here, and 54 units in Dy give
  // 87.
  return units * 3 / 2;
}
int Dy(int units) {
  return units * 13 / 8;
}

// Controls that move right, and those that grow, when the pane gets wider.
constexpr int32_t kMoving[] = {
    CLMBrainStorm::kAdd,         CLMBrainStorm::kLabelTimer, CLMBrainStorm::kLabelFinish,
    CLMBrainStorm::kColon1,      CLMBrainStorm::kColon2,     CLMBrainStorm::kLineVertical,
    CLMBrainStorm::kIconTimer,   CLMBrainStorm::kIconFinish, CLMBrainStorm::kFinish,
    CLMBrainStorm::kTimerButton, CLMBrainStorm::kHours,      CLMBrainStorm::kMinutes,
    CLMBrainStorm::kSeconds};
// Ids in neither list, such as the labels and icons at the left, keep their place at any width.
constexpr int32_t kGrowing[] = {CLMBrainStorm::kLineHorizontal, CLMBrainStorm::kIdeaEdit,
                                CLMBrainStorm::kThemeEdit};

QLabel* Icon(QWidget* parent, int32_t commandId) {
  auto* label = new QLabel(parent);
  label->setPixmap(LMToolbarIcon(commandId).pixmap(24, 24));
  return label;
}
}  // namespace

// One flag for the whole program, returned by reference so that it can be set before a strip
// exists. The next TogglePanel reads it and clears it.
bool& CLMBrainStorm::StartupRequest() {
  static bool requested = false;
  return requested;
}

CLMBrainStorm::CLMBrainStorm(QWidget* parent)
    : QWidget(parent), countdown_(std::make_unique<CLMCountdown>(500)) {
  setObjectName(QStringLiteral("BrainStorm"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  themeText_ = QString::fromLatin1(kThemeHint);

  themeEdit_ = new QLineEdit(this);
  themeEdit_->setAlignment(Qt::AlignCenter);
  QFont themeFont(QStringLiteral("Liberation Serif"));
  themeFont.setStyleHint(QFont::Serif);
  themeFont.setPixelSize(26);
  themeEdit_->setFont(themeFont);
  Place(kThemeEdit, themeEdit_, 115, 7, 218, 29);

  auto timeField = [this](int32_t id, int x) {
    auto* field = new QLineEdit(QStringLiteral("00"), this);
    field->setAlignment(Qt::AlignRight);
    // Each field takes 0 to 99999, so the validator does not hold minutes and seconds to 59.
    field->setValidator(new QIntValidator(0, 99999, field));
    Place(id, field, x, 17, 18, 12);
    return field;
  };
  QLineEdit* hours = timeField(kHours, 462);
  QLineEdit* minutes = timeField(kMinutes, 488);
  QLineEdit* seconds = timeField(kSeconds, 514);

  timerButton_ = new QToolButton(this);
  timerButton_->setIcon(LMToolbarIcon(lmcmd::kTimerStart));
  timerButton_->setIconSize(QSize(16, 16));
  timerButton_->setToolTip(QStringLiteral("Start or stop the timer"));
  Place(kTimerButton, timerButton_, 537, 17, 18, 14);

  ideaEdit_ = new QLineEdit(QString::fromLatin1(kIdeaHint), this);
  ideaEdit_->setAlignment(Qt::AlignCenter);
  Place(kIdeaEdit, ideaEdit_, 115, 54, 158, 14);
  add_ = new QPushButton(QStringLiteral("Add"), this);
  Place(kAdd, add_, 283, 54, 50, 14);
  Place(kFinish, new QPushButton(QStringLiteral("Finish Brainstorming"), this), 462, 55, 81, 14);

  Place(kLabelTheme, new QLabel(QStringLiteral("Enter theme of Brainstorm:"), this), 23, 17, 88, 8);
  Place(kIconTheme, Icon(this, lmcmd::kBrainstorming), 7, 16, 20, 20);
  Place(kLabelTimer,
        new QLabel(QStringLiteral("Set time and start\nTimer for Brainstorming:"), this), 372, 15,
        80, 16);
  Place(kIconTimer, Icon(this, lmcmd::kTimerStart), 356, 18, 20, 20);
  Place(kLabelIdeas, new QLabel(QStringLiteral("Enter all your ideas:"), this), 23, 56, 65, 8);
  Place(kIconIdeas, Icon(this, lmcmd::kTopicAdd), 7, 55, 20, 20);
  Place(kLabelFinish,
        new QLabel(QStringLiteral("Finish Brainstorming and\norganize your ideas:"), this), 372, 52,
        83, 17);
  Place(kIconFinish, Icon(this, lmcmd::kArrangeButton), 356, 55, 20, 20);
  auto line = [this](int32_t id, QFrame::Shape shape, int x, int y, int w, int h) {
    auto* frame = new QFrame(this);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    Place(id, frame, x, y, w, h);
  };
  line(kLineVertical, QFrame::VLine, 343, 7, 1, 62);
  line(kLineHorizontal, QFrame::HLine, 7, 44, 547, 1);
  for (int32_t id : {kColon1, kColon2}) {
    auto* colon = new QLabel(QStringLiteral(":"), this);
    colon->setAlignment(Qt::AlignCenter);
    Place(id, colon, id == kColon1 ? 480 : 506, 18, 8, 8);
  }

  countdown_->SetFields(hours, minutes, seconds);
  // 600 seconds make a start value of ten minutes.
  countdown_->SetStartSeconds(600);
  countdown_->ResetFields();
  countdown_->onColons = [this](bool shown) {
    // Tied to shown_, so that a tick of the countdown cannot bring the colons back while the strip
    // is hidden.
    Control(kColon1)->setVisible(shown_ && shown);
    Control(kColon2)->setVisible(shown_ && shown);
  };
  countdown_->onRunningChanged = [hours, minutes, seconds](bool running) {
    // The time can be edited only while the countdown stands still.
    for (QLineEdit* f : {hours, minutes, seconds}) f->setEnabled(!running);
  };
  countdown_->onTimeUp = [] {
    if (GetFrameHooks().showMessage) {
      GetFrameHooks().showMessage(QString::fromLatin1(CLMCountdown::kTimeUp));
    }
  };
  connect(timerButton_, &QToolButton::clicked, this, [this] { countdown_->Toggle(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddIdea(); });
  connect(static_cast<QPushButton*>(Control(kFinish)), &QPushButton::clicked, this,
          [this] { Finish(); });
  // Runs on each change, also when the code clears the field; the controller then gets an empty
  // idea and Add is disabled.
  connect(ideaEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    add_->setEnabled(!text.isEmpty());
    if (ILMViewController* c = controller ? controller() : nullptr) {
      c->SetPendingIdea(FromQString(text));
    }
  });
  connect(ideaEdit_, &QLineEdit::returnPressed, this, [this] { AddIdea(); });
  connect(themeEdit_, &QLineEdit::returnPressed, this, [this] { ThemeEntered(); });
  ideaEdit_->installEventFilter(this);

  // The width the template was laid out for: the right edge of the timer button at 555 units, or
  // 832 pixels, plus a margin of 7, makes 839. Layout measures its first change from here.
  referenceWidth_ = Dx(537 + 18) + 7;
  for (auto& [id, widget] : controls_) widget->setVisible(false);
}

CLMBrainStorm::~CLMBrainStorm() = default;

// Each control has to be placed through here, or it would be missed when the strip is shown,
// hidden or resized. The size is kept to at least one pixel.
void CLMBrainStorm::Place(int32_t id, QWidget* widget, int x, int y, int w, int h) {
  widget->setGeometry(Dx(x), Dy(y), std::max(1, Dx(w)), std::max(1, Dy(h)));
  widget->setObjectName(QStringLiteral("BrainStorm%1").arg(id));
  controls_[id] = widget;
}

// Gives null for an id that was not placed. Layout uses the result unchecked, so each id in
// kMoving and kGrowing must be placed in the constructor.
QWidget* CLMBrainStorm::Control(int32_t id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void CLMBrainStorm::SetSound(ILMSoundPlayer* sound) {
  countdown_->SetSound(sound);
}

void CLMBrainStorm::SetMapView(QWidget* mapView) {
  mapView_ = mapView;
  if (mapView_ != nullptr) mapView_->setParent(this);
  Layout();
}

void CLMBrainStorm::Layout() {
  // Without a map the controls are not moved either; referenceWidth_ keeps its value, so the next
  // call with a map makes up the whole difference.
  if (mapView_ == nullptr) return;
  const int top = shown_ ? kMapTop : 0;
  mapView_->setGeometry(0, top, width(), std::max(0, height() - top));
  mapView_->update();
  const int w = width();
  if (referenceWidth_ < 1 || w < 1) return;
  // Going from 839 to 1039 gives 200: Add moves 200 pixels to the right, and the idea field grows
  // from 237 to 437.
  const int delta = w - referenceWidth_;
  // When the idea field would get too narrow, the controls stay where they are and referenceWidth_
  // is not updated, so a later widening still counts from the width they were last laid out for.
  if (ideaEdit_->width() + delta < kMinIdeaWidth) return;
  for (int32_t id : kMoving) {
    QWidget* c = Control(id);
    c->move(c->x() + delta, c->y());
  }
  for (int32_t id : kGrowing) {
    QWidget* c = Control(id);
    c->resize(c->width() + delta, c->height());
  }
  referenceWidth_ = w;
}

void CLMBrainStorm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void CLMBrainStorm::TogglePanel() {
  countdown_->Stop();
  shown_ = !shown_;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(mapView_)) {
    area->setFrameShape(shown_ ? QFrame::Box : QFrame::NoFrame);
  }
  if (shown_) {
    // The field may still show the hint, which is no idea; the next change of its text enables
    // Add.
    add_->setEnabled(false);
    countdown_->ResetFields();
  }
  Layout();
  for (auto& [id, widget] : controls_) widget->setVisible(shown_);
  ILMViewController* c = controller ? controller() : nullptr;
  SXString mainTopic;
  // On a start-up request the map's main topic is not read, and the theme field shows the text
  // kept so far, at first the hint.
  if (!StartupRequest() && c != nullptr && c->GetMainTopicText(mainTopic)) {
    themeText_ = ToQString(mainTopic);
  }
  themeEdit_->setText(themeText_);
  StartupRequest() = false;
}

void CLMBrainStorm::FocusTheme() {
  if (!shown_) return;
  themeEdit_->setFocus(Qt::OtherFocusReason);
  themeEdit_->selectAll();
}

void CLMBrainStorm::FocusIdea() {
  if (!shown_) return;
  ideaEdit_->setFocus(Qt::OtherFocusReason);
  ideaEdit_->selectAll();
}

void CLMBrainStorm::ThemeEntered() {
  themeText_ = themeEdit_->text();
  if (ILMViewController* c = controller ? controller() : nullptr) {
    c->SetMainTopicText(FromQString(themeText_));
  }
  ideaEdit_->setFocus(Qt::OtherFocusReason);
}

// Passes no text itself: the controller already has it from the field's change signal. The field
// must be cleared after the topic is added, because clearing sends an empty idea to the
// controller. Empty text and the untouched hint add nothing.
void CLMBrainStorm::AddIdea() {
  if (ideaEdit_->text().isEmpty() || ideaEdit_->text() == QString::fromLatin1(kIdeaHint)) return;
  if (ILMViewController* c = controller ? controller() : nullptr) c->AddBrainstormTopic();
  ideaEdit_->clear();
  ideaEdit_->setFocus(Qt::OtherFocusReason);
}

void CLMBrainStorm::Finish() {
  countdown_->Stop();
  // The strip is not hidden here; that is left to onFinish, which is called only while the strip
  // is shown.
  if (shown_ && onFinish) onFinish();
}

bool CLMBrainStorm::eventFilter(QObject* watched, QEvent* event) {
  // The hint goes away when the idea field gets the focus.
  if (watched == ideaEdit_ && event->type() == QEvent::FocusIn &&
      ideaEdit_->text() == QString::fromLatin1(kIdeaHint)) {
    ideaEdit_->clear();
  }
  // The focus event is passed on, so the field still handles it as usual.
  return QWidget::eventFilter(watched, event);
}

void CLMBrainStorm::keyPressEvent(QKeyEvent* event) {
  // Escape in a field of the strip ends the session; the map's own editor keeps its Escape.
  const QWidget* focus = focusWidget();
  // isAncestorOf is false for the widget itself, so the map view is compared on its own as well.
  const bool inMap = mapView_ != nullptr && focus != nullptr &&
                     (focus == mapView_ || mapView_->isAncestorOf(focus));
  if (event->key() == Qt::Key_Escape && shown_ && !inMap) {
    Finish();
    // Returns without the base class, so this Escape does not travel on to the parent widget.
    return;
  }
  QWidget::keyPressEvent(event);
}
