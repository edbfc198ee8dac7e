// Damaged project files give up only what was damaged: a file cut at any
// point, bytes after its end, runs of zero bytes, a stray quote, a record
// broken at the start, middle or end of the list. Every shape whose record is
// untouched opens, what was left out is named, and the read counts as partial.
// Ids of every size (negative, 0, around 2^31, 2^63, 2^64, 100 digits, as text
// or as JSON numbers) are renumbered one to one: links, groups, layers and
// mandala groups stay on the same shapes. Each expectation is worked out from
// the bytes of the file (where each record lies), not by the reader.
#include "io/uProjectFile.h"
#include "io/uProjectSalvage.h"
#include "ProjectReadSetup.h"
#include "editing/uDocumentRepairs.h"
#include "platform/JsonIO.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A drawing of every kind the salvage steps over: lines, arcs, curves, circles
// and stitching holes linked in a row, over three layers, with a memo.
TShapeList& drawMixed(TShapeList& doc, int count) {
    doc.deleteLayer(0);
    doc.addLayer(0, QStringLiteral("Outline"), true);
    doc.addLayer(1, QStringLiteral("Stitching"), true);
    doc.addLayer(2, QStringLiteral("Marks \"quoted\" {braces}"), true);
    doc.FMemo = QStringLiteral("a memo with \"quotes\", {braces}, [brackets] and ,{\"id\":\" inside");
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QStringLiteral("D");
    iron->FPitch = 4.0f;
    TKV_Path* previousHole = nullptr;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<TKV_Path>(1, 0xFF000000u, 1.0f, TStrokeDash::Solid, doc.getNextID());
        const float x = float(i % 20) * 12.0f, y = float(i / 20) * 12.0f;
        int layer = 0;
        switch (i % 5) {
        case 0: s->drawLinePath({x, y}, {x + 8.0f, y + 1.0f}); break;
        case 1: s->drawArcPath({x, y}, {4, 4}, {x + 4.0f, y}, {x, y + 4.0f}, 90); break;
        case 2: s->drawBezierPath({x, y}, {x + 2.0f, y + 5.0f}, {x + 6.0f, y + 5.0f}, {x + 8.0f, y}); break;
        case 3:
            s->drawEllipsePath({x, y}, 6.0f, 6.0f);
            layer = 2;
            break;
        default:
            s->createStichPath({x, y + 6.0f}, false, iron, 0.0f, 0.0f);
            if (previousHole) {
                s->FPrevStitchID = previousHole->FID;
                previousHole->FNextStitchID = s->FID;
            }
            layer = 1;
        }
        s->FName = QString::fromLatin1(i % 7 == 0 ? "name with \"quote\" and }]," : "");
        TKV_Path* raw = s.get();
        doc.add(std::move(s), layer);
        if (raw->FShapeType == ShapeTypes::StitchHole) previousHole = raw;
    }
    doc.clearPrintPagesInfo();
    return doc;
}

struct TRecordPlace {
    int Id;
    std::size_t From, To;  // the record's bytes in the file: [From, To)
};

// The file's bytes and where each shape record lies in them, found by the
// record's own text.
struct TProjectBytes {
    std::string Text;
    std::vector<TRecordPlace> Records;
};

TProjectBytes projectWithPlaces(int count) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    drawMixed(doc, count);
    TBackdropList none;
    TProjectBytes p;
    p.Text = projectFileText(doc, none);
    std::size_t at = p.Text.find("\"shapes\":[");
    for (const TKV_Path* s : doc) {
        const std::string record = jsonio::write(s->toJson());
        const std::size_t found = p.Text.find(record, at);
        EXPECT_NE(found, std::string::npos);
        p.Records.push_back({s->FID, found, found + record.size()});
        at = found + record.size();
    }
    return p;
}

struct TDamage {
    std::string Name;
    std::string Bytes;
    // The bytes of the original that are changed: [From, To); an insertion
    // has To == From and touches a record only strictly inside it.
    std::size_t From, To;
    bool Cut = false;
    // Zero bytes after the end: the parser takes the text whole, and nothing is lost.
    bool Harmless = false;
};

// Whether the record survives the damage, from the bytes alone.
bool untouched(const TRecordPlace& r, const TDamage& d) {
    if (d.Cut) return r.To <= d.From;
    if (d.To == d.From) return !(r.From < d.From && d.From < r.To);
    return d.To <= r.From || r.To <= d.From;
}

std::vector<TDamage> damagesOf(const TProjectBytes& p) {
    const std::string& t = p.Text;
    std::vector<TDamage> damages;
    const std::size_t n = t.size();
    auto cut = [&](std::size_t at, std::string name) { damages.push_back({std::move(name), t.substr(0, at), at, n, true}); };
    auto insert = [&](std::size_t at, const std::string& bytes, std::string name) {
        damages.push_back({std::move(name), t.substr(0, at) + bytes + t.substr(at), at, at});
    };
    auto overwrite = [&](std::size_t at, const std::string& bytes, std::string name) {
        std::string d = t;
        d.replace(at, bytes.size(), bytes);
        damages.push_back({std::move(name), d, at, at + bytes.size()});
    };
    const std::string zeros(40, '\0');
    // Cut at 20 points over the whole file and at every part's boundary.
    for (int k = 1; k < 20; ++k) cut(n * std::size_t(k) / 20, "cut at " + std::to_string(k) + "/20");
    for (const char* key : {"\"layers\"", "\"shapes\"", "\"backdrops\"", "\"printareas\""}) {
        const std::size_t at = t.find(key);
        for (std::size_t d : {std::size_t(0), std::size_t(1), std::size_t(12)})
            cut(at + d, std::string("cut at ") + key + " +" + std::to_string(d));
    }
    for (const TRecordPlace& r : {p.Records.front(), p.Records[p.Records.size() / 2], p.Records.back()}) {
        cut(r.To, "cut right after record " + std::to_string(r.Id));
        cut(r.To + 1, "cut after the comma of record " + std::to_string(r.Id));
    }
    // Zero bytes written over, and inserted, at 8 points each.
    for (int k = 1; k <= 8; ++k) {
        const std::size_t at = n * std::size_t(k) / 10;
        overwrite(at, zeros, "40 zero bytes over byte " + std::to_string(at));
        insert(at, zeros, "40 zero bytes inserted at byte " + std::to_string(at));
        insert(at + 7, "\"", "a stray quote at byte " + std::to_string(at + 7));
    }
    // A record broken at the start, middle and end of the list.
    for (const TRecordPlace& r : {p.Records.front(), p.Records[p.Records.size() / 2], p.Records.back()}) {
        const std::size_t middle = (r.From + r.To) / 2;
        insert(middle, "\"", "a stray quote in record " + std::to_string(r.Id));
        overwrite(r.From, std::string(6, '\0'), "zero bytes at the start of record " + std::to_string(r.Id));
        overwrite(r.To - 1, "x", "the closing brace of record " + std::to_string(r.Id) + " garbled");
        overwrite(middle, "\x01}{", "garbage inside record " + std::to_string(r.Id));
    }
    // The key of the shapes' list damaged.
    overwrite(t.find("\"shapes\"") + 2, std::string(3, '\0'), "the key of the shapes' list damaged");
    // Bytes after the end.
    const std::size_t end = t.size() - 1;  // the final line feed stays a blank
    for (const std::string& tail :
         {std::string("garbage"), zeros, std::string("{\"meta\":1}"), t.substr(p.Records[3].From, 200)})
        insert(end, tail, "bytes after the end: " + std::to_string(tail.size()));
    damages[damages.size() - 3].Harmless = true;
    return damages;
}

std::vector<std::pair<std::size_t, std::size_t>> namedRanges(const QStringList& skipped) {
    static const QRegularExpression bytes(QStringLiteral("bytes (\\d+)-(\\d+)"));
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const QString& line : skipped) {
        auto it = bytes.globalMatch(line);
        while (it.hasNext()) {
            const auto m = it.next();
            ranges.emplace_back(m.captured(1).toULongLong(), m.captured(2).toULongLong());
        }
    }
    return ranges;
}

} // namespace

TEST(ProjectSalvage, EveryUntouchedShapeOfADamagedFileOpensAndTheRestIsNamed) {
    const TProjectBytes p = projectWithPlaces(150);
    const std::vector<TDamage> damages = damagesOf(p);
    ASSERT_GT(damages.size(), 60u);
    // One reader set-up for all: each read empties the document first.
    iotest::ProjectReadSetup l;
    l.context.Threads = 1;
    for (const TDamage& d : damages) {
        SCOPED_TRACE(d.Name);
        const TProjectReadResult r = readProjectFromBytes(QByteArray::fromStdString(d.Bytes),
                                                          QStringLiteral("/tmp/x.kvc"), l.doc, l.intersections, l.context);
        ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
        std::set<int> expected, lost;
        std::map<int, TRecordPlace> places;
        for (const TRecordPlace& rec : p.Records) {
            (untouched(rec, d) ? expected : lost).insert(rec.Id);
            places.emplace(rec.Id, rec);
        }
        std::set<int> opened;
        for (const TKV_Path* s : l.doc) opened.insert(s->FID);
        EXPECT_EQ(opened, expected) << "opened " << opened.size() << " of " << expected.size() << " untouched; "
                                    << r.SkippedRecords.join(" | ").toStdString();
        // Nothing is taken for read whole, and each lost record that began in
        // the file is named: by its number, or by bytes that cover its start.
        if (!d.Harmless) {
            EXPECT_FALSE(r.SkippedRecords.isEmpty());
        }
        const auto ranges = namedRanges(r.SkippedRecords);
        for (int id : lost) {
            const TRecordPlace& rec = places.at(id);
            if (d.Cut && rec.From >= d.From) continue;  // not in the file at all
            const bool named = std::any_of(ranges.begin(), ranges.end(), [&](auto range) {
                return range.first <= rec.To && rec.From <= range.second + 1;
            });
            EXPECT_TRUE(named) << "record " << id << " at " << rec.From << "-" << rec.To << ": "
                               << r.SkippedRecords.join(" | ").toStdString();
        }
    }
}

TEST(ProjectSalvage, AFileThatIsNoProjectIsNotTakenForOne) {
    for (const std::string& text : {std::string("[1,2,3]"), std::string("{\"a\":1,"), std::string("\x89PNG\r\n\x1A\n"),
                                   std::string("hello"), std::string(), std::string("{")})
        EXPECT_FALSE(salvageProjectText(text).has_value()) << text;
}

// ---- Ids of every size ---------------------------------------------------------------------------

namespace {

// Id texts of every size; numbers marked '#' are written as JSON numbers.
// Some fold onto each other (2^31 and 2^31 + 647483648) or onto an id between
// 1.5e9 and 2^31 under a fold into the integer range.
const std::vector<std::string> kIdTexts = {
    "7", "0", "1000000000", "1000000001", "1500000000", "1600000000", "2147483646", "2147483647", "2147483648",
    "2794967296", "#4294967296", "9223372036854775807", "9223372036854775808", "#9223372036854775808",
    "18446744073709551615", "18446744073709551616", "#18446744073709551617", "36893488147419103232",
    std::string(100, '9'), "1" + std::string(99, '0'), "00012", "#123456789012345678901234567890",
};

// Negative ids, which a file from elsewhere may use too.
const std::vector<std::string> kNegativeIdTexts = {"-1", "-5", "-2147483649", "-9223372036854775809",
                                                   "-" + std::string(100, '8')};

TJson idValue(const std::string& text) {
    if (!text.empty() && text[0] == '#') return *jsonio::parse(text.substr(1));
    return TJson(text);
}

} // namespace

TEST(ProjectIds, IdsOfEverySizeAreRenumberedOneToOneWithEveryReferenceFollowing) {
    // Holes in two chains, lines in groups, arcs in mandala groups, over four layers.
    TShapeList doc(nullptr, QStringLiteral("en"));
    drawMixed(doc, 60);
    TBackdropList none;
    TJson root = projectToJson(doc, none);
    TJson& shapes = root["shapes"];
    const std::size_t n = shapes.size();

    // Each shape's id from the pool, unique; the layers' ids too.
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < n; ++i) {
        std::string text = i < kIdTexts.size() ? kIdTexts[i] : std::to_string(3000000000ull + i * 1000003ull);
        ids.push_back(text);
        shapes[i]["id"] = idValue(text);
    }
    const std::vector<std::string> layerIds = {"#18446744073709551616", "-3", "2147483648"};
    const std::vector<std::string> layerNames = {"Outline", "Stitching", "Marks"};
    root["layers"] = TJson::array();
    for (std::size_t k = 0; k < layerIds.size(); ++k)
        root["layers"].push_back({{"id", idValue(layerIds[k])}, {"chk", "-1"}, {"nam", layerNames[k]}, {"indp", "0"}});
    // Groups and mandala ids from pools that mix every size; a negative group is none.
    const std::vector<std::string> groupIds = {"2147483648", "2794967296", "1500000000", "9223372036854775808",
                                               std::string(100, '7'), "-4", "12"};
    const std::vector<std::string> mandalaIds = {"1500000000", "2147483648", std::string(60, '6'), "33"};
    std::vector<int> groupOf(n, -1), mandalaOf(n, -1), layerOf(n, 0);
    std::map<std::size_t, std::size_t> prevOf, nextOf;  // hole index -> hole index
    std::vector<std::size_t> holes;
    for (std::size_t i = 0; i < n; ++i) {
        TJson& s = shapes[i];
        layerOf[i] = int(i % 3);
        s["layer"] = idValue(layerIds[i % 3][0] == '#' ? layerIds[i % 3].substr(1) : layerIds[i % 3]);
        const std::string type = s["type"];
        if (type == "S_HOLE") {
            holes.push_back(i);
            continue;
        }
        if (i % 5 == 0 || i % 5 == 2) {
            groupOf[i] = int(i % groupIds.size());
            s["gid"] = idValue(groupIds[std::size_t(groupOf[i])]);
        } else if (i % 5 == 1) {
            mandalaOf[i] = int(i % mandalaIds.size());
            s["manid"] = idValue(mandalaIds[std::size_t(mandalaOf[i])]);
            s["msecid"] = "0";
            s["mdrctr"] = TJson::array({0.0, 0.0});
            s["nummndl"] = "4";
            s["mdrrtt"] = "0.0";
        }
    }
    // The holes in two chains, linked by the ids they were given; one link
    // names an id no shape has, which must name no shape after the load.
    for (std::size_t k = 0; k < holes.size(); ++k) {
        TJson& h = shapes[holes[k]];
        const bool chainStart = k == 0 || k == holes.size() / 2;
        const bool chainEnd = k + 1 == holes.size() || k + 1 == holes.size() / 2;
        h["PrevStId"] = chainStart ? TJson("-1") : idValue(ids[holes[k - 1]]);
        h["NextStId"] = chainEnd ? TJson("-1") : idValue(ids[holes[k + 1]]);
        if (!chainStart) prevOf[holes[k]] = holes[k - 1];
        if (!chainEnd) nextOf[holes[k]] = holes[k + 1];
    }
    shapes[holes.back()]["NextStId"] = "18446744073709551620";
    const std::string text = jsonio::write(root, jsonio::WriteOptions::dataFile());

    iotest::ProjectReadSetup l;
    const TProjectReadResult r =
        readProjectFromBytes(QByteArray::fromStdString(text), QStringLiteral("/tmp/x.kvc"), l.doc, l.intersections, l.context);
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    EXPECT_TRUE(r.SkippedRecords.isEmpty()) << r.SkippedRecords.join(" | ").toStdString();
    ASSERT_EQ(std::size_t(l.doc.count()), n) << "every shape opens";

    // The same shapes in the same order; the file's references worked out from the file.
    std::vector<TKV_Path*> loaded;
    for (TKV_Path* s : l.doc) loaded.push_back(s);
    std::set<int> seen;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(loaded[i]->FShapeType.toStdString(), shapes[i]["type"].get<std::string>()) << i;
        EXPECT_GE(loaded[i]->FID, 0);
        EXPECT_LE(loaded[i]->FID, kLargestReadId + int(n)) << "room above for the id counter";
        EXPECT_TRUE(seen.insert(loaded[i]->FID).second) << "ids unique: " << i;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (loaded[i]->FShapeType != ShapeTypes::StitchHole) continue;
        const auto prev = prevOf.find(i), next = nextOf.find(i);
        EXPECT_EQ(loaded[i]->FPrevStitchID, prev == prevOf.end() ? -1 : loaded[prev->second]->FID) << "hole " << i;
        EXPECT_EQ(loaded[i]->FNextStitchID, next == nextOf.end() ? -1 : loaded[next->second]->FID) << "hole " << i;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const bool sameGroup = groupOf[i] >= 0 && groupOf[i] == groupOf[j] && groupIds[std::size_t(groupOf[i])][0] != '-';
            EXPECT_EQ(loaded[i]->FGroupID > 0 && loaded[i]->FGroupID == loaded[j]->FGroupID, sameGroup) << i << " " << j;
            const bool sameMandala = mandalaOf[i] >= 0 && mandalaOf[i] == mandalaOf[j];
            EXPECT_EQ(loaded[i]->FMandalaID > 0 && loaded[i]->FMandalaID == loaded[j]->FMandalaID, sameMandala)
                << i << " " << j;
            EXPECT_EQ(loaded[i]->FLayerID == loaded[j]->FLayerID, layerOf[i] == layerOf[j]) << i << " " << j;
        }
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(l.doc.GetLayerName(loaded[i]->FLayerID).toStdString(), layerNames[std::size_t(layerOf[i])]) << i;
    EXPECT_EQ(l.doc.Layers().size(), 3u);
    // New group and mandala ids never take a shape's number.
    for (const TKV_Path* s : l.doc) {
        if (s->FGroupID > kLargestReadId) {
            EXPECT_EQ(seen.count(s->FGroupID), 0u) << "group id " << s->FGroupID;
        }
        if (s->FMandalaID > kLargestReadId) {
            EXPECT_EQ(seen.count(s->FMandalaID), 0u) << "mandala id " << s->FMandalaID;
        }
    }

    // Saved and read again: the same ids.
    const std::string again = projectFileText(l.doc, none);
    iotest::ProjectReadSetup l2;
    readProjectFromBytes(QByteArray::fromStdString(again), QString(), l2.doc, l2.intersections, l2.context);
    std::vector<int> first, second;
    for (const TKV_Path* s : l.doc) first.push_back(s->FID);
    for (const TKV_Path* s : l2.doc) second.push_back(s->FID);
    EXPECT_EQ(first, second);
}

TEST(ProjectIds, AnIdIsReadAsTheSameTextWhateverItsForm) {
    const struct {
        TJson value;
        std::string key;
    } rows[] = {
        {TJson("12"), "12"},
        {TJson(12), "12"},
        {TJson(" +0012 "), "12"},
        {TJson("-0"), "0"},
        {TJson(12.0), "12"},
        {TJson("18446744073709551616"), "18446744073709551616"},
        {*jsonio::parse("18446744073709551615"), "18446744073709551615"},
        {TJson(std::string(100, '9')), std::string(100, '9')},
        {TJson("-" + std::string(30, '1')), "-" + std::string(30, '1')},
    };
    for (const auto& row : rows) EXPECT_EQ(readIdKey(row.value, "id"), row.key) << jsonio::write(row.value);
    for (const TJson& bad : {TJson("12.5"), TJson("four"), TJson(1.5), TJson::array(), TJson("")})
        EXPECT_THROW(readIdKey(bad, "id"), EJsonReadError) << jsonio::write(bad);
}
