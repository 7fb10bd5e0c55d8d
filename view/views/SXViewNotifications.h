/*
 * Carries platform events to framework views as plain objects with public fields: the sender
 * builds one with a kind and its inputs, a view reads them, and any answer is written back into
 * the same object for the sender to read. Kind numbers belong to their own class, so 4 is a page
 * to print in one, a left button press in another and the start of a drop in a third. Nothing here
 * checks a kind or its fields against each other. Constructors fill the inputs, while answer
 * fields start at a default that stands if no view responds.
 */
#pragma once
// The notifications a platform view hands to framework views: one class per kind of input, each
// both the event and the form the views write their answers into.

#include <cstdint>

#include "framework/core/SXString.h"
#include "framework/notify/CSXNotification.h"

// Used here only through pointers, so declarations are enough and this header needs neither
// definition.
class ITKGraphics;
class TKBMContext;

// Modifier bits of key and mouse notifications.
enum SXModifierBits : int32_t {
  // Separate bits, meant to be combined with OR and tested with AND: Shift with Ctrl gives 1 | 2 =
  // 3, so comparing for equality with one bit misses combinations.
  kSXModShift = 1,
  kSXModCtrl = 2,
  kSXModAlt = 4,
};

class CSXNotificationDraw : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationDraw)

 public:
  enum Kind : int32_t { kPaint = 0 };
  // Takes only the kind; the update rectangle and scroll offsets stay zero until the sender
  // assigns them.
  CSXNotificationDraw(int32_t kind = kPaint) : m_nKind(kind) {}

  int32_t m_nKind;
  // Window coordinates: left, top, right, bottom.
  double m_rUpdate[4] = {0, 0, 0, 0};
  double m_dScrollX = 0.0;
  double m_dScrollY = 0.0;
};

class CSXNotificationPrint : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationPrint)

 public:
  enum Kind : int32_t {
    kBeginPrinting = 0,
    kEndPrinting = 1,
    kReserved2 = 2,
    kReserved3 = 3,
    kPrintPage = 4,
    kPageCount = 5,
    kPreviewPage = 6,
  };
  // The default first of 0 is below the starting page of 1, so kinds that use a page or count need
  // it passed in.
  explicit CSXNotificationPrint(int32_t kind, int32_t first = 0, ITKGraphics* graphics = nullptr)
      : m_nKind(kind), m_nFirst(first), m_pGraphics(graphics) {}

  int32_t m_nKind;
  // Page number for kind 4; in/out count or page for kinds 5 and 6 (starts at 1).
  int32_t m_nFirst;
  // The page's graphics for kind 4.
  ITKGraphics* m_pGraphics;
};

class CSXNotificationKey : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationKey)

 public:
  enum Kind : int32_t { kKeyDown = 0, kKeyUp = 1, kChar = 2 };
  CSXNotificationKey(int32_t kind, int32_t keyCode, int32_t modifiers)
      : m_nKind(kind), m_nKeyCode(keyCode), m_nModifiers(modifiers) {}

  int32_t m_nKind;
  int32_t m_nKeyCode;
  int32_t m_nModifiers;
};

class CSXNotificationKeyMove : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationKeyMove)

 public:
  enum Kind : int32_t { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };
  CSXNotificationKeyMove(int32_t kind, int32_t modifiers)
      : m_nKind(kind), m_nModifiers(modifiers) {}

  int32_t m_nKind;
  int32_t m_nModifiers;
};

class CSXNotificationMouse : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationMouse)

 public:
  // The reserved entries keep the numbering regular: each button's release is its press plus 2, as
  // in 4 and 6, 7 and 9, 10 and 12.
  enum Kind : int32_t {
    kEnter = 0,
    kLeave = 1,
    kMove = 2,
    kLButtonDblClk = 3,
    kLButtonDown = 4,
    kReserved5 = 5,
    kLButtonUp = 6,
    kRButtonDown = 7,
    kReserved8 = 8,
    kRButtonUp = 9,
    kMButtonDown = 10,
    kReserved11 = 11,
    kMButtonUp = 12,
    kWheel = 13,
  };
  CSXNotificationMouse(int32_t kind, double x, double y, int32_t modifiers, int32_t extra = 0)
      : m_nKind(kind), m_dX(x), m_dY(y), m_nModifiers(modifiers), m_nExtra(extra) {}

  int32_t m_nKind;
  // Window coordinates as built; document coordinates once a view has routed it.
  double m_dX;
  // Routing overwrites this pair in place, so an object that has been routed must not be converted
  // as window coordinates again.
  double m_dY;
  int32_t m_nModifiers;
  // The signed wheel delta for kind 13; 0 otherwise.
  int32_t m_nExtra;
};

class CSXNotificationScroll : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationScroll)

 public:
  enum Kind : int32_t {
    kCanAutoScroll = 0,
    kAdjustX = 1,
    kAdjustY = 2,
    kScrolledX = 3,
    kScrolledY = 4,
  };
  enum How : int32_t { kDirect = 0, kByLine = 1, kByPage = 2 };
  // The result starts as a copy of the request, so a position no view adjusts comes back as asked:
  // a request of 120.0 yields 120.0.
  CSXNotificationScroll(int32_t kind, int32_t how = kDirect, double requested = 0.0)
      : m_nKind(kind), m_nHow(how), m_dRequested(requested), m_dResult(requested) {}

  int32_t m_nKind;
  int32_t m_nHow;
  double m_dRequested;
  // Starts false, so auto-scrolling counts as refused unless a view sets it.
  bool m_bAutoScrollAllowed = false;
  double m_dResult;
};

class CSXNotificationViewDelegate : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationViewDelegate)

 public:
  // Numbering starts at 6, so a zero kind matches none of these.
  enum Kind : int32_t { kApplyScrollFlags = 6, kDetachView = 7, kViewRequest = 8, kViewSize = 9 };
  CSXNotificationViewDelegate(int32_t kind, double first = 0.0, double second = 0.0,
                              int32_t value = 0)
      : m_nKind(kind), m_dFirst(first), m_dSecond(second), m_nValue(value) {}

  int32_t m_nKind;
  double m_dFirst;
  double m_dSecond;
  int32_t m_nValue;
};

class CSXNotificationDragNDrop : public CSXNotification {
  SX_DECLARE_RTTI(CSXNotificationDragNDrop)

 public:
  enum Kind : int32_t {
    kChooseFormat = 0,
    kDragEnter = 1,
    kDragOver = 2,
    kDragLeave = 3,
    kDropBegin = 4,
    kDropText = 5,
    kDropImage = 6,
    kDropData = 7,
    kDragText = 8,
    kDragImage = 9,
    kDragData = 10,
    kDragReenter = 11,
  };
  explicit CSXNotificationDragNDrop(int32_t kind) : m_nKind(kind) {}
  CSXNotificationDragNDrop(int32_t kind, const int32_t* formats, int32_t count)
      : m_nKind(kind), m_pFormats(formats), m_nFormatCount(count) {}
  // The pointer is stored and the list is not copied, so the caller's format array must outlive
  // the notification.
  CSXNotificationDragNDrop(int32_t kind, const int32_t* formats, int32_t count, double x, double y)
      : m_nKind(kind), m_pFormats(formats), m_nFormatCount(count), m_dX(x), m_dY(y) {}
  CSXNotificationDragNDrop(int32_t kind, TKBMContext* image, double x, double y)
      : m_nKind(kind), m_dX(x), m_dY(y), m_pDroppedImage(image) {}
  // The format id goes into m_nResult, which therefore serves as input here and as the answer when
  // choosing a format.
  CSXNotificationDragNDrop(int32_t kind, const void* data, int32_t size, int32_t format, double x,
                           double y)
      : m_nKind(kind), m_nResult(format), m_dX(x), m_dY(y), m_nSize(size), m_pDroppedData(data) {}
  // Pass coordinates as doubles: with literal integers, (kind, 0, 0) selects the format-list
  // overload, giving a null list and count 0 instead of a position.
  CSXNotificationDragNDrop(int32_t kind, double x, double y) : m_nKind(kind), m_dX(x), m_dY(y) {}
  CSXNotificationDragNDrop(int32_t kind, const SXString& text, double x, double y)
      : m_nKind(kind), m_dX(x), m_dY(y), m_sText(text) {}

  int32_t m_nKind;
  const int32_t* m_pFormats = nullptr;
  int32_t m_nFormatCount = 0;
  bool m_bAccepted = false;
  // Kind 0 out: the chosen format id (0 none); kind 7 in: the data's format id.
  int32_t m_nResult = 0;
  double m_dX = 0.0;
  double m_dY = 0.0;
  TKBMContext* m_pDroppedImage = nullptr;
  // No constructor sets this or m_pDragImage; both remain null until something assigns them after
  // construction.
  const void* m_pDragData = nullptr;
  TKBMContext* m_pDragImage = nullptr;
  int32_t m_nSize = 0;
  const void* m_pDroppedData = nullptr;
  SXString m_sText;
};
