// Counting letter stamps for a text: the report of each line, the block
// size and the shortfall; the editor grid's letters and its reading; the
// frame the main window adds.
#include "generators/uLetterStampCalc.h"

#include <gtest/gtest.h>

namespace {

// The set takes ownership of each stamp and keeps them in the order of the calls. That order
// matters, because tests reach stamps by index and the report lists them in this order.
void addStamp(TLS_FontSet& set, const QString& letter, float width, int quantity) {
    auto stamp = std::make_unique<TLetterStamp>();
    stamp->FLetter = letter;
    stamp->FWidth = width;
    stamp->FQuantity = quantity;
    set.FLetterStamps.push_back(std::move(stamp));
}

void fillAB(TLS_FontSet& set) {
    set.FName = "Small";
    addStamp(set, "A", 3.0f, 1);
    addStamp(set, "B", 4.0f, 1);
}

} // namespace

// Width is the widest line: max(3 + 4, 3) = 7. Height is two lines of 7 plus one gap of 2 between
// them, which makes 16; no gap follows the last line. A is used twice with one stamp in stock, so
// its entry carries the shortfall "(-1)", while B is covered and gets no suffix.
TEST(LetterStampCalc, TheWorkedExampleOfTwoLines) {
    TLS_FontSet set;
    fillAB(set);
    const TLetterStampReport r = calcLetterStamps(set, "AB\nA", 7.0, 2.0);
    EXPECT_FLOAT_EQ(r.Width, 7.0f);
    EXPECT_FLOAT_EQ(r.Height, 16.0f);
    const QStringList expected = {"<LINE #1>", "# of letters=2", "Total: 7.00mm", "",
                                  "<LINE #2>", "# of letters=1", "Total: 3.00mm", "",
                                  "---------------------------------", "Size: 7.00mm x 16.00mm",
                                  "[A]=2 (-1)", "[B]=1"};
    EXPECT_EQ(r.Lines, expected);
}

// A line adds height, and the gap that goes with it, only if at least one of its letters has a
// stamp. "AB\n\nA" therefore measures 7 + 2 + 7 = 16, the same as without the blank line.
TEST(LetterStampCalc, BlankAndUnregisteredLinesTakeNoHeight) {
    struct Case {
        const char* name;
        QString text;
        float width;
        float height;
    };
    const std::vector<Case> cases = {
        {"a blank line between two lines", "AB\n\nA", 7.0f, 16.0f},
        {"nothing registered", "xyz", 0.0f, 0.0f},
        {"lower case does not match upper case stamps", "ab", 0.0f, 0.0f},
        {"a final line break starts no line", "A\n", 3.0f, 7.0f},
        {"an empty text", "", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TLS_FontSet set;
    fillAB(set);
        const TLetterStampReport r = calcLetterStamps(set, c.text, 7.0, 2.0);
        EXPECT_FLOAT_EQ(r.Width, c.width) << c.name;
        EXPECT_FLOAT_EQ(r.Height, c.height) << c.name;
    }
    TLS_FontSet set;
    fillAB(set);
    // The size line is written even when no letter was found.
    EXPECT_TRUE(calcLetterStamps(set, "xyz", 7.0, 2.0).Lines.contains("Size: 0.00mm x 0.00mm"));
}

TEST(LetterStampCalc, ASpaceCountsOnlyWithASpaceStamp) {
    TLS_FontSet set;
    fillAB(set);
    TLetterStampReport r = calcLetterStamps(set, "A B", 7.0, 0.0);
    // The message puts the missing letter between two blanks, so a missing space shows as three
    // blanks in a row.
    EXPECT_TRUE(r.Lines.contains("Letter   is not registered.")) << "three blanks between the words";
    // An unregistered letter still counts as a letter of its line, although it adds no width: 3 +
    // 0 + 4 = 7. Once the space has a stamp, the width becomes 3 + 2.5 + 4 = 9.5.
    EXPECT_TRUE(r.Lines.contains("# of letters=3"));
    EXPECT_FLOAT_EQ(r.Width, 7.0f);
    addStamp(set, " ", 2.5f, 4);
    r = calcLetterStamps(set, "A B", 7.0, 0.0);
    EXPECT_FLOAT_EQ(r.Width, 9.5f);
    EXPECT_TRUE(r.Lines.contains("[SPACE]=1"));
    EXPECT_FALSE(r.Lines.contains("Letter   is not registered."));
}

TEST(LetterStampCalc, UsedCountsStartAgainWithEveryCalculation) {
    TLS_FontSet set;
    fillAB(set);
    // The used counts live in the set's own stamps, so this first run leaves a count of 3 on A.
    // Without a reset at the start of the next run, A would reach 4 and show a shortfall.
    calcLetterStamps(set, "AAA", 7.0, 0.0);
    const TLetterStampReport r = calcLetterStamps(set, "A", 7.0, 0.0);
    EXPECT_TRUE(r.Lines.contains("[A]=1"));
    EXPECT_EQ(set.FLetterStamps[1]->FUsedCount, 0);
}

// The indexes pin the order of the blocks: capitals from 0, small letters from 26, digits from 52,
// other signs from 62. The space comes last as the word "SPACE", since a bare blank could not be
// seen in a grid cell.
TEST(LetterStampGrid, NinetyFourDefaultLettersEndingInSpace) {
    const QStringList letters = letterStampDefaultLetters();
    ASSERT_EQ(letters.size(), 94);
    EXPECT_EQ(letters.front(), "A");
    EXPECT_EQ(letters[26], "a");
    EXPECT_EQ(letters[52], "0");
    EXPECT_EQ(letters[62], "~");
    EXPECT_EQ(letters[64], "@");
    EXPECT_EQ(letters[92], "?");
    EXPECT_EQ(letters.back(), "SPACE");
}

// The columns are letter, quantity and width. Only the first character of "AB" is taken, the row
// with an empty letter is passed over, "SPACE" turns into a real blank, and the second "A" is
// dropped in favour of the first. Five rows thus give three stamps.
TEST(LetterStampGrid, RowsBecomeStampsFirstLetterWins) {
    const std::vector<TLetterStampGridRow> rows = {
        {"AB", "2", "3.1"}, {"", "9", "9"}, {"SPACE", "1", "2.5"}, {"A", "7", "7"}, {"ü", "1", "4"},
    };
    std::vector<std::unique_ptr<TLetterStamp>> stamps;
    QString error;
    ASSERT_TRUE(readLetterStampGrid(rows, stamps, error)) << error.toStdString();
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_EQ(stamps[0]->FLetter, "A");
    EXPECT_EQ(stamps[0]->FQuantity, 2);
    EXPECT_FLOAT_EQ(stamps[0]->FWidth, 3.1f);
    EXPECT_EQ(stamps[1]->FLetter, " ");
    EXPECT_EQ(stamps[2]->FLetter, QString::fromUtf8("ü"));
}

TEST(LetterStampGrid, ACellThatDoesNotParseStopsTheSave) {
    std::vector<std::unique_ptr<TLetterStamp>> stamps;
    QString error;
    // The row for A is valid, yet nothing reaches the output, because one bad cell rejects the
    // whole grid. The error quotes the text of that cell.
    EXPECT_FALSE(readLetterStampGrid({{"A", "2", "3"}, {"B", "two", "3"}}, stamps, error));
    EXPECT_TRUE(stamps.empty());
    EXPECT_TRUE(error.contains("two"));
    // A decimal comma is not accepted in the width.
    EXPECT_FALSE(readLetterStampGrid({{"A", "2", "3,5"}}, stamps, error));
    EXPECT_TRUE(error.contains("3,5"));
}

// With the origin at (10, 20) and a size of 7 x 16 the corners are (10, 20), (17, 20), (17, 36)
// and (10, 36). Each line starts where the one before it ended, and the last returns to the
// origin. One ID is drawn per line, in that order.
TEST(LetterStampFrame, FourSelectedLinesFromTheOriginRightAndDown) {
    int next = 100;
    const TGeneratedShapes frame = makeLetterStampFrame({10, 20}, {7, 16}, {}, 42, [&] { return next++; });
    ASSERT_EQ(frame.size(), 4u);
    const TPointF expected[4][2] = {{{10, 20}, {17, 20}}, {{17, 20}, {17, 36}}, {{17, 36}, {10, 36}}, {{10, 36}, {10, 20}}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frame[i]->FShapeType, ShapeTypes::Line);
        EXPECT_EQ(frame[i]->FStartPt, expected[i][0]);
        EXPECT_EQ(frame[i]->FEndPt, expected[i][1]);
        EXPECT_TRUE(frame[i]->FSelected);
        EXPECT_EQ(frame[i]->FGroupID, 42);
        EXPECT_EQ(frame[i]->FID, 100 + static_cast<int>(i));
    }
}
