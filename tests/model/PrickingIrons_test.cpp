// Pricking irons and iron groups: defaults, blade lists and the three JSON records.
#include "model/UPrickingIrons.h"

#include <gtest/gtest.h>

namespace {

// Text that does not parse marks the test as failed but still returns a default value, so the
// caller can carry on.
TJson parse(const char* text) {
    auto v = jsonio::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(TJson());
}

TEST(PrickingIrons, NewIronRecords) {
    const TPrickingIron iron;
    EXPECT_EQ(jsonio::write(iron.toJsonObjectFull()),
              R"({"nm":"Unknown","bt":"F","p":"4.0","w":"1.0","h":"2.0","a":"45.0"})");
    // The short record holds just the blade type and the pitch.
    EXPECT_EQ(jsonio::write(iron.toJsonObjectMinimal()), R"({"bt":"F","p":"4.0"})");
}

TEST(PrickingIrons, NumbersAreFloatText) {
    TPrickingIron iron;
    // Numbers are written as the float's exact neighbour in double precision: 3.85f becomes
    // 3.8499999046325684, while 0.25 has an exact binary form and stays short. Whole numbers keep
    // one decimal, as in 32.0.
    iron.FPitch = 3.85f;
    iron.FWidth = 0.8f;
    iron.FHeight = 0.25f;
    iron.FAngle = 32;
    iron.FName = QString::fromUtf8("Diamant 3,85 \xc3\xa9");
    iron.FBladeType = "D";
    EXPECT_EQ(jsonio::write(iron.toJsonObjectFull()),
              R"({"nm":"Diamant 3,85 \u00E9","bt":"D","p":"3.8499999046325684","w":"0.80000001192092896",)"
              R"("h":"0.25","a":"32.0"})");
}

TEST(PrickingIrons, FullRecordReadsBack) {
    TPrickingIron iron;
    iron.FPitch = 3.38f;
    iron.FWidth = 1.2f;
    iron.FHeight = 1.2f;
    iron.FAngle = 0;
    iron.FBladeType = "R";
    iron.FName = "Round";
    TPrickingIron back;
    // Exact equality after the round trip is possible because the text carries enough digits to
    // restore the same float.
    back.loadJson(iron.toJsonObjectFull());
    EXPECT_EQ(back.FPitch, 3.38f);
    EXPECT_EQ(back.FWidth, 1.2f);
    EXPECT_EQ(back.FHeight, 1.2f);
    EXPECT_EQ(back.FAngle, 0.0f);
    EXPECT_EQ(back.FBladeType, "R");
    EXPECT_EQ(back.FName, "Round");
}

// The pitch may be a number, a text with a decimal comma or a text with spaces round it. The other
// sizes are plain numbers here, so that the pitch alone decides the outcome.
TEST(PrickingIrons, PitchAcceptsNumbersAndADecimalComma) {
    const struct {
        const char* record;
        float pitch;
    } cases[] = {
        {R"({"nm":"a","bt":"F","p":"3,85","w":1,"h":2,"a":45})", 3.85f},
        {R"({"nm":"a","bt":"F","p":3.85,"w":1,"h":2,"a":45})", 3.85f},
        {R"({"nm":"a","bt":"F","p":" 6 ","w":1,"h":2,"a":45})", 6.0f},
    };
    for (const auto& c : cases) {
        TPrickingIron iron;
        iron.loadJson(parse(c.record));
        EXPECT_EQ(iron.FPitch, c.pitch) << c.record;
    }
}

// The rows pin down the order of reading. A missing name leaves the pitch at its default 4.0, so
// the name comes before the pitch; a missing angle leaves pitch 3.0 and width 0.5 in place, so the
// angle comes after both. The decimal comma is accepted in the pitch but makes the width throw.
TEST(PrickingIrons, FailingReadStopsAtTheKeyAndKeepsWhatWasRead) {
    const struct {
        const char* name;
        const char* record;
        float pitch;  // what FPitch holds after the failure
        float width;
    } cases[] = {
        {"comma in the width", R"({"nm":"x","bt":"D","p":"3,85","w":"1,2","h":2,"a":45})", 3.85f, 1.0f},
        {"missing name", R"({"bt":"D","p":"3","w":"1","h":2,"a":45})", 4.0f, 1.0f},
        {"missing angle", R"({"nm":"x","bt":"D","p":"3","w":"0.5","h":2})", 3.0f, 0.5f},
        {"unreadable pitch", R"({"nm":"x","bt":"D","p":"three","w":"1","h":2,"a":45})", 4.0f, 1.0f},
        {"pitch of another type", R"({"nm":"x","bt":"D","p":[3],"w":"1","h":2,"a":45})", 4.0f, 1.0f},
    };
    for (const auto& c : cases) {
        TPrickingIron iron;
        // A failed read is not rolled back: the iron is left part old, part new, and a caller that
        // needs the old values must keep a copy.
        EXPECT_THROW(iron.loadJson(parse(c.record)), EJsonReadError) << c.name;
        EXPECT_EQ(iron.FPitch, c.pitch) << c.name;
        EXPECT_EQ(iron.FWidth, c.width) << c.name;
    }
    TPrickingIron iron;
    // The width fails here, after the name and blade type have been stored, so both already hold
    // the record's values.
    EXPECT_THROW(iron.loadJson(parse(R"({"nm":"x","bt":"L","p":"3","w":"1,2"})")), EJsonReadError);
    EXPECT_EQ(iron.FName, "x");
    EXPECT_EQ(iron.FBladeType, "L");
}

TEST(PrickingIrons, CloneIsAnEqualNewIron) {
    TPrickingIron iron;
    iron.FPitch = 2.7f;
    iron.FName = "Mine";
    const auto clone = iron.Clone();
    // The addresses must differ while the records match, which rules out a clone that merely hands
    // back the same iron.
    EXPECT_NE(clone.get(), &iron);
    EXPECT_EQ(clone->FPitch, 2.7f);
    EXPECT_EQ(clone->FName, "Mine");
    EXPECT_EQ(jsonio::write(clone->toJsonObjectFull()), jsonio::write(iron.toJsonObjectFull()));
}

// ---- Groups ---------------------------------------------------------------------------

TEST(PrickingIronGroups, NewGroupRecord) {
    // A new group already has a default iron and the blade count 1, which the reading and adding
    // tests below build on.
    const TPrickingIronGroup user(false);
    EXPECT_EQ(jsonio::write(user.toJsonObject()),
              R"({"iron":{"nm":"Unknown","bt":"F","p":"4.0","w":"1.0","h":"2.0","a":"45.0"},)"
              R"("blades":["1"],"system_iron":false})");
    const TPrickingIronGroup system(true);
    EXPECT_TRUE(system.FIsSystemGroup);
    EXPECT_EQ(system.toJsonObject()["system_iron"], true);
    ASSERT_NE(system.FPrickingIron, nullptr);
}

// The list starts as {1}. Adding 4 and then 2 gives {1, 2, 4}, and the second 4 changes nothing.
TEST(PrickingIronGroups, AddingKeepsTheListSortedAndUnique) {
    TPrickingIronGroup group(false);
    group.addPrickingIron(4);
    group.addPrickingIron(2);
    group.addPrickingIron(4);
    EXPECT_EQ(group.FAvailableBlades, (std::vector<int>{1, 2, 4}));
    group.addPrickingIron(1);
    // Ten tells numeric order from text order: sorted as text it would come before 2, although the
    // counts are written as texts.
    group.addPrickingIron(10);
    EXPECT_EQ(group.FAvailableBlades, (std::vector<int>{1, 2, 4, 10}));
    EXPECT_EQ(jsonio::write(group.toJsonObject()["blades"]), R"(["1","2","4","10"])");
}

// The fragment has no outer braces, so each test can append further keys, starting with a comma,
// and wrap the whole itself.
constexpr const char* kIron = R"("iron":{"nm":"Six","bt":"D","p":"6.0","w":"0.8","h":"2.2","a":"32"})";

// Unlike addPrickingIron, reading does not sort: the constructed 1 stays in front and new counts
// follow as they come, so "4","2" gives {1, 4, 2}. Duplicates are still skipped, so 6,"3",6 gives
// {1, 6, 3}.
TEST(PrickingIronGroups, ReadingAppendsInFileOrderUnsorted) {
    const struct {
        const char* name;
        std::string rest;
        std::vector<int> blades;
        bool system;
    } cases[] = {
        {"appended after the constructed 1", R"(,"blades":["4","2"],"system_iron":true)", {1, 4, 2}, true},
        {"duplicates are held once", R"(,"blades":["1","1"])", {1}, false},
        {"numbers as well as texts", R"(,"blades":[6,"3",6])", {1, 6, 3}, false},
        {"no blades keeps the list", R"(,"system_iron":"0")", {1}, false},
        {"blades that are not an array keep the list", R"(,"blades":"2")", {1}, false},
    };
    for (const auto& c : cases) {
        TPrickingIronGroup group(false);
        group.loadJson(parse(("{" + std::string(kIron) + c.rest + "}").c_str()));
        EXPECT_EQ(group.FAvailableBlades, c.blades) << c.name;
        EXPECT_EQ(group.FIsSystemGroup, c.system) << c.name;
        EXPECT_EQ(group.FPrickingIron->FName, "Six") << c.name;
        EXPECT_EQ(group.FPrickingIron->FPitch, 6.0f) << c.name;
    }
}

TEST(PrickingIronGroups, MissingFlagKeepsTheConstructedOne) {
    // The group starts as a system group, so a read that reset the missing flag to false would
    // show.
    TPrickingIronGroup group(true);
    group.loadJson(parse(("{" + std::string(kIron) + "}").c_str()));
    EXPECT_TRUE(group.FIsSystemGroup);
}

TEST(PrickingIronGroups, ReadIntoTheExistingIron) {
    TPrickingIronGroup group(false);
    // This is a second handle on the group's iron, taken before the read. Loading must fill that
    // same object and not put a new one in its place, or other holders would keep the old values.
    auto heldByAHole = group.FPrickingIron;
    group.loadJson(parse(("{" + std::string(kIron) + "}").c_str()));
    EXPECT_EQ(group.FPrickingIron, heldByAHole);
    EXPECT_EQ(heldByAHole->FBladeType, "D");
}

// The iron is read first, so any trouble there leaves the blades at {1}. An unreadable count keeps
// those before it, giving {1, 2}, and the flag comes after the blades, so its failure leaves {1,
// 5}.
TEST(PrickingIronGroups, FailingReads) {
    const struct {
        const char* name;
        std::string record;
        std::vector<int> blades;  // as left behind
    } cases[] = {
        {"no iron", R"({"blades":["2"]})", {1}},
        {"iron not an object", R"({"iron":"x","blades":["2"]})", {1}},
        {"iron record incomplete", R"({"iron":{"nm":"x"},"blades":["2"]})", {1}},
        {"unreadable count stops after the earlier ones", "{" + std::string(kIron) + R"(,"blades":["2","two","3"]})",
         {1, 2}},
        {"unreadable flag", "{" + std::string(kIron) + R"(,"blades":["5"],"system_iron":"perhaps"})", {1, 5}},
    };
    for (const auto& c : cases) {
        TPrickingIronGroup group(false);
        EXPECT_THROW(group.loadJson(parse(c.record.c_str())), EJsonReadError) << c.name;
        EXPECT_EQ(group.FAvailableBlades, c.blades) << c.name;
    }
}

TEST(PrickingIronGroups, RecordRoundTrip) {
    TPrickingIronGroup group(true);
    group.FPrickingIron->FBladeType = "L";
    group.FPrickingIron->FPitch = 3.0f;
    group.addPrickingIron(2);
    group.addPrickingIron(5);
    const std::string text = jsonio::write(group.toJsonObject());
    TPrickingIronGroup back(false);
    // The target already holds 1, and the 1 in the text is not added again; otherwise the lists
    // would differ. Its flag starts as false, so the stored true must replace it.
    back.loadJson(parse(text.c_str()));
    EXPECT_EQ(jsonio::write(back.toJsonObject()), text);
}

// ---- Blade kinds ------------------------------------------------------------------------

TEST(PrickingIrons, BladeTypeFromStr) {
    // The match is exact and case matters: a lower-case letter, an empty text or a doubled letter
    // gives -1.
    const struct {
        const char* letter;
        int index;
    } cases[] = {{"D", 0}, {"F", 1}, {"L", 2}, {"R", 3}, {"d", -1}, {"", -1}, {"DD", -1}, {"X", -1}};
    for (const auto& c : cases) EXPECT_EQ(bladeTypeFromStr(c.letter), c.index) << c.letter;
}

TEST(PrickingIrons, BladeTypeToStr) {
    // An index outside 0 to 3 gives an empty text, including the -1 that bladeTypeFromStr returns
    // for an unknown letter.
    const struct {
        int index;
        const char* letter;
    } cases[] = {{0, "D"}, {1, "F"}, {2, "L"}, {3, "R"}, {4, ""}, {-1, ""}};
    for (const auto& c : cases) EXPECT_EQ(bladeTypeToStr(c.index), c.letter) << c.index;
}

TEST(PrickingIrons, DefaultBladeSize) {
    // An unknown letter gets a size of 1 by 1 at angle 0, and a lower-case r counts as unknown.
    const struct {
        const char* letter;
        float width, height, angle;
    } cases[] = {
        {"D", 0.8f, 2.2f, 32}, {"F", 0.25f, 2.0f, 45}, {"L", 0.3f, 2.0f, 0},
        {"R", 1.2f, 1.2f, 0},  {"X", 1, 1, 0},         {"r", 1, 1, 0},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an output the function failed to set would be noticed.
        float w = -1, h = -1, a = -1;
        getDefaultBladeSize(c.letter, w, h, a);
        EXPECT_EQ(w, c.width) << c.letter;
        EXPECT_EQ(h, c.height) << c.letter;
        EXPECT_EQ(a, c.angle) << c.letter;
    }
}

} // namespace
