// The OpenGL driver libraries stay loaded and their own leaks are not reported.
#include "tests/gl_driver_leaks.h"
