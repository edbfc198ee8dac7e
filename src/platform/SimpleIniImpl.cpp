// Debian's SimpleIni keeps its template bodies behind SI_IMPLEMENTATION (for its
// shared library). They are compiled once, here, for the one reader the program
// uses (CSimpleIniA, plain UTF-8); every other unit includes only the declarations.
#define SI_IMPLEMENTATION
#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#include <SimpleIni.h>

template class CSimpleIniTempl<char, SI_NoCase<char>, SI_ConvertA<char>>;
