// Put ahead of mingw-w64's own _mingw.h when clang compiles in the Microsoft ABI
// (check_msabi.sh): mingw-w64's C headers are written for GCC-compatible compilers. Without
// __GNUC__ they define __attribute__(x) away, which also empties every attribute of libc++
// (its using_if_exists among them, so <ctime> and <cstdlib> fail on C11 functions the C library
// lacks), and they spell nothrow, noreturn and deprecated as __declspec, which they place after
// the declarator, where only an attribute may stand ("expected ';' after top level
// declarator"). clang takes GNU attributes in either ABI, so they are given back here.
#include_next <_mingw.h>

#undef __attribute__

#undef __MINGW_NOTHROW
#define __MINGW_NOTHROW __attribute__((__nothrow__))
#undef __MINGW_ATTRIB_NORETURN
#define __MINGW_ATTRIB_NORETURN __attribute__((__noreturn__))
#undef __MINGW_ATTRIB_DEPRECATED
#define __MINGW_ATTRIB_DEPRECATED __attribute__((__deprecated__))
