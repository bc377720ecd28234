#pragma once

// The BOOL-style result the settings routines return. Compatible with the
// platform's own definitions, so window code may include both.

typedef int BOOL;
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
