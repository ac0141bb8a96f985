// TOLVANE_API marks what the library exports: every class and non-inline
// function a caller may use. The library is compiled with hidden visibility,
// so a shared libtolvane exports exactly these and nothing of its internals.
//
// On ELF and Mach-O targets the mark is default visibility, for the static
// and the shared library alike; a caller needs no definition of its own. On
// Windows a DLL needs dllexport while it is built and dllimport where it is
// used: the CMake target defines TOLVANE_SHARED for a shared build (and
// tolvane_builders_EXPORTS while building it); a static build defines neither.
#pragma once

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(TOLVANE_SHARED) && defined(tolvane_builders_EXPORTS)
#define TOLVANE_API __declspec(dllexport)
#elif defined(TOLVANE_SHARED)
#define TOLVANE_API __declspec(dllimport)
#else
#define TOLVANE_API
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define TOLVANE_API __attribute__((visibility("default")))
#else
#define TOLVANE_API
#endif
