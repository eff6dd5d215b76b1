// The module hexafala_atspi.so (atspi_window.h): the console window on the accessibility bus
// through ATK and its bridge.
//
// Every ATK object lives on one thread of this module, which owns GLib's default main context
// and does nothing but run it: the bridge's requests and our own updates are dispatched there
// as they come, with no polling, and without ever going through the window's event loop. The
// window's thread only copies what it presents into a shared record and attaches an idle source
// to that context, which wakes it; the bridge's thread then compares the record with what
// clients were last told and sends the events for the difference (one removed and one inserted
// span, the caret, the focus, a message box), after handing the bridge the keys pressed since,
// which the program has had already. Nothing the window does waits for this thread or for the
// bus.
//
// A second small thread looks for a screen reader among the applications on the bus (when the
// bridge is up and each time the window gets the focus), with a deadline on every call.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <dbus/dbus.h>
#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/accessible_text.h"
#include "platform/clients/atspi/atspi_window.h"
#include "platform/modules/module_entry.h"
#include "platform/core/platform.h"

namespace plat::atspi {

namespace {

using a11y::kCols;
using a11y::kRows;

// What the window has told, written by the window's thread and read by the bridge's.
struct Shared {
  std::mutex lock;
  uint8_t cells[kRows * kCols] = {};
  int caret = -1;
  a11y::CellGeometry geometry;
  bool focused = false, closed = false;
  bool messageUp = false;
  uint64_t messageSerial = 0;    // one more for each message box
  std::string caption, message;  // UTF-8
  std::string title;             // UTF-8
  std::vector<KeyInfo> keys;  // not yet handed to the bridge
  bool wakePending = false;
};

// What clients have been told, and the objects: the bridge's thread only.
struct Model {
  AtkObject* app = nullptr;
  AtkObject* frame = nullptr;
  AtkObject* terminal = nullptr;
  AtkObject* alert = nullptr;  // while a message box is up
  AtkObject* alertText = nullptr;
  std::u32string text, alertChars;
  uint64_t alertSerial = 0;
  int caret = 0;
  a11y::CellGeometry geometry;
  bool focused = false, closed = false;
  std::string program, title, toolkitVersion;
  struct Hook {
    guint signal = 0;
    gulong hook = 0;
  };
  std::vector<Hook> hooks;  // the bridge's listeners, by the id handed back (index + 1)
  struct KeyListener {
    AtkKeySnoopFunc f = nullptr;
    gpointer data = nullptr;
  };
  std::vector<KeyListener> keyListeners;  // by the id handed back (index + 1)
};

// The module's state: nothing in it is ever destroyed (the threads may outlive main).
struct AtspiModule {
  Shared* shared = nullptr;
  Model* model = nullptr;
  std::atomic<GMainContext*> context{nullptr};
  std::atomic<int> link{static_cast<int>(Link::Off)};
  std::atomic<bool> screenReader{false}, looked{false};
  bool started = false;
  // The screen reader watch: a request and its thread.
  std::mutex watchLock;
  std::condition_variable watchWake;
  bool watchWanted = false;
};

AtspiModule& M() {
  static AtspiModule* m = new AtspiModule;
  return *m;
}

Model& Mo() { return *M().model; }

// ---- The objects.

enum class Kind { App, Frame, Alert, Terminal, AlertText };

struct HxNode {
  AtkObject parent;
  Kind kind;
};
struct HxNodeClass {
  AtkObjectClass parent_class;
};
struct HxText {
  AtkObject parent;
  Kind kind;
};
struct HxTextClass {
  AtkObjectClass parent_class;
};

Kind KindOf(AtkObject* o) { return reinterpret_cast<HxNode*>(o)->kind; }

std::vector<AtkObject*> ChildrenOf(AtkObject* o) {
  Model& m = Mo();
  switch (KindOf(o)) {
    case Kind::App: {
      std::vector<AtkObject*> out;
      if (!m.closed) out.push_back(m.frame);
      if (m.alert) out.push_back(m.alert);
      return out;
    }
    case Kind::Frame: return {m.terminal};
    case Kind::Alert: return {m.alertText};
    default: return {};
  }
}

gint NChildren(AtkObject* o) { return static_cast<gint>(ChildrenOf(o).size()); }

AtkObject* RefChild(AtkObject* o, gint i) {
  std::vector<AtkObject*> c = ChildrenOf(o);
  if (i < 0 || i >= static_cast<gint>(c.size())) return nullptr;
  return ATK_OBJECT(g_object_ref(c[i]));
}

gint IndexInParent(AtkObject* o) {
  AtkObject* p = atk_object_get_parent(o);
  if (!p) return -1;
  std::vector<AtkObject*> c = ChildrenOf(p);
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i] == o) return static_cast<gint>(i);
  return -1;
}

AtkStateSet* RefStates(AtkObject* o) {
  Model& m = Mo();
  AtkStateSet* s = atk_state_set_new();
  // The objects exist while the window does: it is shown within a moment of being made.
  const bool live = !m.closed;
  const bool onTop = m.focused && !m.alert;
  auto add = [s](AtkStateType t) { atk_state_set_add_state(s, t); };
  switch (KindOf(o)) {
    case Kind::App:
      break;
    case Kind::Frame:
      add(ATK_STATE_ENABLED);
      add(ATK_STATE_SENSITIVE);
      add(ATK_STATE_RESIZABLE);
      if (live) add(ATK_STATE_SHOWING), add(ATK_STATE_VISIBLE);
      if (live && onTop) add(ATK_STATE_ACTIVE);
      break;
    case Kind::Terminal:
      add(ATK_STATE_ENABLED);
      add(ATK_STATE_SENSITIVE);
      add(ATK_STATE_FOCUSABLE);
      add(ATK_STATE_MULTI_LINE);
      if (live) add(ATK_STATE_SHOWING), add(ATK_STATE_VISIBLE);
      if (live && onTop) add(ATK_STATE_FOCUSED);
      break;
    case Kind::Alert:
      add(ATK_STATE_ENABLED);
      add(ATK_STATE_SENSITIVE);
      add(ATK_STATE_SHOWING);
      add(ATK_STATE_VISIBLE);
      add(ATK_STATE_MODAL);
      add(ATK_STATE_ACTIVE);
      break;
    case Kind::AlertText:
      add(ATK_STATE_ENABLED);
      add(ATK_STATE_SHOWING);
      add(ATK_STATE_VISIBLE);
      add(ATK_STATE_MULTI_LINE);
      break;
  }
  return s;
}

// The box of the window's cells, on the screen or relative to the window.
void WindowBox(gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  const a11y::CellGeometry& g = Mo().geometry;
  *x = coords == ATK_XY_SCREEN ? g.x : 0;
  *y = coords == ATK_XY_SCREEN ? g.y : 0;
  *w = kCols * g.w;
  *h = kRows * g.h;
}

void ComponentExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
  WindowBox(x, y, w, h, coords);
}

AtkLayer ComponentLayer(AtkComponent* c) {
  Kind k = KindOf(ATK_OBJECT(c));
  return k == Kind::Frame || k == Kind::Alert ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void NodeComponentInit(AtkComponentIface* i) {
  i->get_extents = ComponentExtents;
  i->get_layer = ComponentLayer;
}
void NodeWindowInit(AtkWindowIface*) {}

// ---- The text interface: the screen for the terminal, the message for the alert.

const std::u32string& CharsOf(AtkText* t) {
  return KindOf(ATK_OBJECT(t)) == Kind::Terminal ? Mo().text : Mo().alertChars;
}

gchar* Dup(const std::u32string& chars, int start, int end) {
  return g_strdup(a11y::Utf8Of(chars, start, end).c_str());
}

gchar* GetText(AtkText* t, gint start, gint end) {
  const std::u32string& s = CharsOf(t);
  if (end < 0) end = static_cast<gint>(s.size());
  return Dup(s, start, end);
}

gunichar CharAt(AtkText* t, gint offset) {
  const std::u32string& s = CharsOf(t);
  return offset >= 0 && offset < static_cast<gint>(s.size()) ? s[offset] : 0;
}

a11y::Boundary BoundaryOf(AtkTextBoundary b) {
  switch (b) {
    case ATK_TEXT_BOUNDARY_CHAR: return a11y::Boundary::Char;
    case ATK_TEXT_BOUNDARY_WORD_START: return a11y::Boundary::WordStart;
    case ATK_TEXT_BOUNDARY_WORD_END: return a11y::Boundary::WordEnd;
    case ATK_TEXT_BOUNDARY_SENTENCE_START: return a11y::Boundary::SentenceStart;
    case ATK_TEXT_BOUNDARY_SENTENCE_END: return a11y::Boundary::SentenceEnd;
    case ATK_TEXT_BOUNDARY_LINE_START: return a11y::Boundary::LineStart;
    case ATK_TEXT_BOUNDARY_LINE_END: return a11y::Boundary::LineEnd;
  }
  return a11y::Boundary::Char;
}

gchar* Unit(AtkText* t, a11y::Range r, gint* start, gint* end) {
  *start = r.start;
  *end = r.end;
  return Dup(CharsOf(t), r.start, r.end);
}

gchar* TextAt(AtkText* t, gint offset, AtkTextBoundary b, gint* start, gint* end) {
  return Unit(t, a11y::UnitAt(CharsOf(t), offset, BoundaryOf(b)), start, end);
}
gchar* TextBefore(AtkText* t, gint offset, AtkTextBoundary b, gint* start, gint* end) {
  return Unit(t, a11y::UnitBefore(CharsOf(t), offset, BoundaryOf(b)), start, end);
}
gchar* TextAfter(AtkText* t, gint offset, AtkTextBoundary b, gint* start, gint* end) {
  return Unit(t, a11y::UnitAfter(CharsOf(t), offset, BoundaryOf(b)), start, end);
}

gchar* StringAt(AtkText* t, gint offset, AtkTextGranularity g, gint* start, gint* end) {
  a11y::Granularity gr = a11y::Granularity::Char;
  switch (g) {
    case ATK_TEXT_GRANULARITY_CHAR: gr = a11y::Granularity::Char; break;
    case ATK_TEXT_GRANULARITY_WORD: gr = a11y::Granularity::Word; break;
    case ATK_TEXT_GRANULARITY_SENTENCE: gr = a11y::Granularity::Sentence; break;
    case ATK_TEXT_GRANULARITY_LINE: gr = a11y::Granularity::Line; break;
    case ATK_TEXT_GRANULARITY_PARAGRAPH: gr = a11y::Granularity::Paragraph; break;
  }
  return Unit(t, a11y::UnitAt(CharsOf(t), offset, gr), start, end);
}

gint CaretOf(AtkText* t) { return KindOf(ATK_OBJECT(t)) == Kind::Terminal ? Mo().caret : 0; }
gint CharCount(AtkText* t) { return static_cast<gint>(CharsOf(t).size()); }

void CharExtents(AtkText* t, gint offset, gint* x, gint* y, gint* w, gint* h, AtkCoordType c) {
  *x = *y = *w = *h = 0;
  if (KindOf(ATK_OBJECT(t)) != Kind::Terminal || offset < 0 || offset >= a11y::kLength) return;
  a11y::Box b = a11y::CharBox(Mo().geometry, offset, c != ATK_XY_SCREEN);
  *x = b.x;
  *y = b.y;
  *w = b.w;
  *h = b.h;
}

gint OffsetAtPoint(AtkText* t, gint x, gint y, AtkCoordType c) {
  if (KindOf(ATK_OBJECT(t)) != Kind::Terminal) return -1;
  return a11y::OffsetAtPoint(Mo().geometry, x, y, c != ATK_XY_SCREEN);
}

gint NoSelections(AtkText*) { return 0; }
gchar* NoSelection(AtkText*, gint, gint* start, gint* end) {
  *start = *end = 0;
  return nullptr;
}
AtkAttributeSet* RunAttributes(AtkText* t, gint offset, gint* start, gint* end) {
  // One run of plain text: the colours are not told.
  *start = 0;
  *end = CharCount(t);
  return nullptr;
}

void TextInit(AtkTextIface* i) {
  i->get_text = GetText;
  i->get_character_at_offset = CharAt;
  i->get_text_at_offset = TextAt;
  i->get_text_before_offset = TextBefore;
  i->get_text_after_offset = TextAfter;
  i->get_string_at_offset = StringAt;
  i->get_caret_offset = CaretOf;
  i->get_character_count = CharCount;
  i->get_character_extents = CharExtents;
  i->get_offset_at_point = OffsetAtPoint;
  i->get_n_selections = NoSelections;
  i->get_selection = NoSelection;
  i->get_run_attributes = RunAttributes;
}

}  // namespace
}  // namespace plat::atspi

// The GObject types (their functions are named by GLib's macros).
using plat::atspi::HxNode;
using plat::atspi::HxNodeClass;
using plat::atspi::HxText;
using plat::atspi::HxTextClass;
extern "C" {
G_DEFINE_TYPE_WITH_CODE(HxNode, hx_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT,
                                              plat::atspi::NodeComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, plat::atspi::NodeWindowInit))
G_DEFINE_TYPE_WITH_CODE(HxText, hx_text, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, plat::atspi::TextInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT,
                                                  plat::atspi::NodeComponentInit))
}

static void hx_node_init(HxNode*) {}
static void hx_text_init(HxText*) {}
static void hx_node_class_init(HxNodeClass* k) {
  AtkObjectClass* o = ATK_OBJECT_CLASS(k);
  o->get_n_children = plat::atspi::NChildren;
  o->ref_child = plat::atspi::RefChild;
  o->get_index_in_parent = plat::atspi::IndexInParent;
  o->ref_state_set = plat::atspi::RefStates;
}
static void hx_text_class_init(HxTextClass* k) { hx_node_class_init(reinterpret_cast<HxNodeClass*>(k)); }

namespace plat::atspi {

namespace {

AtkObject* MakeObject(Kind kind, AtkRole role, AtkObject* parent, const std::string& name) {
  const bool text = kind == Kind::Terminal || kind == Kind::AlertText;
  AtkObject* o = ATK_OBJECT(g_object_new(text ? hx_text_get_type() : hx_node_get_type(), nullptr));
  reinterpret_cast<HxNode*>(o)->kind = kind;
  atk_object_initialize(o, nullptr);
  atk_object_set_role(o, role);
  if (!name.empty()) atk_object_set_name(o, name.c_str());
  if (parent) atk_object_set_parent(o, parent);
  return o;
}

// ---- The bridge's listeners: the toolkit side of ATK's global event listeners, which the
// bridge names "Toolkit:Type:signal".

guint AddListener(GSignalEmissionHook listener, const gchar* event) {
  gchar** parts = g_strsplit(event, ":", 4);
  guint id = 0;
  if (parts[0] && parts[1] && parts[2]) {
    GType type = g_type_from_name(parts[1]);
    guint signal = type ? g_signal_lookup(parts[2], type) : 0;
    if (signal) {
      GQuark detail = parts[3] ? g_quark_from_string(parts[3]) : 0;
      gulong hook = g_signal_add_emission_hook(signal, detail, listener, g_strdup(event), g_free);
      Mo().hooks.push_back({signal, hook});
      id = static_cast<guint>(Mo().hooks.size());
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveListener(guint id) {
  std::vector<Model::Hook>& hooks = Mo().hooks;
  if (id == 0 || id > hooks.size() || hooks[id - 1].signal == 0) return;
  g_signal_remove_emission_hook(hooks[id - 1].signal, hooks[id - 1].hook);
  hooks[id - 1] = {};
}

guint AddKeyListener(AtkKeySnoopFunc f, gpointer data) {
  Mo().keyListeners.push_back({f, data});
  return static_cast<guint>(Mo().keyListeners.size());
}

void RemoveKeyListener(guint id) {
  if (id > 0 && id <= Mo().keyListeners.size()) Mo().keyListeners[id - 1] = {};
}

// Hands a key to the bridge's listeners. What they answer (whether a client would have the key
// kept from the program) is not heeded: the program had the key already.
void TellListeners(const KeyInfo& key) {
  AtkKeyEventStruct e{};
  e.type = key.pressed ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  e.state = key.modifiers;
  e.keyval = key.keysym;
  std::string text = key.text;
  e.string = text.data();
  e.length = static_cast<gint>(text.size());
  e.keycode = key.keycode;
  e.timestamp = key.timestamp;
  for (const Model::KeyListener& l : Mo().keyListeners)
    if (l.f) l.f(&e, l.data);
}

AtkObject* Root() { return Mo().app; }
const gchar* ToolkitName() { return "hexafala-console"; }
const gchar* ToolkitVersion() { return Mo().toolkitVersion.c_str(); }

void InstallUtil() {
  AtkUtilClass* k = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  k->add_global_event_listener = AddListener;
  k->remove_global_event_listener = RemoveListener;
  k->get_root = Root;
  k->get_toolkit_name = ToolkitName;
  k->get_toolkit_version = ToolkitVersion;
  // Keys reach the bridge on its own thread, after the program has them (see TellListeners).
  k->add_key_event_listener = AddKeyListener;
  k->remove_key_event_listener = RemoveKeyListener;
}

// ---- Bringing clients up to date (the bridge's thread).

std::u32string FromUtf8(const std::string& s) {
  std::u32string out;
  const gchar* p = s.c_str();
  if (!g_utf8_validate(p, -1, nullptr)) return out;
  for (; *p; p = g_utf8_next_char(p)) out.push_back(g_utf8_get_char(p));
  return out;
}

void ShowAlert(const std::string& caption, const std::string& message) {
  Model& m = Mo();
  m.alertChars = FromUtf8(message);
  m.alert = MakeObject(Kind::Alert, ATK_ROLE_ALERT, m.app, caption);
  atk_object_set_description(m.alert, message.c_str());
  m.alertText = MakeObject(Kind::AlertText, ATK_ROLE_LABEL, m.alert, message);
  g_signal_emit_by_name(m.app, "children-changed::add", NChildren(m.app) - 1, m.alert);
  g_signal_emit_by_name(m.alert, "create");
  if (m.focused) {
    g_signal_emit_by_name(m.frame, "deactivate");
    atk_object_notify_state_change(m.terminal, ATK_STATE_FOCUSED, FALSE);
  }
  g_signal_emit_by_name(m.alert, "activate");
  atk_object_notify_state_change(m.alert, ATK_STATE_SHOWING, TRUE);
}

void DropAlert() {
  Model& m = Mo();
  AtkObject* alert = m.alert;
  AtkObject* label = m.alertText;
  gint index = IndexInParent(alert);
  g_signal_emit_by_name(alert, "deactivate");
  atk_object_notify_state_change(alert, ATK_STATE_SHOWING, FALSE);
  m.alert = m.alertText = nullptr;
  m.alertChars.clear();
  g_signal_emit_by_name(m.app, "children-changed::remove", index, alert);
  g_signal_emit_by_name(alert, "destroy");
  if (m.focused) {
    g_signal_emit_by_name(m.frame, "activate");
    atk_object_notify_state_change(m.terminal, ATK_STATE_FOCUSED, TRUE);
  }
  g_object_unref(label);
  g_object_unref(alert);
}

void RequestWatch();

gboolean Update(gpointer) {
  AtspiModule& mod = M();
  Model& m = Mo();
  uint8_t cells[kRows * kCols];
  int caret;
  bool focused, closed, messageUp;
  uint64_t serial;
  std::string caption, message, title;
  std::vector<KeyInfo> keys;
  {
    std::lock_guard<std::mutex> g(mod.shared->lock);
    Shared& s = *mod.shared;
    s.wakePending = false;
    keys.swap(s.keys);
    std::memcpy(cells, s.cells, sizeof cells);
    caret = s.caret;
    m.geometry = s.geometry;
    focused = s.focused;
    closed = s.closed;
    messageUp = s.messageUp;
    serial = s.messageSerial;
    caption = s.caption;
    message = s.message;
    title = s.title;
  }
  // The keys first: they came before the changes they made.
  for (const KeyInfo& key : keys) TellListeners(key);
  if (title != m.title) {
    m.title = title;
    atk_object_set_name(m.frame, title.c_str());
  }
  std::u32string text = a11y::ScreenChars(cells);
  a11y::Range span = a11y::ChangedSpan(m.text, text);
  if (span.start < span.end) {
    const int n = span.end - span.start;
    std::string removed = a11y::Utf8Of(m.text, span.start, span.end);
    std::string inserted = a11y::Utf8Of(text, span.start, span.end);
    m.text.swap(text);
    g_signal_emit_by_name(m.terminal, "text-remove", span.start, n, removed.c_str());
    g_signal_emit_by_name(m.terminal, "text-insert", span.start, n, inserted.c_str());
  }
  // Without a caret on the screen, clients keep the last place it was shown.
  if (caret >= 0 && caret != m.caret) {
    m.caret = caret;
    g_signal_emit_by_name(m.terminal, "text-caret-moved", caret);
  }
  if (messageUp && m.alert && serial != m.alertSerial) DropAlert();  // another one came
  if (messageUp && !m.alert) {
    m.alertSerial = serial;
    ShowAlert(caption, message);
  }
  if (!messageUp && m.alert) DropAlert();
  if (focused != m.focused) {
    m.focused = focused;
    if (!m.alert) {
      g_signal_emit_by_name(m.frame, focused ? "activate" : "deactivate");
      atk_object_notify_state_change(m.frame, ATK_STATE_ACTIVE, focused);
      atk_object_notify_state_change(m.terminal, ATK_STATE_FOCUSED, focused);
    }
    if (focused) RequestWatch();
  }
  if (!closed && m.closed) {  // made again
    m.closed = false;
    for (AtkObject* o : {m.frame, m.terminal}) {
      atk_object_notify_state_change(o, ATK_STATE_SHOWING, TRUE);
      atk_object_notify_state_change(o, ATK_STATE_VISIBLE, TRUE);
    }
    g_signal_emit_by_name(m.app, "children-changed::add", 0, m.frame);
    g_signal_emit_by_name(m.frame, "create");
  }
  if (closed && !m.closed) {
    gint index = IndexInParent(m.frame);
    m.closed = true;
    for (AtkObject* o : {m.frame, m.terminal}) {
      atk_object_notify_state_change(o, ATK_STATE_SHOWING, FALSE);
      atk_object_notify_state_change(o, ATK_STATE_VISIBLE, FALSE);
    }
    g_signal_emit_by_name(m.frame, "destroy");
    g_signal_emit_by_name(m.app, "children-changed::remove", index, m.frame);
  }
  return G_SOURCE_REMOVE;
}

// Called with the shared record locked.
void WakeBridge(Shared& s) {
  if (s.wakePending) return;
  GMainContext* context = M().context.load();
  if (!context) return;  // not up yet (it reads the record when it is) or gone
  s.wakePending = true;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, Update, nullptr, nullptr);
  g_source_attach(source, context);
  g_source_unref(source);
}

// ---- The screen reader watch.

constexpr int kCallMs = 1000;

DBusMessage* Call(DBusConnection* c, DBusMessage* msg) {
  DBusError err;
  dbus_error_init(&err);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, msg, kCallMs, &err);
  dbus_message_unref(msg);
  dbus_error_free(&err);
  return reply;
}

DBusConnection* Connect(const std::string& address) {
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
  if (c && !dbus_bus_register(c, &err)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  dbus_error_free(&err);
  if (c) dbus_connection_set_exit_on_disconnect(c, FALSE);
  return c;
}

void Disconnect(DBusConnection* c) {
  if (!c) return;
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

std::string SessionAddress() {
  const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (env && *env) return env;
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && *run) return std::string("unix:path=") + run + "/bus";
  return std::string();
}

std::string AccessibilityAddress() {
  const char* env = std::getenv("AT_SPI_BUS_ADDRESS");
  if (env && *env) return env;
  std::string session = SessionAddress();
  if (session.empty()) return std::string();
  DBusConnection* c = Connect(session);
  if (!c) return std::string();
  std::string address;
  DBusMessage* reply = Call(c, dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                            "org.a11y.Bus", "GetAddress"));
  const char* a = nullptr;
  if (reply && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID))
    address = a;
  if (reply) dbus_message_unref(reply);
  Disconnect(c);
  return address;
}

std::string NameOf(DBusConnection* c, const char* bus, const char* path) {
  DBusMessage* msg =
      dbus_message_new_method_call(bus, path, "org.freedesktop.DBus.Properties", "Get");
  const char* iface = "org.a11y.atspi.Accessible";
  const char* prop = "Name";
  dbus_message_append_args(msg, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop,
                           DBUS_TYPE_INVALID);
  DBusMessage* reply = Call(c, msg);
  std::string name;
  DBusMessageIter it, v;
  if (reply && dbus_message_iter_init(reply, &it) &&
      dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
    dbus_message_iter_recurse(&it, &v);
    if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRING) {
      const char* s = nullptr;
      dbus_message_iter_get_basic(&v, &s);
      name = s ? s : "";
    }
  }
  if (reply) dbus_message_unref(reply);
  return name;
}

// Whether an application named "orca" is on the accessibility bus.
bool ScreenReaderOnBus() {
  std::string address = AccessibilityAddress();
  if (address.empty()) return false;
  DBusConnection* c = Connect(address);
  if (!c) return false;
  bool found = false;
  DBusMessage* reply = Call(c, dbus_message_new_method_call(
                                   "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                   "org.a11y.atspi.Accessible", "GetChildren"));
  DBusMessageIter it, arr, st;
  std::vector<std::pair<std::string, std::string>> apps;
  if (reply && dbus_message_iter_init(reply, &it) &&
      dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
    dbus_message_iter_recurse(&it, &arr);
    while (dbus_message_iter_get_arg_type(&arr) == DBUS_TYPE_STRUCT) {
      dbus_message_iter_recurse(&arr, &st);
      const char* bus = nullptr;
      const char* path = nullptr;
      if (dbus_message_iter_get_arg_type(&st) == DBUS_TYPE_STRING) {
        dbus_message_iter_get_basic(&st, &bus);
        dbus_message_iter_next(&st);
        if (dbus_message_iter_get_arg_type(&st) == DBUS_TYPE_OBJECT_PATH)
          dbus_message_iter_get_basic(&st, &path);
      }
      if (bus && path) apps.emplace_back(bus, path);
      dbus_message_iter_next(&arr);
    }
  }
  if (reply) dbus_message_unref(reply);
  const char* own = dbus_bus_get_unique_name(c);
  for (const auto& [bus, path] : apps) {
    if (own && bus == own) continue;
    std::string name = NameOf(c, bus.c_str(), path.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "orca") == 0) {
      found = true;
      break;
    }
  }
  Disconnect(c);
  return found;
}

void RequestWatch() {
  AtspiModule& mod = M();
  std::lock_guard<std::mutex> g(mod.watchLock);
  mod.watchWanted = true;
  mod.watchWake.notify_one();
}

void WatchThread() {
  AtspiModule& mod = M();
  for (;;) {
    {
      std::unique_lock<std::mutex> g(mod.watchLock);
      mod.watchWake.wait(g, [&] { return mod.watchWanted; });
      mod.watchWanted = false;
    }
    mod.screenReader = ScreenReaderOnBus();
    mod.looked = true;
  }
}

// ---- The bridge's thread.

void BridgeThread() {
  AtspiModule& mod = M();
  GMainContext* context = g_main_context_default();
  g_main_context_acquire(context);
  Model& m = Mo();
  InstallUtil();
  m.app = MakeObject(Kind::App, ATK_ROLE_APPLICATION, nullptr, m.program);
  m.frame = MakeObject(Kind::Frame, ATK_ROLE_FRAME, m.app, m.title);
  m.terminal = MakeObject(Kind::Terminal, ATK_ROLE_TERMINAL, m.frame, std::string());
  m.text = std::u32string(a11y::kLength, U' ');
  for (int r = 0; r < kRows; ++r) m.text[r * a11y::kLineLength + kCols] = U'\n';
  mod.context = context;
  int failed = atk_bridge_adaptor_init(nullptr, nullptr);
  if (failed) {
    mod.context = nullptr;
    mod.link = static_cast<int>(Link::Failed);
    g_main_context_release(context);
    return;
  }
  mod.link = static_cast<int>(Link::Serving);
  {
    std::lock_guard<std::mutex> g(mod.shared->lock);
    mod.shared->wakePending = false;
    WakeBridge(*mod.shared);
  }
  std::thread(WatchThread).detach();
  RequestWatch();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  g_main_loop_run(loop);  // for as long as the process runs
}

// ---- The window's calls (the window's thread).

void WindowOpenedImpl(const std::string& program, const std::string& title) {
  AtspiModule& mod = M();
  if (!mod.started) {
    mod.started = true;
    mod.shared = new Shared;
    mod.model = new Model;
    mod.model->program = Cp1252ToUtf8(program);
    mod.model->title = Cp1252ToUtf8(title);
    mod.model->toolkitVersion = std::to_string(ATK_MAJOR_VERSION) + "." +
                                std::to_string(ATK_MINOR_VERSION);
    mod.shared->title = mod.model->title;
    mod.link = static_cast<int>(Link::Starting);
    dbus_threads_init_default();
    std::thread(BridgeThread).detach();
  } else {
    std::lock_guard<std::mutex> g(mod.shared->lock);
    mod.shared->title = Cp1252ToUtf8(title);
    mod.shared->closed = false;
    WakeBridge(*mod.shared);
  }
}

template <typename F>
void Change(F f) {
  AtspiModule& mod = M();
  if (!mod.shared) return;
  std::lock_guard<std::mutex> g(mod.shared->lock);
  if (f(*mod.shared)) WakeBridge(*mod.shared);
}

void ScreenChangedImpl(const uint8_t* cells, int caretCol, int caretRow) {
  const int caret = caretCol < 0 ? -1 : a11y::CaretOffset(caretCol, caretRow);
  Change([&](Shared& s) {
    bool changed = caret != s.caret || std::memcmp(s.cells, cells, sizeof s.cells) != 0;
    if (changed) {
      std::memcpy(s.cells, cells, sizeof s.cells);
      s.caret = caret;
    }
    return changed;
  });
}

void WindowPlacedImpl(int x, int y, int cellWidth, int cellHeight) {
  Change([&](Shared& s) {
    a11y::CellGeometry g{x, y, cellWidth, cellHeight};
    bool changed = g.x != s.geometry.x || g.y != s.geometry.y || g.w != s.geometry.w ||
                   g.h != s.geometry.h;
    s.geometry = g;
    return changed;
  });
}

void FocusChangedImpl(bool focused) {
  Change([&](Shared& s) {
    bool changed = s.focused != focused;
    s.focused = focused;
    return changed;
  });
}

void KeyChangedImpl(const KeyInfo& key) {
  Change([&](Shared& s) {
    if (s.keys.size() >= 64) return true;  // the bridge is stuck: keys are dropped, not kept
    s.keys.push_back(key);
    return true;
  });
}

void MessageShownImpl(const std::string& caption, const std::string& text) {
  Change([&](Shared& s) {
    s.messageUp = true;
    ++s.messageSerial;
    s.caption = Cp1252ToUtf8(caption);
    s.message = Cp1252ToUtf8(text);
    return true;
  });
}

void MessageClosedImpl() {
  Change([](Shared& s) {
    bool changed = s.messageUp;
    s.messageUp = false;
    return changed;
  });
}

void WindowClosedImpl() {
  Change([](Shared& s) {
    s.closed = true;
    return true;
  });
}

Status StatusImpl() {
  AtspiModule& mod = M();
  Status st;
  st.link = static_cast<Link>(mod.link.load());
  st.screenReader = mod.screenReader;
  st.looked = mod.looked;
  return st;
}

// The module's object: the window's calls.
class Bridge final : public AtspiLibrary {
 public:
  void WindowOpened(const std::string& program, const std::string& title) override {
    WindowOpenedImpl(program, title);
  }
  void ScreenChanged(const uint8_t* cells, int caretCol, int caretRow) override {
    ScreenChangedImpl(cells, caretCol, caretRow);
  }
  void WindowPlaced(int x, int y, int cellWidth, int cellHeight) override {
    WindowPlacedImpl(x, y, cellWidth, cellHeight);
  }
  void FocusChanged(bool focused) override { FocusChangedImpl(focused); }
  void KeyChanged(const KeyInfo& key) override { KeyChangedImpl(key); }
  void MessageShown(const std::string& caption, const std::string& text) override {
    MessageShownImpl(caption, text);
  }
  void MessageClosed() override { MessageClosedImpl(); }
  void WindowClosed() override { WindowClosedImpl(); }
  Status CurrentStatus() override { return StatusImpl(); }
};

}  // namespace
}  // namespace plat::atspi

HEXAFALA_MODULE_ENTRY(plat::AtspiLibrary, plat::atspi::Bridge)
