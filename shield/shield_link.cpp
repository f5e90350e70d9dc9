#include "shield/shield_link.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "clienttext/client_names.h"

namespace shield {
namespace {

// The shield beside the program's own exe, never one found on the search path.
HMODULE LoadShield() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return nullptr;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.resize(path.find_last_of(L"\\/") + 1);
  path += kShieldFileName;
  // A shield that cannot load (a broken file, another bitness) shows no error box.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  SetErrorMode(previousMode);
  return module;
}

// An in-context hook for a process of the other bitness would run out of context, here.
bool HasOurBitness(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return false;
  BOOL theirs = FALSE;
  BOOL ours = FALSE;
  const bool known = IsWow64Process(process, &theirs) && IsWow64Process(GetCurrentProcess(), &ours);
  CloseHandle(process);
  return known && theirs == ours;
}

// The shield's one message wakes the program here, where it arrives: no second post.
LRESULT CALLBACK WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == kWakeMessage) {
    const auto* woken = reinterpret_cast<const std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    try {
      if (woken != nullptr && *woken) (*woken)();
    } catch (...) {
      // Nothing may unwind through the window manager; the guard's timer ticks on.
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWakeWindow(const std::function<void()>& woken) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WakeProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWakeClass;
  RegisterClassW(&windowClass);  // fails harmlessly for a second link in the process
  const HWND window =
      CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&woken));
  return window;
}

// The client's frame: the first "AOL Frame25" of that process.
HWND FrameOf(DWORD clientProcessId) {
  for (HWND frame = FindWindowExA(nullptr, nullptr, clienttext::names::kFrameClass, nullptr); frame != nullptr;
       frame = FindWindowExA(nullptr, frame, clienttext::names::kFrameClass, nullptr)) {
    DWORD owner = 0;
    if (GetWindowThreadProcessId(frame, &owner) != 0 && owner == clientProcessId) return frame;
  }
  return nullptr;
}

}  // namespace

ShieldLink::ShieldLink(std::function<void()> woken) : woken_(std::move(woken)), module_(LoadShield()) {
  if (module_ != nullptr) {
    procedure_ = reinterpret_cast<WINEVENTPROC>(reinterpret_cast<void*>(GetProcAddress(module_, kHookProcedureName)));
    startProcedure_ = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module_, kStartProcedureName)));
  }
  if (procedure_ != nullptr) wakeWindow_ = MakeWakeWindow(woken_);
}

ShieldLink::~ShieldLink() {
  Unhook();
  CloseSection();
  if (wakeWindow_ != nullptr) DestroyWindow(wakeWindow_);
  if (module_ != nullptr) FreeLibrary(module_);
}

void ShieldLink::GuardTicked() {
  if (state_ != nullptr) {
    InterlockedIncrement(&state_->guardTicks);
    InterlockedExchange(&state_->wakePosted, 0);
  }
  if (startHook_ != nullptr && Announced()) StopStarting();
}

bool ShieldLink::Announced() const {
  return state_ != nullptr && hook_ != nullptr && state_->servedHook == reinterpret_cast<UINT_PTR>(hook_);
}

bool ShieldLink::Read(protection::ShieldReport& report) const {
  if (!Announced()) return false;
  const LONG published = state_->published;
  report.watching = true;
  report.missed = state_->missed;
  ReadRenames(report);
  if (report.attachment == attachments_ && published == report.published) return true;
  report.attachment = attachments_;
  report.published = published;
  report.controls.clear();
  for (const WatchedControl& slot : state_->watched) {
    const LONG claim = slot.claim;
    if (claim == 0) continue;
    MemoryBarrier();
    const protection::ShieldedControl copy{reinterpret_cast<HWND>(static_cast<UINT_PTR>(slot.control)),
                                           reinterpret_cast<HWND>(static_cast<UINT_PTR>(slot.im)), claim,
                                           slot.held != 0};
    MemoryBarrier();
    // A slot written meanwhile is read at the next change, which its writing makes.
    if (slot.claim == claim) report.controls.push_back(copy);
  }
  return true;
}

// The ring copied between two reads of its count: only the entries no write can have reached
// meanwhile are kept (the shield writes an entry, then counts it), the latest last.
void ShieldLink::ReadRenames(protection::ShieldReport& report) const {
  const LONG renames = state_->renames;
  if (report.attachment == attachments_ && renames == report.renames) return;
  MemoryBarrier();
  std::uint64_t ring[kRenameRing];
  for (std::size_t i = 0; i < kRenameRing; ++i) ring[i] = state_->renamed[i];
  MemoryBarrier();
  const auto before = static_cast<std::uint32_t>(renames);
  const auto after = static_cast<std::uint32_t>(state_->renames);
  // Written meanwhile: after - before entries, and one more being written, overwrote the oldest.
  const std::uint32_t overwritten = after - before >= kRenameRing ? kRenameRing : after - before + 1;
  const std::uint32_t whole =
      std::min<std::uint32_t>(before, kRenameRing - std::min<std::uint32_t>(overwritten, kRenameRing));
  report.renames = renames;
  report.renamed.clear();
  for (std::uint32_t number = before - whole; number != before; ++number) {
    report.renamed.push_back(reinterpret_cast<HWND>(static_cast<UINT_PTR>(ring[number % kRenameRing])));
  }
}

void ShieldLink::Follow(bool guarding, DWORD clientProcessId) {
  const DWORD client = guarding ? clientProcessId : 0;
  if (wakeWindow_ == nullptr || client == followed_) return;
  Unhook();
  followed_ = client;
  if (client == 0 || client == GetCurrentProcessId() || !HasOurBitness(client)) return;
  if (client != sectionClient_) OpenSection(client);
  Hook(client);
}

// One section per client, made fresh and kept open while that client is followed, Deactivate
// included: its name lives as long as a handle to it, so the shield finds the program gone once
// the program is. A section that exists already is another copy's, or forged: this copy then
// guards from outside alone, and leaves it as it was.
void ShieldLink::OpenSection(DWORD clientProcessId) {
  CloseSection();
  const SectionName name(clientProcessId);
  section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedState), name.text);
  if (section_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) CloseSection();
  if (section_ == nullptr) return;
  state_ = static_cast<SharedState*>(MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, sizeof(SharedState)));
  if (state_ == nullptr) {
    CloseSection();
    return;
  }
  InterlockedExchange(&state_->guarding, 0);
  InterlockedExchange(&state_->wakePosted, 0);
  state_->programProcessId = GetCurrentProcessId();
  state_->wakeWindow = reinterpret_cast<UINT_PTR>(wakeWindow_);
  state_->hook = 0;
  state_->magic = kSectionMagic;
  sectionClient_ = clientProcessId;
}

void ShieldLink::CloseSection() {
  if (state_ != nullptr) UnmapViewOfFile(state_);
  if (section_ != nullptr) CloseHandle(section_);
  state_ = nullptr;
  section_ = nullptr;
  sectionClient_ = 0;
}

// The shield acts for the hook the section names: the hooks of a copy that died, which Wine goes
// on calling, are then ignored. Until the hook is named and the guard switched on, the windows
// made are left to the guard.
void ShieldLink::Hook(DWORD clientProcessId) {
  if (state_ == nullptr) return;
  // Not WINEVENT_SKIPOWNPROCESS: Wine 8 then skips every event of the process named, and the
  // client is never this process anyway.
  hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, module_, procedure_, clientProcessId, 0,
                          WINEVENT_INCONTEXT);
  if (hook_ == nullptr) return;
  ++attachments_;
  state_->hook = reinterpret_cast<UINT_PTR>(hook_);
  // What a shield wrote for an earlier hook is forgotten: it writes again what it watches for this one.
  state_->servedHook = 0;
  InterlockedExchange(&state_->missed, 0);
  InterlockedExchange(&state_->renames, 0);
  for (WatchedControl& slot : state_->watched) InterlockedExchange(&slot.claim, 0);
  InterlockedIncrement(&state_->published);
  InterlockedExchange(&state_->guarding, 1);
  StartInClient(clientProcessId);
}

// In-context window events run only while the client makes a window: a hook on the messages of
// the client's thread, and one message posted to it (never sent: the program does not wait on the
// client), start the shield at its next message, so that it adopts the windows already open. Not
// needed once it serves.
void ShieldLink::StartInClient(DWORD clientProcessId) {
  const HWND frame = FrameOf(clientProcessId);
  const DWORD thread = frame == nullptr ? 0 : GetWindowThreadProcessId(frame, nullptr);
  if (thread == 0 || startProcedure_ == nullptr) return;
  startHook_ = SetWindowsHookExW(WH_GETMESSAGE, startProcedure_, module_, thread);
  if (startHook_ != nullptr) PostMessageW(frame, WM_NULL, 0, 0);
}

void ShieldLink::StopStarting() {
  if (startHook_ != nullptr) UnhookWindowsHookEx(startHook_);
  startHook_ = nullptr;
}

// Switched off first: the shield lets go of its held controls at its next check.
void ShieldLink::Unhook() {
  if (state_ != nullptr) InterlockedExchange(&state_->guarding, 0);
  StopStarting();
  if (hook_ != nullptr) UnhookWinEvent(hook_);
  hook_ = nullptr;
}

}  // namespace shield
