// The public face of the practice client: each call runs on the client's UI thread.
#include "practice_client/practice_client.h"

#include <algorithm>

#include "client_state.h"

namespace practice {

// The header names the state without showing it; it is the client's inner state.
struct PracticeClient::State : detail::State {
  using detail::State::State;
};

PracticeClient::PracticeClient(std::string_view frameTitle) : state_(std::make_unique<State>(frameTitle)) {}

// Defaulted here, where State is complete: the unique_ptr needs the full type to delete it.
PracticeClient::~PracticeClient() = default;

HWND PracticeClient::Frame() const { return state_->frame(); }

HWND PracticeClient::MdiArea() const { return state_->mdiArea(); }

void PracticeClient::SetFrameTitle(std::string_view title) {
  // The lambda refers to the caller's title rather than a copy, so the view has to stay valid
  // until Run has run it.
  state_->Run([&] { state_->SetTextQuietly(state_->frame(), title); });
}

HWND PracticeClient::SignOn(std::string_view screenName) {
  // The screen name Bob gives the caption "Welcome, Bob!"; SignOnCaption takes any other caption
  // as it stands.
  return SignOnCaption("Welcome, " + std::string(screenName) + "!");
}

HWND PracticeClient::SignOnCaption(std::string_view welcomeCaption) {
  // Call hands back the lambda's result, here the window, where Run is used for work that returns
  // nothing.
  return state_->Call<HWND>([&] { return state_->SignOn(welcomeCaption); });
}

void PracticeClient::SignOff() {
  state_->Run([&] { state_->SignOff(); });
}

HWND PracticeClient::OpenChatRoom(std::string_view name) {
  return state_->Call<HWND>([&] { return state_->OpenChatRoom(name); });
}

void PracticeClient::CloseChatRoom() {
  state_->Run([&] { state_->CloseChatRoom(); });
}

std::vector<std::string> PracticeClient::ChatTranscript() const { return state_->recorder().Transcript(); }

HWND PracticeClient::DeliverIm(std::string_view sender, std::string_view message, ImCaptionForm form) {
  // For the sender Bob the caption is ">Instant Message From: Bob" in the Arrow form; any other
  // form starts with two spaces instead of the >.
  const std::string caption =
      (form == ImCaptionForm::Arrow ? ">Instant Message From: " : "  Instant Message From: ") + std::string(sender);
  // The control text repeats the sender: Bob and hello become "Bob: hello". hasText is left at its
  // default.
  return DeliverImRaw(caption, std::string(sender) + ": " + std::string(message));
}

// Passes both texts on without adding a sender or a prefix, for captions and texts that DeliverIm
// would not form.
HWND PracticeClient::DeliverImRaw(std::string_view caption, std::string_view controlText, bool hasText) {
  return state_->Call<HWND>([&] { return state_->DeliverIm(caption, controlText, hasText); });
}

HWND PracticeClient::OpenSendImWindow() {
  return state_->Call<HWND>([&] { return state_->OpenSendIm(); });
}

// These two setters call the state on the caller's own thread, without Run or Call.
void PracticeClient::SetAnswerImSwitch(bool answer) { state_->SetAnswerImSwitch(answer); }
void PracticeClient::SetCloseImText(bool close) { state_->SetCloseImText(close); }

void PracticeClient::SetTimeTextWaits(bool time) {
  // Call<int> needs a value to return; the 0 means nothing and is dropped.
  state_->Call<int>([&] {
    state_->SetTimeTextWaits(time);
    return 0;
  });
}

HWND PracticeClient::RaiseIdlePrompt() {
  return state_->Call<HWND>([&] { return state_->RaiseIdlePrompt(); });
}

HWND PracticeClient::RaiseModal(std::string_view title, const std::vector<std::string>& childCaptions,
                                int buttonCount) {
  return state_->Call<HWND>([&] { return state_->RaiseModal(title, childCaptions, buttonCount); });
}

HWND PracticeClient::RaiseNotice() {
  return state_->Call<HWND>([&] { return state_->RaiseNotice("Your request has been processed."); });
}

HWND PracticeClient::AddChild(HWND parent, std::string_view className, std::string_view caption) {
  return state_->Call<HWND>([&] { return state_->AddChild(parent, className, caption); });
}

HWND PracticeClient::AddMdiChild(std::string_view className, std::string_view caption) {
  return state_->Call<HWND>([&] { return state_->AddMdiChild(className, caption); });
}

HWND PracticeClient::AddTopLevel(std::string_view className, std::string_view title) {
  return state_->Call<HWND>([&] { return state_->AddTopLevel(className, title); });
}

void PracticeClient::Destroy(HWND window) {
  state_->Run([&] { state_->Destroy(window); });
}

void PracticeClient::SetText(HWND window, std::string_view text) {
  state_->Run([&] { state_->SetTextQuietly(window, text); });
}

void PracticeClient::FillText(HWND control, std::string_view text) {
  state_->Run([&] { state_->FillText(control, text); });
}

void PracticeClient::PutOwnProcedure(HWND control) {
  state_->Run([&] { state_->PutOwnProcedure(control); });
}

void PracticeClient::WriteText(HWND control, std::string_view text) {
  state_->Run([&] { state_->WriteText(control, text); });
}

void PracticeClient::RunOnClientThread(const std::function<void()>& fn) { state_->Run(fn); }

std::vector<ClientEvent> PracticeClient::Events() const { return state_->recorder().Events(); }

// Compares whole kinds, case included. Erasing works on the local vector, so the recorder keeps
// its events.
std::vector<ClientEvent> PracticeClient::EventsOfKind(std::string_view kind) const {
  std::vector<ClientEvent> events = state_->recorder().Events();
  std::erase_if(events, [&](const ClientEvent& event) { return event.kind != kind; });
  return events;
}

void PracticeClient::ClearEvents() { state_->recorder().ClearEvents(); }

// next comes back as the number to pass as from in the following call, which is how EventLog reads
// on from where it stopped.
std::vector<ClientEvent> PracticeClient::EventsFrom(std::uint64_t from, std::uint64_t& next) const {
  return state_->recorder().EventsFrom(from, next);
}

void PracticeClient::ForgetEventsBefore(std::uint64_t number) { state_->recorder().ForgetEventsBefore(number); }

bool PracticeClient::WaitForEvent(std::string_view kind, std::chrono::milliseconds timeout, std::size_t count) const {
  return state_->recorder().WaitForEvents(kind, timeout, count);
}

std::vector<RecordedMessage> PracticeClient::MessagesOf(HWND window) const {
  return state_->recorder().MessagesOf(window);
}

std::uint64_t PracticeClient::MessagesFromOtherThreads() const { return state_->messagesFromOtherThreads(); }

ThreadTimes PracticeClient::TimesOfItsThread() const {
  // TimesNow goes through Call so that it runs on the thread it is asked about.
  return state_->Call<ThreadTimes>([&] { return state_->TimesNow(); });
}

std::int64_t PracticeClient::NowMicros() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  // Whole seconds and the remainder are scaled apart, because counter times 1'000'000 would
  // overflow 64 bits after some days of uptime at 10 MHz. At that frequency a counter of
  // 25'000'000 gives 2 * 1'000'000 + 5'000'000 * 1'000'000 / 10'000'000 = 2'500'000.
  return counter.QuadPart / frequency.QuadPart * 1'000'000 +
         counter.QuadPart % frequency.QuadPart * 1'000'000 / frequency.QuadPart;
}

DWORD PracticeClient::ThreadId() const { return state_->threadId(); }

std::optional<std::string> ReadCaption(HWND window) {
  // The reported length may exceed the real one, and the text may change before it is read, so
  // this only sizes the buffer.
  std::string caption(static_cast<std::size_t>(std::max(GetWindowTextLengthA(window), 0)), '\0');
  // The extra 1 is for the terminating null, which lands on the string's own terminator; a text
  // that has grown meanwhile is cut off.
  const int read = GetWindowTextA(window, caption.data(), static_cast<int>(caption.size()) + 1);
  // Nothing read is an empty caption only while the window is still there.
  if (read == 0 && !IsWindow(window)) return std::nullopt;
  // Drops the unused tail: with 10 characters announced and 7 read, the caption ends up 7 long.
  caption.resize(static_cast<std::size_t>(std::clamp(read, 0, static_cast<int>(caption.size()))));
  return caption;
}

}  // namespace practice
