// Pricking irons: the multi-prong chisels stitching holes are punched with
// (blade kind, pitch, blade size and angle, name), the groups the toolbox
// offers them in (one iron with its available blade counts), and their JSON
// records: the minimal one a stitching hole's shape record carries, the full
// one, and the group record of the toolbox file.
//
// Irons are shared (std::shared_ptr): a group holds its iron and every hole
// punched with it refers to the same object, so deleting a group from the
// toolbox never leaves a hole pointing at freed memory.
#pragma once

#include "platform/JsonIO.h"

#include <QString>

#include <memory>
#include <vector>

class TPrickingIron {
public:
    QString FBladeType = QStringLiteral("F"); // "D" diamond, "F" French, "L" flat, "R" round
    float FPitch = 4.0f;                      // mm between neighbouring prongs
    float FWidth = 1.0f;                      // mm; a round blade's hole diameter
    float FHeight = 2.0f;                     // mm
    float FAngle = 45.0f;                     // degrees
    QString FName = QStringLiteral("Unknown");

    // A new iron with the same six values.
    std::unique_ptr<TPrickingIron> Clone() const;

    // {"bt", "p"}: what a stitching hole's record stores under "pr".
    TJson toJsonObjectMinimal() const;
    // {"nm", "bt", "p", "w", "h", "a"}; numbers as float text in JSON strings.
    TJson toJsonObjectFull() const;
    // Reads a full record: "nm", "bt", "p", "w", "h", "a" in that order, all
    // required. "p" also accepts a decimal comma ("3,85"), as older toolbox
    // files wrote it. Raises EJsonReadError at the first missing or
    // unreadable key; the values read before it stay.
    void loadJson(const TJson& jo);
};

// The blade counts an iron may have: 1 ... 100. A count outside (from a
// file or typed) is no iron: 0 would still lay a hole, a huge one would lay
// that many holes in one click.
inline constexpr int kMinBladeCount = 1;
inline constexpr int kMaxBladeCount = 100;
inline bool isUsableBladeCount(long long aCount) { return aCount >= kMinBladeCount && aCount <= kMaxBladeCount; }

class TPrickingIronGroup {
public:
    explicit TPrickingIronGroup(bool AIsSystemGroup);
    TPrickingIronGroup(const TPrickingIronGroup&) = delete;
    TPrickingIronGroup& operator=(const TPrickingIronGroup&) = delete;

    // Blade counts offered for the iron, each once; starts as {1}.
    std::vector<int> FAvailableBlades{1};
    // Never null; shared with the holes punched with it.
    std::shared_ptr<TPrickingIron> FPrickingIron = std::make_shared<TPrickingIron>();
    // One of the built-in sets.
    bool FIsSystemGroup = false;

    // Adds a count not yet offered and keeps the list ascending; a count
    // already there or outside 1 ... kMaxBladeCount changes nothing.
    void addPrickingIron(int NumOfBlades);

    // {"iron": full record, "blades": ["1", ...], "system_iron": bool}.
    TJson toJsonObject() const;
    // Reads a group record into this group: "iron" (required, an object) into
    // the existing iron; each count of a "blades" array appended in file order
    // when not yet held (the list is not sorted here, so a new group keeps its
    // 1 first) and skipped when outside 1 ... kMaxBladeCount; "system_iron"
    // when present. Raises EJsonReadError on a missing
    // or non-object "iron" or an unreadable count or flag; nothing read before
    // is rolled back.
    void loadJson(const TJson& jo);
};

// Selector index of a blade letter: "D" 0, "F" 1, "L" 2, "R" 3 (exact, case
// counts); -1 for any other text.
int bladeTypeFromStr(const QString& letter);
// The letter of a selector index; empty for any other index.
QString bladeTypeToStr(int index);
// Default blade size of a blade letter (exact, case counts); any other text
// gets 1 x 1 mm at 0 degrees.
void getDefaultBladeSize(const QString& letter, float& width, float& height, float& angle);
