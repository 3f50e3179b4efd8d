#include "platform/clipboard/x11/x11_clipboard.h"

// libX11 is opened with dlopen when the first clipboard is, not linked: with
// libxcb and what that pulls in it would be mapped by every command at
// start-up. Its headers give only the types and constants here.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/dynamic/dynamic_library.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"

namespace animgraph {
namespace {

using TBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using TClock = std::chrono::steady_clock;

// Another program's offer is never taken beyond this, nor waited for longer
// than kStallLimit between two pieces, nor, all fetches of one open of the
// clipboard together, longer than the fetch limit (kFetchSeconds unless set):
// an owner trickling a byte now and then would hold a paste for ever.
constexpr std::size_t kMaxFetchBytes = std::size_t{256} << 20;
constexpr auto kStallLimit = std::chrono::seconds(5);
constexpr double kFetchSeconds = 30;

// A requestor that went away (its window destroyed mid-transfer) must not
// end the process, which is what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The Xlib functions the clipboard calls, looked up by name.
#define ANIMGRAPH_XLIB_FUNCTIONS(F)                                                                  \
  F(XOpenDisplay) F(XCloseDisplay) F(XDisplayName) F(XSetErrorHandler) F(XFree) F(XFlush)           \
  F(XPending) F(XNextEvent) F(XWindowEvent) F(XCheckTypedWindowEvent) F(XSendEvent) F(XSelectInput)  \
  F(XCreateSimpleWindow) F(XInternAtom) F(XGetAtomName) F(XChangeProperty) F(XDeleteProperty)       \
  F(XGetWindowProperty) F(XGetSelectionOwner) F(XSetSelectionOwner) F(XConvertSelection)            \
  F(XMaxRequestSize) F(XExtendedMaxRequestSize)

struct TXlib {
#define ANIMGRAPH_XLIB_POINTER(name) decltype(&::name) name = nullptr;
  ANIMGRAPH_XLIB_FUNCTIONS(ANIMGRAPH_XLIB_POINTER)
#undef ANIMGRAPH_XLIB_POINTER
};

// Filled by the first clipboard that loads the library, which then stays
// loaded to the end of the process; every clipboard calls through it.
TXlib Xlib;
std::mutex XlibLock;
std::string XlibFile;  // empty until loaded

// EClipboardException naming the file when it does not load or lacks a
// function. Another file than the one loaded is only tried.
void LoadXlib(const char* file) {
  std::lock_guard<std::mutex> hold(XlibLock);
  if (!XlibFile.empty() && XlibFile == file) return;
  std::string whyNot;
  void* library = OpenDynamicLibrary(file, "the clipboard", whyNot);
  if (library == nullptr) throw EClipboardException(whyNot);
  TXlib loaded;
  const char* missing = nullptr;
#define ANIMGRAPH_XLIB_LOOKUP(name) ANIMGRAPH_DYNAMIC_LOOKUP(loaded, library, missing, name)
  ANIMGRAPH_XLIB_FUNCTIONS(ANIMGRAPH_XLIB_LOOKUP)
#undef ANIMGRAPH_XLIB_LOOKUP
  if (!CheckDynamicLibrary(library, file, missing, "the clipboard needs", whyNot)) throw EClipboardException(whyNot);
  if (!XlibFile.empty()) return;
  Xlib = loaded;
  Xlib.XSetErrorHandler(IgnoreXError);
  XlibFile = file;
}

std::string SecondsText(double seconds) {
  std::ostringstream text;
  text << seconds << (seconds == 1 ? " second" : " seconds");
  return text.str();
}


// Waits for events on display until deadline; false when it passed.
bool WaitForEvents(Display* display, TClock::time_point deadline) {
  while (Xlib.XPending(display) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
  }
  return true;
}

// Owned property data of Xlib.
struct TXFree {
  void operator()(unsigned char* p) const {
    if (p != nullptr) Xlib.XFree(p);
  }
};

struct TProperty {
  bool Exists = false;
  Atom Type = None;
  int Format = 0;
  unsigned long Items = 0;
  unsigned long After = 0;  // bytes beyond what was read
  std::unique_ptr<unsigned char, TXFree> Data;
};

TProperty ReadProperty(Display* display, Window window, Atom property, bool remove) {
  TProperty p;
  unsigned char* data = nullptr;
  // Length in 32-bit units: everything up to the fetch limit in one reply.
  if (Xlib.XGetWindowProperty(display, window, property, 0, static_cast<long>(kMaxFetchBytes / 4), remove ? True : False,
                         AnyPropertyType, &p.Type, &p.Format, &p.Items, &p.After, &data) != Success)
    return p;
  p.Data.reset(data);
  p.Exists = p.Type != None;
  return p;
}

// The bytes of a property of format 8; format 32 items are longs in Xlib.
void AppendItems(const TProperty& p, std::vector<std::uint8_t>& out) {
  if (p.Data == nullptr || p.Items == 0) return;
  const std::size_t unit = p.Format == 32 ? sizeof(long) : static_cast<std::size_t>(p.Format / 8);
  const auto* bytes = p.Data.get();
  out.insert(out.end(), bytes, bytes + p.Items * unit);
}

}  // namespace

struct TX11Clipboard::TState {
  std::vector<TX11Format> Formats;
  std::size_t Chunk = 0;

  // The serving side: its own connection, used by the serving thread alone.
  Display* Serve = nullptr;
  Window ServeWindow = None;
  Atom Clipboard = None, Targets = None, Timestamp = None, Incr = None, Multiple = None, Stamp = None;
  int WakeRead = -1, WakeWrite = -1;
  std::thread Thread;

  // Between the publishing thread and the serving thread.
  std::mutex Lock;
  std::condition_variable Changed;
  bool Stop = false;
  bool PendingOffer = false;
  std::map<std::string, TBytes> Pending;  // target name -> bytes
  std::uint64_t Published = 0, Acknowledged = 0;
  bool Owner = false;
  bool EverOwned = false;
  std::size_t Transfers = 0;

  // Serving-thread state.
  std::map<Atom, TBytes> Offered;
  Time OwnedSince = CurrentTime;
  struct TTransfer {
    Window Requestor;
    Atom Property;
    Atom Type;
    TBytes Bytes;
    std::size_t Offset = 0;
    TClock::time_point LastActivity;
  };
  std::vector<TTransfer> Running;

  // The fetching side: a connection of the thread that opens the clipboard.
  Display* Fetch = nullptr;
  Window FetchWindow = None;
  Atom FetchProperty = None, FetchClipboard = None, FetchTargets = None, FetchIncr = None;
  std::vector<std::string> ForeignTargets;
  double FetchSeconds = kFetchSeconds;
  TClock::time_point FetchDeadline;
  std::string FetchFailure;  // once set, fetches fail at once until the next open

  ~TState() {
    if (Fetch != nullptr) Xlib.XCloseDisplay(Fetch);
    if (Serve != nullptr) Xlib.XCloseDisplay(Serve);
    if (WakeRead >= 0) close(WakeRead);
    if (WakeWrite >= 0) close(WakeWrite);
  }

  void Wake() {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(WakeWrite, &byte, 1);
  }

  // ---- serving thread ----

  // A server time for the ownership, as ICCCM wants: the time stamp of a
  // property change of our own window.
  Time ServerTime() {
    Xlib.XChangeProperty(Serve, ServeWindow, Stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    for (;;) {
      Xlib.XWindowEvent(Serve, ServeWindow, PropertyChangeMask, &event);
      if (event.xproperty.atom == Stamp) return event.xproperty.time;
    }
  }

  void TakeOffer() {
    std::map<std::string, TBytes> offer;
    std::uint64_t generation;
    {
      std::lock_guard<std::mutex> hold(Lock);
      if (!PendingOffer) return;
      PendingOffer = false;
      offer.swap(Pending);
      generation = Published;
    }
    Offered.clear();
    for (auto& [name, bytes] : offer) Offered[Xlib.XInternAtom(Serve, name.c_str(), False)] = bytes;
    bool owner = false;
    if (Offered.empty()) {
      if (Xlib.XGetSelectionOwner(Serve, Clipboard) == ServeWindow) Xlib.XSetSelectionOwner(Serve, Clipboard, None, CurrentTime);
    } else {
      OwnedSince = ServerTime();
      Xlib.XSetSelectionOwner(Serve, Clipboard, ServeWindow, OwnedSince);
      owner = Xlib.XGetSelectionOwner(Serve, Clipboard) == ServeWindow;
    }
    Xlib.XFlush(Serve);
    std::lock_guard<std::mutex> hold(Lock);
    Owner = owner;
    EverOwned = EverOwned || owner;
    Acknowledged = generation;
    Changed.notify_all();
  }

  void Reply(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    Xlib.XSendEvent(Serve, request.requestor, False, NoEventMask, &reply);
  }

  void Answer(const XSelectionRequestEvent& request) {
    // Obsolete clients name no property: the target is the property then.
    const Atom property = request.property == None ? request.target : request.property;
    bool owner;
    {
      std::lock_guard<std::mutex> hold(Lock);
      owner = Owner;
    }
    if (!owner || request.selection != Clipboard || request.owner != ServeWindow) {
      Reply(request, None);
      return;
    }
    if (request.target == Targets) {
      std::vector<Atom> atoms{Targets, Timestamp};
      for (const auto& entry : Offered) atoms.push_back(entry.first);
      Xlib.XChangeProperty(Serve, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
      Reply(request, property);
      return;
    }
    if (request.target == Timestamp) {
      const long time = static_cast<long>(OwnedSince);
      Xlib.XChangeProperty(Serve, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&time), 1);
      Reply(request, property);
      return;
    }
    auto offered = Offered.find(request.target);
    if (offered == Offered.end()) {
      Reply(request, None);
      return;
    }
    const TBytes& bytes = offered->second;
    if (bytes->size() <= Chunk) {
      Xlib.XChangeProperty(Serve, request.requestor, property, request.target, 8, PropModeReplace, bytes->data(),
                      static_cast<int>(bytes->size()));
      Reply(request, property);
      return;
    }
    // INCR: announce the size; each deletion of the property by the
    // requestor asks for the next piece, and an empty piece ends it.
    Xlib.XSelectInput(Serve, request.requestor, PropertyChangeMask);
    const long size = static_cast<long>(bytes->size());
    Xlib.XChangeProperty(Serve, request.requestor, property, Incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    Running.push_back({request.requestor, property, request.target, bytes, 0, TClock::now()});
    Reply(request, property);
    CountTransfers();
  }

  void Continue(const XPropertyEvent& event) {
    if (event.state != PropertyDelete) return;
    auto it = std::find_if(Running.begin(), Running.end(), [&](const TTransfer& t) {
      return t.Requestor == event.window && t.Property == event.atom;
    });
    if (it == Running.end()) return;
    const std::size_t left = it->Bytes->size() - it->Offset;
    const std::size_t piece = std::min(left, Chunk);
    Xlib.XChangeProperty(Serve, it->Requestor, it->Property, it->Type, 8, PropModeReplace, it->Bytes->data() + it->Offset,
                    static_cast<int>(piece));
    it->Offset += piece;
    it->LastActivity = TClock::now();
    if (piece == 0) Finish(it);
  }

  void Finish(std::vector<TTransfer>::iterator it) {
    const Window requestor = it->Requestor;
    Running.erase(it);
    const bool more = std::any_of(Running.begin(), Running.end(), [&](const TTransfer& t) { return t.Requestor == requestor; });
    if (!more) Xlib.XSelectInput(Serve, requestor, NoEventMask);
    CountTransfers();
  }

  void DropStalled() {
    const auto now = TClock::now();
    for (auto it = Running.begin(); it != Running.end();) {
      if (now - it->LastActivity > kStallLimit) {
        Finish(it);
        it = Running.begin();
      } else {
        ++it;
      }
    }
  }

  void CountTransfers() {
    std::lock_guard<std::mutex> hold(Lock);
    Transfers = Running.size();
    Changed.notify_all();
  }

  void Run() {
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(Lock);
        if (Stop) break;
      }
      TakeOffer();
      while (Xlib.XPending(Serve) > 0) {
        XEvent event;
        Xlib.XNextEvent(Serve, &event);
        switch (event.type) {
          case SelectionRequest:
            Answer(event.xselectionrequest);
            break;
          case SelectionClear:
            if (event.xselectionclear.selection == Clipboard) {
              std::lock_guard<std::mutex> hold(Lock);
              Owner = false;
              Changed.notify_all();
            }
            break;
          case PropertyNotify:
            Continue(event.xproperty);
            break;
          default:
            break;
        }
      }
      DropStalled();
      Xlib.XFlush(Serve);
      pollfd fds[2] = {{ConnectionNumber(Serve), POLLIN, 0}, {WakeRead, POLLIN, 0}};
      poll(fds, 2, 200);
      if ((fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (read(WakeRead, drain, sizeof drain) > 0) {
        }
      }
    }
  }

  // ---- fetching ----

  // Waits for the owner's next event; false, with the reason kept, when it
  // stalls or the fetch limit passes.
  bool WaitForOwner(const std::string& what) {
    const TClock::time_point stallAt = TClock::now() + kStallLimit;
    if (WaitForEvents(Fetch, std::min(stallAt, FetchDeadline))) return true;
    if (FetchDeadline <= stallAt)
      FetchFailure = "the owner did not hand over " + what + " within " + SecondsText(FetchSeconds);
    else
      FetchFailure = "the owner stalled: nothing of " + what + " came for " +
                     SecondsText(std::chrono::duration<double>(kStallLimit).count());
    return false;
  }

  bool Refuse(const std::string& what) {
    FetchFailure = "the owner offers more than " + std::to_string(kMaxFetchBytes >> 20) + " MiB of " + what;
    return false;
  }

  // Asks the owner for target; false when it refuses, stalls, takes too
  // long or offers too much (the last three kept in FetchFailure). INCR
  // transfers are collected piece by piece.
  bool Convert(Atom target, std::vector<std::uint8_t>& out, Atom* type = nullptr) {
    out.clear();
    if (!FetchFailure.empty()) return false;
    std::unique_ptr<char, int (*)(void*)> atomName(Xlib.XGetAtomName(Fetch, target), Xlib.XFree);
    const std::string what = atomName != nullptr ? atomName.get() : "the data";
    Xlib.XDeleteProperty(Fetch, FetchWindow, FetchProperty);
    Xlib.XConvertSelection(Fetch, FetchClipboard, target, FetchProperty, FetchWindow, CurrentTime);
    Xlib.XFlush(Fetch);
    XEvent event;
    for (;;) {
      if (!WaitForOwner(what)) return false;
      Xlib.XNextEvent(Fetch, &event);
      if (event.type == SelectionNotify && event.xselection.requestor == FetchWindow) break;
    }
    if (event.xselection.property == None) return false;
    // Property changes queued so far came before the answer.
    while (Xlib.XCheckTypedWindowEvent(Fetch, FetchWindow, PropertyNotify, &event)) {
    }
    TProperty first = ReadProperty(Fetch, FetchWindow, FetchProperty, true);
    if (!first.Exists) return false;
    if (type != nullptr) *type = first.Type;
    if (first.Type != FetchIncr) {
      if (first.After > 0) return Refuse(what);
      AppendItems(first, out);
      return true;
    }
    // The size INCR announces is a lower bound of what is to come.
    if (first.Format == 32 && first.Items >= 1 && first.Data != nullptr &&
        static_cast<unsigned long>(*reinterpret_cast<const long*>(first.Data.get())) > kMaxFetchBytes)
      return Refuse(what);
    Xlib.XFlush(Fetch);
    for (;;) {
      if (!WaitForOwner(what)) return false;
      Xlib.XNextEvent(Fetch, &event);
      if (event.type != PropertyNotify || event.xproperty.window != FetchWindow ||
          event.xproperty.atom != FetchProperty || event.xproperty.state != PropertyNewValue)
        continue;
      TProperty piece = ReadProperty(Fetch, FetchWindow, FetchProperty, true);
      Xlib.XFlush(Fetch);
      if (!piece.Exists) continue;
      if (piece.Items == 0) return true;
      if (piece.After > 0 || out.size() + piece.Items > kMaxFetchBytes) return Refuse(what);
      AppendItems(piece, out);
    }
  }

  bool ForeignHas(const std::string& target) const {
    return std::find(ForeignTargets.begin(), ForeignTargets.end(), target) != ForeignTargets.end();
  }

  bool FetchTarget(const std::string& target, std::vector<std::uint8_t>& out) {
    return ForeignHas(target) && Convert(Xlib.XInternAtom(Fetch, target.c_str(), False), out);
  }
};

TX11Clipboard::TX11Clipboard(const std::string& displayName, std::vector<TX11Format> formats, const char* library)
    : F(std::make_unique<TState>()) {
  LoadXlib(library != nullptr ? library : ANIMGRAPH_X11_LIBRARY);
  F->Formats = std::move(formats);
  const char* name = displayName.empty() ? nullptr : displayName.c_str();
  F->Serve = Xlib.XOpenDisplay(name);
  F->Fetch = F->Serve == nullptr ? nullptr : Xlib.XOpenDisplay(name);
  if (F->Serve == nullptr || F->Fetch == nullptr)
    throw EClipboardException("Cannot open display " + std::string(Xlib.XDisplayName(name)));

  // Below the largest request, with room for the request's own fields.
  const long maxRequest = Xlib.XExtendedMaxRequestSize(F->Serve) > 0 ? Xlib.XExtendedMaxRequestSize(F->Serve)
                                                                  : Xlib.XMaxRequestSize(F->Serve);
  F->Chunk = std::min<std::size_t>(static_cast<std::size_t>(maxRequest) * 4 - 1024, std::size_t{1} << 18);

  auto makeWindow = [](Display* display) {
    Window window = Xlib.XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Xlib.XSelectInput(display, window, PropertyChangeMask);
    return window;
  };
  F->ServeWindow = makeWindow(F->Serve);
  F->Clipboard = Xlib.XInternAtom(F->Serve, "CLIPBOARD", False);
  F->Targets = Xlib.XInternAtom(F->Serve, "TARGETS", False);
  F->Timestamp = Xlib.XInternAtom(F->Serve, "TIMESTAMP", False);
  F->Incr = Xlib.XInternAtom(F->Serve, "INCR", False);
  F->Stamp = Xlib.XInternAtom(F->Serve, "ANIMGRAPH_TIMESTAMP", False);
  Xlib.XFlush(F->Serve);

  F->FetchWindow = makeWindow(F->Fetch);
  F->FetchProperty = Xlib.XInternAtom(F->Fetch, "ANIMGRAPH_SELECTION", False);
  F->FetchClipboard = Xlib.XInternAtom(F->Fetch, "CLIPBOARD", False);
  F->FetchTargets = Xlib.XInternAtom(F->Fetch, "TARGETS", False);
  F->FetchIncr = Xlib.XInternAtom(F->Fetch, "INCR", False);
  Xlib.XFlush(F->Fetch);

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) throw EClipboardException("Cannot start the clipboard thread");
  F->WakeRead = pipeEnds[0];
  F->WakeWrite = pipeEnds[1];
  F->Thread = std::thread([state = F.get()] { state->Run(); });
}

TX11Clipboard::~TX11Clipboard() {
  {
    std::lock_guard<std::mutex> hold(F->Lock);
    F->Stop = true;
  }
  F->Wake();
  F->Thread.join();
}

void TX11Clipboard::Publish(TClipboardOffer offer) {
  std::map<std::string, TBytes> targets;
  for (auto& block : offer.Blocks) {
    // Not a structured binding: C++17 lambdas cannot capture one.
    const auto format = block.first;
    auto known = std::find_if(F->Formats.begin(), F->Formats.end(), [&](const TX11Format& f) { return f.Format == format; });
    if (known == F->Formats.end()) continue;
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(block.second));
    for (const std::string& target : known->Targets) targets[target] = shared;
  }
  if (offer.Bitmap != nullptr && !offer.Bitmap->Empty()) {
    TMemoryStream png;
    SaveBitmapToPNG(*offer.Bitmap, png);
    targets[kX11BitmapTargets[0]] = std::make_shared<const std::vector<std::uint8_t>>(png.Bytes());
    TMemoryStream bmp;
    offer.Bitmap->SaveToStream(bmp);
    targets[kX11BitmapTargets[1]] = std::make_shared<const std::vector<std::uint8_t>>(bmp.Bytes());
  }
  std::unique_lock<std::mutex> hold(F->Lock);
  F->Pending = std::move(targets);
  F->PendingOffer = true;
  const std::uint64_t generation = ++F->Published;
  F->Wake();
  F->Changed.wait_for(hold, std::chrono::seconds(5), [&] { return F->Acknowledged >= generation; });
}

bool TX11Clipboard::OwnsSelection() const {
  std::lock_guard<std::mutex> hold(F->Lock);
  return F->Owner;
}

bool TX11Clipboard::WaitUntilTaken(std::optional<double> seconds) {
  std::unique_lock<std::mutex> hold(F->Lock);
  auto taken = [&] { return !F->Owner && F->Transfers == 0; };
  if (!F->EverOwned) return false;
  if (!seconds) {
    F->Changed.wait(hold, taken);
    return true;
  }
  const auto deadline = TClock::now() + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(*seconds));
  if (F->Changed.wait_until(hold, deadline, [&] { return !F->Owner; })) {
    F->Changed.wait_for(hold, kStallLimit, taken);
    return true;
  }
  // Time is up: a transfer under way still gets its end.
  F->Changed.wait_for(hold, kStallLimit, [&] { return F->Transfers == 0; });
  return false;
}

std::size_t TX11Clipboard::ChunkBytes() const { return F->Chunk; }

void TX11Clipboard::LimitFetching(double seconds) { F->FetchSeconds = seconds; }

const std::string& TX11Clipboard::FetchFailure() const { return F->FetchFailure; }

std::optional<std::vector<std::uint16_t>> TX11Clipboard::ForeignFormats() {
  F->FetchFailure.clear();
  F->FetchDeadline = TClock::now() + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(F->FetchSeconds));
  const Window owner = Xlib.XGetSelectionOwner(F->Fetch, F->FetchClipboard);
  if (owner == F->ServeWindow && owner != None) return std::nullopt;
  std::vector<std::uint16_t> formats;
  F->ForeignTargets.clear();
  if (owner == None) return formats;
  std::vector<std::uint8_t> bytes;
  Atom type = None;
  if (!F->Convert(F->FetchTargets, bytes, &type) || type != XA_ATOM) return formats;
  const std::size_t count = bytes.size() / sizeof(long);
  for (std::size_t i = 0; i < count; ++i) {
    long atom;
    std::memcpy(&atom, bytes.data() + i * sizeof(long), sizeof atom);
    std::unique_ptr<char, int (*)(void*)> name(Xlib.XGetAtomName(F->Fetch, static_cast<Atom>(atom)), Xlib.XFree);
    if (name != nullptr) F->ForeignTargets.emplace_back(name.get());
  }
  for (const TX11Format& f : F->Formats)
    if (std::any_of(f.Targets.begin(), f.Targets.end(), [&](const std::string& t) { return F->ForeignHas(t); }))
      formats.push_back(f.Format);
  if (std::any_of(std::begin(kX11BitmapTargets), std::end(kX11BitmapTargets), [&](const char* t) { return F->ForeignHas(t); }))
    formats.push_back(CF_BITMAP);
  return formats;
}

TClipboardData TX11Clipboard::FetchForeign(std::uint16_t format, TPaletteHandle& palette) {
  std::vector<std::uint8_t> bytes;
  if (format == CF_BITMAP) {
    for (const char* target : kX11BitmapTargets) {
      if (!F->FetchTarget(target, bytes)) continue;
      try {
        TBitmap bitmap;
        TMemoryStream stream(std::move(bytes));
        if (target == kX11BitmapTargets[0])
          LoadBitmapFromPNG(bitmap, stream);
        else
          bitmap.LoadFromStream(stream);
        if (bitmap.Handle() == nullptr) continue;
        if (bitmap.BitsPerPixel() > 8) palette = CopyPalette(bitmap.GetPalette());
        return TClipboardData(std::make_unique<TPixelMap>(*bitmap.Handle()));
      } catch (const Exception&) {
        // A picture that does not decode: the next target may.
      }
    }
    return {};
  }
  auto known = std::find_if(F->Formats.begin(), F->Formats.end(), [&](const TX11Format& f) { return f.Format == format; });
  if (known == F->Formats.end()) return {};
  for (const std::string& target : known->Targets) {
    if (!F->FetchTarget(target, bytes)) continue;
    TGlobalHandle block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr) return {};
    TGlobalLock lock(block.get());
    std::memcpy(lock.Bytes(), bytes.data(), bytes.size());
    return TClipboardData(std::move(block));
  }
  return {};
}

}  // namespace animgraph
