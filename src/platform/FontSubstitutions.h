// Font families that drawings and letter-stamp sets name but Linux lacks are
// mapped onto installed ones, so stored names stay as they are while texts
// still get outlines of a fitting face. Needs a QGuiApplication.
#pragma once

// Registers the substitutions once per process; later calls do nothing.
// The program calls it at start; the text-outline builder also calls it
// before it lays out any text.
void installFontSubstitutions();
