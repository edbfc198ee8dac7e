// Font families that drawings and letter-stamp sets name but Linux lacks are
// mapped onto installed ones, so stored names stay as they are while texts
// still get outlines of a fitting face. Needs a QGuiApplication.
#pragma once

// Registers the substitutions once per process; later calls do nothing.
// The program calls it at start; the text-outline builder also calls it
// before it lays out any text.
void installFontSubstitutions();

#include <QString>
#include <QStringList>

// The family of `installed` (a font list as the font box shows it) that a
// text in `family` is painted with: the family itself when listed, else the
// first of its substitutions that is listed (so "Arial" becomes "Liberation
// Sans" where only that is installed). Empty when neither is listed.
QString resolveListedFamily(const QString& family, const QStringList& installed);
