/* Compiled as C99 with -pedantic: the public header must stay clean C. */
#include "zefch.h"
int zefHeaderCheckC(void) { return zefchGetLibVersion() != NULL; }
