// The outlines' texts of the last shape list the HTTP interface sent, kept by
// the main window from one request to the next: most outlines are the same in
// the next list, and their points are most of its text. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

struct TKVMCPShapeListTexts {
    // The "data" member of each outline in the last list, by the outline's
    // content stamp (one text for copies that share it).
    std::unordered_map<std::uint64_t, std::string> ByStamp;
};
