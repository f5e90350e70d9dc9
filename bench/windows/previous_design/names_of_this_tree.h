// Put into the previous design's tree by scripts/bench-guard-compare and included first by each
// file built there: this tree's names for what that tree called otherwise, so that this tree's
// benchmark builds over that design.
#pragma once

#include "clientkit/counting_window_system.h"
#include "testing/harness.h"

namespace testkit {
using clientkit::CountingWindowSystem;
using namespace ::e2e;
}  // namespace testkit
