// Which IM messages are punts, and of which kind: one definition for the guard, which reads an IM
// from outside the client, and for the shield, which reads it inside the client's process.
#pragma once

#include <optional>
#include <string_view>

namespace clientkit {

enum class PuntKind { SignaturePunt, ErrorPunt };

// The first pattern that matches decides; none for a harmless message. Allocates nothing and
// throws nothing, so that code inside the client's process may call it.
std::optional<PuntKind> ClassifyPunt(std::string_view message);

}  // namespace clientkit
