// The shape record: keys, their order and conditions, the value forms, the
// repairs and defaults of the reader, its errors, and write-read-write
// giving the same bytes for every shape type.
#include "model/UKorvel.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Black, 1.0 thick, solid, on pallet 0 with id 1. These defaults must stay unlike readerShape's
// five arguments, or a test that reads a record back could pass on a value left over from
// construction.
std::unique_ptr<TKV_Path> newShape(int pallet = 0, int id = 1) {
    return std::make_unique<TKV_Path>(pallet, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
}

// A shape as the project reader makes it before loadJson.
std::unique_ptr<TKV_Path> readerShape() {
    // Each argument differs from the one newShape passes, so a field that loadJson leaves alone
    // gives itself away. The test of the first error relies on this: the thickness is still 2.0
    // when reading stops before "thk".
    return std::make_unique<TKV_Path>(-1, 0xFF123456u, 2.0f, TStrokeDash::DashDot, -1);
}

// Lists the keys in iteration order. Comparing the list with concat's result therefore fails on a
// moved key as well as on a missing or extra one.
std::vector<std::string> keysOf(const TJson& jo) {
    std::vector<std::string> keys;
    for (auto it = jo.begin(); it != jo.end(); ++it) keys.push_back(it.key());
    return keys;
}

// The two lists are split where "pr" goes in: a hole with an iron writes it after "swa" and before
// "tx". A new key must be put at its exact place here, because order counts.
const std::vector<std::string> kAlwaysFirst = {"id",  "type", "sp", "ep",  "ct",  "w",   "h",   "color",
                                               "dash", "opc", "path", "rt", "st", "inv", "bz1", "bz2",
                                               "thk", "la",   "lb",  "iv",  "ih",  "sta", "swa"};
// "layer" and "plidx" are not in this list although the line, the hole and the text all end up
// with them: the stitch and mandala keys of a hole come in between, so each test adds the two
// itself.
const std::vector<std::string> kAlwaysMiddle = {"tx", "fs",  "ff",  "txst", "txrd", "guid",
                                                "nm", "gid", "dim", "fang", "arst", "ared"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A minimal valid record to break in the error tests.
TJson minimalRecord() {
    auto s = newShape();
    // Without a built outline the record would have no line to break. The horizontal line also
    // fixes the flags that the tests change: "ih" starts as true and "iv" as false.
    s->drawLinePath({0, 0}, {10, 0});
    return s->toJson();
}

// The record's "pr" made into an iron, as the project reader does.
std::shared_ptr<TPrickingIron> ironFromRecord(const TJson& jo) {
    const TJson* pr = jsonio::findMember(jo, "pr");
    if (!pr) return nullptr;
    // The record holds just the blade letter and the pitch, so the iron's width, height and angle
    // stay as constructed. That is enough to write "pr" again, but not to rebuild a blade print.
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QString::fromStdString(jsonio::readText(*pr, "bt"));
    iron->FPitch = jsonio::readFloat(*pr, "p");
    return iron;
}

// ---- Keys and values -------------------------------------------------------------------

TEST(ShapeRecord, NewLineIsWrittenWithTheseValues) {
    auto s = newShape(0, 12);
    s->drawLinePath({0, 0}, {10, 0});
    const TJson jo = s->toJson();
    // A plain line has no "pr", stitch, mandala, fill or thread keys. Its list goes straight from
    // the middle block to "layer" and "plidx".
    EXPECT_EQ(keysOf(jo), concat({kAlwaysFirst, kAlwaysMiddle, {"layer", "plidx"}}));

    struct Expect {
        const char* key;
        const char* value;  // the record as written, compact
    };
    // Numbers and booleans are written as strings, points as arrays of bare numbers. True is "-1":
    // the line from (0,0) to (10,0) is horizontal, so "ih" is "-1" and "iv" is "0". The path text
    // ends in a space, which belongs to the expected bytes.
    const Expect values[] = {
        {"id", R"("12")"},
        {"type", R"("LINE")"},
        {"sp", "[0.0,0.0]"},
        {"ep", "[10.0,0.0]"},
        {"ct", "[0.0,0.0]"},  // the centre was never read
        {"w", R"("0.0")"},
        {"color", R"("Black")"},
        {"dash", R"("Solid")"},
        {"opc", R"("0.5")"},
        {"path", R"("M0,0 L10,0 ")"},
        {"rt", R"("0.0")"},
        {"st", R"("")"},
        {"inv", R"("0")"},
        {"thk", R"("1.0")"},
        {"la", R"("0.0")"},
        {"iv", R"("0")"},
        {"ih", R"("-1")"},
        {"fs", R"("10.0")"},
        {"ff", R"("Osaka")"},
        {"txst", R"("1.0")"},
        {"gid", R"("0")"},
        {"layer", R"("0")"},
        {"plidx", R"("0")"},
    };
    // Comparing the written text rather than the value also catches a scalar that turns from a
    // string into a bare number, since the quotes are part of the expectation.
    for (const Expect& e : values) EXPECT_EQ(jsonio::write(jo.at(e.key)), e.value) << e.key;
    // Checked apart from the table because the GUID is made anew for each shape and has no fixed
    // text.
    EXPECT_EQ(jo.at("guid").get<std::string>(), s->FGUID.toString());
}

TEST(ShapeRecord, ConditionalKeysOfAHoleAMandalaAFillAndAText) {
    auto hole = newShape(36, 5);
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = "D";
    iron->FPitch = 3.85f;
    hole->createStichPath({1, 2}, false, iron, 0, 0);
    // The mandala id is the one mandala field set here, and the record still gains all five keys
    // from "manid" to "mdrrtt". With an id of 0, as in the line test, none of them is written.
    hole->FMandalaID = 2;
    hole->FCatalogGUID = newGUID();
    hole->FShowBezierOffsetSupport = true;
    hole->FThreadColor = 0xFF112233u;
    hole->FThreadCode = "T:12";
    hole->FThreadDiameter = 0.6f;
    hole->FCatalogScale = {1.002f, 1};
    hole->FTextFill = false;  // not a text: no "TxFl"
    const TJson jo = hole->toJson();
    // The order is fixed across the groups: stitch points and neighbours, mandala, layer and
    // pallet, catalog fill, Bezier support, thread, simulator flag, and the fill scale last.
    EXPECT_EQ(keysOf(jo), concat({kAlwaysFirst, {"pr"}, kAlwaysMiddle,
                                  {"StcIn", "StcOut", "PrevStId", "NextStId", "manid", "msecid", "mdrctr", "nummndl",
                                   "mdrrtt", "layer", "plidx", "ctlg", "ctlgrt", "sbzos", "thcl", "thcd", "thdia",
                                   "asss", "ctlgscl"}}));
    // The pitch is a single, and widening 3.85f to double gives 3.8499999046325684. The long text
    // is the exact form that reads back to the same single.
    EXPECT_EQ(jsonio::write(jo.at("pr")), R"({"bt":"D","p":"3.8499999046325684"})");
    // The same text "-1" has two meanings in this record: here it is the boolean true, while in
    // "PrevStId" it is the number a shape holds when no previous stitch was set.
    EXPECT_EQ(jo.at("sbzos"), "-1");
    EXPECT_EQ(jo.at("PrevStId"), "-1");

    auto text = newShape();
    // Setting the type field alone, with no outline built, is enough to bring in the text key, so
    // the writer goes by the type and not by the path.
    text->FShapeType = ShapeTypes::Text;
    text->FTextFill = false;
    EXPECT_EQ(keysOf(text->toJson()), concat({kAlwaysFirst, kAlwaysMiddle, {"layer", "plidx", "TxFl"}}));
    EXPECT_EQ(text->toJson().at("TxFl"), "0");
    text->FTextFill = true;
    // "TxFl" is written just for a text that is not filled. Its absence means filled, which is
    // also what the reader falls back to.
    EXPECT_FALSE(text->toJson().contains("TxFl"));
}

TEST(ShapeRecord, NumberForms) {
    auto s = newShape();
    s->FShapeType = ShapeTypes::StitchHole;
    s->FThickness = 1.8f;
    s->FThreadDiameter = 0.6f;
    s->FCatalogGUID = newGUID();
    s->FCatalogRotation = 90;
    s->FLine_param_a = 2147483648.0f;
    s->FLine_param_b = 1e-6f;
    s->FStartPt = {10, 0.1f};
    s->FID = -1;
    const TJson jo = s->toJson();
    // Two number forms are in use. "thk", "la", "lb" and points carry up to 17 digits and keep
    // ".0" on whole numbers. "thdia" and "ctlgrt" carry 15 digits and drop it, so 0.6f ends in
    // ...841858 and 90 is plain "90". Both restore the single exactly, but swapping them changes
    // the bytes.
    EXPECT_EQ(jo.at("thk"), "1.7999999523162842");
    EXPECT_EQ(jo.at("thdia"), "0.600000023841858");
    EXPECT_EQ(jo.at("ctlgrt"), "90");
    EXPECT_EQ(jo.at("la"), "2147483648.0");
    // Small values go to exponent form with a capital E and no zero padding, so 1e-6f is written
    // with "E-7".
    EXPECT_EQ(jo.at("lb"), "9.9999999747524271E-7");
    EXPECT_EQ(jo.at("id"), "-1");
    EXPECT_EQ(jsonio::write(jo.at("sp")), "[10.0,0.10000000149011612]");
}

TEST(ShapeRecord, ColoursAreWrittenByNameOrAsHexAndReadInEveryForm) {
    struct Written {
        TAlphaColor color;
        const char* text;
    };
    // A name is used when the whole value matches, alpha included. 0x80FF0000 is a
    // half-transparent red and is written as hex, though "Red" is the name of 0xFFFF0000. Fully
    // zero has a name of its own, "Null".
    const Written written[] = {
        {0xFF000000u, "Black"},     {0xFF00FFFFu, "Aqua"},      {0xFFFFFFFFu, "White"},
        {0x00000000u, "Null"},      {0xFF77BB77u, "#FF77BB77"}, {0x80FF0000u, "#80FF0000"},
        {0xFF2F4F4Fu, "Darkslategray"},
    };
    for (const Written& w : written) {
        auto s = newShape();
        s->FColor = w.color;
        const TJson jo = s->toJson();
        EXPECT_EQ(jo.at("color"), w.text) << w.text;
        auto back = readerShape();
        back->loadJson(jo, nullptr);
        EXPECT_EQ(back->FColor, w.color) << w.text;
    }
    // Seven spellings of opaque black: the name in any case, with the "cla" prefix, hex after "#",
    // "$" or "x", and the decimal value as a string or a number. 4278190080 is 0xFF000000.
    for (const TJson& value : {TJson("black"), TJson("claBlack"), TJson("#FF000000"), TJson("4278190080"),
                               TJson(4278190080u), TJson("$FF000000"), TJson("xFF000000")})
        EXPECT_EQ(jsonToAlphaColor(value), 0xFF000000u) << value.dump();
    // A name must match as a whole, so "Blackish" is refused although it begins with "Black".
    // Unlike an unknown dash, an unreadable colour is an error and gets no default.
    for (const TJson& value : {TJson("Blackish"), TJson(""), TJson::array(), TJson(nullptr)})
        EXPECT_THROW(jsonToAlphaColor(value), EJsonReadError) << value.dump();
    // The helper gives the eight digits alone; the "#" seen in records is not part of its result.
    EXPECT_EQ(alphaColorToHex(0x80FF0000u), "80FF0000");
}

TEST(ShapeRecord, DashNames) {
    const std::pair<TStrokeDash, const char*> names[] = {
        {TStrokeDash::Solid, "Solid"},     {TStrokeDash::Dash, "Dash"},
        {TStrokeDash::Dot, "Dot"},         {TStrokeDash::DashDot, "DashDot"},
        {TStrokeDash::DashDotDot, "DashDotDot"}, {TStrokeDash::Custom, "Custom"},
    };
    for (auto [dash, name] : names) {
        EXPECT_EQ(strokeDashToStr(dash), name);
        EXPECT_EQ(strToStrokeDash(name), dash);
    }
    // Reading ignores case, but the whole word must match: "Dashed" gives no value instead of
    // falling back to "Dash".
    EXPECT_EQ(strToStrokeDash("dashdot"), TStrokeDash::DashDot);
    EXPECT_EQ(strToStrokeDash("DASH"), TStrokeDash::Dash);
    EXPECT_EQ(strToStrokeDash("Dashed"), std::nullopt);
    EXPECT_EQ(strToStrokeDash(""), std::nullopt);

    // A record whose dash names no style reads as solid.
    TJson jo = minimalRecord();
    // strToStrokeDash reports an unknown name as no value, and loadJson turns that into Solid
    // instead of throwing. The reader's shape starts as DashDot, so Solid can't be left over from
    // construction.
    jo["dash"] = "Wavy";
    auto s = readerShape();
    s->loadJson(jo, nullptr);
    EXPECT_EQ(s->FDash, TStrokeDash::Solid);
}

TEST(ShapeRecord, PointsAreTwoNumberArrays) {
    EXPECT_EQ(jsonio::write(pointFToJson({10, 0.1f})), "[10.0,0.10000000149011612]");
    // Elements past the second are ignored, so the 99 does no harm, while fewer than two is an
    // error.
    EXPECT_TRUE(jsonToPointF(TJson::array({1.5, 2.5, 99})).identicalTo({1.5f, 2.5f}));
    // Elements may be numbers in string form, exponents included: "-2E1" reads as -20.
    EXPECT_TRUE(jsonToPointF(TJson::array({"1.5", "-2E1"})).identicalTo({1.5f, -20.0f}));
    for (const TJson& bad : {TJson::array({1.0}), TJson::array(), TJson("1,2"), TJson::object(),
                             TJson::array({"a", 1.0}), TJson::array({1.0, nullptr})})
        EXPECT_THROW(jsonToPointF(bad), EJsonReadError) << bad.dump();
}

// ---- Conditional keys read back ------------------------------------------------------------

TEST(ShapeRecord, HoleWithoutThreadKeepsItsDefaults) {
    auto s = newShape(36, 3);
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = "R";
    s->createStichPath({1, 1}, false, iron, 0, 0);
    const TJson jo = s->toJson();
    EXPECT_FALSE(jo.contains("thcl"));
    EXPECT_FALSE(jo.contains("thcd"));
    EXPECT_FALSE(jo.contains("thdia"));
    EXPECT_EQ(jo.at("asss"), "0");
    auto back = readerShape();
    // The three thread fields get values other than their defaults first. Absent keys must reset
    // them to white, empty and 0; a reader that merely skipped absent keys would leave black, "x"
    // and 1.
    back->FThreadColor = 0xFF000000u;
    back->FThreadCode = "x";
    back->FThreadDiameter = 1;
    back->loadJson(jo, iron);
    EXPECT_EQ(back->FThreadColor, 0xFFFFFFFFu);
    EXPECT_TRUE(back->FThreadCode.isEmpty());
    EXPECT_EQ(back->FThreadDiameter, 0.0f);
    // The iron is handed in by the caller and held by the shape as the same object, not made from
    // the "pr" in the record.
    EXPECT_EQ(back->FPrickingIron, iron);
}

TEST(ShapeRecord, LeatherFillScaleNearOneIsNotWritten) {
    struct Case {
        TPointF scale;
        bool written;
    };
    // A scale within a small distance of 1 on both axes counts as 1: 0.0005 off is dropped, 0.002
    // off is written. One axis is enough, as (1, 0.5) shows, and no catalog GUID is needed for the
    // key.
    for (const Case& c : {Case{{1, 1}, false}, Case{{1.0005f, 1}, false}, Case{{1.002f, 1}, true},
                          Case{{1, 0.5f}, true}}) {
        auto s = newShape();
        s->FCatalogScale = c.scale;
        const TJson jo = s->toJson();
        EXPECT_EQ(jo.contains("ctlgscl"), c.written) << c.scale.X;
        auto back = readerShape();
        back->loadJson(jo, nullptr);
        // Dropping the key loses the small difference: 1.0005 comes back as exactly 1, which is
        // why the expected value depends on whether the key was written.
        EXPECT_TRUE(back->FCatalogScale.identicalTo(c.written ? c.scale : TPointF(1, 1))) << c.scale.X;
    }
}

TEST(ShapeRecord, SkippedKeysComeBackAtTheirDefaults) {
    auto s = newShape();
    s->drawLinePath({1, 1}, {2, 2});
    const TJson jo = s->toJson();
    auto back = readerShape();
    back->FCatalogGUID = newGUID();  // "ctlg" absent means no fill
    back->FCatalogRotation = 3;
    back->loadJson(jo, nullptr);
    EXPECT_EQ(back->FMandalaID, 0);
    EXPECT_EQ(back->FNumMandalaSections, 0);
    EXPECT_TRUE(back->FTextFill);
    EXPECT_FALSE(back->FShowBezierOffsetSupport);
    EXPECT_TRUE(back->FCatalogGUID.isEmpty());
    EXPECT_EQ(back->FCatalogRotation, 0.0f);
    EXPECT_EQ(back->FPrevStitchID, -1);

    TJson bare = jo;
    // These keys are optional in different ways. Opacity, font size and font family get fixed
    // defaults, while the pallet index ends at -1, the value the reader's shape was built with.
    for (const char* key : {"opc", "fs", "ff", "plidx", "guid"}) bare.erase(key);
    auto fresh = readerShape();
    // The GUID must be taken before loading. With no "guid" in the record, the shape keeps the one
    // made at construction and does not end up with an empty one.
    const TGUID madeAtConstruction = fresh->FGUID;
    fresh->loadJson(bare, nullptr);
    EXPECT_EQ(fresh->FOpacity, 0.5f);
    EXPECT_EQ(fresh->FFontSize, 10.0f);
    EXPECT_EQ(fresh->FFontFamily, "Osaka");
    EXPECT_EQ(fresh->FPalletIndex, -1);
    EXPECT_EQ(fresh->FGUID, madeAtConstruction);
    // The reader's own colour, thickness and dash come from the record.
    EXPECT_EQ(fresh->FColor, TAlphaColors::Black);
    EXPECT_EQ(fresh->FThickness, 1.0f);
    EXPECT_EQ(fresh->FDash, TStrokeDash::Solid);
}

// ---- Repairs and older files --------------------------------------------------------------

TEST(ShapeRecord, EllipseWhoseStartIsItsCentreGetsTheLeftAxisEnd) {
    struct Case {
        const char* name;
        TPointF sp;
        TPointF expectedStart;
    };
    // The centre is (10,20) and the width 30, so the left axis end is 10 - 15 = -5 at height 20.
    // (10.001, 20.004) rounds to the centre at two decimals and is replaced. (-5.5, 20) is kept
    // although it is not the axis end either.
    const Case cases[] = {
        {"start equal to the centre to two decimals", {10.001f, 20.004f}, {-5, 20}},
        {"start away from the centre", {-5.5f, 20}, {-5.5f, 20}},
    };
    for (const Case& c : cases) {
        auto e = newShape();
        e->drawEllipsePath({10, 20}, 30, 30);
        TJson jo = e->toJson();
        jo["sp"] = pointFToJson(c.sp);
        // Both ends are set to the same point because the repair has to move both; an end left at
        // the centre would fail the second check.
        jo["ep"] = pointFToJson(c.sp);
        auto back = readerShape();
        back->loadJson(jo, nullptr);
        EXPECT_TRUE(back->FStartPt.identicalTo(c.expectedStart)) << c.name;
        EXPECT_TRUE(back->FEndPt.identicalTo(c.expectedStart)) << c.name;
    }
}

TEST(ShapeRecord, OlderRecordWithFifteenDigitsAndFewerKeys) {
    // A line as version 2.0.8 wrote it: 15-digit numbers without ".0", "fidx",
    // a centre of [0, 0], none of the newer keys.
    const char* text =
        R"({"id":"4","type":"LINE","sp":[0,0.1],"ep":[10,0],"ct":[0,0],"w":"0","h":"0","color":"Red",)"
        R"("dash":"Dash","opc":"0.5","path":"M0,0.100000001490116 L10,0 ","rt":"0","st":"","inv":"0",)"
        R"("bz1":[0,0],"bz2":[0,0],"thk":"0.300000011920929","la":"-0.01","lb":"0.1","iv":"0","ih":"0",)"
        R"("sta":"0","swa":"0","tx":"","fs":"10","ff":"Osaka","guid":"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",)"
        R"("nm":"","gid":"0","dim":"0","arst":"0","ared":"0","layer":"1","plidx":"2","fidx":"7"})";
    // Parsing gives an optional value, so the assertion has to come before the dereference. The
    // unknown key "fidx" is passed over without an error.
    const auto jo = jsonio::parse(text);
    ASSERT_TRUE(jo);
    auto s = readerShape();
    s->loadJson(*jo, nullptr);
    EXPECT_EQ(s->FID, 4);
    EXPECT_EQ(s->FColor, 0xFFFF0000u);
    EXPECT_EQ(s->FDash, TStrokeDash::Dash);
    // Fifteen digits are enough to restore a single: "0.300000011920929" reads as exactly 0.3f, so
    // older records lose nothing here.
    EXPECT_EQ(s->FThickness, 0.3f);
    EXPECT_EQ(s->FLayerID, 1);
    EXPECT_EQ(s->FPalletIndex, 2);
    EXPECT_EQ(s->FGUID.toString(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    EXPECT_TRUE(s->FStartPt.identicalTo({0, 0.1f}));
    EXPECT_EQ(s->FData.toSvgText(), "M0,0.100000001490116 L10,0 ");
    // The stored centre stays as stored; the getter derives it from the ends.
    EXPECT_TRUE(s->FCenter.identicalTo({0, 0}));
    // The middle of the ends is ((0 + 10) / 2, (0.1 + 0) / 2) = (5, 0.05), while the field checked
    // just before still held the [0, 0] from the record.
    EXPECT_TRUE(s->GetCenter().identicalTo({5, 0.05f}));
    EXPECT_EQ(s->FTextStretch, 1.0f);
    EXPECT_EQ(s->FThreadColor, 0xFFFFFFFFu);
}

TEST(ShapeRecord, ScalarsAreReadFromStringsNumbersAndBooleansAlike) {
    TJson jo = minimalRecord();
    jo["id"] = 12;
    jo["w"] = 2.5;
    jo["h"] = "-3E-1";
    // A boolean may be a JSON boolean, a number, or a string holding a word in any case or a
    // number. The "5" for "ih" shows that true need not be "-1".
    jo["inv"] = true;
    jo["iv"] = "True";
    jo["ih"] = "5";
    jo["dim"] = "FALSE";
    jo["fang"] = 0;
    // Spaces around a number in a string are ignored, so " 7 " reads as 7.
    jo["gid"] = " 7 ";
    auto s = readerShape();
    s->loadJson(jo, nullptr);
    EXPECT_EQ(s->FID, 12);
    EXPECT_EQ(s->FWidth, 2.5f);
    EXPECT_EQ(s->FHeight, -0.3f);
    EXPECT_TRUE(s->FStitchInversed);
    EXPECT_TRUE(s->FIsVerticalLine);
    EXPECT_TRUE(s->FIsHorizontalLine);
    EXPECT_FALSE(s->FIsDimensionLine);
    EXPECT_FALSE(s->FIsFreeAngle);
    EXPECT_EQ(s->FGroupID, 7);
}

// ---- Errors ------------------------------------------------------------------------------------

TEST(ShapeRecord, EveryRequiredKeyIsRequired) {
    // The first block of keys without "opc", which falls back to 0.5 when absent. A key that
    // becomes optional has to leave this list and get a check of its default.
    for (const char* key : {"id", "type", "sp", "ep", "ct", "w", "h", "color", "dash", "path", "rt", "st", "inv", "bz1",
                            "bz2", "thk", "la", "lb", "iv", "ih", "sta", "swa"}) {
        TJson jo = minimalRecord();
        jo.erase(key);
        auto s = readerShape();
        try {
            s->loadJson(jo, nullptr);
            ADD_FAILURE() << "no error without " << key;
        } catch (const EJsonReadError& e) {
            // The message must name the missing key in double quotes. With the quotes, a short key
            // such as "w" can't be found by chance inside another word.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + key + "\""), std::string::npos) << e.what();
        }
    }
}

TEST(ShapeRecord, ValuesThatCannotBeConvertedFail) {
    struct Case {
        const char* key;
        TJson value;
    };
    // An optional key may be absent, but when present it must be readable. Several of these keys,
    // such as "StcIn" and "ctlg", are not in a line's record at all and are added, so the reader
    // checks them whatever the shape type.
    const Case cases[] = {
        {"sp", "0,0"},                       // a point given as a string
        {"ep", TJson::array({1.0})},         // one element
        {"ct", TJson::array({"x", 1.0})},    // an element that is no number
        {"w", "abc"},
        {"thk", "1,5"},                      // decimal comma
        {"thk", "1e39"},                     // beyond the single's range
        {"id", "1.5"},
        {"color", "Blackish"},
        {"inv", "yes"},
        {"path", "M0,0 L10"},                // truncated
        {"path", "L0,0"},                    // no move first
        {"gid", "x"},                        // optional key, present but unreadable
        {"guid", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
        {"StcIn", "1"},
        {"ctlg", "{}"},
        {"thcl", TJson::object()},
        {"ctlgscl", TJson::array({1.0})},
        {"type", nullptr},
    };
    for (const Case& c : cases) {
        TJson jo = minimalRecord();
        jo[c.key] = c.value;
        auto s = readerShape();
        EXPECT_THROW(s->loadJson(jo, nullptr), EJsonReadError) << c.key << " " << c.value.dump();
    }
    // The record itself must be an object. An array or a string fails at once, without a key being
    // looked up.
    auto s = readerShape();
    EXPECT_THROW(s->loadJson(TJson::array(), nullptr), EJsonReadError);
    EXPECT_THROW(s->loadJson(TJson("shape"), nullptr), EJsonReadError);
}

TEST(ShapeRecord, ReadingStopsAtTheFirstErrorKeepingWhatWasRead) {
    TJson jo = minimalRecord();
    jo["id"] = "77";
    // "id" and "type" are read before "thk", so they are taken from the record before the error. A
    // failed load therefore leaves a mix of record values and constructed values in the shape,
    // with no way back to the state before.
    jo.erase("thk");
    auto s = readerShape();
    EXPECT_THROW(s->loadJson(jo, nullptr), EJsonReadError);
    EXPECT_EQ(s->FID, 77);
    EXPECT_EQ(s->FShapeType, "LINE");
    EXPECT_EQ(s->FThickness, 2.0f);  // from construction: not reached
}

// ---- Write, read, write --------------------------------------------------------------------------

// Same entries with bitwise-equal points. A close entry carries no point of
// the outline (the text builder leaves it untransformed), so only its kind counts.
bool sameOutline(const TPathData& a, const TPathData& b) {
    // The counts must agree before the loop, because the index runs over the first outline and is
    // used on both.
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i) {
        if (a.kind(i) != b.kind(i)) return false;
        if (a.kind(i) != TPathPointKind::Close && !a.point(i).identicalTo(b.point(i))) return false;
    }
    return true;
}

// One shape of every type, with the optional parts of the record filled in on some.
std::vector<std::unique_ptr<TKV_Path>> shapesOfEveryType() {
    std::vector<std::unique_ptr<TKV_Path>> shapes;
    // Pallet and id follow the position: the first shape gets 0 and 100, the next 1 and 101. The
    // returned reference points at the shape and not into the vector, so it stays valid as later
    // shapes are added.
    auto add = [&shapes]() -> TKV_Path& {
        shapes.push_back(newShape(static_cast<int>(shapes.size()), 100 + static_cast<int>(shapes.size())));
        return *shapes.back();
    };

    TKV_Path& l = add();
    // 0.1, -3.7, 12.345 and 1e-6 have no exact binary form, so a digit lost in writing or reading
    // shows up as changed bytes.
    l.drawLinePath({0.1f, -3.7f}, {12.345f, 1e-6f});
    l.FIsDimensionLine = true;
    l.FShowArrowEd = true;
    l.FName = "edge / \"A\"";

    TKV_Path& vertical = add();
    vertical.drawLinePath({3, 0}, {3, 10});
    // The result is dropped on purpose. "ct" stays [0,0] until the centre has been read, so this
    // call gives the record a real centre to carry.
    vertical.GetCenter();

    TKV_Path& a = add();
    a.drawArcPath({5, 5}, {7.5f, 7.5f}, {12.5f, 5}, {5, 12.5f}, -270);
    // A mandala id other than 0 is what brings the mandala keys into the record; without it the
    // four values set below would not be written.
    a.FMandalaID = 3;
    a.FMandalaSectionID = 2;
    a.FMandalaCenter = {50, 50};
    a.FNumMandalaSections = 6;
    a.FMandalaRotation = 60;

    TKV_Path& b = add();
    b.drawBezierPath({0, 0}, {1.1f, 9.9f}, {20.2f, 9.9f}, {21.3f, 0});
    b.FShowBezierOffsetSupport = true;
    b.GetCenter();

    TKV_Path& e = add();
    e.drawEllipsePath({-4, 8}, 30, 12.5f);
    e.SetRotation(33.3f);
    e.FCatalogGUID = newGUID();
    e.FCatalogRotation = 12.3f;
    e.FCatalogScale = {1.25f, 0.8f};
    e.FOpacity = 0.8f;
    // Half-transparent, so it is written as hex; the other shapes keep black and cover the written
    // name.
    e.FColor = 0x80FF0000u;
    e.FDash = TStrokeDash::DashDotDot;

    TKV_Path& d = add();
    d.drawDotPath({1, 2}, 0.75f);

    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = "F";
    iron->FPitch = 3.38f;
    // The flag also serves as the inversion argument, so the two holes differ in slant as well as
    // in thread. Both share one iron.
    for (bool threaded : {false, true}) {
        TKV_Path& h = add();
        h.createStichPath({7.7f, -1.3f}, threaded, iron, 22.5f, 0);
        if (threaded) {
            h.FThreadColor = 0xFF8B4513u;
            h.FThreadCode = QString::fromUtf8("SER:Ä-7");
            h.FThreadDiameter = 0.55f;
            h.FAlwaysShowStitchSimulator = true;
            // Neighbours are plain ids to the record. Here 104 is the ellipse and 108 the text,
            // and neither is looked up.
            h.FPrevStitchID = 104;
            h.FNextStitchID = 108;
        }
    }

    TKV_Path& t = add();
    t.FStartPt = {2, 3};
    t.drawTextPath(QString::fromUtf8("Leder ÄÖ 革"), {2, 3}, 12, 15, QStringLiteral("Liberation Sans"), 0, 1.2f);
    t.FText = QString::fromUtf8("Leder ÄÖ 革");
    t.FTextFill = false;
    t.FLayerID = 2;
    t.FGroupID = 9;

    TKV_Path& o = add();
    // Two subpaths, a curve and a close in the middle, which no builder above gives in one
    // outline. The close entry is the reason sameOutline skips its point.
    o.FData.fromSvgText("M0,0 C1,2 3,4 5,6 L7,8 Z M-1,-1 L-2,-3");
    o.GetCenter();
    // Control characters and a character beyond 16 bits: in pure-ASCII JSON the emoji has to be
    // written as two escapes and joined again on reading.
    o.FName = QString::fromUtf8("tab\tnew\nline 😀");

    // Nothing is drawn, so the record must survive an empty path too.
    TKV_Path& empty = add();
    (void)empty;
    return shapes;
}

TEST(ShapeRecord, WriteReadWriteGivesTheSameBytesForEveryType) {
    for (const auto& shape : shapesOfEveryType()) {
        const TJson first = shape->toJson();
        const std::string text = jsonio::write(first);
        const auto parsed = jsonio::parse(text);
        ASSERT_TRUE(parsed) << text;
        auto back = readerShape();
        back->loadJson(*parsed, ironFromRecord(*parsed));
        const std::string again = jsonio::write(back->toJson());
        // Comparing text is stricter than comparing values: it also fixes key order, digits and
        // escapes.
        EXPECT_EQ(again, text) << shape->FShapeType.toStdString();
        // The fields behind the record come back exactly.
        EXPECT_EQ(back->FGUID, shape->FGUID);
        EXPECT_TRUE(sameOutline(back->FData, shape->FData)) << shape->FShapeType.toStdString();
        EXPECT_EQ(back->FText, shape->FText);
        EXPECT_EQ(back->FName, shape->FName);
        EXPECT_EQ(back->FCatalogRotation, shape->FCatalogRotation);
        EXPECT_EQ(back->FThreadDiameter, shape->FThreadDiameter);
    }
}

TEST(ShapeRecord, ALineAcrossTheWholeCoordinateRangeIsWrittenSoThatItReadsBack) {
    // The ends' difference leaves the single's range: the slope is no number.
    auto diagonal = newShape();
    // Each end fits in a single, whose limit is about 3.4e38, but the difference of the ends is
    // 6e38 and becomes infinite. Infinity divided by infinity is not a number.
    diagonal->drawLinePath({-3e38f, -3e38f}, {3e38f, 3e38f});
    ASSERT_FALSE(std::isfinite(diagonal->FLine_param_a));
    const std::string text = jsonio::write(diagonal->toJson());
    const auto parsed = jsonio::parse(text);
    ASSERT_TRUE(parsed) << text;
    // JSON has no form for such a number, so both line parameters are written as "0.0" and the
    // record stays readable.
    EXPECT_EQ((*parsed)["la"], "0.0");
    EXPECT_EQ((*parsed)["lb"], "0.0");
    auto back = readerShape();
    back->loadJson(*parsed, nullptr);
    EXPECT_EQ(back->FStartPt, diagonal->FStartPt);
    EXPECT_EQ(back->FEndPt, diagonal->FEndPt);
    // sameRecordAs compares what would be written, and there the two agree. sameAs sees the fields
    // themselves, which are not a number in one shape and 0 in the other.
    EXPECT_TRUE(diagonal->sameRecordAs(*back));
    EXPECT_FALSE(diagonal->sameAs(*back, TShapeFields::Copy));
}

// Other values for a key of the record: numbers one more, booleans flipped,
// other texts, colours, dashes, GUIDs and outlines, points moved. Values the
// reader refuses are left out by the caller.
std::vector<TJson> otherValues(const TJson& value) {
    std::vector<TJson> r;
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        try {
            std::size_t used = 0;
            const double v = std::stod(s, &used);
            // stod also accepts a number followed by other text, so the used length must cover the
            // whole string. "10.0" becomes "11.000000"; text that is no number throws and falls
            // through to the fixed values below.
            if (used == s.size()) r.push_back(std::to_string(v + 1.0));
        } catch (const std::exception&) {
        }
        // One list serves keys of every kind: "-1" and "0" flip booleans, and the others fit
        // colours, dashes, outlines and GUIDs. What does not suit a key is refused by the reader,
        // and the caller skips it.
        for (const char* other : {"-1", "0", "Red", "Dash", "M0,0 L1,1 ", "{0A1B2C3D-0000-4000-8000-000000000001}"})
            if (s != other) r.push_back(other);
        r.push_back(s + "x");
    } else if (value.is_array() && value.size() == 2) {
        r.push_back(TJson::array({value[0].get<double>() + 1.0, value[1]}));
        r.push_back(TJson::array({value[0], value[1].get<double>() + 1.0}));
    } else if (value.is_object()) {
        // The object in a record is "pr". Changing the blade letter alone works because the caller
        // builds the iron from the changed record.
        TJson o = value;
        o["bt"] = "L";
        r.push_back(o);
    }
    return r;
}

// sameRecordAs tells two shapes apart exactly when their records differ:
// every key of every type's record is changed in turn, the record read into
// a shape, and both compared.
TEST(ShapeRecord, SameRecordAgreesWithTheWrittenRecordKeyByKey) {
    int differing = 0;
    for (const auto& shape : shapesOfEveryType()) {
        const std::string type = shape->FShapeType.toStdString();
        const TJson record = shape->toJson();
        auto back = readerShape();
        back->loadJson(record, ironFromRecord(record));
        EXPECT_TRUE(shape->sameRecordAs(*back)) << type << ": the record read back";
        EXPECT_TRUE(shape->sameRecordAs(*shape->createCopy())) << type << ": a copy";
        for (auto it = record.begin(); it != record.end(); ++it) {
            for (const TJson& value : otherValues(it.value())) {
                TJson changed = record;
                changed[it.key()] = value;
                auto other = readerShape();
                try {
                    // The iron must come from the changed record as well, or a change inside "pr"
                    // would never reach the shape.
                    other->loadJson(changed, ironFromRecord(changed));
                } catch (const std::exception&) {
                    continue;
                }
                // The yardstick is the record written again, not the changed one. Some changes
                // vanish on reading, such as "0" in place of "0.0", and then both shapes must
                // count as the same.
                const bool sameRecord = other->toJson() == record;
                if (!sameRecord) ++differing;
                EXPECT_EQ(shape->sameRecordAs(*other), sameRecord) << type << " " << it.key() << " " << value.dump();
                // Checked in both directions, since a comparison that looks at a field of one side
                // only could pass the first way.
                EXPECT_EQ(other->sameRecordAs(*shape), sameRecord) << type << " " << it.key() << " " << value.dump();
            }
        }
    }
    // Guards against an empty pass: if the reader refused nearly all values, the loop would
    // compare next to nothing and still succeed.
    EXPECT_GT(differing, 300) << "the changed records are told apart";
}

TEST(ShapeRecord, WrittenRecordParsesWithPython) {
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& shape : shapesOfEveryType()) {
        const TJson record = shape->toJson();
        const std::string text = jsonio::write(record);
        const QString path = dir.filePath(QStringLiteral("record.json"));
        QFile file(path);
        // Each shape reuses the same file, so it is truncated; the rest of a longer earlier record
        // would otherwise follow the new text.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();

        // Python reads the pure-ASCII text and writes it back in its own
        // layout; our parser must find the same values there.
        QProcess process;
        // Opening the file as ASCII makes Python fail on any other byte, which shows as an exit
        // code other than 0. The output is UTF-8 without escapes, so our parser meets the real
        // characters.
        process.start(python, {QStringLiteral("-c"),
                               QStringLiteral("import json,sys\n"
                                              "d = json.load(open(sys.argv[1], encoding='ascii'))\n"
                                              "sys.stdout.buffer.write(json.dumps(d, ensure_ascii=False).encode('utf-8'))\n"),
                               path});
        ASSERT_TRUE(process.waitForFinished(30000));
        // The exit code means something only after a normal exit, so that is checked first.
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray out = process.readAllStandardOutput();
        const auto fromPython = jsonio::parse(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
        ASSERT_TRUE(fromPython) << out.toStdString();
        // Values are compared, not text, because Python puts spaces after commas and colons.
        EXPECT_EQ(*fromPython, record) << shape->FShapeType.toStdString();
    }
}

} // namespace
