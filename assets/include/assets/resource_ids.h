// Identifiers of the resources compiled into the program: shared by the resource script and the code.
#pragma once

#define IDI_COBALT_DORU 101
#define IDP_BANNER 201
#define IDP_BUTTON_FACE_WIDE 202
#define IDP_BUTTON_FACE_NARROW 203
