// Which IM messages are punts, and of which kind: one definition for the guard, which reads an IM
// from outside the client, and for the shield, which reads it inside the client's process.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace clienttext {

// The most of a control's text that the guard and the shield read, whatever length the control
// reports: the patterns are substring tests, so a match within this much decides, and a longer
// text with no match in it is harmless to both alike. Above the longest texts a punt has needed.
inline constexpr std::size_t kLongestTextRead = std::size_t{2} << 20;

enum class PuntKind { SignaturePunt, ErrorPunt };

// The first pattern that matches decides; none for a harmless message. Allocates nothing and
// throws nothing, so that code inside the client's process may call it.
std::optional<PuntKind> ClassifyPunt(std::string_view message) noexcept;

}  // namespace clienttext
