// The two handlers that must finish whatever fails on the way (the advertiser's tick and
// the guard's activation) run their steps through ResumeNext: a step that throws is
// skipped and the next one runs. Everywhere else a failure abandons the handler.
#pragma once

namespace protection {

template <typename... Steps>
void ResumeNext(Steps&&... steps) {
  auto runSkippingFailure = [](auto& step) {
    try {
      step();
    } catch (...) {
      // Skipped on purpose: the next step runs whatever this one did.
    }
  };
  (runSkippingFailure(steps), ...);
}

}  // namespace protection
