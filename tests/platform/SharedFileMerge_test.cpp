// Three-way merges of shared per-user files: record lists (irons, letter-stamp
// sets) and options-style INI texts. What this copy changed wins; what the
// other copy changed, added or could not be read by this one stays.
#include "platform/SafeFileWrite.h"
#include "platform/SharedFileMerge.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// A record "name=value": the name is its key, the whole text its content.
TMergeRecord rec(const std::string& text) { return {text.substr(0, text.find('=')), text}; }

// Keeps the order of the texts, so the position of a text here is the index that "@i" and
// TMergedRecord::Index refer to.
std::vector<TMergeRecord> recs(const std::vector<std::string>& texts) {
    std::vector<TMergeRecord> out;
    for (const auto& t : texts) out.push_back(rec(t));
    return out;
}

// This copy's records: "text@i" was read as base record i, plain "text" was made here.
std::vector<TMineRecord> mine(const std::vector<std::string>& texts) {
    // The first '@' ends the record's text and the digits after it count from 0 in the base list
    // of the same case, so no record's text may itself hold an '@'. "b=9@1" is content "b=9" with
    // base record 1 as its origin: edited here if that base record is "b=2", left alone if it is
    // "b=9".
    std::vector<TMineRecord> out;
    for (const auto& t : texts) {
        const auto at = t.find('@');
        if (at == std::string::npos)
            out.push_back({rec(t), std::nullopt});
        else
            out.push_back({rec(t.substr(0, at)), std::stoul(t.substr(at + 1))});
    }
    return out;
}

// The merged list as texts.
std::vector<std::string> merged(const std::vector<std::string>& base, const std::vector<std::string>& mineTexts,
                                const std::vector<std::string>& disk) {
    // The three lists stay in named locals because the merge answers with positions, not contents;
    // the results are looked up in m and d afterwards.
    const auto b = recs(base);
    const auto m = mine(mineTexts);
    const auto d = recs(disk);
    std::vector<std::string> out;
    // FromMine says which list Index counts in. Base is only compared against and never supplies a
    // record, so a record gone from both other lists can't come back.
    for (const TMergedRecord& r : mergeRecordLists(b, m, d))
        out.push_back(r.FromMine ? m[r.Index].Record.Content : d[r.Index].Content);
    return out;
}

using Texts = std::vector<std::string>;


} // namespace

// Each row is one merge, given as base, this copy's list, the disk's list and the expected list.
// The comparison covers order as well as content.
TEST(MergeRecordLists, EachSideKeepsWhatItDid) {
    struct Row {
        const char* name;
        Texts base, mine, disk, expected;
    };
    // A row turns on whether a record of this copy still equals its base record: "a=1@0" does, so
    // the disk decides about it, while "b=9@1" over base "b=2" doesn't, so it wins even if the
    // disk dropped it. In the reordering row, d=4 follows a=1 on disk; this copy's order c, a, b
    // therefore becomes c, a, d, b. With an empty base no record has an origin, and equal records
    // of both sides fall together instead of doubling.
    const Row rows[] = {
        {"nobody changed anything", {"a=1", "b=2"}, {"a=1@0", "b=2@1"}, {"a=1", "b=2"}, {"a=1", "b=2"}},
        {"an iron added here, a thread changed there",
         {"a=1", "b=2"}, {"a=1@0", "b=2@1", "c=3"}, {"a=1", "b=5"}, {"a=1", "b=5", "c=3"}},
        {"added on both sides", {"a=1"}, {"a=1@0", "c=3"}, {"a=1", "d=4"}, {"a=1", "c=3", "d=4"}},
        {"added here at the front", {"a=1", "b=2"}, {"n=0", "a=1@0", "b=2@1"}, {"a=1", "b=2", "d=4"},
         {"n=0", "a=1", "b=2", "d=4"}},
        {"deleted here", {"a=1", "b=2", "c=3"}, {"a=1@0", "c=3@2"}, {"a=1", "b=2", "c=3"}, {"a=1", "c=3"}},
        {"deleted there", {"a=1", "b=2", "c=3"}, {"a=1@0", "b=2@1", "c=3@2"}, {"a=1", "c=3"}, {"a=1", "c=3"}},
        {"deleted there, changed here: this copy's change wins", {"a=1", "b=2"}, {"a=1@0", "b=9@1"}, {"a=1"},
         {"a=1", "b=9"}},
        {"changed on both sides: this copy's change wins", {"a=1", "b=2"}, {"a=1@0", "b=9@1"}, {"a=1", "b=5"},
         {"a=1", "b=9"}},
        {"renamed there, left alone here", {"a=1", "b=2"}, {"a=1@0", "b=2@1"}, {"a=1", "x=2"}, {"a=1", "x=2"}},
        {"renamed here, left alone there", {"a=1", "b=2"}, {"a=1@0", "x=2@1"}, {"a=1", "b=2"}, {"a=1", "x=2"}},
        {"the same record added on both sides is kept once", {"a=1"}, {"a=1@0", "c=3"}, {"a=1", "c=3"},
         {"a=1", "c=3"}},
        {"the same change on both sides is kept once", {"a=1", "b=2"}, {"a=1@0", "x=2@1"}, {"a=1", "x=2"},
         {"a=1", "x=2"}},
        {"a record nobody could read stays where it was", {"a=1", "b=2"}, {"a=1@0", "b=7@1"},
         {"a=1", "\x01{broken", "b=2"}, {"a=1", "\x01{broken", "b=7"}},
        {"reordered here, added there: this copy's order, the addition after its neighbour",
         {"a=1", "b=2", "c=3"}, {"c=3@2", "a=1@0", "b=2@1"}, {"a=1", "d=4", "b=2", "c=3"},
         {"c=3", "a=1", "d=4", "b=2"}},
        {"no file read (unreadable, kept aside), the other copy wrote the built-in ones too", {},
         {"a=1", "b=2", "n=9"}, {"a=1", "b=2", "u=5"}, {"a=1", "b=2", "n=9", "u=5"}},
        {"the other copy emptied the list: what this copy left alone goes", {"a=1"}, {"a=1@0", "c=3"}, {}, {"c=3"}},
    };
    for (const Row& row : rows) EXPECT_EQ(merged(row.base, row.mine, row.disk), row.expected) << row.name;
}

TEST(MergeRecordLists, TwoSavesInARowNeverUndoTheOtherCopy) {
    // After the first save this copy's base is its own list; a record the
    // other copy changed stays theirs in the second save too.
    const Texts first = merged({"a=1", "b=2"}, {"a=1@0", "b=2@1", "c=3"}, {"a=1", "b=5"});
    ASSERT_EQ(first, (Texts{"a=1", "b=5", "c=3"}));
    // The base is this copy's own list after the first save, not the merged one. Its b=2 equals
    // base b=2, so the disk's b=5 stays. With the merged list as base, b=2 would differ from b=5,
    // pass for a change made here and undo the other copy's edit.
    EXPECT_EQ(merged({"a=1", "b=2", "c=3"}, {"a=1@0", "b=2@1", "c=3@2"}, first), first);
}

// The arguments are base, this copy's value, the disk's value. 9 differs from base 7 and wins over
// 8; with 7 left alone here, the disk's 8 is taken.
TEST(MergeValue, ThisCopysChangeElseTheDisk) {
    EXPECT_EQ(mergeValue(7.0, 9.0, 8.0), 9.0);
    EXPECT_EQ(mergeValue(7.0, 7.0, 8.0), 8.0);
    EXPECT_EQ(mergeValue(7.0, 7.0, 7.0), 7.0);
}

// ---- INI ------------------------------------------------------------------------------------

TEST(IniMerge, KeysThisCopyLeftAloneKeepTheDisksValue) {
    // The baseline is a pair: the text as read, to tell what the disk changed, and the text this
    // copy would write for it, to tell what this copy changed. Comparing "3.0" with the "3" that
    // was read would make mere formatting look like an edit and overwrite the other copy's 5.5.
    const std::string read = "[Stitch]\nThreadThickness=3\n[General]\nNewSet=1\n[MCP]\nEnableServer=1\n";
    TIniMerge merge;
    // Right after reading, this copy would write the thickness in its own form.
    merge.setBaseline(read, "[Stitch]\nThreadThickness=3.0\n[General]\nNewSet=1\n[MCP]\nEnableServer=1\n");
    // The other copy changed the thickness and removed the server key.
    const std::string disk = "[Stitch]\nThreadThickness=5.5\n[General]\nNewSet=1\n[Print]\nPrintInColor=1\n";
    // This copy changed NewSet only.
    const std::string mine = "[Stitch]\nThreadThickness=3.0\n[General]\nNewSet=0\n[MCP]\nEnableServer=1\n";
    const std::string out = merge.merge(disk, mine);
    // Only the presence of each key is checked, so the order of sections and keys in the merged
    // text is left open here.
    EXPECT_NE(out.find("ThreadThickness=5.5"), std::string::npos) << out;
    EXPECT_NE(out.find("NewSet=0"), std::string::npos) << out;
    EXPECT_NE(out.find("PrintInColor=1"), std::string::npos) << out;
    // The server key still stands in this copy's text, but unchanged from the baseline, so its
    // removal on disk holds.
    EXPECT_EQ(out.find("EnableServer"), std::string::npos) << out;
}

TEST(IniMerge, AKeyChangedOnBothSidesTakesThisCopysValue) {
    TIniMerge merge;
    // Both sides moved away from 1, the disk to 2 and this copy to 3, so there is a real conflict.
    merge.setBaseline("[A]\nx=1\n", "[A]\nx=1\n");
    EXPECT_NE(merge.merge(std::string("[A]\nx=2\n"), "[A]\nx=3\n").find("x=3"), std::string::npos);
}

TEST(IniMerge, UntouchedKeysTakeThisCopysSpellingWhenNobodyChangedThem) {
    // "0,5" read as 0.5: written in the program's own form when the other copy left it.
    TIniMerge merge;
    // The disk still equals the text that was read and this copy equals its own baseline form, so
    // neither side made a change. Only then may the spelling be replaced without losing anyone's
    // value.
    merge.setBaseline("[Print]\nCalibrationX=0,5\n", "[Print]\nCalibrationX=0.5\n");
    EXPECT_EQ(merge.merge(std::string("[Print]\nCalibrationX=0,5\n"), "[Print]\nCalibrationX=0.5\n"),
              "[Print]\nCalibrationX=0.5\n");
}

TEST(IniMerge, ASecondSaveKeepsWhatTheOtherCopyWroteBeforeTheFirst) {
    TIniMerge merge;
    merge.setBaseline("[A]\nx=1\ny=1\n", "[A]\nx=1\ny=1\n");
    // x changed only on disk and y only here, so the result mixes both: x=2 and y=5. commit() then
    // makes this merge the starting point of the next one.
    const std::string first = merge.merge(std::string("[A]\nx=2\ny=1\n"), "[A]\nx=1\ny=5\n");
    merge.commit();
    EXPECT_EQ(first, "[A]\nx=2\ny=5\n");
    // takenFromDisk() still answers after commit() and names the key where the file's value
    // differs from the one this copy holds.
    EXPECT_EQ(merge.takenFromDisk(), std::vector<std::string>{"[A] x"});
    // This copy still holds x=1; the file keeps the other copy's x=2.
    EXPECT_EQ(merge.merge(first, "[A]\nx=1\ny=5\n"), "[A]\nx=2\ny=5\n");
    // After this commit x=1 must still count as this copy's unchanged value although the file says
    // 2; otherwise the stale 1 would overwrite it. The 7 below differs from that 1 and so wins.
    merge.commit();
    // Until this copy sets x itself.
    EXPECT_EQ(merge.merge(std::string("[A]\nx=2\ny=5\n"), "[A]\nx=7\ny=5\n"), "[A]\nx=7\ny=5\n");
}

TEST(IniMerge, ValuesThisCopyCouldNotReadStayUntilItSetsThem) {
    TIniMerge merge;
    // The problem entry makes the difference to the "0,5" case above: there an untouched key is
    // rewritten in this copy's form, while here 3.0 is not what the file said, so the text "3,,5"
    // stays. Setting 4.0 differs from the baseline's 3.0 and replaces it.
    merge.setBaseline("[Stitch]\nThreadThickness=3,,5\n", "[Stitch]\nThreadThickness=3.0\n",
                      {{"Stitch", "ThreadThickness", 0, "not a number"}});
    const std::string disk = "[Stitch]\nThreadThickness=3,,5\n";
    EXPECT_EQ(merge.merge(disk, "[Stitch]\nThreadThickness=3.0\n"), disk);
    EXPECT_EQ(merge.merge(disk, "[Stitch]\nThreadThickness=4.0\n"), "[Stitch]\nThreadThickness=4.0\n");
}

TEST(IniMerge, KeysCompareWithoutLetterCaseAndNoFileWritesThisCopysText) {
    TIniMerge merge;
    // If [a] key and [A] Key were taken for two settings, the disk's 2 could not be matched to
    // this copy's untouched 1. The check looks for "=2" alone, leaving open which spelling is
    // written.
    merge.setBaseline("[a]\nkey=1\n", "[A]\nKey=1\n");
    EXPECT_NE(merge.merge(std::string("[a]\nkey=2\n"), "[A]\nKey=1\n").find("=2"), std::string::npos);
    EXPECT_EQ(merge.merge(std::nullopt, "[A]\nKey=1\n"), "[A]\nKey=1\n");
}

TEST(IniMerge, LinesThatAreNoSettingAreFound) {
    const std::string text = "\xEF\xBB\xBF[Version]\nAppVersion=3.7.9\n; note\n# note\n\n  \nThreadThi\n[LinePal\nx=1\n";
    const std::vector<TIniProblem> bad = malformedIniLines(text);
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].Line, 7);
    EXPECT_EQ(bad[1].Line, 8);
    EXPECT_EQ(bad[0].text(), "line 7 (no setting)");
    EXPECT_EQ((TIniProblem{"Font", "count", 0, "out of range"}.text()), "[Font] count (out of range)");
}

// ---- Keeping files ------------------------------------------------------------------------------

TEST(KeepCopy, ACopyBesideTheFileThatStaysAndOneCopyPerContent) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kv_options.ini");
    // A missing file gives an empty name, which callers can tell from a copy that was made.
    EXPECT_TRUE(keepCopyOfFile(path).isEmpty()) << "nothing to keep";
    writeFile(path, "[Font]\ncount=2147483647\n");
    const QString first = keepCopyOfFile(path);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(path + ".") && first.endsWith(".bak")) << first.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("[Font]\ncount=2147483647\n")) << "the file itself stays";
    EXPECT_EQ(readFile(first), readFile(path));
    EXPECT_EQ(keepCopyOfFile(path), first) << "the same bytes are kept once";
    writeFile(path, "[Font]\ncount=-1\n");
    const QString second = keepCopyOfFile(path);
    EXPECT_NE(second, first);
    EXPECT_EQ(readFile(second), QByteArray("[Font]\ncount=-1\n"));
    // Three calls found a file to keep, but two of them saw the same bytes, so two copies remain.
    EXPECT_EQ(QDir(dir.path()).entryList({"kv_options.ini.*.bak"}, QDir::Files).size(), 2);
}
