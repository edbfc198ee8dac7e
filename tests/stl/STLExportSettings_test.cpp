/*
 * Checks how the STL export settings are turned into INI text and back, first on strings, then on
 * files in a temporary home folder. The string tests feed text to readSTLExportSettingsText and
 * writeSTLExportSettingsText, comparing the result with the two helpers expectDefaults and
 * changedSettings. The file tests add the path lookup, plain loading and saving, and the shared
 * load and save, which carry a TSTLExportSettingsFile from the load to the matching save. That
 * state lets two copies save to one file without undoing each other. Each file test creates its
 * TemporaryHome before asking for the path, so the path lies inside that home.
 */
#include "common/TestSupport.h"

#include "settings/uUserFileProblems.h"
#include "stl/uSTLExportSettings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. The doubles are
// compared exactly: a decimal such as 1.6 in the file has to parse to the same double as the
// literal here.
void expectDefaults(const TSTLExportSettings& s) {
    // A first run: sharp edges (chamfer of size 0), round holes of 1.6,
    // engraving on the top face 0.4 deep, brown leather, the pattern mode.
    EXPECT_EQ(s.Thickness, 2.5);
    EXPECT_EQ(s.EdgeTopMode, 1);
    EXPECT_EQ(s.EdgeTopSize, 0.0);
    EXPECT_EQ(s.EdgeBottomMode, 1);
    EXPECT_EQ(s.EdgeBottomSize, 0.0);
    EXPECT_EQ(s.FilletSteps, 6);
    EXPECT_TRUE(s.StitchAsRound);
    EXPECT_EQ(s.StitchDiameter, 1.6);
    EXPECT_EQ(s.DiamondL, 2.2);
    EXPECT_EQ(s.DiamondW, 0.6);
    EXPECT_EQ(s.EuropeanL, 2.0);
    EXPECT_EQ(s.EuropeanW, 0.25);
    EXPECT_EQ(s.FlatL, 2.0);
    EXPECT_EQ(s.FlatW, 0.3);
    EXPECT_EQ(s.Color, 0xFFCD853Fu);
    EXPECT_EQ(s.MaterialPreset, 0);
    EXPECT_EQ(s.EngraveSide, 1);
    EXPECT_FALSE(s.MultiColorPrint);
    EXPECT_EQ(s.EngraveDepth, 0.4);
    EXPECT_FALSE(s.TemplateMode);
    EXPECT_EQ(s.OuterMode, 0);
    EXPECT_EQ(s.OuterMargin, 5.0);
    EXPECT_EQ(s.OuterWidth, 100.0);
    EXPECT_EQ(s.OuterHeight, 100.0);
    EXPECT_EQ(s.OuterCornerR, 0.0);
    EXPECT_EQ(s.TotalHeight, 5.0);
    EXPECT_EQ(s.PocketGap, 0.2);
    // The default pocket is as deep as the jig is high, 5 of 5, which leaves 5 - 5 = 0 for a
    // floor.
    EXPECT_EQ(s.PocketDepth, 5.0);
    EXPECT_TRUE(s.FingerAtCentroid);
    EXPECT_EQ(s.FingerDiameter, 8.0);
    EXPECT_FALSE(s.KeepNestedContours);
}

// Every field differs from the value in expectDefaults, so a key that is dropped on writing or on
// reading comes back as its default and shows up in the round trip. A new setting needs a line
// here with a value other than its default, or its loss would go unnoticed.
TSTLExportSettings changedSettings() {
    TSTLExportSettings s;
    s.Thickness = 3.7;
    s.EdgeTopMode = 2;
    s.EdgeTopSize = 0.8;
    s.EdgeBottomMode = 0;
    s.EdgeBottomSize = 1.25;
    s.FilletSteps = 9;
    s.StitchAsRound = false;
    s.StitchDiameter = 1.2;
    s.DiamondL = 3.1;
    s.DiamondW = 0.45;
    s.EuropeanL = 2.5;
    s.EuropeanW = 0.3;
    s.FlatL = 1.75;
    s.FlatW = 0.35;
    // The alpha is not FF and the value lies above 0x7FFFFFFF, so the round trip also covers a
    // colour that does not fit a signed 32-bit integer.
    s.Color = 0x80123ABCu;
    s.MaterialPreset = 4;
    s.EngraveSide = 2;
    s.MultiColorPrint = true;
    s.EngraveDepth = 0.6;
    s.TemplateMode = true;
    s.OuterMode = 2;
    s.OuterMargin = 7.5;
    s.OuterWidth = 120;
    s.OuterHeight = 80.5;
    s.OuterCornerR = 4;
    s.TotalHeight = 6;
    s.PocketGap = 0.3;
    s.PocketDepth = 4;
    s.FingerAtCentroid = false;
    s.FingerDiameter = 12;
    s.KeepNestedContours = true;
    return s;
}

// The function returns a value, so it cannot use ASSERT, which returns without one; a failed open
// is reported by EXPECT and the read goes on.
std::string readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll().toStdString();
}

} // namespace

TEST(STLExportSettings, MissingFileGivesTheDefaults) {
    expectDefaults(readSTLExportSettingsText(""));
    expectDefaults(TSTLExportSettings::Default());
    // The key name alone is not enough: Thickness under another section must not be taken for the
    // one in [STL].
    expectDefaults(readSTLExportSettingsText("[Other]\nThickness=9\n"));
}

TEST(STLExportSettings, RoundTripKeepsEveryValue) {
    const TSTLExportSettings s = changedSettings();
    // The last argument has to be true: with false the [JIG] keys are left out, and TemplateMode
    // and the fields after it would come back as defaults.
    const TSTLExportSettings back = readSTLExportSettingsText(writeSTLExportSettingsText("", s, true));
    EXPECT_EQ(back.Thickness, s.Thickness);
    EXPECT_EQ(back.EdgeTopMode, s.EdgeTopMode);
    EXPECT_EQ(back.EdgeTopSize, s.EdgeTopSize);
    EXPECT_EQ(back.EdgeBottomMode, s.EdgeBottomMode);
    EXPECT_EQ(back.EdgeBottomSize, s.EdgeBottomSize);
    EXPECT_EQ(back.FilletSteps, s.FilletSteps);
    EXPECT_EQ(back.StitchAsRound, s.StitchAsRound);
    EXPECT_EQ(back.StitchDiameter, s.StitchDiameter);
    EXPECT_EQ(back.DiamondL, s.DiamondL);
    EXPECT_EQ(back.DiamondW, s.DiamondW);
    EXPECT_EQ(back.EuropeanL, s.EuropeanL);
    EXPECT_EQ(back.EuropeanW, s.EuropeanW);
    EXPECT_EQ(back.FlatL, s.FlatL);
    EXPECT_EQ(back.FlatW, s.FlatW);
    EXPECT_EQ(back.Color, s.Color);
    EXPECT_EQ(back.MaterialPreset, s.MaterialPreset);
    EXPECT_EQ(back.EngraveSide, s.EngraveSide);
    EXPECT_EQ(back.MultiColorPrint, s.MultiColorPrint);
    EXPECT_EQ(back.EngraveDepth, s.EngraveDepth);
    EXPECT_EQ(back.TemplateMode, s.TemplateMode);
    EXPECT_EQ(back.OuterMode, s.OuterMode);
    EXPECT_EQ(back.OuterMargin, s.OuterMargin);
    EXPECT_EQ(back.OuterWidth, s.OuterWidth);
    EXPECT_EQ(back.OuterHeight, s.OuterHeight);
    EXPECT_EQ(back.OuterCornerR, s.OuterCornerR);
    EXPECT_EQ(back.TotalHeight, s.TotalHeight);
    EXPECT_EQ(back.PocketGap, s.PocketGap);
    EXPECT_EQ(back.PocketDepth, s.PocketDepth);
    EXPECT_EQ(back.FingerAtCentroid, s.FingerAtCentroid);
    EXPECT_EQ(back.FingerDiameter, s.FingerDiameter);
    EXPECT_EQ(back.KeepNestedContours, s.KeepNestedContours);
}

TEST(STLExportSettings, FileLayout) {
    const std::string text = writeSTLExportSettingsText("", TSTLExportSettings::Default(), true);
    // Sections and keys in the file's order (SimpleIni puts two blank lines
    // between sections); shortest decimals, 1/0 Booleans, colour as 8 hex digits.
    const std::string expected =
        "[STL]\n"
        "Thickness=2.5\nEdgeTopMode=1\nEdgeTopSize=0\nEdgeBottomMode=1\nEdgeBottomSize=0\nFilletSteps=6\n"
        "StitchAsRound=1\nStitchDiameter=1.6\nDiamondL=2.2\nDiamondW=0.6\nEuropeanL=2\nEuropeanW=0.25\n"
        "FlatL=2\nFlatW=0.3\nColor=FFCD853F\nMaterialPreset=0\nEngraveSide=1\nMultiColorPrint=0\n"
        "EngraveDepth=0.4\n"
        "\n\n[JIG]\n"
        "TemplateMode=0\nOuterMode=0\nOuterMargin=5\nOuterWidth=100\nOuterHeight=100\nOuterCornerR=0\n"
        "TotalHeight=5\nPocketGap=0.2\nPocketDepth=5\nFingerAtCentroid=1\nFingerDiameter=8\n"
        "KeepNestedContours=0\n";
    // The whole text is compared, so a key that is added, renamed or moved in the writer needs the
    // same change in the expected string.
    EXPECT_EQ(text, expected);
    // Without the jig controls the [JIG] keys are not written.
    const std::string stlOnly = writeSTLExportSettingsText("", TSTLExportSettings::Default(), false);
    EXPECT_EQ(stlOnly.find("[JIG]"), std::string::npos);
    // EngraveDepth is the last key of [STL], so finding it shows that the section is written to
    // its end.
    EXPECT_NE(stlOnly.find("EngraveDepth=0.4"), std::string::npos);
}

TEST(STLExportSettings, ValuesThatDoNotParseKeepTheirDefaultKeyByKey) {
    // Each case holds its own check because the cases look at different fields, and some at two.
    struct Case {
        const char* text;
        std::function<void(const TSTLExportSettings&)> check;
    };
    // A value that is no number, has a decimal comma or exceeds the integer range falls back to
    // the default: 3,5 gives 2.5, not 3 or 3.5. A mode that parses is kept even when it is
    // unusual, so EngraveSide=7 stays 7 at this level.
    const Case cases[] = {
        {"[STL]\nColor=zz\n", [](const auto& s) { EXPECT_EQ(s.Color, 0xFFCD853Fu); }},
        {"[STL]\nColor=FF000000\n", [](const auto& s) { EXPECT_EQ(s.Color, 0xFF000000u); }},
        {"[STL]\nColor=ff112233\n", [](const auto& s) { EXPECT_EQ(s.Color, 0xFF112233u); }},
        // Six digits are the value as it stands: alpha 0.
        {"[STL]\nColor=CD853F\n", [](const auto& s) { EXPECT_EQ(s.Color, 0x00CD853Fu); }},
        {"[STL]\nColor=1FFCD853F\n", [](const auto& s) { EXPECT_EQ(s.Color, 0xFFCD853Fu); }},
        {"[STL]\nThickness=abc\nFilletSteps=9\n",
         [](const auto& s) {
             EXPECT_EQ(s.Thickness, 2.5);
             // The bad Thickness before it must not stop the reading of the keys that follow.
             EXPECT_EQ(s.FilletSteps, 9);
         }},
        {"[STL]\nThickness=3,5\n", [](const auto& s) { EXPECT_EQ(s.Thickness, 2.5); }},
        {"[STL]\nThickness=4.25\n", [](const auto& s) { EXPECT_EQ(s.Thickness, 4.25); }},
        {"[STL]\nStitchAsRound=0\nMultiColorPrint=-1\n",
         [](const auto& s) {
             // Booleans are read as integers: 0 is false and -1 is true, while a word such as yes
             // is no number and leaves the default.
             EXPECT_FALSE(s.StitchAsRound);
             EXPECT_TRUE(s.MultiColorPrint);
         }},
        {"[STL]\nMultiColorPrint=yes\n", [](const auto& s) { EXPECT_FALSE(s.MultiColorPrint); }},
        {"[STL]\nEngraveSide=7\n", [](const auto& s) { EXPECT_EQ(s.EngraveSide, 7); }},
        {"[JIG]\nOuterMode=5\nTemplateMode=1\n",
         [](const auto& s) {
             EXPECT_EQ(s.OuterMode, 5);
             EXPECT_TRUE(s.TemplateMode);
         }},
        {"[STL]\nMaterialPreset=9999999999\n", [](const auto& s) { EXPECT_EQ(s.MaterialPreset, 0); }},
        {"garbage without sections\n", [](const auto& s) { expectDefaults(s); }},
    };
    for (const Case& c : cases) {
        // The checks fail on lines inside the lambdas or expectDefaults, so the trace adds the
        // input text that was being read.
        SCOPED_TRACE(c.text);
        c.check(readSTLExportSettingsText(c.text));
    }
}

TEST(STLExportSettings, OtherSectionsAndKeysSurviveASave) {
    const std::string existing = "[Mine]\nKeep=this\n\n[STL]\nThickness=9\nOwnKey=1\n";
    const std::string text = writeSTLExportSettingsText(existing, TSTLExportSettings::Default(), false);
    EXPECT_NE(text.find("[Mine]\nKeep=this\n"), std::string::npos) << text;
    EXPECT_NE(text.find("OwnKey=1"), std::string::npos) << text;
    EXPECT_NE(text.find("Thickness=2.5"), std::string::npos) << text;
    // The old value must be replaced in place; a second Thickness line beside the old one would
    // pass the check above but fail here.
    EXPECT_EQ(text.find("Thickness=9"), std::string::npos) << text;
}

TEST(STLExportSettings, FileInTheDataFolder) {
    TemporaryHome home;
    // Asking for the path also creates the folder, which the saves and the direct write in a later
    // test rely on.
    const QString path = GetSTLExportIniPath();
    EXPECT_EQ(path, QDir(home.path()).filePath("korvel/STLExport.ini"));
    EXPECT_TRUE(QDir(home.path()).exists("korvel"));  // created when missing
    expectDefaults(LoadSTLExportSettingsFile(path));  // no file yet

    ASSERT_TRUE(SaveSTLExportSettingsFile(path, changedSettings(), true));
    const TSTLExportSettings back = LoadSTLExportSettingsFile(path);
    EXPECT_EQ(back.Thickness, 3.7);
    EXPECT_EQ(back.Color, 0x80123ABCu);
    // The last key of [JIG], so it also shows that the jig section reached the file.
    EXPECT_TRUE(back.KeepNestedContours);

    // A save that cannot be written leaves the old file and says why.
    const std::string before = readAll(path);
    const QString blocked = QDir(home.path()).filePath("korvel/blocked.ini");
    ASSERT_TRUE(QDir().mkpath(blocked));  // a folder where the file should go
    QString error;
    EXPECT_FALSE(SaveSTLExportSettingsFile(blocked, TSTLExportSettings::Default(), true, &error));
    EXPECT_FALSE(error.isEmpty());
    // This file holds changedSettings while the failed save carried the defaults, so a write that
    // strayed here would change the bytes.
    EXPECT_EQ(readAll(path), before);
}

// ---- Two running copies and a damaged file ----------------------------------------------------------

TEST(STLExportSettingsFile, ASaveWritesOnlyTheSettingsThisCopyChanged) {
    TemporaryHome home;
    const QString path = GetSTLExportIniPath();
    ASSERT_TRUE(SaveSTLExportSettingsFile(path, TSTLExportSettings::Default(), true));
    TSTLExportSettingsFile first, second;
    TSTLExportSettings mine = loadSharedSTLExportSettings(path, true, first);
    // Both copies load before either saves, so each state starts from the same defaults.
    TSTLExportSettings theirs = loadSharedSTLExportSettings(path, true, second);
    mine.Thickness = 3.0;
    theirs.FilletSteps = 9;
    theirs.Color = 0xFF102030u;
    ASSERT_TRUE(saveSharedSTLExportSettings(path, theirs, true, second));
    // This copy still holds FilletSteps 6 and the old colour. Only Thickness differs from what it
    // loaded, so only 3.0 is written, and the 9 and the colour saved just before survive.
    ASSERT_TRUE(saveSharedSTLExportSettings(path, mine, true, first));
    const TSTLExportSettings back = LoadSTLExportSettingsFile(path);
    EXPECT_EQ(back.Thickness, 3.0);
    EXPECT_EQ(back.FilletSteps, 9);
    EXPECT_EQ(back.Color, 0xFF102030u);
}

TEST(STLExportSettingsFile, ValuesThatCannotBeUsedAreNamedAndTheOriginalKept) {
    TemporaryHome home;
    const QString path = GetSTLExportIniPath();
    // Three kinds of damage beside one good key: a value that is no number, a number that fits an
    // int but is far out of range, and a line cut off before its equals sign.
    const QByteArray damaged = "[STL]\nThickness=2,,5\nFilletSteps=2147483647\nEdgeTopMo\n[JIG]\nOuterMargin=7\n";
    {
        // The inner block closes the file, so the bytes are on disk before the load reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    TSTLExportSettingsFile state;
    TUserFileReport report;
    const TSTLExportSettings s = loadSharedSTLExportSettings(path, true, state, &report);
    EXPECT_EQ(s.Thickness, 2.5);
    EXPECT_EQ(s.FilletSteps, 6) << "a step count the dialog never offers";
    EXPECT_EQ(s.OuterMargin, 7.0);
    EXPECT_EQ(report.Kind, TUserFileReport::TKind::PartlyRead);
    EXPECT_EQ(report.Skipped, (QStringList{"line 4 (no setting)", "[STL] Thickness (not a number)",
                                          "[STL] FilletSteps (out of range)"}));
    QFile kept(report.KeptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    // Nothing was changed since the load, yet the save must replace the rejected FilletSteps by
    // the 6 in use and leave OuterMargin at 7.
    ASSERT_TRUE(saveSharedSTLExportSettings(path, s, true, state));
    const std::string repaired = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }();
    EXPECT_NE(repaired.find("FilletSteps=6"), std::string::npos) << repaired;
    EXPECT_NE(repaired.find("OuterMargin=7"), std::string::npos) << repaired;
}
