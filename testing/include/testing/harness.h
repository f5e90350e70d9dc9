// Drives the whole product from outside, as a person and the service would: the practice
// client runs as a process of its own in script mode (commands down a pipe, event lines back
// up another), the program runs as it ships, and its windows are found by caption and worked
// with posted clicks, characters and keys. Every process a harness object starts ends with
// that object. Texts are Windows-1252 byte strings.
#pragma once

#include "testing/box_answerer.h"
#include "testing/cobalt_doru.h"
#include "testing/foreign_windows.h"
#include "testing/processes.h"
#include "testing/scripted_client.h"
#include "testing/window_tools.h"
