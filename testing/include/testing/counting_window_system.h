// Counts the calls that reach the window manager, for tests and benchmarks of what an
// operation costs.
#pragma once

#include <cstddef>

#include "clientkit/window_system.h"

namespace testkit {

class CountingWindowSystem final : public clientkit::ForwardingWindowSystem {
 public:
  using ForwardingWindowSystem::ForwardingWindowSystem;

  std::size_t calls() const { return calls_; }
  void Reset() { calls_ = 0; }

 private:
  void AfterWindowCall() override { ++calls_; }

  std::size_t calls_ = 0;
};

}  // namespace testkit
