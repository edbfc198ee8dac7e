// SimpleIni as the program uses it: plain UTF-8 in and out (the files are
// ours and other tools read them as text), and one common reading setup.
#pragma once

#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#include <SimpleIni.h>

#include <string>

// Readies ini for an options text (UTF-8, one value per key, no multi-line
// values, no quotes, no blanks around "=") and loads text into it; a text that
// does not load leaves it empty.
void prepareIni(CSimpleIniA& ini, const std::string& text);
