// The IM switch and Upchat.
#pragma once

#include "clientkit/client_kit.h"

namespace protection {

void ImsOff(clientkit::ClientKit& kit);
void ImsOn(clientkit::ClientKit& kit);
void UpchatOn(clientkit::ClientKit& kit);
void UpchatOff(clientkit::ClientKit& kit);

}  // namespace protection
