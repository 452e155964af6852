// Compiled as C++17 with -pedantic: the public header must stay clean C++.
#include "zefch.h"
int zefHeaderCheckCxx() { return zefchGetLibVersion() != nullptr; }
