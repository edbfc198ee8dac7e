// Debian's SimpleIni keeps its template bodies behind SI_IMPLEMENTATION (for its
// shared library). They are compiled once, here, for the one reader the program
// uses (CSimpleIniA, plain UTF-8); every other unit includes only the declarations.
#define SI_IMPLEMENTATION
#include "platform/SimpleIniImpl.h"

template class CSimpleIniTempl<char, SI_NoCase<char>, SI_ConvertA<char>>;

void prepareIni(CSimpleIniA& ini, const std::string& text) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
    ini.SetSpaces(false);
    if (!text.empty() && ini.LoadData(text) < 0) ini.Reset();
}
