// Drives the whole product from outside, as a person and the service would: the practice
// client runs as a process of its own in script mode (commands down a pipe, event lines back
// up another), the program runs as it ships, and its windows are found by caption and worked
// with posted clicks, characters and keys. Every process a harness object starts ends with
// that object. Texts are Windows-1252 byte strings.
#pragma once

#include "box_answerer.h"
#include "cobalt_doru.h"
#include "foreign_windows.h"
#include "processes.h"
#include "scripted_client.h"
#include "window_tools.h"
