// What the letter-stamp simulator works out from a font set: the report of a
// text's lines (widths, unregistered characters, the block size, the stamps
// used and the shortfall), the editor grid's default letters and the reading
// of the grid into stamps, and the frame of the block's size that the main
// window adds as a guide.
#pragma once

#include "generators/uGeneratorShapes.h"
#include "generators/uLetterStampSets.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TLetterStampReport {
    QStringList Lines;    // the report, line by line
    float Width = 0.0f;   // the widest stamped line, mm
    float Height = 0.0f;  // n lines x stamp height + (n - 1) gaps, mm
};

// Counts the text's characters on the set's stamps (used counts are set
// anew) and writes the report. A line counts as stamped when at least one of
// its characters has a stamp; blank lines take no height.
TLetterStampReport calcLetterStamps(TLS_FontSet& set, const QString& text, double letterHeight, double gap);

// The text's lines as the memo holds them (a final line break starts no line).
QStringList letterStampTextLines(const QString& text);
// The letter a stamp shows in the grid and the report: "SPACE" for the space.
QString letterStampGridLetter(const QString& letter);

// The grid's 94 default letters: A-Z, a-z, 0-9, 31 signs and "SPACE".
QStringList letterStampDefaultLetters();

inline constexpr int kLetterStampGridRows = 200;

// One grid row as typed.
struct TLetterStampGridRow {
    QString Letter;
    QString Quantity;
    QString Width;
};

// The stamps of the grid: every row with a letter ("SPACE" is the space, of
// other text only the first character counts; a letter met before is
// skipped). False, with the message, when a quantity is no integer or a
// width no number; then `stamps` is left empty.
bool readLetterStampGrid(const std::vector<TLetterStampGridRow>& rows,
                         std::vector<std::unique_ptr<TLetterStamp>>& stamps, QString& error);

// The four lines of the frame from origin to origin + size (right and down
// on screen), selected, with the group id; line ids from ids.
TGeneratedShapes makeLetterStampFrame(TPointF origin, TPointF size, const TGeneratorStyle& style, int groupId,
                                      const TShapeIdSource& ids);
