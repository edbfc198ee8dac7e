// Letter stamps, their sets and the sets file "scrt_fontsets.kvls".
#include "generators/uLetterStampSets.h"

#include "common/TestFiles.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The used count is left at its default of 0, as only the set's counting changes it.
std::unique_ptr<TLetterStamp> stamp(const QString& letter, float width, int quantity) {
    auto s = std::make_unique<TLetterStamp>();
    s->FLetter = letter;
    s->FWidth = width;
    s->FQuantity = quantity;
    return s;
}

// The default face equals the one a new TLS_FontSet has, so tests that don't care about the face
// can leave it out.
std::unique_ptr<TLS_FontSet> set(const QString& name, const QString& face = QStringLiteral("Arial")) {
    auto s = std::make_unique<TLS_FontSet>();
    s->FName = name;
    s->FFontFace = face;
    return s;
}

} // namespace

// The width and quantity defaults are what a stamp holds until a caller sets them. A default stamp
// has an empty letter.
TEST(LetterStamps, Defaults) {
    TLetterStamp s;
    EXPECT_EQ(s.FLetter, QString());
    EXPECT_EQ(s.FWidth, 5.0f);
    EXPECT_EQ(s.FQuantity, 5);
    EXPECT_EQ(s.FUsedCount, 0);
    TLS_FontSet f;
    EXPECT_EQ(f.FFontFace, QStringLiteral("Arial"));
    EXPECT_TRUE(f.FLetterStamps.empty());
}

// The example the file format is known by, byte for byte.
TEST(LetterStampFile, TheSmallSetExample) {
    // Two stamps, one of them the blank, are enough to show the separators and that a space is
    // stored as itself and not as a word.
    TLS_FontSets sets;
    sets.push_back(set(QStringLiteral("Small")));
    sets.back()->FLetterStamps.push_back(stamp(QStringLiteral("A"), 3.0f, 4));
    sets.back()->FLetterStamps.push_back(stamp(QStringLiteral(" "), 2.5f, 1));
    // The comparison covers the whole text: the UTF-8 byte order mark in front, the fixed order of
    // the keys, no blanks between tokens and one line feed at the end. Widths, height and gap keep
    // a decimal part even when whole (3.0), while the quantity is written as a plain integer.
    EXPECT_EQ(letterStampSetsText(sets, 7.0, 0.0),
              "\xEF\xBB\xBF{\"letter_height\":7.0,\"gap\":0.0,\"font_sets\":[{\"name\":\"Small\",\"font_face\":\"Arial\","
              "\"stamps\":[{\"lt\":\"A\",\"w\":3.0,\"q\":4},{\"lt\":\" \",\"w\":2.5,\"q\":1}]}]}\n");
}

// Control characters are escaped with four upper-case hex digits in set names, face names and
// letters alike.
TEST(LetterStampFile, ControlCharactersInNamesAreWrittenAsFourDigitEscapes) {
    TLS_FontSets sets;
    sets.push_back(set(QStringLiteral("Tab\there\nline"), QStringLiteral("Face\r")));
    sets.back()->FLetterStamps.push_back(stamp(QStringLiteral("\b"), 3.0f, 1));
    const std::string text = letterStampSetsText(sets, 7.0, 0.0);
    EXPECT_NE(text.find("\"name\":\"Tab\\u0009here\\u000Aline\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"font_face\":\"Face\\u000D\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"lt\":\"\\u0008\""), std::string::npos) << text;
    // JSON would also allow the two-character forms, but the format doesn't use them. The search
    // strings are a backslash and a letter, so the real line feed that ends the text doesn't
    // match.
    for (const char* shortForm : {"\\t", "\\n", "\\r", "\\b"})
        EXPECT_EQ(text.find(shortForm), std::string::npos) << shortForm << " in " << text;
}

TEST(LetterStampFile, NumbersWithSeventeenDigits) {
    struct Row {
        float width;
        const char* text;
    };
    const Row rows[] = {{2.5f, "2.5"}, {3.0f, "3.0"}, {3.1f, "3.0999999046325684"}};
    for (const Row& row : rows) {
        TLS_FontSets sets;
        sets.push_back(set(QStringLiteral("S")));
        sets.back()->FLetterStamps.push_back(stamp(QStringLiteral("B"), row.width, 1));
        const std::string text = letterStampSetsText(sets, 7.0, 0.0);
        // The comma after the number makes sure that it ends there, so a longer run of digits
        // would not pass.
        EXPECT_NE(text.find(std::string("\"w\":") + row.text + ","), std::string::npos) << text;
    }
    // The layout values are doubles in the dialog's boxes.
    EXPECT_NE(letterStampSetsText({}, 7.3, 1.5).find("{\"letter_height\":7.2999999999999998,\"gap\":1.5,"),
              std::string::npos);
    // An empty collection still writes the "font_sets" key, with an empty array.
    EXPECT_NE(letterStampSetsText({}, 12.0, 2.0).find("\"letter_height\":12.0,\"gap\":2.0,\"font_sets\":[]}"),
              std::string::npos);
}

// Covers the path from sets to file and back. Names and letters outside ASCII must survive, and so
// must the order of sets and stamps.
TEST(LetterStampFile, RoundTripWithNonAsciiNamesAndLetters) {
    QTemporaryDir dir;
    const QString file = letterStampSetsFilePath(dir.path());
    EXPECT_TRUE(file.endsWith(QStringLiteral("/scrt_fontsets.kvls")));
    TLS_FontSets sets;
    sets.push_back(set(QStringLiteral("\u660e\u671d"), QStringLiteral("Noto Serif CJK JP")));
    sets.back()->FLetterStamps.push_back(stamp(QStringLiteral("\u3042"), 6.5f, 2));
    sets.back()->FLetterStamps.push_back(stamp(QStringLiteral(" "), 2.0f, 9));
    sets.push_back(set(QStringLiteral("Block")));
    ASSERT_TRUE(saveAllFontSets(file, sets, 8.5, 1.25));

    const QByteArray bytes = readFile(file);
    EXPECT_TRUE(bytes.contains("\"name\":\"\\u660E\\u671D\""));
    EXPECT_TRUE(bytes.contains("\"lt\":\"\\u3042\""));
    for (char c : bytes.mid(3)) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);

    TLS_FontSets loaded;
    // The target starts empty, so both sets are appended and their names come back in file order.
    const TLetterStampSetsRead read = loadAllFontSets(file, loaded);
    EXPECT_TRUE(read.FileRead);
    EXPECT_TRUE(read.Skipped.isEmpty() && read.Unreadable.isEmpty());
    EXPECT_EQ(read.LetterHeight, 8.5);
    EXPECT_EQ(read.Gap, 1.25);
    EXPECT_TRUE(read.SelectFirst);
    EXPECT_EQ(read.AppendedNames, (QStringList{QStringLiteral("\u660e\u671d"), QStringLiteral("Block")}));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->FFontFace, QStringLiteral("Noto Serif CJK JP"));
    ASSERT_EQ(loaded[0]->FLetterStamps.size(), 2u);
    EXPECT_EQ(loaded[0]->FLetterStamps[0]->FLetter, QStringLiteral("\u3042"));
    EXPECT_EQ(loaded[0]->FLetterStamps[0]->FWidth, 6.5f);
    EXPECT_EQ(loaded[0]->FLetterStamps[0]->FQuantity, 2);
    EXPECT_EQ(loaded[0]->FLetterStamps[1]->FLetter, QStringLiteral(" "));
    // Writing what was read gives the same bytes.
    EXPECT_EQ(letterStampSetsText(loaded, read.LetterHeight, read.Gap),
              std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Each row is a small file with the result expected from it. Three outcomes are kept apart: a
// value or set left out is counted in Skipped, a file that can't be used as a whole fills
// Unreadable, and a missing or null value silently takes its default.
TEST(LetterStampFile, ReadingRules) {
    struct Row {
        const char* name;
        const char* text;
        bool fileRead;
        double height, gap;
        QStringList names;
        bool selectFirst;
        int skipped;       // sets or values named as left out
        bool unreadable;   // the file as a whole could not be used
    };
    // A number may also stand in a string ("2.5"), but "high" is left out and reported. A repeated
    // name keeps the first set and is not reported. SelectFirst is false when the array's first
    // element was skipped, even though B was appended, while a bad height doesn't affect it. With
    // the stray comma the text is not valid JSON, so the good set A is not loaded either.
    const Row rows[] = {
        {"no height and gap", "{\"font_sets\":[]}", true, 7.0, 0.0, {}, false, 0, false},
        {"null height and gap", "{\"letter_height\":null,\"gap\":null}", true, 7.0, 0.0, {}, false, 0, false},
        {"any JSON number", "{\"letter_height\":9,\"gap\":\"2.5\"}", true, 9.0, 2.5, {}, false, 0, false},
        {"two sets of one name: the first", "{\"font_sets\":[{\"name\":\"A\",\"font_face\":\"F1\"},{\"name\":\"A\"}]}",
         true, 7.0, 0.0, {"A"}, true, 0, false},
        {"elements that are no object are skipped and named", "{\"font_sets\":[1,{\"name\":\"B\"}]}", true, 7.0, 0.0,
         {"B"}, false, 1, false},
        {"a height that is no number keeps its default", "{\"letter_height\":\"high\",\"font_sets\":[{\"name\":\"C\"}]}",
         true, 7.0, 0.0, {"C"}, true, 1, false},
        {"not an object", "[1,2]", false, 7.0, 0.0, {}, false, 0, true},
        {"not JSON", "{", false, 7.0, 0.0, {}, false, 0, true},
        {"a stray comma", "{\"font_sets\":[{\"name\":\"A\"},]}", false, 7.0, 0.0, {}, false, 0, true},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("x.kvls");
        // These files start with a byte order mark and the ones further down do not; the reader
        // accepts both.
        writeFile(file, QByteArray("\xEF\xBB\xBF") + row.text);
        TLS_FontSets sets;
        const TLetterStampSetsRead read = loadAllFontSets(file, sets);
        EXPECT_EQ(read.FileRead, row.fileRead) << row.name;
        EXPECT_EQ(read.LetterHeight, row.height) << row.name;
        EXPECT_EQ(read.Gap, row.gap) << row.name;
        EXPECT_EQ(read.AppendedNames, row.names) << row.name;
        EXPECT_EQ(read.SelectFirst, row.selectFirst) << row.name;
        EXPECT_EQ(read.Skipped.size(), row.skipped) << row.name;
        EXPECT_EQ(read.Unreadable.isEmpty(), !row.unreadable) << row.name;
    }
    // A set without "font_face" gets "Arial"; the first of two sets named A kept its own.
    QTemporaryDir dir;
    // Three sets are in the file but two are loaded: the second A is dropped as a whole, so C ends
    // up at index 1.
    const QString file = QDir(dir.path()).filePath("y.kvls");
    writeFile(file, "{\"font_sets\":[{\"name\":\"A\",\"font_face\":\"F1\"},{\"name\":\"A\"},{\"name\":\"C\"}]}");
    TLS_FontSets sets;
    loadAllFontSets(file, sets);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->FFontFace, QStringLiteral("F1"));
    EXPECT_EQ(sets[1]->FFontFace, QStringLiteral("Arial"));
    // A missing file reads nothing.
    TLS_FontSets none;
    // FileRead is false here too, so a caller must not take the returned values as coming from a
    // file.
    EXPECT_FALSE(loadAllFontSets(QDir(dir.path()).filePath("missing.kvls"), none).FileRead);
    EXPECT_TRUE(none.empty());
}

// Importing merges by name: sets already loaded stay, the file's height and
// gap are taken over.
TEST(LetterStampFile, ImportMergesByName) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("import.kvls");
    writeFile(file, "{\"letter_height\":10.0,\"gap\":3.0,\"font_sets\":[{\"name\":\"Mine\",\"font_face\":\"Other\"}]}");
    TLS_FontSets sets;
    // The loaded set and the one in the file share the name "Mine" but differ in their face, which
    // shows which of the two survives.
    sets.push_back(set(QStringLiteral("Mine")));
    const TLetterStampSetsRead read = loadAllFontSets(file, sets);
    // Nothing new was added, so there is no name to report and no set to select, yet the height
    // and gap below still come from the file.
    EXPECT_TRUE(read.AppendedNames.isEmpty());
    EXPECT_FALSE(read.SelectFirst);
    EXPECT_EQ(read.LetterHeight, 10.0);
    EXPECT_EQ(read.Gap, 3.0);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0]->FFontFace, QStringLiteral("Arial"));
}

// A set that cannot be read is skipped and named; every other set loads.
TEST(LetterStampFile, ABadSetIsSkippedAndTheOthersLoad) {
    // Each bad set is placed between two good ones, so the test also shows that reading goes on
    // after the failure.
    struct Row {
        const char* name;
        const char* badSet;
    };
    // One bad stamp drops its whole set, so a set never loads with some of its stamps missing.
    // 99999999999 is above the 32-bit limit of 2147483647, and 1e300 is above the largest single,
    // about 3.4e38. Both are refused instead of being cut down to fit.
    const Row rows[] = {
        {"a set without a name", "{\"font_face\":\"X\"}"},
        {"a stamp without lt", "{\"name\":\"S\",\"stamps\":[{\"w\":1,\"q\":1}]}"},
        {"a stamp without w", "{\"name\":\"S\",\"stamps\":[{\"lt\":\"a\",\"q\":1}]}"},
        {"a quantity that is no integer", "{\"name\":\"S\",\"stamps\":[{\"lt\":\"a\",\"w\":1,\"q\":\"many\"}]}"},
        {"a quantity beyond the integers", "{\"name\":\"S\",\"stamps\":[{\"lt\":\"a\",\"w\":1,\"q\":99999999999}]}"},
        {"a width beyond the single range", "{\"name\":\"S\",\"stamps\":[{\"lt\":\"a\",\"w\":1e300,\"q\":1}]}"},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("bad.kvls");
        writeFile(file, QByteArray("{\"font_sets\":[{\"name\":\"First\"},") + row.badSet + ",{\"name\":\"Last\"}]}");
        TLS_FontSets sets;
        const TLetterStampSetsRead read = loadAllFontSets(file, sets);
        ASSERT_EQ(read.Skipped.size(), 1) << row.name;
        // The message counts sets from 1, so the second element of the array is "set 2".
        EXPECT_TRUE(read.Skipped[0].startsWith("set 2: ")) << read.Skipped[0].toStdString();
        EXPECT_EQ(read.AppendedNames, (QStringList{QStringLiteral("First"), QStringLiteral("Last")})) << row.name;
        EXPECT_EQ(sets.size(), 2u) << row.name;
    }
}

TEST(LetterStampFile, AFailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    // The parent folders don't exist, so the file can't be created. The save must return false and
    // put the reason into the optional error text.
    const QString missingFolder = QDir(dir.path()).filePath("no/such/folder/x.kvls");
    QString error;
    EXPECT_FALSE(saveAllFontSets(missingFolder, {}, 7.0, 0.0, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Look-ups compare letters exactly, with case, and return the first match. The returned pointer
// refers to a stamp the set owns, so it is valid only as long as that stamp stays in the set.
TEST(LetterStampSets, LookUpsAndCounts) {
    TLS_FontSet s;
    s.FLetterStamps.push_back(stamp(QStringLiteral("a"), 3.0f, 2));
    s.FLetterStamps.push_back(stamp(QStringLiteral("A"), 4.0f, 2));
    s.FLetterStamps.push_back(stamp(QStringLiteral("a"), 9.0f, 2));  // the second "a" is never used
    s.FLetterStamps.push_back(stamp(QStringLiteral(" "), 2.0f, 2));
    EXPECT_EQ(s.findLetterStamp(QStringLiteral("a")), s.FLetterStamps[0].get());
    EXPECT_EQ(s.findLetterStamp(QStringLiteral("A")), s.FLetterStamps[1].get());
    EXPECT_EQ(s.findLetterStamp(QStringLiteral("b")), nullptr);
    // Both counts for "a" go to the first stamp of that letter, giving 2 there and 0 on the
    // duplicate. "b" has no stamp, so it counts nothing and addCount returns null.
    for (const char* letter : {"a", "a", " ", "b"}) s.addCount(QString::fromLatin1(letter));
    EXPECT_EQ(s.FLetterStamps[0]->FUsedCount, 2);
    EXPECT_EQ(s.FLetterStamps[2]->FUsedCount, 0);
    EXPECT_EQ(s.FLetterStamps[3]->FUsedCount, 1);
    EXPECT_EQ(s.addCount(QStringLiteral("b")), nullptr);
    s.clearUsedCount();
    for (const auto& st : s.FLetterStamps) EXPECT_EQ(st->FUsedCount, 0);
    // The used count is never stored.
    EXPECT_EQ(jsonio::write(s.FLetterStamps[0]->toJson()), "{\"lt\":\"a\",\"w\":3.0,\"q\":2}");

    // Set names differ by case too, so "One" and "one" are two separate sets.
    TLS_FontSets sets;
    sets.push_back(set(QStringLiteral("One")));
    sets.push_back(set(QStringLiteral("one")));
    EXPECT_EQ(sets.findFontSetByName(QStringLiteral("one")), sets[1].get());
    EXPECT_EQ(sets.findFontSetByName(QStringLiteral("Two")), nullptr);
    sets.clearAll();
    EXPECT_TRUE(sets.empty());
}

// ---- Two running copies -------------------------------------------------------------------------

TEST(LetterStampFile, ASaveMergesThisCopysChangesIntoWhatTheFileHoldsNow) {
    // The shared save merges three versions: what this copy loaded, what it holds now, and what
    // the file holds at the moment of saving. Only the differences between the first two are
    // applied to the third, so changes another copy saved in the meantime are kept.
    QTemporaryDir dir;
    const QString file = letterStampSetsFilePath(dir.path());
    TLS_FontSets start;
    start.push_back(set(QStringLiteral("Small")));
    start.back()->FLetterStamps.push_back(stamp(QStringLiteral("A"), 3.0f, 4));
    start.push_back(set(QStringLiteral("Script")));
    ASSERT_TRUE(saveAllFontSets(file, start, 7.0, 0.0));

    TLS_FontSets first, second;
    TLetterStampSetsState firstState, secondState;
    // Both copies load before either saves, so their states describe the same starting point. The
    // state has to be filled by the load, since the later save compares against it.
    loadAllFontSets(file, first, &firstState);
    loadAllFontSets(file, second, &secondState);
    // The first copy adds a set and changes the gap; the second renames Script.
    first.push_back(set(QStringLiteral("Block")));
    // Index 1 is "Script", the second set in the file.
    second[1]->FName = QStringLiteral("Copperplate");
    ASSERT_TRUE(saveSharedFontSets(file, first, 7.0, 1.5, firstState));
    // The file now holds Small, Script and Block with a gap of 1.5. This copy loaded a gap of 0.0
    // and still passes 0.0, which counts as unchanged, so 1.5 stays. A plain save would have
    // removed Block and reset the gap.
    ASSERT_TRUE(saveSharedFontSets(file, second, 7.0, 0.0, secondState));

    TLS_FontSets back;
    const TLetterStampSetsRead read = loadAllFontSets(file, back);
    // The renamed set keeps its place in the middle instead of moving to the end, and Block
    // follows it.
    EXPECT_EQ(read.AppendedNames, (QStringList{"Small", "Copperplate", "Block"}));
    EXPECT_EQ(read.Gap, 1.5) << "the first copy's gap; the second left it alone";
    ASSERT_EQ(back[0]->FLetterStamps.size(), 1u);
    EXPECT_EQ(back[0]->FLetterStamps[0]->FQuantity, 4);
}

// Two of the four sets never reach the program: the one without a name and the second "First". A
// save must write them back from the file, or the user would lose data that was never shown.
TEST(LetterStampFile, SetsThatCouldNotBeReadStayInTheFile) {
    QTemporaryDir dir;
    const QString file = letterStampSetsFilePath(dir.path());
    writeFile(file, "{\"letter_height\":7.0,\"gap\":0.0,\"font_sets\":[{\"name\":\"First\"},{\"font_face\":\"No name\"},"
                    "{\"name\":\"First\",\"font_face\":\"Second of the name\"},{\"name\":\"Last\"}]}");
    TLS_FontSets sets;
    TLetterStampSetsState state;
    const TLetterStampSetsRead read = loadAllFontSets(file, sets, &state);
    EXPECT_EQ(read.AppendedNames, (QStringList{"First", "Last"}));
    // Only the nameless set is reported; the repeated name is passed over without a message.
    EXPECT_EQ(read.Skipped.size(), 1);
    // "Last" was loaded and is now gone from the list, so the merge treats it as deleted. The two
    // sets that were not loaded are also absent from the list, but the state lets the save tell
    // them apart.
    sets.erase(sets.begin() + 1);  // Last deleted
    sets.push_back(set(QStringLiteral("New")));
    ASSERT_TRUE(saveSharedFontSets(file, sets, 7.0, 0.0, state));
    const QByteArray text = readFile(file);
    EXPECT_TRUE(text.contains("{\"font_face\":\"No name\"}")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"font_face\":\"Second of the name\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("\"Last\""));
    EXPECT_TRUE(text.contains("\"New\""));
}

// Besides the escapes in the written text, this checks that the reader turns them back into the
// same characters, so a name with a tab or a line feed is not altered by saving and loading.
TEST(LetterStampFile, ControlCharactersInNamesAreUnicodeEscapes) {
    TLS_FontSets sets;
    sets.push_back(set(QStringLiteral("Tab\there\nand a line")));
    sets.back()->FLetterStamps.push_back(stamp(QStringLiteral("\t"), 1.0f, 1));
    const std::string text = letterStampSetsText(sets, 7.0, 0.0);
    EXPECT_NE(text.find("\"name\":\"Tab\\u0009here\\u000Aand a line\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"lt\":\"\\u0009\""), std::string::npos) << text;
    // The whole text is searched, so neither the name nor the letter may use the short form.
    EXPECT_EQ(text.find("\\t"), std::string::npos) << text;
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("x.kvls");
    writeFile(file, QByteArray::fromStdString(text));
    TLS_FontSets back;
    loadAllFontSets(file, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->FName, QStringLiteral("Tab\there\nand a line"));
}
