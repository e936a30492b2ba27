#pragma once
// The core's composition root for Qt code. The send has a member function named emit, which Qt's
// keyword macro of that name would rewrite, so the macro is set aside around the core's headers.
// Qt code includes the session through this header.
#pragma push_macro("emit")
#undef emit
#include "device/session.h"
#pragma pop_macro("emit")
