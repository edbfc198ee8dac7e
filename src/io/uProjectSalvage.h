// What can still be read of a damaged project file (cut off, bytes after its
// end, zero bytes or garbage inside a record): the top-level parts and the
// records of its lists are taken one by one, a damaged one is stepped over to
// the next record that reads, and what was left out is named. The reader
// calls this only for a text the JSON parser refused, and reads the text it
// gives as it reads any project.
#pragma once

#include "platform/JsonIO.h"

#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

struct TProjectSalvage {
    // A project text of every part that could be read, in file order. A
    // damaged record of "layers", "shapes" or "printareas" stands in its list
    // as a placeholder (salvagePlaceholderReason), so the records after it keep
    // their numbers and the reader names it where it stood.
    std::string Text;
    // What was left out that no placeholder names: bytes after the end, a cut,
    // a damaged top-level part or trace image, in file order. Never empty: a
    // salvaged file is always one the reader must not count as read whole.
    QStringList Skipped;
};

// The readable parts of a project text the parser refused; none when nothing
// of a project (no "meta", "layers", "shapes", "backdrops" or "printareas")
// can be found in it. Linear in the text's size: damaged stretches are looked
// at a bounded number of times, and past that the rest is left out and named.
std::optional<TProjectSalvage> salvageProjectText(std::string_view text);

// Why a record was left out, when the element is the placeholder of a damaged
// record; none for any other value.
std::optional<std::string> salvagePlaceholderReason(const TJson& element);
