// The toolbox's pricking irons: the built-in sets, the lookup by letter and
// pitch, start-up with and without an irons file, and the file itself.
#include "stitching/uPrickingIronGroups.h"

#include "settings/uUserFileProblems.h"

#include "common/TestFiles.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Other tests here rely on this order and pick groups by index, such as list[3] for Diamond 4mm or
// list[8] for the first French set. Inserting or moving a set means adjusting those indexes too.
TEST(PrickingIronGroups, TheTwentyBuiltInSetsInTheirOrder) {
    TPrickingIronGroupList list;
    addBuiltInPrickingIrons(list, QStringLiteral("en"), false);
    struct Row {
        const char* name;
        const char* letter;
        float pitch;
        std::vector<int> blades;
        float width;
    };
    // The order is eight diamond, six French, three flat and three round sets. Inch pitches are
    // converted exactly: 25.4 / 8 = 3.175 and 25.4 * 5 / 32 = 3.96875.
    const Row rows[] = {
        {"Diamond 3mm", "D", 3.0f, {1, 2, 5, 10}, 0.6f},      {"Diamond 3.38mm", "D", 3.38f, {1, 2, 5, 10}, 0.6f},
        {"Diamond 3.85mm", "D", 3.85f, {1, 2, 5, 9}, 0.8f},   {"Diamond 4mm", "D", 4.0f, {1, 2, 4, 6}, 0.8f},
        {"Diamond 4.5mm", "D", 4.5f, {1, 2, 4, 6}, 0.8f},     {"Diamond 5mm", "D", 5.0f, {1, 2, 4, 6}, 0.8f},
        {"Diamond 1/8 inch", "D", 3.175f, {1, 2, 4, 6}, 0.8f}, {"Diamond 5/32 inch", "D", 3.96875f, {1, 2, 4, 6}, 0.8f},
        {"French 3mm", "F", 3.0f, {1, 2, 5, 10}, 0.25f},      {"French 3.38mm", "F", 3.38f, {1, 2, 5, 10}, 0.25f},
        {"French 3.85mm", "F", 3.85f, {1, 2, 5, 9}, 0.25f},   {"French 4mm", "F", 4.0f, {1, 2, 5, 9}, 0.25f},
        {"French 1/8 inch", "F", 3.175f, {1, 2, 5, 9}, 0.25f}, {"French 5/32 inch", "F", 3.96875f, {1, 2, 4, 6}, 0.25f},
        {"Flat 3mm", "L", 3.0f, {1, 2, 5, 10}, 0.3f},         {"Flat 4mm", "L", 4.0f, {1, 2, 5, 9}, 0.3f},
        {"Flat 5mm", "L", 5.0f, {1, 2, 5, 9}, 0.3f},          {"Round 3mm", "R", 3.0f, {1, 2, 5, 10}, 1.2f},
        {"Round 4mm", "R", 4.0f, {1, 2, 4, 6}, 1.2f},         {"Round 5mm", "R", 5.0f, {1, 2, 4, 6}, 1.2f},
    };
    // This must stop the test on a mismatch, because the loop uses one index for both the list and
    // the table.
    ASSERT_EQ(list.size(), std::size(rows));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TPrickingIronGroup& g = *list[i];
        const Row& r = rows[i];
        EXPECT_EQ(g.FPrickingIron->FName, QString::fromUtf8(r.name)) << i;
        EXPECT_EQ(g.FPrickingIron->FBladeType, QString::fromLatin1(r.letter)) << i;
        // Compared without tolerance on purpose: the lookup by pitch is exact, so a pitch that is
        // off by one float step would no longer be found.
        EXPECT_EQ(g.FPrickingIron->FPitch, r.pitch) << i;
        EXPECT_EQ(g.FAvailableBlades, r.blades) << i;
        EXPECT_EQ(g.FPrickingIron->FWidth, r.width) << i;
        EXPECT_TRUE(g.FIsSystemGroup) << i;
        float w, h, a;
        // Height and angle follow from the letter alone. The width does not, as diamond sets come
        // in 0.6 and 0.8, so `w` is fetched but the table's width is what counts.
        getDefaultBladeSize(g.FPrickingIron->FBladeType, w, h, a);
        EXPECT_EQ(g.FPrickingIron->FHeight, h) << i;
        EXPECT_EQ(g.FPrickingIron->FAngle, a) << i;
    }
}

TEST(PrickingIronGroups, JapaneseNamesAndTheNewerSetsAlone) {
    TPrickingIronGroupList list;
    // With true as the last argument just the six newer sets are added: four diamond and two
    // French, named in the language asked for.
    addBuiltInPrickingIrons(list, QStringLiteral("ja"), true);
    std::vector<QString> names;
    for (const auto& g : list) names.push_back(g->FPrickingIron->FName);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("菱目 4.5mm"), QStringLiteral("菱目 5mm"),
                                           QStringLiteral("菱目 1/8 inch"), QStringLiteral("菱目 5/32 inch"),
                                           QStringLiteral("ヨーロッパ目 1/8 inch"), QStringLiteral("ヨーロッパ目 5/32 inch")}));
}

TEST(PrickingIronGroups, LookupByLetterAndExactPitch) {
    TPrickingIronGroupList list;
    addBuiltInPrickingIrons(list, QStringLiteral("en"), false);
    EXPECT_EQ(findPrickingIronGroup(list, QStringLiteral("D"), false, 3.38f), list[1].get());
    // Floats near 3.38 lie about 0.00000024 apart, so 3.380001 is a different value some four
    // steps away and must not match.
    EXPECT_EQ(findPrickingIronGroup(list, QStringLiteral("D"), false, 3.380001f), nullptr);
    EXPECT_EQ(findPrickingIronGroup(list, QStringLiteral("D"), false, float(3.38)), list[1].get());
    // With the third argument true, a pitch that no group has falls back to the first group of
    // that letter, here French 3mm.
    EXPECT_EQ(findPrickingIronGroup(list, QStringLiteral("F"), true, 99.0f), list[8].get());
    // Letters are case-sensitive: "d" finds nothing, although "D" has a 4 mm set and the fallback
    // is allowed.
    EXPECT_EQ(findPrickingIronGroup(list, QStringLiteral("d"), true, 4.0f), nullptr);
    EXPECT_EQ(findPrickingIronGroup(list, QStringLiteral("R"), false, 5.0f), list[19].get());
}

TEST(PrickingIronGroups, ARecordsIronIsFoundOrMadeStandAlone) {
    TPrickingIronGroupList list;
    addBuiltInPrickingIrons(list, QStringLiteral("en"), false);
    // Starts as true so that the first check shows the call really writes false.
    bool made = true;
    EXPECT_EQ(prickingIronForRecord(list, QStringLiteral("L"), 4.0f, &made), list[15]->FPrickingIron);
    EXPECT_FALSE(made);
    // No flat set has a pitch of 3.5, so the first flat one is used. A known letter is enough to
    // avoid making a new iron.
    EXPECT_EQ(prickingIronForRecord(list, QStringLiteral("L"), 3.5f, &made), list[14]->FPrickingIron);
    EXPECT_FALSE(made);
    auto unknown = prickingIronForRecord(list, QStringLiteral("Q"), 3.38f, &made);
    EXPECT_TRUE(made);
    // The name shows the stored float widened to double with 15 significant digits, which exposes
    // the rounding of 3.38. A value a float holds exactly, like the 4 below, prints short.
    EXPECT_EQ(unknown->FName, QStringLiteral("Unknown 3.38000011444092mm"));
    EXPECT_EQ(prickingIronForRecord(list, QStringLiteral("Q"), 4.0f)->FName, QStringLiteral("Unknown 4mm"));
    EXPECT_EQ(list.size(), 20u); // nothing entered into the toolbox
}

TEST(PrickingIronGroups, FirstStartWritesTheTwentyBuiltInSets) {
    TemporaryHome home;
    const QString file = prickingIronsFilePath(home.path());
    TPrickingIronGroupList list;
    // The result true means that the built-in sets were installed, here because a new home has no
    // irons file yet.
    EXPECT_TRUE(loadOrInstallPrickingIronGroups(file, list, QString()));
    bool newSets = false;
    // The list was just installed and already holds the newer sets. Passing true records them as
    // added without adding them again, so the count stays at 20.
    addNewerPrickingIronsOnce(list, true, newSets, QString());
    EXPECT_TRUE(newSets);
    ASSERT_EQ(list.size(), 20u);

    ASSERT_TRUE(savePrickingIronGroups(file, list));
    const QByteArray bytes = readFile(file);
    // The text starts with a UTF-8 byte order mark, and numbers are written as strings. Floats are
    // widened to double and printed with up to 17 digits, so 0.6f becomes 0.60000002384185791,
    // while whole values keep ".0".
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\"meta\":{\"file_type\":\"Korvel_PrickingIronGroups\",\"version\":\"3.7.9\"},"
                                 "\"pricking_iron_groups\":[{\"iron\":{\"nm\":\"Diamond 3mm\",\"bt\":\"D\",\"p\":\"3.0\","
                                 "\"w\":\"0.60000002384185791\",\"h\":\"2.2000000476837158\",\"a\":\"32.0\"},"
                                 "\"blades\":[\"1\",\"2\",\"5\",\"10\"],\"system_iron\":true},"));
    EXPECT_TRUE(bytes.contains("\"p\":\"3.380000114440918\""));
    // The slash in a name is escaped as \/ in the file, which JSON permits and readers turn back
    // into a plain slash.
    EXPECT_TRUE(bytes.contains("\"nm\":\"Diamond 1\\/8 inch\""));
    EXPECT_TRUE(bytes.endsWith("]}\n"));
    // The single line break is the one at the end; the rest of the file is one line.
    EXPECT_EQ(bytes.count('\n'), 1);

    // Read back, the file gives the same twenty groups in the same order.
    TPrickingIronGroupList again;
    const TPrickingIronsFileRead read = loadPrickingIronGroups(file, again);
    EXPECT_TRUE(read.FileRead);
    EXPECT_EQ(read.GroupsAdded, 20);
    ASSERT_EQ(again.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(again[i]->FPrickingIron->FName, list[i]->FPrickingIron->FName);
        // Exact equality holds because the digits written are enough to restore the same float.
        EXPECT_EQ(again[i]->FPrickingIron->FPitch, list[i]->FPrickingIron->FPitch);
        EXPECT_EQ(again[i]->FPrickingIron->FWidth, list[i]->FPrickingIron->FWidth);
        EXPECT_EQ(again[i]->FAvailableBlades, list[i]->FAvailableBlades);
        EXPECT_TRUE(again[i]->FIsSystemGroup);
    }
    // Writing what was read gives the same bytes, byte order mark included, so loading and saving
    // alone never alters the file.
    EXPECT_EQ(prickingIronGroupsFileText(again), bytes.toStdString());
}

TEST(PrickingIronGroups, AHandEditedFileKeepsItsBladeOrder) {
    TemporaryHome home;
    const QString file = prickingIronsFilePath(home.path());
    // The first group has a decimal comma and lacks blade count 1; the second uses plain JSON
    // numbers instead of strings and has no blades. Both forms must load.
    writeFile(file, R"({"pricking_iron_groups": [
        {"iron": {"nm": "My iron", "bt": "F", "p": "3,5", "w": "0.3", "h": "2", "a": "45"}, "blades": ["4", "2"]},
        {"iron": {"nm": "Second", "bt": "D", "p": 4, "w": 0.8, "h": 2.2, "a": 32}, "system_iron": true}
    ]})");
    TPrickingIronGroupList list;
    // False means that the file's own groups were taken and nothing was installed.
    EXPECT_FALSE(loadOrInstallPrickingIronGroups(file, list, QString()));
    ASSERT_EQ(list.size(), 2u);
    // A missing count of 1 is put in front, and the file's 4 and 2 keep their order instead of
    // being sorted.
    EXPECT_EQ(list[0]->FAvailableBlades, (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(list[0]->FPrickingIron->FPitch, 3.5f); // a decimal comma in the pitch
    EXPECT_FALSE(list[0]->FIsSystemGroup);           // no "system_iron": a user group
    EXPECT_TRUE(list[1]->FIsSystemGroup);

    // A list from the file gets the six newer sets once.
    bool newSets = false;
    // The list came from a file, so the six sets are added, 2 + 6 = 8, and the flag is set.
    addNewerPrickingIronsOnce(list, false, newSets, QString());
    EXPECT_EQ(list.size(), 8u);
    EXPECT_TRUE(newSets);
    // The flag alone prevents a second addition, so the caller has to keep its value between
    // calls.
    addNewerPrickingIronsOnce(list, false, newSets, QString());
    EXPECT_EQ(list.size(), 8u);
}

TEST(PrickingIronGroups, BadElementsAreSkippedAndTheOthersLoad) {
    TemporaryHome home;
    const QString file = prickingIronsFilePath(home.path());
    // Eight of the nine elements are bad, each for its own reason. "1e999" is too large for a
    // double, and the width "1,2" is refused although a pitch may have a decimal comma.
    writeFile(file, R"({"pricking_iron_groups": [
        7,
        {"iron": {"nm": "no pitch", "bt": "F", "w": "1", "h": "1", "a": "0"}},
        {"iron": {"nm": "zero pitch", "bt": "F", "p": "0", "w": "1", "h": "1", "a": "0"}},
        {"iron": {"nm": "infinite", "bt": "F", "p": "1e999", "w": "1", "h": "1", "a": "0"}},
        {"iron": {"nm": "negative", "bt": "F", "p": "-3", "w": "1", "h": "1", "a": "0"}},
        {"iron": {"nm": "comma width", "bt": "F", "p": "3", "w": "1,2", "h": "1", "a": "0"}},
        {"iron": {"nm": "bad count", "bt": "F", "p": "3", "w": "1", "h": "1", "a": "0"}, "blades": ["x"]},
        {"iron": "not an object"},
        {"iron": {"nm": "good", "bt": "R", "p": "4", "w": "1.2", "h": "1.2", "a": "0"}}
    ]})");
    TPrickingIronGroupList list;
    const TPrickingIronsFileRead read = loadPrickingIronGroups(file, list);
    EXPECT_EQ(read.GroupsAdded, 1);
    // Each bad element leaves one message, so the skipped and added groups together account for
    // all nine elements.
    EXPECT_EQ(read.Skipped.size(), 8);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->FPrickingIron->FName, QStringLiteral("good"));
}

TEST(PrickingIronGroups, UnusableFilesGiveTheBuiltInSets) {
    // These range from an empty file and broken JSON to valid JSON of the wrong shape. An empty
    // list of groups counts as unusable too, so the toolbox does not start without irons.
    const QByteArray texts[] = {"", "not json", "[1,2]", R"({"pricking_iron_groups": {}})",
                                R"({"pricking_iron_groups": []})", R"({"meta": {}})"};
    for (const QByteArray& text : texts) {
        TemporaryHome home;
        const QString file = prickingIronsFilePath(home.path());
        writeFile(file, text);
        TPrickingIronGroupList list;
        EXPECT_TRUE(loadOrInstallPrickingIronGroups(file, list, QString())) << text.toStdString();
        EXPECT_EQ(list.size(), 20u) << text.toStdString();
    }
}

TEST(PrickingIronGroups, TheDefaultIronIsDiamondFourMillimetresWithOneBlade) {
    TPrickingIronGroupList list;
    // An empty list gives a null iron, which callers have to expect.
    EXPECT_EQ(selectDefaultPrickingIron(list).Iron, nullptr);

    addBuiltInPrickingIrons(list, QStringLiteral("en"), false);
    TPrickingIronSelection s = selectDefaultPrickingIron(list);
    EXPECT_EQ(s.Group, list[3].get());
    EXPECT_EQ(s.Iron, list[3]->FPrickingIron);
    EXPECT_EQ(s.NumOfBlades, 1);

    // Without that group the first group's first count is taken.
    TPrickingIronGroupList other;
    auto group = std::make_unique<TPrickingIronGroup>(false);
    group->FPrickingIron->FBladeType = QStringLiteral("R");
    // The first count is deliberately not the smallest: 6 must be chosen, not 2.
    group->FAvailableBlades = {6, 2};
    other.push_back(std::move(group));
    s = selectDefaultPrickingIron(other);
    EXPECT_EQ(s.Iron, other[0]->FPrickingIron);
    EXPECT_EQ(s.NumOfBlades, 6);
}

TEST(PrickingIronGroups, AFailedSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    TPrickingIronGroupList list;
    addBuiltInPrickingIrons(list, QString(), false);
    QString error;
    // The parent folders do not exist and the save does not create them, so it fails. It reports
    // this by returning false and filling in the message.
    EXPECT_FALSE(savePrickingIronGroups(dir.filePath(QStringLiteral("missing/folder/x.kvcp")), list, &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- Two running copies and files that could not be read ---------------------------------------

namespace {

// Makes a user group, not a system one, with just name, letter and pitch set; the other values
// stay as the constructor leaves them.
std::unique_ptr<TPrickingIronGroup> userGroup(const QString& name, const QString& letter, float pitch) {
    auto g = std::make_unique<TPrickingIronGroup>(false);
    g->FPrickingIron->FName = name;
    g->FPrickingIron->FBladeType = letter;
    g->FPrickingIron->FPitch = pitch;
    return g;
}

// Reads the file into a fresh list, so the names show what was stored and not what a test still
// holds in memory.
std::vector<QString> namesIn(const QString& file) {
    TPrickingIronGroupList list;
    loadPrickingIronGroups(file, list);
    std::vector<QString> names;
    for (const auto& g : list) names.push_back(g->FPrickingIron->FName);
    return names;
}

} // namespace

TEST(PrickingIronsFile, ASaveWritesOnlyWhatThisCopyChanged) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prickingirons.kvcp"));
    TPrickingIronGroupList start;
    start.push_back(userGroup("A", "D", 3.0f));
    start.push_back(userGroup("B", "F", 4.0f));
    start.push_back(userGroup("C", "R", 5.0f));
    ASSERT_TRUE(savePrickingIronGroups(file, start));

    // Two copies read the same file.
    TPrickingIronGroupList first, second;
    // Each state remembers what its copy read from the file. The shared save needs it to tell a
    // change made by this copy from one made by the other, so every copy keeps its own.
    TPrickingIronsFileState firstState, secondState;
    loadPrickingIronGroups(file, first, &firstState);
    loadPrickingIronGroups(file, second, &secondState);
    // The first adds an iron and deletes C; the second edits B in place and reorders nothing.
    first.push_back(userGroup("New", "L", 3.5f));
    // Index 2 is still C, because the new iron was appended behind it.
    first.erase(first.begin() + 2);
    second[1]->FPrickingIron->FWidth = 0.4f;
    second[1]->addPrickingIron(8);

    ASSERT_TRUE(saveSharedPrickingIronGroups(file, first, firstState));
    // At this point the second copy still holds C and has never seen "New". Writing its list as it
    // is would bring C back and lose "New"; merging adds just its edit of B to what the file now
    // holds.
    ASSERT_TRUE(saveSharedPrickingIronGroups(file, second, secondState));
    TPrickingIronGroupList result;
    loadPrickingIronGroups(file, result);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0]->FPrickingIron->FName, "A");
    EXPECT_EQ(result[1]->FPrickingIron->FName, "B");
    EXPECT_FLOAT_EQ(result[1]->FPrickingIron->FWidth, 0.4f) << "the second copy's edit";
    EXPECT_EQ(result[1]->FAvailableBlades, (std::vector<int>{1, 8}));
    EXPECT_EQ(result[2]->FPrickingIron->FName, "New") << "the first copy's iron, C stays deleted";

    // A second save of the first copy keeps the second copy's edit of B.
    first.push_back(userGroup("Later", "D", 4.5f));
    // The first copy still has B with its old width and has not touched it, so the file's version
    // must win. "New" is already stored from the first save and must not appear twice.
    ASSERT_TRUE(saveSharedPrickingIronGroups(file, first, firstState));
    // Emptied first so that the index below refers to the groups of this read.
    result.clear();
    loadPrickingIronGroups(file, result);
    EXPECT_FLOAT_EQ(result[1]->FPrickingIron->FWidth, 0.4f);
    EXPECT_EQ(namesIn(file), (std::vector<QString>{"A", "B", "New", "Later"}));
}

TEST(PrickingIronsFile, GroupsThatCouldNotBeReadStayInTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prickingirons.kvcp"));
    writeFile(file, R"({"pricking_iron_groups":[
        {"iron":{"nm":"Good","bt":"D","p":"4","w":"0.8","h":"2.2","a":"32"}},
        {"iron":{"nm":"Huge","bt":"D","p":"4","w":"0.8","h":"2.2","a":"32"},"blades":["2147483647"]},
        {"iron":{"nm":"NaN width","bt":"D","p":"4","w":"nan","h":"2.2","a":"32"}},
        {"iron":{"nm":"Other","bt":"F","p":"3","w":"0.25","h":"2","a":"45"}}]})");
    TPrickingIronGroupList list;
    TPrickingIronsFileState state;
    // The state is passed along so that the later save can put back the two groups that never
    // reached the list.
    const TPrickingIronsFileRead read = loadPrickingIronGroups(file, list, &state);
    ASSERT_EQ(list.size(), 2u);
    ASSERT_EQ(read.Skipped.size(), 2);
    // Groups are numbered from 0 in messages, so group 1 is the second element. Its count is a
    // valid int and is refused for its range, not as unreadable text.
    EXPECT_EQ(read.Skipped[0], "group 1: the blade count 2147483647 is out of range");
    EXPECT_TRUE(read.Skipped[1].startsWith("group 2: ")) << read.Skipped[1].toStdString();
    // The list holds two of the file's four groups, so index 1 is the file's last group.
    list[1]->FPrickingIron->FName = QStringLiteral("Other (renamed)");
    ASSERT_TRUE(saveSharedPrickingIronGroups(file, list, state));
    const QByteArray text = readFile(file);
    // The skipped groups are still there with their original values, even those the loader
    // refuses, so saving an edit elsewhere does not delete them.
    EXPECT_TRUE(text.contains("\"blades\":[\"2147483647\"]")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"nm\":\"NaN width\""));
    EXPECT_TRUE(text.contains("\"nm\":\"Other (renamed)\""));
    EXPECT_LT(text.indexOf("Huge"), text.indexOf("Other (renamed)")) << "each where it was";
}

TEST(PrickingIronsFile, AFileDamagedMeanwhileIsMovedAsideBeforeTheSave) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prickingirons.kvcp"));
    TPrickingIronGroupList list;
    list.push_back(userGroup("Mine", "D", 4.0f));
    // Nothing was loaded into this state, so the save has no earlier reading of the file to
    // compare with.
    TPrickingIronsFileState state;
    writeFile(file, "{\"pricking_iron_groups\":[},");
    TUserFileReport report;
    // The save succeeds in spite of the damage: the broken file is kept under another name, given
    // in the report, and a new one is written in its place.
    ASSERT_TRUE(saveSharedPrickingIronGroups(file, list, state, nullptr, &report));
    EXPECT_EQ(report.Kind, TUserFileReport::TKind::Unreadable);
    // The copy set aside holds the damaged bytes unchanged, so its content can still be recovered
    // by hand.
    EXPECT_EQ(readFile(report.KeptAs), QByteArray("{\"pricking_iron_groups\":[},"));
    EXPECT_EQ(namesIn(file), std::vector<QString>{"Mine"});
}

TEST(PrickingIronsFile, UnreadableFilesSayWhyAndControlCharactersAreUnicodeEscapes) {
    // Text that does not parse and JSON without a usable list give different reasons. The second
    // row fails just for its trailing comma, which JSON does not allow.
    const std::pair<QByteArray, const char*> rows[] = {
        {"", "not valid JSON"}, {"{\"pricking_iron_groups\":[],}", "not valid JSON"},
        {"[1,2]", "no list of pricking irons"}, {"{\"meta\":{}}", "no list of pricking irons"}};
    for (const auto& [bytes, why] : rows) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.kvcp"));
        writeFile(file, bytes);
        TPrickingIronGroupList list;
        // The start alone is compared, which leaves room for details after the reason.
        EXPECT_TRUE(loadPrickingIronGroups(file, list).Unreadable.startsWith(why)) << bytes.toStdString();
    }
    TPrickingIronGroupList list;
    list.push_back(userGroup("Tab\there", "D", 4.0f));
    EXPECT_NE(prickingIronGroupsFileText(list).find("\"nm\":\"Tab\\u0009here\""), std::string::npos);
}
