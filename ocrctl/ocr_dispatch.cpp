/*
 * Translates numbered automation calls into typed OcrControl calls and passes the window's signals
 * back to the host as numbered events. invoke is the outer shell that catches exceptions;
 * invokeChecked picks the case by id, reads the arguments through Args and stores the answer only
 * when the case has finished. The constructor hands the control callbacks that reach back into
 * this object, and the destructor takes them away before it deletes the widgets. The window is
 * built on the first call of window(), so code that uses it tests the pointer first, and the
 * control also works with no window.
 */
#include "ocrctl/ocr_dispatch.h"

#include "ocrctl/pattern_dlg.h"
#include "ocrctl/property_page.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>

#include <array>
#include <initializer_list>
#include <stdexcept>

namespace ocrctl {

using platform::DispatchKind;
using platform::Variant;

namespace {

// Thrown inside the adaptor only, and turned into the automation codes
// before Invoke returns.
struct DispatchError {
  // invoke returns this value to the host unchanged.
  std::int32_t code;
};

// A checked view of the caller's arguments. It owns nothing, so the arguments must outlive it;
// each accessor throws DispatchError instead of returning a default, which lets the switch cases
// read values without testing them.
class Args {
 public:
  explicit Args(std::span<const Variant> args) : args_(args) {}
  // The count must match exactly: one argument too many is refused just like one too few, so there
  // are no optional arguments.
  void need(std::size_t n) const {
    if (args_.size() != n) throw DispatchError{platform::kDispBadParamCount};
  }
  std::int16_t shortAt(std::size_t i) const {
    std::int16_t v = 0;
    // The index is tested first, so a short list never leads to a read past the end of the span.
    if (i >= args_.size() || !args_[i].toShort(&v)) throw DispatchError{platform::kDispTypeMismatch};
    return v;
  }
  std::int32_t longAt(std::size_t i) const {
    std::int32_t v = 0;
    if (i >= args_.size() || !args_[i].toLong(&v)) throw DispatchError{platform::kDispTypeMismatch};
    return v;
  }
  std::string textAt(std::size_t i) const {
    if (i >= args_.size() || args_[i].text() == nullptr) throw DispatchError{platform::kDispTypeMismatch};
    // Returns a copy, so the text does not depend on the lifetime of the argument.
    return *args_[i].text();
  }
  // An out-parameter; a missing reference is allowed (the value is dropped).
  std::int16_t* shortRefAt(std::size_t i) const {
    // A position past the end is a wrong count here, not a type mismatch as in the value
    // accessors. After a matching need(n) neither can happen for an index below n.
    if (i >= args_.size()) throw DispatchError{platform::kDispBadParamCount};
    return args_[i].shortRef();
  }

 private:
  std::span<const Variant> args_;
};

}  // namespace

// With CustomizeWindowHint only the hints named here apply, so there is a title bar but no close
// button. The dialog keeps a reference to the control, which must outlive it.
RecognitionStopDlg::RecognitionStopDlg(OcrControl& control, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), control_(control) {
  setObjectName(QStringLiteral("stopMojiBox"));
  setModal(false);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* text = new QLabel(QStringLiteral("日本語認識中..."), this);
  auto* stop = new QPushButton(QStringLiteral("中止"), this);
  stop->setObjectName(QStringLiteral("IDOK"));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(icon);
  layout->addWidget(text, 1);
  layout->addWidget(stop);
  // The click only passes the request on. The dialog stays on the screen until
  // OcrDispatch::stopDialog is called with a negative value and deletes it.
  connect(stop, &QPushButton::clicked, this, [this] { control_.requestStop(); });
}

// QDialog sends Escape here. The base method is not called, because it would hide the dialog while
// recognition may still be working towards its stop.
void RecognitionStopDlg::reject() { control_.requestStop(); }

namespace {

// The stock border: none, or a single line.
void applyBorderStyle(QFrame& frame, short style) {
  // Only 1 draws a line; any other number falls through to no frame.
  if (style == 1) {
    frame.setFrameStyle(QFrame::Box | QFrame::Plain);
    frame.setLineWidth(1);
  } else {
    frame.setFrameStyle(QFrame::NoFrame);
  }
}

// Dialog 1: the control's name and version.
int runAboutBox(QWidget* parent, const DialogRunner& runner) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("dlg1"));
  dialog.setWindowTitle(QStringLiteral("ZEQOCR30 のバージョン情報"));
  dialog.setFont(controlDialogFont());
  auto* icon = new QLabel(&dialog);
  icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* text = new QLabel(QStringLiteral("ZEQOCR30 OCR コントロール\nバージョン 3.0"), &dialog);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setDefault(true);
  // accept ends the modal run; the caller in invokeChecked ignores the result, so closing the box
  // another way makes no difference.
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QHBoxLayout(&dialog);
  layout->addWidget(icon);
  layout->addWidget(text, 1);
  layout->addWidget(ok);
  return runDialog(dialog, runner);
}

}  // namespace

namespace {

// The control's window, its stop dialog and the events they live on belong
// to the application's thread. A host that drives the control from another
// thread gets the recognition core alone: nothing is drawn, shown or pumped.
bool onWindowThread() {
  // Without an application object there is no window thread, so the answer is false and the
  // callbacks that ask here do nothing.
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

// The callbacks capture this and look at window_ at the time of the call, so they can be installed
// before a window exists and start to work once one is created. Each one checks the thread as
// well, since recognition may run on a thread that must not touch widgets.
OcrDispatch::OcrDispatch() {
  control_.setRepaint([this] {
    if (window_ && onWindowThread()) window_->refresh();
  });
  control_.setHighlightShown([this] {
    if (window_ && onWindowThread()) window_->showHighlight();
  });
  control_.setStopDialog([this](int visible) {
    if (onWindowThread()) stopDialog(visible);
  });
  control_.setRecognitionProgress([this](int left, int top, int right, int bottom, std::uint32_t colour) {
    // The right and bottom edges come in as exclusive, while a QRect built from two points
    // includes both. Left 10 and right 20 therefore become columns 10 to 19, a width of 10.
    if (window_ && onWindowThread())
      window_->addLineFrame(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), colour);
  });
  // Between the lines the host's window stays live.
  control_.setLinePump([] {
    // The events handled here can bring a new invoke while recognition is still under way. The
    // dialog cases in invokeChecked test for the Recognising state for such calls.
    if (onWindowThread()) QCoreApplication::processEvents();
  });
}

OcrDispatch::~OcrDispatch() {
  // The callbacks go first: they capture this, and control_ is a member that is destroyed only
  // after this body has run. A late call would otherwise reach widgets that are already deleted.
  control_.setRepaint({});
  control_.setHighlightShown({});
  control_.setStopDialog({});
  control_.setRecognitionProgress({});
  control_.setLinePump({});
  // The stop dialog may be a child of the window, so it is deleted before its parent. Both are
  // QPointers, which turn null when Qt has already destroyed the widget, and deleting null does
  // nothing.
  delete stopDialog_.data();
  delete window_.data();
}

void OcrDispatch::stopDialog(int visible) {
  // Deleting the dialog also clears the QPointer, and that is how the next call recognises a new
  // run.
  if (visible < 0) {
    delete stopDialog_.data();
    return;
  }
  // A new run starts: the frames of the last one go.
  if (!stopDialog_ && window_) window_->clearLineFrames();
  // The parent is null when no window has been created; the dialog is then a window of its own.
  if (!stopDialog_) stopDialog_ = new RecognitionStopDlg(control_, window_.data());
  // With 0 the dialog is created but not shown, and one already visible stays visible. For the
  // calls 0, 1, -1 the line frames are cleared at 0 only, because at 1 the dialog already exists.
  if (visible != 1) return;
  // The size has to be settled before the centre of the dialog is used below.
  stopDialog_->adjustSize();
  if (window_) {
    const QRect frame = window_->frameGeometry();
    // The geometry of a top-level window is in screen coordinates, but that of an embedded one is
    // relative to its parent and has to be mapped.
    const QPoint centre = window_->isWindow() ? frame.center() : window_->mapToGlobal(window_->rect().center());
    // A dialog of 200 by 80 has its centre at (99, 39), so a target centre of (500, 400) puts its
    // corner at (401, 361).
    stopDialog_->move(centre - stopDialog_->rect().center());
  }
  stopDialog_->show();
}

// Creates the window on first use and returns the same one afterwards. If a host's parent widget
// has destroyed it, the QPointer is null and the next call builds and connects a new one.
QWidget* OcrDispatch::window() {
  if (!window_) {
    // Created without a parent. The destructor deletes it through the QPointer, whether or not the
    // host has placed it inside another widget since.
    window_ = new OcrControlWindow(control_);
    control_.setWindow(window_.data());
    applyBorderStyle(*window_, control_.borderStyle);
    // The events go out synchronously from the window's input handlers.
    auto rectArgs = [](int number, const QRect& r) {
      // The area number goes out as 16 bits and the edges as 32 bits. QRect edges are inclusive:
      // left 10 with width 100 is reported as right 109.
      return std::array<Variant, 5>{Variant(static_cast<std::int16_t>(number)), Variant(std::int32_t{r.left()}),
                                    Variant(std::int32_t{r.top()}), Variant(std::int32_t{r.right()}),
                                    Variant(std::int32_t{r.bottom()})};
    };
    // Builds a list of 16-bit values for the events that carry only numbers; its length follows
    // the number of values given.
    auto shortArgs = [](std::initializer_list<int> values) {
      std::vector<Variant> v;
      for (int x : values) v.emplace_back(static_cast<std::int16_t>(x));
      return v;
    };
    // The window is both sender and context, so these connections end with it. The argument list
    // is a temporary that lives until fire returns, which is enough for a synchronous call.
    QObject::connect(window_.data(), &AreaView::areaCreated, window_.data(),
                     [this, rectArgs](int n, const QRect& r) { fire(event::kAreaCreated, rectArgs(n, r)); });
    QObject::connect(window_.data(), &AreaView::areaModified, window_.data(),
                     [this, rectArgs](int n, const QRect& r) { fire(event::kAreaModified, rectArgs(n, r)); });
    QObject::connect(window_.data(), &AreaView::areaDeleted, window_.data(),
                     [this, shortArgs](int n) { fire(event::kAreaDeleted, shortArgs({n})); });
    QObject::connect(window_.data(), &AreaView::activeAreaChanged, window_.data(),
                     [this, shortArgs](int n) { fire(event::kActiveAreaChanged, shortArgs({n})); });
    QObject::connect(window_.data(), &AreaView::areaNoChanged, window_.data(), [this, shortArgs](int from, int to) {
      fire(event::kAreaNoChanged, shortArgs({from, to}));
    });
    QObject::connect(window_.data(), &AreaView::viewScrolled, window_.data(), [this, shortArgs](int bar, int amount) {
      fire(event::kViewScrolled, shortArgs({bar, amount}));
    });
  }
  return window_.data();
}

// Without a sink the event is dropped. The sink belongs to the host and is not deleted here; the
// arguments are a view that is valid only during the call.
void OcrDispatch::fire(int dispid, std::span<const Variant> args) {
  if (sink_ != nullptr) sink_->fire(dispid, args);
}

// An exception leaving a noexcept function would end the program, so both handlers are needed. On
// failure the result is left as the caller passed it.
std::int32_t OcrDispatch::invoke(int dispid, DispatchKind kind, std::span<const Variant> args,
                                 Variant* result) noexcept {
  try {
    return invokeChecked(dispid, kind, args, result);
  } catch (const DispatchError& e) {
    return e.code;
  } catch (...) {
    // Any other exception, including one from within the control or a dialog, reaches the host as
    // a type mismatch.
    return platform::kDispTypeMismatch;
  }
}

std::int32_t OcrDispatch::invokeChecked(int dispid, DispatchKind kind, std::span<const Variant> args,
                                        Variant* result) {
  Args a(args);
  OcrControl& c = control_;
  Variant out;
  const bool get = kind == DispatchKind::PropertyGet;
  const bool put = kind == DispatchKind::PropertyPut;
  // A property: get answers the value, put takes one argument.
  auto shortProperty = [&](auto getter, auto setter) {
    if (get) {
      a.need(0);
      out = static_cast<std::int16_t>(getter());
    } else if (put) {
      a.need(1);
      setter(a.shortAt(0));
    } else {
      throw DispatchError{platform::kDispUnknownName};
    }
  };
  auto longProperty = [&](auto getter, auto setter) {
    if (get) {
      a.need(0);
      out = static_cast<std::int32_t>(getter());
    } else if (put) {
      a.need(1);
      setter(a.longAt(0));
    } else {
      throw DispatchError{platform::kDispUnknownName};
    }
  };
  // The kind is tested before the count, so reading a method id as a property gives an unknown
  // name whatever arguments come with it.
  auto method = [&](std::size_t n) {
    if (kind != DispatchKind::Method) throw DispatchError{platform::kDispUnknownName};
    a.need(n);
  };
  // A property the control only stores; setting it marks the control modified.
  auto storedShort = [&](short& field) {
    shortProperty([&] { return field; }, [&](short v) { field = v; c.markModified(); });
  };
  auto storedLong = [&](std::int32_t& field) {
    longProperty([&] { return field; }, [&](std::int32_t v) { field = v; c.markModified(); });
  };
  // For properties whose value cannot be set: a put is still checked and marks the control
  // modified, but the number is dropped and the next get answers as before.
  auto markOnly = [&](short) { c.markModified(); };
  // Accepts a put, reports success and changes nothing, not even the modified mark.
  auto nothing = [](auto) {};

  namespace id = dispid;
  switch (dispid) {
    case id::kDrawWidth: shortProperty([&] { return c.drawWidth(); }, markOnly); break;
    case id::kDrawHeight: shortProperty([&] { return c.drawHeight(); }, markOnly); break;
    case id::kDrawDpi: shortProperty([&] { return c.drawDpi(); }, [&](short v) { c.setDrawDpi(v); }); break;
    case id::kDispScale: shortProperty([&] { return c.dispScale(); }, [&](short v) { c.setDispScale(v); }); break;
    case id::kForm: shortProperty([&] { return c.form(); }, [&](short v) { c.setForm(v); }); break;
    case id::kLanguage: shortProperty([&] { return c.language(); }, [&](short v) { c.setLanguage(v); }); break;
    case id::kLetterDirection:
      shortProperty([&] { return c.letterDirection(); }, [&](short v) { c.setLetterDirection(v); });
      break;
    case id::kInsertCRMode:
      shortProperty([&] { return c.insertCrMode(); }, [&](short v) { c.setInsertCrMode(v); });
      break;
    case id::kBlancOutMode:
      shortProperty([&] { return c.blancOutMode(); }, [&](short v) { c.setBlancOutMode(v); });
      break;
    case id::kCharAttr: shortProperty([&] { return c.charAttr(); }, [&](short v) { c.setCharAttr(v); }); break;
    case id::kActiveId: shortProperty([&] { return c.activeId(); }, [&](short v) { c.setActiveId(v); }); break;
    case id::kRcgNum: shortProperty([&] { return c.rcgNum(); }, nothing); break;
    // The four edges share one setter, told apart by index: 0 left, 1 top, 2 right, 3 bottom.
    case id::kRcgLeft: shortProperty([&] { return c.rcgLeft(); }, [&](short v) { c.setRcgEdge(0, v); }); break;
    case id::kRcgTop: shortProperty([&] { return c.rcgTop(); }, [&](short v) { c.setRcgEdge(1, v); }); break;
    case id::kRcgRight: shortProperty([&] { return c.rcgRight(); }, [&](short v) { c.setRcgEdge(2, v); }); break;
    case id::kRcgBottom: shortProperty([&] { return c.rcgBottom(); }, [&](short v) { c.setRcgEdge(3, v); }); break;
    case id::kActiveColor: storedLong(c.activeColor); break;
    case id::kRcgFieldColor: storedLong(c.rcgFieldColor); break;
    case id::kCreateColor: storedLong(c.createColor); break;
    case id::kActivePensize: storedShort(c.activePensize); break;
    case id::kRcgFieldPensize: storedShort(c.rcgFieldPensize); break;
    case id::kCreatePensize: storedShort(c.createPensize); break;
    case id::kRcgJpnColor: storedLong(c.rcgJpnColor); break;
    case id::kRcgEngColor: storedLong(c.rcgEngColor); break;
    case id::kShowCancel: storedShort(c.showCancel); break;
    case id::kVersion: longProperty([&] { return c.version(); }, nothing); break;
    case id::kDispOffset: longProperty([&] { return c.dispOffset(); }, nothing); break;
    // Stored directly and not through storedLong, so setting it does not mark the control
    // modified.
    case id::kBetterMode: longProperty([&] { return c.betterMode; }, [&](std::int32_t v) { c.betterMode = v; }); break;
    case id::kUsrPatName:
    case id::kPatTempDir:
      if (get) {
        a.need(0);
        out = dispid == id::kUsrPatName ? c.usrPatName() : c.patTempDir();
      } else if (put) {
        a.need(1);
        if (dispid == id::kUsrPatName) c.setUsrPatName(a.textAt(0));
        else c.setPatTempDir(a.textAt(0));
      } else {
        throw DispatchError{platform::kDispUnknownName};
      }
      break;
    case id::kPatNum: shortProperty([&] { return c.patNum(); }, markOnly); break;
    case id::kSpecNum: shortProperty([&] { return c.specNum(); }, [&](short v) { c.setSpecNum(v); }); break;

    // In the method cases the control's own return code becomes the result, while invoke itself
    // reports kDispOk. A host has to look at both.
    case id::kInitOcr: method(1); out = c.InitOcr(a.textAt(0)); break;
    case id::kLoadImageFile: method(1); out = c.LoadImageFile(a.textAt(0)); break;
    case id::kSetImageHandle: method(1); out = c.SetImageHandle(a.longAt(0)); break;
    case id::kSkewAuto: method(0); out = c.SkewAuto(); break;
    case id::kRotate: method(1); out = c.Rotate(a.shortAt(0)); break;
    case id::kDoLayout: method(0); out = c.DoLayout(); break;
    case id::kShowParamSet:
      method(0);
      // Refused while recognition runs, since the line pump can deliver this call in the middle of
      // it. The refusal is an ordinary result, not a dispatch error.
      if (c.state() == State::Recognising) {
        out = code::kNotReady;
        break;
      }
      out = showPropertySheet(*this, window_.data(), dialogRunner_);
      // The frames are drawn on the viewport: their colours and pen widths
      // may have changed.
      if (window_) window_->viewport()->update();
      break;
    case id::kDoRecognize: method(0); out = c.DoRecognize(); break;
    case id::kGetOcrResult: method(0); out = c.GetOcrResult(); break;
    // The arguments are converted before the control is called, so a wrong type in the last one
    // leaves the areas unchanged.
    case id::kSetRcgRect: method(4); out = c.SetRcgRect(a.shortAt(0), a.shortAt(1), a.shortAt(2), a.shortAt(3)); break;
    case id::kDeleteRcgRect: method(1); out = c.DeleteRcgRect(a.shortAt(0)); break;
    case id::kModifyRcgRect:
      method(5);
      out = c.ModifyRcgRect(a.shortAt(0), a.shortAt(1), a.shortAt(2), a.shortAt(3), a.shortAt(4));
      break;
    case id::kDeleteAllRcgRect: method(0); out = c.DeleteAllRcgRect(); break;
    case id::kGetRcgRect:
      method(5);
      out = c.GetRcgRect(a.shortAt(0), a.shortRefAt(1), a.shortRefAt(2), a.shortRefAt(3), a.shortRefAt(4));
      break;
    case id::kGetResultRectHandle: {
      method(1);
      out = static_cast<std::int32_t>(c.GetResultRectHandle(a.shortRefAt(0)));
      break;
    }
    case id::kGetRcgCandidate: method(1); out = c.GetRcgCandidate(a.shortAt(0)); break;
    case id::kSetSyncPos: method(1); out = c.SetSyncPos(a.shortAt(0)); break;
    case id::kGetResultRect:
      method(5);
      out = c.GetResultRect(a.shortAt(0), a.shortRefAt(1), a.shortRefAt(2), a.shortRefAt(3), a.shortRefAt(4));
      break;
    case id::kRegistPat:
      method(5);
      out = c.RegistPat(a.shortAt(0), a.shortAt(1), a.shortAt(2), a.shortAt(3), a.shortAt(4));
      break;
    case id::kUpdatePat: method(2); out = c.UpdatePat(a.shortAt(0), a.shortAt(1)); break;
    case id::kDeletePat: method(1); out = c.DeletePat(a.shortAt(0)); break;
    case id::kSavePatFile: method(0); out = c.SavePatFile(); break;
    case id::kLoadPatImageSection: method(0); out = c.LoadPatImageSection(); break;
    case id::kUnloadPatImageSection: method(0); out = c.UnloadPatImageSection(); break;
    case id::kUserPatMant:
      method(0);
      // The same refusal as for ShowParamSet: the pattern dialog does not open during recognition.
      out = c.state() == State::Recognising ? code::kNotReady : runPatternManagement(c, dialogRunner_);
      break;
    case id::kGetPatInfo:
      method(4);
      out = c.GetPatInfo(a.shortAt(0), a.shortRefAt(1), a.shortRefAt(2), a.shortRefAt(3));
      break;
    case id::kGetPatImage: method(1); out = static_cast<std::int32_t>(c.GetPatImage(a.shortAt(0))); break;
    case id::kGetConfLevelHandle:
      method(1);
      out = static_cast<std::int32_t>(c.GetConfLevelHandle(a.shortRefAt(0)));
      break;
    case id::kGetConfLevel: method(2); out = c.GetConfLevel(a.shortAt(0), a.shortAt(1)); break;
    case id::kSkewAutoEx: method(3); out = c.SkewAutoEx(a.shortRefAt(0), a.shortRefAt(1), a.shortRefAt(2)); break;
    case id::kGetImageHandle: method(0); out = static_cast<std::int32_t>(c.GetImageHandle()); break;
    case id::kBorderStyle:
      shortProperty([&] { return c.borderStyle; },
                    [&](short v) {
                      // Anything but 1 is stored as 0, so putting 5 reads back as 0. With no
                      // window yet, window() applies the stored style later.
                      c.borderStyle = v == 1 ? 1 : 0;
                      c.markModified();
                      if (window_) applyBorderStyle(*window_, c.borderStyle);
                    });
      break;
    case id::kRefresh:
      method(0);
      // repaint draws before the call returns, whereas the update after ShowParamSet only queues a
      // paint.
      if (window_) window_->viewport()->repaint();
      break;
    case id::kAboutBox:
      method(0);
      runAboutBox(window_.data(), dialogRunner_);
      break;
    default: return platform::kDispUnknownName;
  }
  // A caller may pass no result. Puts, Refresh and AboutBox leave out as it was constructed, and
  // that value is what gets stored.
  if (result != nullptr) *result = std::move(out);
  return platform::kDispOk;
}

}  // namespace ocrctl
