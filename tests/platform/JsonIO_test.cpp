/*
 * Pins down the JSON layer from both directions: the exact bytes written for a value, and the
 * value, number kinds and refusals that come from a text. The escape and number tables are checked
 * through write() first and then replayed through the streaming text writer, whose output must
 * equal write() of a tree filled in step with it. The parse table likewise runs through parse()
 * and then through the deferred array reader, with parse() as the yardstick. The typed reads
 * mostly share one parsed record. Two tests need a locale with a decimal comma and skip themselves
 * where none is installed.
 */
#include "platform/JsonIO.h"
#include "platform/JsonTextWriter.h"
#include "platform/JsonDeferredArray.h"

#include "common/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include <cmath>
#include <limits>
#include <string>

namespace {

using ::testing::HasSubstr;

// ---------------------------------------------------------------------------
// Writing

struct EscapeCase {
    // Printed when the case fails, and also used as an object key in the text writer test, so it
    // must differ from the other names in the table: a repeat would overwrite the tree's member
    // but be written twice by the writer.
    const char* name;
    std::string text;     // UTF-8 as the program holds it
    const char* written;  // the JSON string as the writer must produce it
};

const EscapeCase kEscapeCases[] = {
    {"plain ASCII stays", "Osaka 12", R"("Osaka 12")"},
    {"double quote", "a\"b", R"("a\"b")"},
    {"backslash", "a\\b", R"("a\\b")"},
    {"slash", "C:/work/bag.kvc", R"("C:\/work\/bag.kvc")"},
    {"named controls", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
    {"other controls as upper-case \\u", std::string("\x01\x1f\x0b", 3), R"("\u0001\u001F\u000B")"},
    {"NUL", std::string("a\0b", 3), R"("a\u0000b")"},
    {"DEL is ASCII and stays", "\x7f", "\"\x7f\""},
    {"Latin letter", "caf\xC3\xA9", R"("caf\u00E9")"},
    {"CJK with letter digits", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", R"("\u65E5\u672C\u8A9E")"},
    {"emoji as surrogate pair", "\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
    {"largest code point", "\xF4\x8F\xBF\xBF", R"("\uDBFF\uDFFF")"},
    {"invalid byte as replacement", "a\xFF" "b", R"("a\uFFFDb")"},
    {"truncated sequence", "\xE6\x97", R"("\uFFFD\uFFFD")"},
    {"overlong slash is not a slash", "\xC0\xAF", R"("\uFFFD\uFFFD")"},
    {"encoded surrogate is invalid", "\xED\xA0\x80", R"("\uFFFD\uFFFD\uFFFD")"},
};

TEST(JsonWrite, EscapesStringsToPureAscii) {
    for (const auto& c : kEscapeCases) {
        const std::string out = jsonio::write(TJson(c.text));
        EXPECT_EQ(out, c.written) << c.name;
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass the comparison.
        for (char ch : out) EXPECT_LT(static_cast<unsigned char>(ch), 0x80u) << c.name;
    }
}

TEST(JsonWrite, UnicodeControlEscapesWriteEveryControlCharacterWithFourDigits) {
    jsonio::WriteOptions options;
    // The option touches control characters alone. The quote, slash and backslash in the text
    // below keep their two-character escapes, and the tab in the key changes form just as those in
    // the value do.
    options.shortControlEscapes = false;
    TJson o = TJson::object();
    o["k\t"] = std::string("\b\t\n\f\r\x01 \"/\\ \xC3\xA9");
    EXPECT_EQ(jsonio::write(o, options), R"({"k\u0009":"\u0008\u0009\u000A\u000C\u000D\u0001 \"\/\\ \u00E9"})");
    // Without the option the named controls keep their short forms.
    EXPECT_EQ(jsonio::write(TJson("\t")), R"("\t")");
}

TEST(JsonWrite, EscapesKeysLikeStrings) {
    TJson o = TJson::object();
    // The key holds both a slash and a non-ASCII letter, so a writer that copied keys out raw
    // would fail on either one.
    o["a/b\xC3\xA9"] = "x";
    EXPECT_EQ(jsonio::write(o), R"({"a\/b\u00E9":"x"})");
}

TEST(JsonWrite, ControlCharactersAsUnicodeEscapesWhereTheFormatAsksForThem) {
    TJson o = TJson::object();
    o["name\t"] = "tab\tline\nfeed\r\b\f\x01 \xC3\xA9";
    EXPECT_EQ(jsonio::write(o), R"({"name\t":"tab\tline\nfeed\r\b\f\u0001 \u00E9"})");
    // The preset joins three settings: a byte order mark in front, four-digit control escapes, and
    // a line feed at the end.
    EXPECT_EQ(jsonio::write(o, jsonio::WriteOptions::dataFileUnicodeEscapes()),
              "\xEF\xBB\xBF" R"({"name\u0009":"tab\u0009line\u000Afeed\u000D\u0008\u000C\u0001 \u00E9"})" "\n");
    // Either form reads back as the same text.
    EXPECT_EQ(*jsonio::parse(jsonio::write(o, {.shortControlEscapes = false})), o);
}

TEST(JsonWrite, CompactLayoutKeepsInsertionOrder) {
    // The keys are added out of alphabetical order, so an object type that sorts its members would
    // fail here. The two empty containers must close without a stray comma or space.
    TJson o = TJson::object();
    o["id"] = "12";
    o["type"] = "LINE";
    // 0.1f is not 0.1: widened to double it is 0.10000000149011612, and that longer text is what
    // gets written. A whole single keeps its ".0" so that it stays a floating-point number when
    // read back.
    o["sp"] = TJson::array({jsonio::floatNumber(10.0f), jsonio::floatNumber(0.1f)});
    o["pr"] = TJson::object();
    o["pr"]["n"] = nullptr;
    o["pr"]["exp"] = true;
    o["a"] = TJson::array();
    o["b"] = false;
    EXPECT_EQ(jsonio::write(o),
              R"({"id":"12","type":"LINE","sp":[10.0,0.10000000149011612],"pr":{"n":null,"exp":true},"a":[],"b":false})");
}

TEST(JsonWrite, ByteOrderMarkAndFinalLineFeed) {
    const TJson v = TJson::array({1, "x"});
    EXPECT_EQ(jsonio::write(v), R"([1,"x"])");
    // The mark and the line feed are independent settings; each is tried alone before the data
    // file preset, which sets both. The quotes in the array show that neither changes the text
    // between them.
    EXPECT_EQ(jsonio::write(v, {.byteOrderMark = true}), "\xEF\xBB\xBF[1,\"x\"]");
    EXPECT_EQ(jsonio::write(v, {.finalLineFeed = true}), "[1,\"x\"]\n");
    EXPECT_EQ(jsonio::write(v, jsonio::WriteOptions::dataFile()), "\xEF\xBB\xBF[1,\"x\"]\n");
}

// One value and its expected text. The choice of form follows the value rather than how it was
// made: -3.5f assigned directly is written like a single from floatNumber(), while the double 0.1,
// which no single equals, gets its shortest text.
struct NumberCase {
    const char* name;
    // Held as a JSON value, not a double, so that the signed, unsigned and floating kinds survive;
    // the largest unsigned value would lose its last digits as a double.
    TJson value;
    const char* written;
};

// Float forms are the single widened to double at 17 significant digits (the
// same texts the number-text unit is checked against); other doubles the
// shortest text that reads back, in the same style.
const NumberCase kNumberCases[] = {
    {"integer", TJson(12), "12"},
    {"negative integer", TJson(-1), "-1"},
    {"largest unsigned", TJson(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
    {"smallest signed", TJson(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
    {"whole single", jsonio::floatNumber(10.0f), "10.0"},
    {"zero single", jsonio::floatNumber(0.0f), "0.0"},
    {"single 0.1", jsonio::floatNumber(0.1f), "0.10000000149011612"},
    {"single 1.8", jsonio::floatNumber(1.8f), "1.7999999523162842"},
    {"single 2^31", jsonio::floatNumber(2147483648.0f), "2147483648.0"},
    {"small single", jsonio::floatNumber(1e-6f), "9.9999999747524271E-7"},
    {"large single", jsonio::floatNumber(1e20f), "1.0000000200408773E20"},
    {"float assigned directly", TJson(-3.5f), "-3.5"},
    {"double 0.1", TJson(0.1), "0.1"},
    {"double next to one", TJson(1.0000000000000002), "1.0000000000000002"},
    {"small double", TJson(1e-7), "1E-7"},
    {"large double", TJson(1e300), "1E300"},
    {"tiny double", TJson(2.5e-308), "2.5E-308"},
    {"double beyond single range", TJson(1e39), "1E39"},
    {"whole double beyond single precision", TJson(16777217.0), "16777217.0"},
    {"NaN", TJson(std::numeric_limits<double>::quiet_NaN()), "null"},
    {"infinity", TJson(-std::numeric_limits<double>::infinity()), "null"},
};

// Kept apart from its test so that the same table can run a second time under a comma locale.
void expectNumberTable() {
    for (const auto& c : kNumberCases) EXPECT_EQ(jsonio::write(c.value), c.written) << c.name;
}

TEST(JsonWrite, NumberForms) { expectNumberTable(); }

TEST(JsonWrite, NumbersNeverTakeTheLocaleSeparator) {
    CommaLocale comma;
    // Without such a locale the table would merely repeat the previous test, so the run is
    // reported as skipped instead of passed.
    if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
    expectNumberTable();
    // Inside an array a decimal comma does more than look odd: 10.5 written as 10,5 would read
    // back as two elements.
    TJson point = TJson::array({jsonio::floatNumber(10.5f), jsonio::floatNumber(0.1f), 12345.678, 1e-7});
    EXPECT_EQ(jsonio::write(point), "[10.5,0.10000000149011612,12345.678,1E-7]");
}

TEST(JsonWrite, WrittenNumbersReadBackExactly) {
    // The hard cases are 5e-324, the smallest double above zero, and 16777217, which is 2^24 + 1
    // and the first whole number a single cannot hold; passing through a single would turn it into
    // 16777216.
    const double doubles[] = {0.1, 1.0 / 3.0, 1e-7, 123456789.125, 6.02214076e23, 5e-324, -0.75, 16777217.0};
    for (double d : doubles) {
        auto parsed = jsonio::parse(jsonio::write(TJson::array({d})));
        ASSERT_TRUE(parsed) << d;
        EXPECT_EQ((*parsed)[0].get<double>(), d);
        // Equality alone would let 16777217.0 come back as an integer. The kind survives because
        // the writer puts ".0" after whole doubles.
        EXPECT_TRUE((*parsed)[0].is_number_float()) << d;
    }
    // The range runs from the smallest normal single to the largest finite one. Seventeen
    // significant digits identify the widened double exactly, so narrowing it again gives the very
    // same single.
    const float singles[] = {0.1f, 1.8f, 1e-6f, 3.4028235e38f, 1.17549435e-38f, -7.25f, 100.0f};
    for (float f : singles) {
        auto parsed = jsonio::parse(jsonio::write(TJson::array({jsonio::floatNumber(f)})));
        ASSERT_TRUE(parsed) << f;
        EXPECT_EQ(jsonio::valueToFloat((*parsed)[0], "element 0"), f);
    }
}

TEST(JsonWrite, TextSurvivesWriteAndParse) {
    TJson o = TJson::object();
    o["layer"] = "\xE5\x9B\xB3\xE9\x9D\xA2 \xF0\x9F\x91\x9C / \"x\" \\ \t";
    // The length 13 counts 5 + 2 + 5 + 1: two words, CR LF between them and the control character
    // at the end. Both line end characters must survive, without being folded into one.
    o["memo"] = std::string("line1\r\nline2\x01", 13);
    // Written with the data file preset, so parse() also has to get past the mark in front and the
    // line feed behind.
    auto back = jsonio::parse(jsonio::write(o, jsonio::WriteOptions::dataFile()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, o);
}

// The text writer gives the bytes write() gives for the same content: nested
// objects and arrays, every kind of scalar, escaped keys and strings.
TEST(JsonTextWriter, WritesWhatWriteWritesForTheSameValue) {
    // The tree and the text are filled side by side, member by member. Insertion order is kept by
    // the tree, so each addition needs its writer call at the same place or the two texts part.
    TJson expected = TJson::object();
    std::string text;
    // The writer puts its output into the string it is given, which therefore has to outlive it.
    // The comparison at the end is made while the writer still exists, so the text must be
    // complete once the outermost object is closed.
    jsonio::TJsonTextWriter w(text);
    w.beginObject();
    for (const auto& c : kEscapeCases) {
        expected[c.name] = c.text;
        w.key(c.name).string(c.text);
    }
    for (const auto& c : kNumberCases) {
        // The prefix keeps number names apart from escape names, since both tables go into the
        // same object.
        expected[std::string("n ") + c.name] = c.value;
        w.key(std::string("n ") + c.name).value(c.value);
    }
    // single() takes a bare float and must still match floatNumber() in a tree at the awkward
    // places: both zeros, the smallest denormal, the largest finite value, infinity and NaN.
    const float singles[] = {0.0f, -0.0f, 0.1f, -1.8f, 1e-6f, 1e20f, 3.4028235e38f, 1.4e-45f, 12345.678f,
                             std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    TJson list = TJson::array();
    w.key("singles").beginArray();
    for (float f : singles) {
        list.push_back(jsonio::floatNumber(f));
        w.single(f);
    }
    w.endArray();
    expected["singles"] = list;
    expected["empty object"] = TJson::object();
    // Closing a container straight after opening it must leave no separator inside, and the next
    // key still needs its comma outside.
    w.key("empty object").beginObject().endObject();
    expected["empty array"] = TJson::array();
    w.key("empty array").beginArray().endArray();
    expected["points"] = TJson::array({TJson::object({{"kind", "M"}, {"x", jsonio::floatNumber(1.5f)}}),
                                       TJson::object({{"kind", "L"}, {"x", jsonio::floatNumber(-0.1f)}})});
    w.key("points").beginArray();
    w.beginObject().key("kind").string("M").key("x").single(1.5f).endObject();
    w.beginObject().key("kind").string("L").key("x").single(-0.1f).endObject();
    w.endArray();
    expected["flags"] = TJson::array({true, false, nullptr, -7, 4000000000LL});
    // 4000000000 does not fit 32 signed bits, so integer() has to carry 64. The chain also shows
    // that separators come from the writer, whatever kind of scalar came before.
    w.key("flags").beginArray().boolean(true).boolean(false).null().integer(-7).integer(4000000000LL).endArray();
    w.endObject();
    EXPECT_EQ(text, jsonio::write(expected));
}

// ---------------------------------------------------------------------------
// Parsing

TEST(JsonParse, FirstOfDuplicateKeysWins) {
    // The repeat is separated from the first "a" by another member, so comparing neighbouring keys
    // would miss it. The dropped value leaves the size at 2 and the order of the kept members
    // unchanged.
    auto v = jsonio::parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 2u);
    EXPECT_EQ((*v)["a"], 1);
    EXPECT_EQ(jsonio::write(*v), R"({"a":1,"b":2})");
}

TEST(JsonParse, DroppedDuplicateValuesMayBeNested) {
    // The second "a" is skipped as a whole, including the "a":5 inside it, which must not be
    // mistaken for a member of the outer object. The members after it show that reading resumes at
    // the right depth: "b" still loses its own repeated "k", and "c" is still found.
    auto v = jsonio::parse(R"({"a":{"x":1},"a":{"y":[1,{"z":[2]}],"a":5},"b":[{"k":1,"k":[2,3]},4],"c":"last"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(jsonio::write(*v), R"({"a":{"x":1},"b":[{"k":1},4],"c":"last"})");
}

TEST(JsonParse, SameKeyInDifferentObjectsIsNoDuplicate) {
    // Keys already seen count per object; a list shared by the whole text would drop the second
    // "id".
    auto v = jsonio::parse(R"([{"id":"1"},{"id":"2"}])");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[1]["id"], "2");
}

TEST(JsonParse, SkipsByteOrderMark) {
    auto v = jsonio::parse("\xEF\xBB\xBF{\"a\":\"\\u00e9\\/\"}\n");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["a"], "\xC3\xA9/");
}

TEST(JsonParse, InvalidTextGivesNoValueAndAReason) {
    // A text of just the byte order mark counts as empty once the mark is skipped. Trailing text
    // after a complete value, as in "[1,2] x", refuses the whole input instead of returning the
    // part already read.
    const char* bad[] = {"", "   ", "{", R"({"a":1,})", "[1,2] x", "nan", "{'a':1}", R"({"a" 1})", "[01]",
                         "\"unterminated", "\"\\uD800\"", "\xEF\xBB\xBF", "{\"a\":\"\xFF\"}"};
    for (const char* text : bad) {
        // Declared inside the loop so that each refusal has to supply its own reason and cannot
        // pass on the one left by the case before.
        std::string reason;
        EXPECT_FALSE(jsonio::parse(text, &reason)) << text;
        EXPECT_FALSE(reason.empty()) << text;
    }
    EXPECT_FALSE(jsonio::parse("{"));  // no reason asked for
}

TEST(JsonParse, RefusesExcessiveNesting) {
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The limit is inclusive: exactly kMaxParseDepth brackets are read and one more is refused.
    // The last check goes far beyond it, where a parser that kept descending could run out of
    // stack instead of returning.
    EXPECT_TRUE(jsonio::parse(nested(jsonio::kMaxParseDepth)));
    std::string reason;
    EXPECT_FALSE(jsonio::parse(nested(jsonio::kMaxParseDepth + 1), &reason));
    EXPECT_THAT(reason, HasSubstr("nesting"));
    EXPECT_FALSE(jsonio::parse(nested(100000)));
}

TEST(JsonParse, ScalarsAtTheTop) {
    EXPECT_EQ(*jsonio::parse("12"), 12);
    // A document may be a bare scalar; no enclosing object or array is required.
    EXPECT_EQ(*jsonio::parse("\"x\""), "x");
    EXPECT_TRUE(jsonio::parse("null")->is_null());
}

// Large texts are read by a fast path; texts whose reading could differ
// between it and the event parser go to the event parser. Either way the
// value, its number kinds and the refusals are the same.
struct ParseCase {
    const char* name;
    // A complete JSON text, which the deferred test also embeds as a member's value, so it must
    // carry no byte order mark or anything else that is valid just at the top.
    std::string text;
    const char* written;  // write() of the value; nullptr: refused
};

// 18446744073709551615 is 2^64 - 1, so one more no longer fits an integer and becomes a double.
// The number below the signed range rounds to -2^63, which a single holds exactly, hence its 17
// digits where the shortest text would be one digit less. The GUID and ":-0," cases hold what
// looks like a minus zero inside a string, which must not be altered. In the long object, k3 and
// k17 recur far from their first use, and k18 after them must survive.
const ParseCase kParseCases[] = {
    {"integer minus zero", "[-0]", "[0]"},
    {"minus zero with a fraction", "[-0.0,-0.5,-0e0]", "[0.0,-0.5,0.0]"},
    {"minus zero in text and GUIDs stays text", R"({"g":"{B98077DF-0D54-41D0}","t":":-0,"})",
     R"({"g":"{B98077DF-0D54-41D0}","t":":-0,"})"},
    {"largest unsigned", "[18446744073709551615]", "[18446744073709551615]"},
    {"beyond unsigned becomes a double", "[18446744073709551616]", "[1.8446744073709552E19]"},
    {"below the signed range becomes a double", "[-9223372036854775809]", "[-9.2233720368547758E18]"},
    {"number beyond a double", "[1e400]", nullptr},
    {"number below a double's smallest", "[1e-400]", "[0.0]"},
    {"surrogate pair", R"(["\uD83D\uDE00"])", R"(["\uD83D\uDE00"])"},
    {"lone high surrogate", R"(["\uD800x"])", nullptr},
    {"lone low surrogate", R"(["\uDC00"])", nullptr},
    {"unescaped control character", std::string("[\"a\x01b\"]"), nullptr},
    {"invalid UTF-8", "[\"\xC0\xAF\"]", nullptr},
    {"trailing comma", "[1,]", nullptr},
    {"many members, repeats dropped",
     R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,)"
     R"("k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k3":"x","k17":{"a":1},"k18":18})",
     R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,)"
     R"("k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k17":17,"k18":18})"},
    {"repeats inside repeats' siblings", R"([{"a":{"b":1,"b":2},"a":3},{"a":{"b":4}}])", R"([{"a":{"b":1}},{"a":{"b":4}}])"},
};

TEST(JsonParse, EveryReadingGivesTheSameValue) {
    for (const ParseCase& c : kParseCases) {
        std::string reason;
        const auto v = jsonio::parse(c.text, &reason);
        // A null pointer marks a text that must be refused. There is no value to write then, so
        // the loop moves on once the reason is checked.
        if (!c.written) {
            EXPECT_FALSE(v) << c.name;
            EXPECT_FALSE(reason.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(v) << c.name << ": " << reason;
        EXPECT_EQ(jsonio::write(*v), c.written) << c.name;
    }
}

// A large array whose elements are built one at a time reads every text as
// parse() does: each case's value as the elements of "shapes" between other
// members, and as a member of one element.
TEST(JsonParse, DeferredElementsReadAsParseDoes) {
    for (const ParseCase& c : kParseCases) {
        // In the first text the case is the value of "shapes" itself, followed by a second
        // "shapes" that must be dropped as a repeat. In the second it lies inside one element, so
        // its contents are met when elements are read. The surrounding members show that both ends
        // of the array are found correctly.
        for (const std::string& text :
             {R"({"meta":{"memo":"x"},"shapes":)" + c.text + R"(,"backdrops":[],"shapes":[9]})",
              R"({"shapes":[{"id":1},{"v":)" + c.text + R"(},[2,{"k":"w"}]],"printareas":[1]})"}) {
            std::string wholeReason, deferredReason;
            const auto whole = jsonio::parse(text, &wholeReason);
            // Read in place: the text followed by room the parser may read.
            const std::string padded = text + std::string(jsonio::TDeferredArrayText::kReadAheadBytes, ' ');
            // The view stops at the real end of the text, while the last argument says how many
            // bytes may be read beyond it. Those are the spaces in padded, which stays in scope
            // until the last element has been taken.
            auto deferred = jsonio::TDeferredArrayText::parse(std::string_view(padded).substr(0, text.size()), "shapes",
                                                              &deferredReason,
                                                              jsonio::TDeferredArrayText::kReadAheadBytes);
            // Both readers must agree on acceptance before either result is used; the assertion
            // stops the test here because the lines below dereference both.
            ASSERT_EQ(bool(whole), bool(deferred)) << c.name << ": " << text;
            if (!whole) {
                // The reason must match word for word, so an error inside a deferred element is
                // reported just as it is when the whole text is parsed.
                EXPECT_EQ(deferredReason, wholeReason) << c.name;
                continue;
            }
            // A copy, because the elements are put back into it one by one while the original root
            // is still checked to hold an empty array. That empty array keeps the member's place
            // among the others, so the rebuilt text can equal the whole one.
            TJson rebuilt = deferred->root();
            const TJson& wholeShapes = (*whole)["shapes"];
            if (wholeShapes.is_array()) {
                EXPECT_EQ(deferred->root()["shapes"], TJson::array()) << c.name;
                ASSERT_EQ(deferred->deferredSize(), wholeShapes.size()) << c.name;
                for (std::size_t i = 0; i < deferred->deferredSize(); ++i)
                    rebuilt["shapes"].push_back(deferred->takeDeferred(i));
                // Taking an element moves it out, and a second request yields null. Index 0 exists
                // because each array in these texts has at least one element.
                EXPECT_TRUE(deferred->takeDeferred(0).is_null()) << c.name << ": taken twice";
            } else {
                // A "shapes" that is an object, as in the GUID case, is not deferred: it is
                // already in the root and there is nothing to put back.
                EXPECT_EQ(deferred->deferredSize(), 0u) << c.name;
            }
            EXPECT_EQ(jsonio::write(rebuilt), jsonio::write(*whole)) << c.name << ": " << text;
        }
    }
}

// Taken all at once on several threads, the elements are those takeDeferred
// gives, each handed once, with the one taken before as null; the text read
// by the event parser (a repeated key inside an element) the same way.
TEST(JsonParse, DeferredElementsTakenOnSeveralThreadsAreEachHandedOnce) {
    std::string records;
    for (int i = 0; i < 2000; ++i) {
        if (i > 0) records += ',';
        records += R"({"id":)" + std::to_string(i) + R"(,"path":"M)" + std::to_string(i) + R"(,0 L1.5,2","pr":{"bt":"D","p":3.85}})";
    }
    // The empty tail leaves 2000 elements and the other adds one with a repeated "id", which makes
    // 2001 and changes which parser reads the text. The result must not depend on that.
    for (const std::string& tail : {std::string(), std::string(R"(,{"id":1,"id":2})")}) {
        const std::string text = R"({"meta":{},"shapes":[)" + records + tail + "]}";
        const auto whole = jsonio::parse(text);
        ASSERT_TRUE(whole);
        // One thread covers the case without sharing, three does not divide 2000 evenly, and eight
        // adds contention. The text is parsed afresh for each, as taking the elements empties the
        // reader.
        for (unsigned threads : {1u, 3u, 8u}) {
            auto deferred = jsonio::TDeferredArrayText::parse(text, "shapes");
            ASSERT_TRUE(deferred);
            const std::size_t n = deferred->deferredSize();
            ASSERT_EQ(n, (*whole)["shapes"].size());
            // Taken ahead of the threads, so that element 7 is already gone when they reach it.
            const TJson takenBefore = deferred->takeDeferred(7);
            // Sized before the threads start: each call then writes its own slot and needs no
            // lock, whereas growing the vector from several threads would move slots in use.
            std::vector<TJson> handed(n);
            std::vector<std::atomic<int>> times(n);
            // The function may run on several threads at once and in any order, which is why it
            // works by the index it is given. The counters are atomic so that an element handed to
            // two threads would be counted as two.
            deferred->takeAllDeferred(threads, [&](std::size_t i, TJson&& element) {
                handed[i] = std::move(element);
                ++times[i];
            });
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_EQ(times[i], 1) << i;
                if (i == 7) {
                    // An element already taken still gets its call, with null, so a caller can
                    // rely on one call per index.
                    EXPECT_TRUE(handed[i].is_null());
                    EXPECT_EQ(takenBefore, (*whole)["shapes"][i]);
                } else {
                    EXPECT_EQ(handed[i], (*whole)["shapes"][i]) << i << " on " << threads << " threads";
                }
            }
            EXPECT_TRUE(deferred->takeDeferred(0).is_null()) << "taken twice";
        }
    }
}

// What a thread raises reaches the caller once every thread has ended; no
// element is handed twice.
TEST(JsonParse, AFailureOnOneThreadIsRaisedAfterAllThreads) {
    std::string text = R"({"shapes":[)";
    for (int i = 0; i < 1000; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(i);
    }
    text += "]}";
    auto deferred = jsonio::TDeferredArrayText::parse(text, "shapes");
    ASSERT_TRUE(deferred);
    std::vector<std::atomic<int>> times(1000);
    // The function uses the local counters by reference. If the exception came out while another
    // thread was still running, that thread could touch them after the test had returned.
    EXPECT_THROW(deferred->takeAllDeferred(4,
                                           [&](std::size_t i, TJson&&) {
                                               ++times[i];
                                               if (i == 500) throw std::runtime_error("element 500");
                                           }),
                 std::runtime_error);
    EXPECT_EQ(times[500], 1);
    // At most once, not exactly once: after the failure, elements not yet handed may be left out.
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_LE(times[i], 1) << i;
}

TEST(JsonParse, DeferredArrayOnlyWhereThereIsOne) {
    // An array at the top has no member called "shapes", so nothing is deferred and the root is
    // the complete value. The mark in front is skipped as in parse().
    const auto scalar = jsonio::TDeferredArrayText::parse("\xEF\xBB\xBF[1,2]", "shapes");
    ASSERT_TRUE(scalar);
    EXPECT_EQ(scalar->root(), TJson::array({1, 2}));
    EXPECT_EQ(scalar->deferredSize(), 0u);
    const auto notArray = jsonio::TDeferredArrayText::parse(R"({"shapes":{"a":1}})", "shapes");
    ASSERT_TRUE(notArray);
    EXPECT_EQ(jsonio::write(notArray->root()), R"({"shapes":{"a":1}})");
    EXPECT_EQ(notArray->deferredSize(), 0u);
    std::string reason;
    // The array closes wrongly after its last element; this must be refused by the parse itself,
    // not when an element is taken later.
    EXPECT_FALSE(jsonio::TDeferredArrayText::parse(R"({"shapes":[1,2})", "shapes", &reason));
    EXPECT_FALSE(reason.empty());
    // The nesting limit counts from the top, the deferred elements' depth included.
    for (int depth = jsonio::kMaxParseDepth - 3; depth <= jsonio::kMaxParseDepth; ++depth) {
        // The outer object and the "shapes" array are two levels already, so the total is depth +
        // 2. The loop runs from one level below the limit to two above it: kMaxParseDepth - 2 is
        // the last depth accepted, and counting each element from zero would wrongly accept the
        // next two.
        const std::string text = R"({"shapes":[1,)" + std::string(depth, '[') + std::string(depth, ']') + "]}";
        const auto deferred = jsonio::TDeferredArrayText::parse(text, "shapes");
        EXPECT_EQ(bool(deferred), bool(jsonio::parse(text))) << depth;
    }
}

TEST(JsonParse, NumberKindsAreTheEventParsers) {
    const auto v = jsonio::parse("[0,7,-7,-0,1.5,18446744073709551615,-0.0]");
    ASSERT_TRUE(v);
    EXPECT_TRUE((*v)[6].is_number_float());
    // The sign of minus zero survives parsing even though write() gives "0.0" for it, so the
    // written text alone could not show this.
    EXPECT_TRUE(std::signbit((*v)[6].get<double>()));
    EXPECT_TRUE((*v)[0].is_number_unsigned());
    EXPECT_TRUE((*v)[1].is_number_unsigned());
    // An unsigned number also answers yes to is_number_integer(), so a signed one is told apart by
    // the second check.
    EXPECT_TRUE((*v)[2].is_number_integer() && !(*v)[2].is_number_unsigned());
    EXPECT_TRUE((*v)[3].is_number_integer());
    EXPECT_TRUE((*v)[4].is_number_float());
    EXPECT_TRUE((*v)[5].is_number_unsigned());
}

// The innermost value is the scalar 1, which adds no level: the number of braces alone is measured
// against the limit.
TEST(JsonParse, NestingLimitHoldsForObjectsToo) {
    const auto nested = [](int depth) {
        std::string t;
        for (int i = 0; i < depth; ++i) t += "{\"a\":";
        t += "1";
        t += std::string(depth, '}');
        return t;
    };
    EXPECT_TRUE(jsonio::parse(nested(jsonio::kMaxParseDepth)));
    std::string reason;
    EXPECT_FALSE(jsonio::parse(nested(jsonio::kMaxParseDepth + 1), &reason));
    EXPECT_THAT(reason, HasSubstr("nesting"));
}

// Members are found by name whatever order they are asked for in.
TEST(JsonTypedRead, MembersAreFoundInAnyOrder) {
    const auto v = jsonio::parse(R"({"a":1,"b":2,"c":3,"d":4})");
    ASSERT_TRUE(v);
    // The orders run forwards, backwards, mixed and with repeats, so a lookup that moves on from
    // the last member found must also be able to go back or stay. The expected value comes from
    // the letter: 'c' - 'a' + 1 is 3.
    for (const char* order : {"abcd", "dcba", "cadb", "bbdd", "aaaa"})
        for (const char* k = order; *k; ++k)
            EXPECT_EQ(jsonio::readInt(*v, std::string(1, *k)), *k - 'a' + 1) << order;
    EXPECT_EQ(jsonio::findMember(*v, "e"), nullptr);
    // Here "a" is the second member, not the first. A position remembered from the previous object
    // would give 40 instead of 10; the last line then returns to the first object.
    const auto other = jsonio::parse(R"({"d":40,"a":10})");
    EXPECT_EQ(jsonio::readInt(*other, "a"), 10);
    EXPECT_EQ(jsonio::readInt(*v, "b"), 2);
}

// ---------------------------------------------------------------------------
// Typed reads

const TJson& record() {
    // Parsed on the first call and kept for the rest of the run; handed out as const, so one test
    // cannot change what the next one reads. The keys name the form of the value: the same number
    // appears as text, as a JSON number and, where it matters, with a fraction.
    static const TJson r = *jsonio::parse(R"({
        "text": "Osaka", "empty": "",
        "intText": "12", "negText": "-1", "intNum": 12, "wholeNum": 12.0, "fracNum": 12.5,
        "bigText": "3000000000", "bigNum": 3000000000, "decText": "12.0",
        "floatText": "1.7999999523162842", "floatNum": 0.5, "expText": "9.9999999747524271E-7",
        "hugeText": "1e39",
        "false0": "0", "trueM1": "-1", "true7": "7", "trueWord": "True", "falseWord": "FALSE",
        "jsonTrue": true, "jsonFalse": false, "numZero": 0,
        "abc": "abc", "null": null, "array": [1, 2], "object": {},
        "color": "claBlack", "colorNum": 4278190080, "guid": "{0123abcd-4567-89EF-0123-456789ABCDEF}"
    })");
    return r;
}

TEST(JsonTypedRead, Integers) {
    const TJson& r = record();
    EXPECT_EQ(jsonio::readInt(r, "intText"), 12);
    EXPECT_EQ(jsonio::readInt(r, "negText"), -1);
    EXPECT_EQ(jsonio::readInt(r, "intNum"), 12);
    // The number 12.0 is accepted because it is whole, but the text "12.0" among the refusals
    // below is not, since text must be written as an integer.
    EXPECT_EQ(jsonio::readInt(r, "wholeNum"), 12);
    EXPECT_EQ(jsonio::readInt64(r, "bigText"), 3000000000);
    EXPECT_EQ(jsonio::readInt64(r, "bigNum"), 3000000000);
    // 3000000000 exceeds the 32-bit maximum of 2147483647 and raises instead of wrapping, in both
    // of its forms. A JSON boolean is not taken as 0 or 1 either.
    for (const char* key : {"abc", "fracNum", "bigText", "bigNum", "decText", "empty", "null", "array", "jsonTrue"})
        EXPECT_THROW(jsonio::readInt(r, key), EJsonReadError) << key;
}

TEST(JsonTypedRead, SinglesAndDoubles) {
    const TJson& r = record();
    // The text is 1.8f widened to double. Read as a single it gives exactly 1.8f again; read as a
    // double below, it keeps all its digits and so differs from 1.8.
    EXPECT_EQ(jsonio::readFloat(r, "floatText"), 1.8f);
    EXPECT_EQ(jsonio::readFloat(r, "floatNum"), 0.5f);
    EXPECT_EQ(jsonio::readFloat(r, "expText"), 1e-6f);
    EXPECT_EQ(jsonio::readFloat(r, "intText"), 12.0f);
    EXPECT_EQ(jsonio::readFloat(r, "intNum"), 12.0f);
    EXPECT_EQ(jsonio::readDouble(r, "floatText"), 1.7999999523162842);
    EXPECT_EQ(jsonio::readDouble(r, "hugeText"), 1e39);
    // The largest single is about 3.4e38, so 1e39 has to raise here; a plain conversion could give
    // infinity and carry it on into later arithmetic.
    EXPECT_THROW(jsonio::readFloat(r, "hugeText"), EJsonReadError);
    for (const char* key : {"abc", "empty", "null", "object", "jsonFalse"}) {
        EXPECT_THROW(jsonio::readFloat(r, key), EJsonReadError) << key;
        EXPECT_THROW(jsonio::readDouble(r, key), EJsonReadError) << key;
    }
}

TEST(JsonTypedRead, Booleans) {
    const TJson& r = record();
    // A number, or a text holding one, is true unless it is zero, so -1 and 7 both count as true.
    // The words true and false are matched without regard to case.
    const std::pair<const char*, bool> cases[] = {
        {"false0", false},  {"trueM1", true},   {"true7", true},     {"trueWord", true},
        {"falseWord", false}, {"jsonTrue", true}, {"jsonFalse", false}, {"numZero", false},
        {"intNum", true},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(jsonio::readBool(r, key), expected) << key;
    // Empty text and null raise and do not count as false, so a damaged value cannot pass for a
    // setting.
    for (const char* key : {"abc", "empty", "null", "array"}) EXPECT_THROW(jsonio::readBool(r, key), EJsonReadError) << key;
}

TEST(JsonTypedRead, Texts) {
    const TJson& r = record();
    EXPECT_EQ(jsonio::readText(r, "text"), "Osaka");
    EXPECT_EQ(jsonio::readText(r, "empty"), "");
    // Scalars are turned into the text they would have in JSON, without quotes; null and
    // containers have no such text and raise.
    EXPECT_EQ(jsonio::readText(r, "intNum"), "12");
    EXPECT_EQ(jsonio::readText(r, "floatNum"), "0.5");
    EXPECT_EQ(jsonio::readText(r, "jsonTrue"), "true");
    for (const char* key : {"null", "array", "object"}) EXPECT_THROW(jsonio::readText(r, key), EJsonReadError) << key;
}

TEST(JsonTypedRead, ColoursAndGuids) {
    const TJson& r = record();
    // The colour name and the number 4278190080 both mean 0xFF000000, opaque black. As a number it
    // lies above the signed 32-bit range, so it must be read as unsigned.
    EXPECT_EQ(jsonio::readAlphaColor(r, "color"), 0xFF000000u);
    EXPECT_EQ(jsonio::readAlphaColor(r, "colorNum"), 0xFF000000u);
    EXPECT_THROW(jsonio::readAlphaColor(r, "abc"), EJsonReadError);
    // The record holds mixed-case digits; the parsed value has no case, and its text comes out in
    // upper case with braces.
    EXPECT_EQ(jsonio::readGUID(r, "guid").toString(), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    EXPECT_THROW(jsonio::readGUID(r, "text"), EJsonReadError);
    EXPECT_THROW(jsonio::readGUID(r, "intNum"), EJsonReadError);
}

TEST(JsonTypedRead, ErrorsNameTheKey) {
    const TJson& r = record();
    try {
        jsonio::readFloat(r, "thk");
        // Without this, a read that wrongly succeeded would skip the catch block and the test
        // would pass without checking anything.
        FAIL() << "a missing key must raise";
    } catch (const EJsonReadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"thk\""));
        EXPECT_THAT(e.what(), HasSubstr("missing"));
    }
    try {
        jsonio::readInt(r, "abc");
        FAIL() << "\"abc\" is no integer";
    } catch (const EJsonReadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("key \"abc\""));
        EXPECT_THAT(e.what(), HasSubstr("integer"));
    }
    try {
        // A bare value has no key of its own, so the caller supplies the words that identify it,
        // and they must appear in the message unchanged.
        jsonio::valueToFloat(r["array"], "element 0 of \"sp\"");
        FAIL() << "an array is no number";
    } catch (const EJsonReadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("element 0 of \"sp\""));
    }
}

TEST(JsonTypedRead, EveryReadRaisesOnANonObject) {
    const TJson array = TJson::array({1});
    // A container of the wrong kind is an error, not a missing member. The optional reads and
    // findMember() raise as well, so a malformed record is not mistaken for one that merely lacks
    // the key.
    EXPECT_THROW(jsonio::readInt(array, "id"), EJsonReadError);
    EXPECT_THROW(jsonio::findMember(array, "id"), EJsonReadError);
    EXPECT_THROW(jsonio::readOptionalInt(TJson("x"), "id"), EJsonReadError);
}

TEST(JsonTypedRead, OptionalReads) {
    const TJson& r = record();
    // Optional covers absence alone: a missing key gives no value, but a key present with an
    // unusable value, such as "abc" for an integer, still raises.
    EXPECT_EQ(jsonio::readOptionalInt(r, "absent"), std::nullopt);
    EXPECT_EQ(jsonio::readOptionalInt(r, "intText"), 12);
    EXPECT_THROW(jsonio::readOptionalInt(r, "abc"), EJsonReadError);
    EXPECT_EQ(jsonio::readOptionalText(r, "absent"), std::nullopt);
    EXPECT_EQ(jsonio::readOptionalFloat(r, "floatNum"), 0.5f);
    EXPECT_EQ(jsonio::readOptionalBool(r, "trueM1"), true);
    EXPECT_EQ(jsonio::readOptionalAlphaColor(r, "absent"), std::nullopt);
    EXPECT_FALSE(jsonio::readOptionalGUID(r, "absent"));
    EXPECT_EQ(jsonio::findMember(r, "absent"), nullptr);
    // Asserted, not merely expected, because the next line dereferences the pointer.
    ASSERT_NE(jsonio::findMember(r, "array"), nullptr);
    EXPECT_TRUE(jsonio::findMember(r, "array")->is_array());
    EXPECT_THROW(jsonio::requireMember(r, "absent"), EJsonReadError);
}

TEST(JsonTypedRead, ReadIfPresentKeepsTheDefault) {
    const TJson& r = record();
    float opacity = 0.5f;
    // False reports that the key is missing and that the variable still holds what it had, so a
    // caller can set the default first and ignore the result.
    EXPECT_FALSE(jsonio::readIfPresent(r, "opc", opacity));
    EXPECT_EQ(opacity, 0.5f);
    std::string font = "Osaka";
    EXPECT_FALSE(jsonio::readIfPresent(r, "ff", font));
    EXPECT_EQ(font, "Osaka");

    int32_t id = -1;
    EXPECT_TRUE(jsonio::readIfPresent(r, "intText", id));
    EXPECT_EQ(id, 12);
    bool flag = false;
    EXPECT_TRUE(jsonio::readIfPresent(r, "trueWord", flag));
    EXPECT_TRUE(flag);
    TGUID guid;
    EXPECT_TRUE(jsonio::readIfPresent(r, "guid", guid));
    EXPECT_FALSE(guid.isEmpty());

    int32_t kept = 7;
    // The value must be converted before it is assigned: a read that raises leaves the 7 in place
    // and not a half-read number.
    EXPECT_THROW(jsonio::readIfPresent(r, "abc", kept), EJsonReadError);
    EXPECT_EQ(kept, 7);
}

TEST(JsonTypedRead, ReadsIgnoreTheLocale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
    // "1,5" would be a valid number to a conversion that follows the locale. It must raise here
    // all the same, or one file would read differently from machine to machine.
    auto v = jsonio::parse(R"({"a":"1.5","b":2.25,"c":"1,5"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(jsonio::readFloat(*v, "a"), 1.5f);
    EXPECT_EQ(jsonio::readDouble(*v, "b"), 2.25);
    EXPECT_THROW(jsonio::readFloat(*v, "c"), EJsonReadError);
}

} // namespace
