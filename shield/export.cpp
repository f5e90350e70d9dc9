// The shield's two entries, which the program names when it hooks the client.
#include "shield_internal.h"

namespace internal = shield::internal;

// Runs on the client's thread while each of its windows is made, after WM_CREATE: before the
// window can paint. Called for every hook of ours in the process, a dead program's included.
// Exported by this name only (no decoration), for the program to find.
extern "C" __declspec(dllexport) void CALLBACK
    ShieldWindowCreated(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD /*thread*/,
                        DWORD /*time*/) noexcept {
  if (event != EVENT_OBJECT_CREATE || object != OBJID_WINDOW || child != CHILDID_SELF || window == nullptr) return;
  // Delivered out of context, the call would be in the program's own process, on a window of
  // another: the section of that name is none, and the hook is then foreign.
  if (!internal::HookServed(hook)) return;
  internal::AdoptUnlessAdopted();
  if (const HWND im = internal::ImOfTextControl(window)) {
    internal::Watch(im, window);
  } else if (internal::IsAreaChild(window)) {
    internal::Shield(window, true);  // its caption watched: a rename may make it an IM
  }
}

// The program's hook on the messages of the client's thread, set while it waits for the shield to
// serve: in-context window events run only while the client makes a window, and this runs at the
// next message the thread takes, so that the shield adopts what is open at once. It serves the
// hook the section names, judged as any other; one look at the section per interval, and one at
// each WM_NULL, the program's signal to start: an idle client may take no other message for long,
// and the answer the shield holds for an earlier hook may still be that it serves.
extern "C" __declspec(dllexport) LRESULT CALLBACK ShieldThreadStarted(int code, WPARAM wParam, LPARAM lParam) noexcept {
  static std::atomic<DWORD> lookedAt{0};
  if (code == HC_ACTION) {
    const DWORD now = GetTickCount();
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    const bool startSignal = message != nullptr && message->message == WM_NULL;
    if (startSignal) internal::LookAgain();
    if (!startSignal && internal::Serving() && internal::GuardsLately()) {
      internal::AdoptUnlessAdopted();
    } else if (startSignal || now - lookedAt.load() >= internal::kCheckMs) {
      // Stamped only when it looks: a thread that takes a message more often than that still looks.
      lookedAt.store(now);
      if (internal::HookServed(reinterpret_cast<void*>(internal::NamedHook()))) internal::AdoptUnlessAdopted();
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
