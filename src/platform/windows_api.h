#pragma once

// <windows.h> for the program's own Win32 code; include this instead. Its colour macros
// (RGB, GetRValue, ...) would rewrite tcolor.h's functions of the same names and meaning,
// and its min and max the standard library's.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue
