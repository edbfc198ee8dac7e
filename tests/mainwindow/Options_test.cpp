// The options record and the options file, read and written without a window.
#include "settings/uOptions.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace {

// The reader changes palette entries in place and the writer turns them into the sections
// LinePallet0 to LinePallet39, so tests start from a freshly built list.
TPalletList defaultPalette() {
    TPalletList list;
    buildDefaultPalette(list, true);
    return list;
}

// The three targets of a read. They start at their defaults, because the reader writes over what
// it is given: whatever the text leaves out keeps the value it has here.
struct ReadResult {
    TKV_Options options;
    TPalletList palette = defaultPalette();
    TOptionsWindowValues window;
};

// Reads from a string, so the reading rules are tested without touching the disk. The list of
// problems is an optional last argument and is left out here.
ReadResult readText(const std::string& text) {
    ReadResult r;
    readOptionsText(text, r.options, r.palette, r.window);
    return r;
}

// The lines of one section, "[name]" up to the next section.
std::string sectionOf(const std::string& text, const std::string& name) {
    const std::string head = "[" + name + "]\n";
    const size_t at = text.find(head);
    // A missing section gives an empty string, so the comparison in the test fails with a readable
    // message.
    if (at == std::string::npos) return {};
    // The search starts behind the header and finds the line break just before the next "[". That
    // break is kept: for "[A]\nx=1\n\n[B]\n" it is at 8, and the 9 characters returned include the
    // blank line that ends the section. The last section runs to the end of the text.
    const size_t end = text.find("\n[", at + head.size());
    return text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// These values matter beyond a first start: a key that is missing or malformed in an options file
// falls back to them. Changing one therefore changes what existing files without that key mean.
TEST(Options, BuiltInDefaults) {
    const TKV_Options o;
    EXPECT_FALSE(o.FIsFixedPitchDefault);
    EXPECT_FALSE(o.FUseAutoSave);
    EXPECT_TRUE(o.FForceFitLastPrick);
    EXPECT_FALSE(o.FIncrementalSelectionMode);
    EXPECT_TRUE(o.FMentoriWithoutCtrl);
    EXPECT_FLOAT_EQ(o.FSVGDotRadius, 0.5f);
    EXPECT_TRUE(o.FPrintCalibration.identicalTo(TPointF(100, 100)));
    EXPECT_FLOAT_EQ(o.FBoxStitchDistance, 100.0f);
    EXPECT_FALSE(o.FSVG_with_templates);
    EXPECT_FALSE(o.FSVG_with_text_shapes);
    EXPECT_TRUE(o.FSVG_as_dots);
    EXPECT_TRUE(o.FLangID.isEmpty());
    EXPECT_FLOAT_EQ(o.FAutoPitchStopGap, 0.1f);
    EXPECT_EQ(o.FAutoPitchSteps, 50);
    EXPECT_FLOAT_EQ(o.FAutoPitchPrecision, 0.001f);
    EXPECT_TRUE(o.FLastVersion.isEmpty());
    EXPECT_TRUE(o.FLastLicenseVer.isEmpty());
    EXPECT_EQ(o.FStitchColor, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(o.FStitchThickness, 3.0f);
    EXPECT_FALSE(o.FShowStitchPattern);
    EXPECT_TRUE(o.FShowLintWarnings);
    EXPECT_FLOAT_EQ(o.FStitchOpacity, 1.0f);
    EXPECT_FLOAT_EQ(o.FThreadCycleMm, 1260.0f);
    EXPECT_FLOAT_EQ(o.FLeatherThicknessMm, 2.0f);
    EXPECT_FLOAT_EQ(o.FThreadStartPhase, 0.5f);
    EXPECT_FLOAT_EQ(o.FThreadDiameterMm, 0.45f);
    EXPECT_EQ(o.FLastThreadCode, "MEISI_SF:MS101");
    EXPECT_FALSE(o.FReverseMouseWheelZoomDirection);
    EXPECT_TRUE(o.FReverseCursorKeyGridAreaMove);
    EXPECT_TRUE(o.FDXFExportInvertY);
    EXPECT_EQ(o.FWhiteBGColor, 0xFFF8F8F8u);
    EXPECT_TRUE(o.FLoadDemoProjectAtStartup);
    EXPECT_TRUE(o.FPinSideBar);
    EXPECT_TRUE(o.FDefaultFont.isEmpty());
    EXPECT_FALSE(o.FPrintInColor);
    EXPECT_TRUE(o.FHighlightSnapTargets);
    EXPECT_FLOAT_EQ(o.FNotchAngle, 45.0f);
    EXPECT_FLOAT_EQ(o.FNotchDepth, 2.0f);
    EXPECT_TRUE(o.FUseDXFR14);
    EXPECT_FALSE(o.FPrintRulerInside);
    EXPECT_EQ(o.FUnitMode, umMM);
    EXPECT_FALSE(o.FNewPrickingIronsAdded);
    EXPECT_FALSE(o.FAutomaticallyDownloadLeatherSimImages);
    EXPECT_FALSE(o.FNotifyNewOrUpdatedSimImages);
    EXPECT_FALSE(o.FLeatherSimImageChoiseMade);
    EXPECT_EQ(o.FAutoPrickMode, 0);
    EXPECT_FLOAT_EQ(o.FCornerAngleThreshold, 160.0f);
    EXPECT_TRUE(o.FTrimUndoHistory);
    EXPECT_EQ(o.FGuaranteedUndoSteps, 20);
}

// The record can be used without a call to applyUnitMode first: its length format already matches
// its default unit.
TEST(Options, FirstStartHasMillimetreLengthSettings) {
    const TKV_Options o;
    EXPECT_EQ(o.FLengthFormatSettings.UnitMode, umMM);
    EXPECT_EQ(o.FLengthFormatSettings.LargeTickInterval, 10);
    EXPECT_EQ(o.FLengthFormatSettings.SmallTickInterval, 5);
    EXPECT_EQ(o.FLengthFormatSettings.MmDecimalDigits, 2);
}

TEST(Options, ApplyUnitModeSetsTheUnitsSettings) {
    TKV_Options o;
    // A value that neither unit's settings are expected to keep. Finding 6 after the switch shows
    // that the whole format is replaced, including digits changed earlier, and not just the unit
    // field.
    o.FLengthFormatSettings.InchDecimalDigits = 3;
    o.applyUnitMode(umIN);
    EXPECT_EQ(o.FUnitMode, umIN);
    EXPECT_EQ(o.FLengthFormatSettings.UnitMode, umIN);
    EXPECT_EQ(o.FLengthFormatSettings.LargeTickInterval, 8);
    EXPECT_EQ(o.FLengthFormatSettings.SmallTickInterval, 4);
    EXPECT_EQ(o.FLengthFormatSettings.InchDisplayMode, idmHybrid);
    EXPECT_EQ(o.FLengthFormatSettings.InchDecimalDigits, 6);
    EXPECT_EQ(o.FLengthFormatSettings.InchFractionDenom, 64);
    // Going back must restore the millimetre interval of 10; a tick interval left at 8 would
    // belong to inches.
    o.applyUnitMode(umMM);
    EXPECT_EQ(o.FLengthFormatSettings.LargeTickInterval, 10);
}

// The dash is the exception to the rule in the name: entry 3 of the default palette is dashed, yet
// a file without a Dash key turns it into a solid line. The other values checked here stay as they
// were.
TEST(Options, EmptyFileKeepsEveryDefault) {
    const ReadResult r = readText("");
    const TKV_Options d;
    EXPECT_EQ(r.options.FAutoPitchSteps, d.FAutoPitchSteps);
    EXPECT_FLOAT_EQ(r.options.FThreadDiameterMm, d.FThreadDiameterMm);
    EXPECT_EQ(r.options.FLastThreadCode, d.FLastThreadCode);
    EXPECT_EQ(r.options.FUnitMode, umMM);
    EXPECT_EQ(r.palette[3]->FDash, TStrokeDash::Solid);  // a missing dash reads "Solid"
    // Without a [Font] section there is no cached list, so the names have to come from the system.
    EXPECT_TRUE(r.window.FontListFromSystem);
}

// A single decimal comma counts as a point, so 99,75 reads as 99.75. This does not make commas
// harmless in general: 3,,5 is still refused as a number.
TEST(Options, CommaDecimalReadsAsPoint) {
    const ReadResult r = readText("[Print]\nCalibrationX=0,5\nCalibrationY=99,75\n");
    EXPECT_FLOAT_EQ(r.options.FPrintCalibration.X, 0.5f);
    EXPECT_FLOAT_EQ(r.options.FPrintCalibration.Y, 99.75f);
}

TEST(Options, GuaranteedUndoStepsAtLeastOne) {
    struct Case {
        const char* value;
        int expected;
    };
    // A readable number below the limit is raised to 1, while an unreadable one falls back to the
    // default: "lots" gives 20, not 1.
    for (const Case& c : {Case{"-3", 1}, Case{"0", 1}, Case{"1", 1}, Case{"35", 35}, Case{"lots", 20}}) {
        const ReadResult r = readText(std::string("[Edit]\nGuaranteedUndoSteps=") + c.value + "\n");
        EXPECT_EQ(r.options.FGuaranteedUndoSteps, c.expected) << c.value;
    }
}

// The text mixes several kinds of fault: words where a number belongs, two decimal points, an
// empty value, the non-finite nan and inf, and numbers out of range, such as a colour above
// 4294967295. A fault must not stop the read or spoil its neighbours.
TEST(Options, OneMalformedValueKeepsThatOptionsDefault) {
    // Each line is malformed; the valid line after them still reads.
    const ReadResult r = readText(
        "[AutoSave]\nUseAutoSave=yes\n"
        "[AutoPitch]\nAutoPitchSteps2=abc\nAutoPitchPrecision2=0.0.1\nAutoPitchStopGap=nan\n"
        "[SVG]\nDotRadius=inf\n"
        "[Print]\nCalibrationX=\n"
        "[General]\nUnit=7\nNewSet=1\n"
        "[LinePallet2]\nColor=white\nThickness=3\nDash=Wavy\n"
        "[LinePallet3]\nColorW=99999999999\n");
    const TKV_Options d;
    EXPECT_EQ(r.options.FUseAutoSave, d.FUseAutoSave);
    EXPECT_EQ(r.options.FAutoPitchSteps, d.FAutoPitchSteps);
    EXPECT_FLOAT_EQ(r.options.FAutoPitchPrecision, d.FAutoPitchPrecision);
    EXPECT_FLOAT_EQ(r.options.FAutoPitchStopGap, d.FAutoPitchStopGap);
    EXPECT_FLOAT_EQ(r.options.FSVGDotRadius, d.FSVGDotRadius);
    // An empty value counts as missing, not as zero; a calibration of 0 would be a very different
    // setting from 100.
    EXPECT_FLOAT_EQ(r.options.FPrintCalibration.X, 100.0f);
    EXPECT_EQ(r.options.FUnitMode, umMM);
    // NewSet follows the bad Unit in the same section and is still read.
    EXPECT_TRUE(r.options.FNewPrickingIronsAdded);
    // The colour name is no number, so the entry keeps its own default colour, while the thickness
    // from the same section is taken.
    EXPECT_EQ(r.palette[2]->FColor_BlackMode, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(r.palette[2]->FThickness, 3.0f);
    EXPECT_EQ(r.palette[2]->FDash, TStrokeDash::Solid);  // "Wavy" names no dash: entry 2 keeps Solid
    EXPECT_EQ(r.palette[3]->FColor_WhiteMode, 0xFFBDB76Bu);
}

TEST(Options, EveryValueThatCouldNotBeUsedIsNamed) {
    // Handing over a list makes the reader report each value it could not use. The fallback to
    // defaults is the same with or without it.
    std::vector<TIniProblem> unreadable;
    ReadResult r;
    readOptionsText("[AutoSave]\nUseAutoSave=yes\n"
                    "[Stitch]\nThreadThickness=3,,5\nThreadCycleMm=1260\n"
                    "[General]\nUnit=7\n"
                    "[LinePallet2]\nDash=Wavy\nColorW=99999999999\n"
                    "ThreadThi\n",
                    r.options, r.palette, r.window, &unreadable);
    std::vector<std::string> named;
    for (const TIniProblem& p : unreadable) named.push_back(p.text());
    // The order is not that of the file. The line without a setting comes first, with its number
    // counted from 1 over the whole text, headers included. The others follow in the order the
    // reader looks them up: ColorW before Dash, although the text has them the other way round,
    // and Unit at the end.
    EXPECT_EQ(named, (std::vector<std::string>{"line 11 (no setting)", "[AutoSave] UseAutoSave (not a whole number)",
                                               "[Stitch] ThreadThickness (not a number)",
                                               "[LinePallet2] ColorW (out of range)",
                                               "[LinePallet2] Dash (not a line style)",
                                               "[General] Unit (out of range)"}));
    EXPECT_FLOAT_EQ(r.options.FStitchThickness, TKV_Options().FStitchThickness);
    // The neighbour of the bad thickness is read and does not appear among the problems.
    EXPECT_FLOAT_EQ(r.options.FThreadCycleMm, 1260.0f);
    std::vector<TIniProblem> none;
    // The record is reused from the read above, since just the list of problems counts here.
    readOptionsText("[Print]\nCalibrationX=0,5\n[Edit]\nGuaranteedUndoSteps=-3\n", r.options, r.palette, r.window,
                    &none);
    EXPECT_TRUE(none.empty()) << "a decimal comma and a clamped count are no faults";
}

// A cached font list is only a cache: a count no system reaches means the
// file is damaged, and the list comes from the system at once instead of
// after billions of look-ups.
TEST(Options, AFontCountBeyondAnySystemIsNotRead) {
    // A row gives the count in the file, where the names should then come from, how many are read,
    // and whether the count is reported as a problem.
    struct Row {
        const char* count;
        bool fromSystem;
        std::size_t names;
        bool named;
    };
    // The limit lies between 10000 and 10001. With 10000 just two names result, because the file
    // holds only family0 and family1 and absent names are skipped. The other refused rows try the
    // largest 32-bit int, a number beyond it, a negative one and a word.
    const Row rows[] = {
        {"2", false, 2, false},
        {"10000", false, 2, false},
        {"10001", true, 0, true},
        {"2147483647", true, 0, true},
        {"99999999999999", true, 0, true},
        {"-1", true, 0, true},
        {"many", true, 0, true},
    };
    for (const Row& row : rows) {
        std::vector<TIniProblem> unreadable;
        ReadResult r;
        // RequireReset=0 is needed here: without it the list would come from the system whatever
        // the count is, and the rows would not test the limit.
        readOptionsText(std::string("[Font]\nRequireReset=0\ncount=") + row.count + "\nfamily0=A\nfamily1=B\n",
                        r.options, r.palette, r.window, &unreadable);
        EXPECT_EQ(r.window.FontListFromSystem, row.fromSystem) << row.count;
        EXPECT_EQ(r.window.FontNames.size(), row.names) << row.count;
        EXPECT_EQ(!unreadable.empty(), row.named) << row.count;
        if (row.named) {
            // The first problem has to be the count itself, so that the report points to the
            // damaged key.
            EXPECT_EQ(unreadable[0].Key, "count") << row.count;
        }
    }
}

// A count that is too high is lowered to the limit and does not fall back to the default of 20.
// Since 10000 passes unchanged, the limit is not below it.
TEST(Options, GuaranteedUndoStepsAtMostTheDialogsLimit) {
    EXPECT_EQ(readText("[Edit]\nGuaranteedUndoSteps=2147483647\n").options.FGuaranteedUndoSteps, kMaxGuaranteedUndoSteps);
    EXPECT_EQ(readText("[Edit]\nGuaranteedUndoSteps=10000\n").options.FGuaranteedUndoSteps, 10000);
}

TEST(Options, SpecialReadingRules) {
    const ReadResult r = readText(
        "[AutoPricking]\nCornerMode=7\n"
        "[Stitch]\nThreadDiameterMm=0\nLastThreadCode=\n"
        "[Version]\nAppVersion=3.7.8\n"
        "[Edit]\nMentoriWithoutCtrl=0\nShowLintWarnings=-1\n");
    EXPECT_EQ(r.options.FAutoPrickMode, 7);  // kept as read; only the combo clamps
    // Zero is a readable number but no usable thread diameter, so the default is taken. An empty
    // thread code is treated the same way below.
    EXPECT_FLOAT_EQ(r.options.FThreadDiameterMm, 0.45f);
    EXPECT_EQ(r.options.FLastThreadCode, "MEISI_SF:MS101");
    // The version is kept as the file states it; the program's own is put in when the file is
    // written.
    EXPECT_EQ(r.options.FLastVersion, "3.7.8");
    EXPECT_FALSE(r.options.FMentoriWithoutCtrl);
    EXPECT_TRUE(r.options.FShowLintWarnings);  // any integer other than 0 is true
    // The counterpart to the rules above: a diameter above zero and a code that is not empty are
    // taken as they stand, even a code unlike the default.
    const ReadResult other = readText("[Stitch]\nThreadDiameterMm=0,6\nLastThreadCode=ANY:1\n");
    EXPECT_FLOAT_EQ(other.options.FThreadDiameterMm, 0.6f);
    EXPECT_EQ(other.options.FLastThreadCode, "ANY:1");
}

TEST(Options, KeysAndSectionsAreReadWithoutRegardToCase) {
    // Both the section and the key are in lower case here, so a match on just one of them would
    // leave the option at its default, off.
    const ReadResult r = readText("[autosave]\nuseautosave=1\n");
    EXPECT_TRUE(r.options.FUseAutoSave);
}

TEST(Options, FontListFromTheFileOnceCached) {
    const ReadResult fresh = readText("[Font]\ncount=2\nfamily0=A\nfamily1=B\n");
    EXPECT_TRUE(fresh.window.FontListFromSystem);  // RequireReset missing: from the system
    // RequireReset=0 marks the list as cached. The count of 3 includes an empty name, which is
    // dropped, so two names remain in their order and the empty one leaves no gap.
    const ReadResult cached = readText("[Font]\nRequireReset=0\ncount=3\nfamily0=Osaka\nfamily1=\nfamily2=Arial\n");
    EXPECT_FALSE(cached.window.FontListFromSystem);
    // The checks below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(cached.window.FontNames.size(), 2u);
    EXPECT_EQ(cached.window.FontNames[0], "Osaka");
    EXPECT_EQ(cached.window.FontNames[1], "Arial");
}

TEST(Options, ReadsWindowValuesAndTheUnitLast) {
    const ReadResult r = readText(
        "[Dimension]\nLineType=5\nGap=3,5\nFontSize=4\nPrecision=3\n"
        "[Text]\nFontFace=Osaka\nFontSize=12\n"
        "[General]\nLangID=ja\nPinSidebar=0\nUnit=1\n[Demo]\nLoadAtStartup=0\n");
    EXPECT_EQ(r.window.DimLineType, 5);
    // The gap is in millimetres and stays 3.5 although the same file selects inches: the unit
    // converts no stored length.
    EXPECT_FLOAT_EQ(r.window.DimGapMm, 3.5f);
    EXPECT_FLOAT_EQ(r.window.DimFontSize, 4.0f);
    EXPECT_EQ(r.window.DimPrecision, 3);
    // The [Text] section feeds two targets: the font name goes to the options, its size to the
    // window values.
    EXPECT_EQ(r.options.FDefaultFont, "Osaka");
    EXPECT_FLOAT_EQ(r.window.TextFontSize, 12.0f);
    EXPECT_EQ(r.options.FLangID, "ja");
    EXPECT_FALSE(r.options.FPinSideBar);
    EXPECT_FALSE(r.options.FLoadDemoProjectAtStartup);
    EXPECT_EQ(r.options.FUnitMode, umIN);
    // Unit=1 has to bring the inch format with it, with 8 as the tick interval, and not just set
    // the unit field.
    EXPECT_EQ(r.options.FLengthFormatSettings.LargeTickInterval, 8);
}

TEST(Options, WrittenFileHasTheVersionFirstAndNumbersWithAPoint) {
    CommaLocale comma;
    TKV_Options o;
    // 0.25, 99.5 and 100.25 have exact binary forms, so their text is short. A value such as 1.1
    // is written with 15 digits of the float behind it, as 1.10000002384186, which the palette
    // section below shows.
    o.FAutoPitchPrecision = 0.25f;
    o.FPrintCalibration = TPointF(99.5f, 100.25f);
    o.FUseAutoSave = true;
    TOptionsWindowValues w;
    w.LangID = "de";
    const std::string text = writeOptionsText("", o, defaultPalette(), w);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix: the version has to be the first thing in the file.
    EXPECT_EQ(text.rfind("[Version]\nAppVersion=3.7.9\n", 0), 0u) << text.substr(0, 60);
    EXPECT_NE(text.find("AutoPitchPrecision2=0.25\n"), std::string::npos);
    EXPECT_NE(text.find("CalibrationX=99.5\nCalibrationY=100.25\n"), std::string::npos);
    EXPECT_NE(text.find("[AutoSave]\nUseAutoSave=1\n"), std::string::npos);
    EXPECT_NE(text.find("LangID=de\n"), std::string::npos);
    EXPECT_NE(text.find("Text]\nFontFace=Arial\n"), std::string::npos);  // no selected font
    // Colours as unsigned decimals, dashes by name.
    EXPECT_EQ(sectionOf(text, "LinePallet3"),
              "[LinePallet3]\nThickness=1.10000002384186\nColor=4294967040\nColorW=4290623339\nDash=Dash\n"
              "NotForPrint=0\n\n");
    // Looks through the whole text, so a decimal comma or a grouping comma in a number that has no
    // check of its own would also fail.
    EXPECT_EQ(text.find(','), std::string::npos);
}

TEST(Options, WriterOrderWithinTheSections) {
    // Starts from an empty text, so the order seen is the writer's own. With an existing text,
    // sections and keys already there keep their places.
    const std::string text = writeOptionsText("", TKV_Options(), defaultPalette(), TOptionsWindowValues());
    EXPECT_EQ(sectionOf(text, "Version"), "[Version]\nAppVersion=3.7.9\nLastLicVer=\n\n");
    EXPECT_EQ(sectionOf(text, "AutoPricking"),
              "[AutoPricking]\nIsFixedPitchDefault=0\nCornerMode=0\nCornerAngleThreshold=160\n\n");
    EXPECT_EQ(sectionOf(text, "AutoPitch"),
              "[AutoPitch]\nForceFitLastPrick=1\nAutoPitchSteps2=50\nAutoPitchPrecision2=0.00100000004749745\n"
              "AutoPitchStopGap=0.100000001490116\n\n");
    EXPECT_EQ(sectionOf(text, "General"), "[General]\nLangID=\nPinSidebar=1\nUnit=0\nNewSet=0\n\n");
    // The last section ends without the blank line that closes the others.
    EXPECT_EQ(sectionOf(text, "LeatherSim"), "[LeatherSim]\nChoiseMade=0\nAutoDownload=0\nNotifyNew=0\n");
    // Sections in the order of their first key.
    const std::vector<std::string> order = {"[Version]",  "[AutoSave]", "[AutoPricking]", "[AutoPitch]", "[Edit]",
                                            "[SVG]",      "[Print]",    "[BoxStitch]",    "[DXF]",       "[Dimension]",
                                            "[Text]",     "[Stitch]",   "[ZoomScroll]",   "[General]",   "[Demo]",
                                            "[Notch]",    "[LinePallet0]", "[LinePallet39]", "[Font]",    "[LeatherSim]"};
    // Holds the position of the section found before. Each header must not lie ahead of it, which
    // proves the order without fixing what stands between the sections.
    size_t last = 0;
    for (const std::string& s : order) {
        const size_t at = text.find(s);
        // A header that is not found gives the largest size_t, which would pass the order check
        // and then make the following sections fail. Stopping here names the one that is missing.
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_GE(at, last) << s;
        last = at;
    }
}

TEST(Options, UnknownSectionsAndKeysSurviveEverySave) {
    const std::string existing =
        "; written by hand\n[MCP]\nEnableServer=1\n[AutoSave]\nUseAutoSave=0\nFutureKey=abc\n[Tool]\nX=1\n";
    TKV_Options o;
    o.FUseAutoSave = true;
    std::string text = writeOptionsText(existing, o, defaultPalette(), TOptionsWindowValues());
    // The second save takes the output of the first as its input, as repeated saves of a real file
    // do. Foreign content that survived one pass but not the next would be caught.
    text = writeOptionsText(text, o, defaultPalette(), TOptionsWindowValues());
    EXPECT_NE(text.find("[MCP]\nEnableServer=1\n"), std::string::npos) << text;
    // The known value is replaced where it stands, from 0 to 1, and the unknown key stays behind
    // it in the same section.
    EXPECT_NE(text.find("[AutoSave]\nUseAutoSave=1\nFutureKey=abc\n"), std::string::npos);
    EXPECT_NE(text.find("[Tool]\nX=1\n"), std::string::npos);
    EXPECT_NE(text.find("; written by hand"), std::string::npos);
    EXPECT_TRUE(readEnableServer(text));
    // The writer does not create this setting by itself. It is there after a save only if the
    // existing text had it, and a fresh file reads as off.
    EXPECT_FALSE(readEnableServer(writeOptionsText("", o, defaultPalette(), TOptionsWindowValues())));
}

TEST(Options, EnableServerReading) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Both 1 and true turn it on. A value that cannot be understood, or none at all, counts as
    // off.
    for (const Case& c : {Case{"[MCP]\nEnableServer=1\n", true}, Case{"[MCP]\nEnableServer=true\n", true},
                          Case{"[MCP]\nEnableServer=0\n", false}, Case{"[MCP]\nEnableServer=maybe\n", false},
                          Case{"[mcp]\nenableserver=1\n", true}, Case{"", false}})
        EXPECT_EQ(readEnableServer(c.text), c.expected) << c.text;
}

TEST(Options, ShorterFontListDropsTheOldNames) {
    TOptionsWindowValues w;
    w.FontNames = {"A", "B", "C"};
    std::string text = writeOptionsText("", TKV_Options(), defaultPalette(), w);
    // The second save starts from a text with three names. family1 and family2 must be removed,
    // unlike unknown keys, which are kept; otherwise names from the longer list would remain
    // behind a count of 1.
    w.FontNames = {"D"};
    text = writeOptionsText(text, TKV_Options(), defaultPalette(), w);
    EXPECT_EQ(sectionOf(text, "Font"), "[Font]\nRequireReset=0\ncount=1\nfamily0=D\n\n");
}

TEST(Options, ValuesStayOnTheirLine) {
    TOptionsWindowValues w;
    // Written as it is, this language code would add two lines of its own, and the next read would
    // find a [MCP] section that turns the server on. A line break inside a value must therefore
    // not reach the file as one.
    w.LangID = "en\n[MCP]\nEnableServer=1";
    const std::string text = writeOptionsText("", TKV_Options(), defaultPalette(), w);
    EXPECT_FALSE(readEnableServer(text));
}

TEST(Options, WriteThenReadGivesTheSameValues) {
    // The values set below are mostly unlike their defaults, so a key that is not written, or is
    // read under another name, shows up as a difference.
    TKV_Options o;
    o.FIsFixedPitchDefault = true;
    o.FAutoPitchSteps = 77;
    o.FAutoPitchPrecision = 0.003f;
    o.FPrintCalibration = TPointF(98.35f, 101.1f);
    o.FThreadDiameterMm = 0.6f;
    o.FLastThreadCode = "SERIES:42";
    o.FNotchAngle = 30.5f;
    o.FLastLicenseVer = "2";
    o.FNotifyNewOrUpdatedSimImages = true;
    o.FGuaranteedUndoSteps = 5;
    o.applyUnitMode(umIN);
    TPalletList palette = defaultPalette();
    palette[7]->FDash = TStrokeDash::DashDotDot;
    palette[7]->FIgnoreInPrinting = true;
    palette[7]->FThickness = 2.7f;
    // Entry 39 is the last one, so the end of the palette is covered too. The top bit of the
    // colour is set, which a signed 32-bit number could not hold.
    palette[39]->FColor_WhiteMode = 0x80112233u;
    TOptionsWindowValues w;
    w.DimGapMm = 1.25f;
    w.DimPrecision = 3;
    // Three window values are read back into the options: the selected font as FDefaultFont, the
    // side bar state as FPinSideBar and the language as FLangID. The writer takes them from the
    // window values; o itself still has the side bar pinned.
    w.SelectedFontName = QStringLiteral("Noto Sans CJK JP");
    w.FontNames = {QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK JP")};
    w.PinSideBarChecked = false;
    w.LangID = "pb";
    const std::string text = writeOptionsText("", o, palette, w);

    // The targets start at their defaults and not as copies of what was written, so the values
    // checked below have to come from the text.
    ReadResult r;
    readOptionsText(text, r.options, r.palette, r.window);
    EXPECT_TRUE(r.options.FIsFixedPitchDefault);
    EXPECT_EQ(r.options.FAutoPitchSteps, 77);
    // These comparisons are exact on purpose. A tolerance would hide a small change that repeated
    // saving could add up.
    EXPECT_EQ(r.options.FAutoPitchPrecision, 0.003f);  // exact: 15 digits bring a single back
    EXPECT_EQ(r.options.FPrintCalibration.X, 98.35f);
    EXPECT_EQ(r.options.FPrintCalibration.Y, 101.1f);
    EXPECT_EQ(r.options.FThreadDiameterMm, 0.6f);
    EXPECT_EQ(r.options.FLastThreadCode, "SERIES:42");
    EXPECT_EQ(r.options.FNotchAngle, 30.5f);
    EXPECT_EQ(r.options.FLastLicenseVer, "2");
    // The version was never set in o. The writer puts in the program's own, so the field does not
    // return as it was.
    EXPECT_EQ(r.options.FLastVersion, "3.7.9");
    EXPECT_TRUE(r.options.FNotifyNewOrUpdatedSimImages);
    EXPECT_EQ(r.options.FGuaranteedUndoSteps, 5);
    EXPECT_EQ(r.options.FUnitMode, umIN);
    EXPECT_EQ(r.options.FLangID, "pb");
    EXPECT_FALSE(r.options.FPinSideBar);
    EXPECT_EQ(r.options.FDefaultFont, "Noto Sans CJK JP");
    EXPECT_EQ(r.window.DimGapMm, 1.25f);
    EXPECT_EQ(r.window.DimPrecision, 3);
    EXPECT_FALSE(r.window.FontListFromSystem);
    EXPECT_EQ(r.window.FontNames, w.FontNames);
    // Goes over the whole palette, so that changing entries 7 and 39 must not have disturbed the
    // others.
    for (size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(r.palette[i]->FThickness, palette[i]->FThickness) << i;
        EXPECT_EQ(r.palette[i]->FColor_BlackMode, palette[i]->FColor_BlackMode) << i;
        EXPECT_EQ(r.palette[i]->FColor_WhiteMode, palette[i]->FColor_WhiteMode) << i;
        EXPECT_EQ(r.palette[i]->FDash, palette[i]->FDash) << i;
        EXPECT_EQ(r.palette[i]->FIgnoreInPrinting, palette[i]->FIgnoreInPrinting) << i;
    }
}

TEST(Options, FileIsWrittenWholeAndReadBack) {
    QTemporaryDir dir;
    const QString path = optionsFilePath(dir.path());
    EXPECT_TRUE(path.endsWith("/kv_options.ini"));
    // A file that does not exist gives no value, which a caller can tell apart from an empty file.
    EXPECT_FALSE(readOptionsFile(path).has_value());
    ASSERT_TRUE(writeOptionsFile(path, "[A]\nb=1\n"));
    // value_or turns a failed read into an empty text, so the check fails with a message instead
    // of throwing.
    EXPECT_EQ(readOptionsFile(path).value_or(""), "[A]\nb=1\n");
    // A folder that cannot take the file: the save fails and says so.
    EXPECT_FALSE(writeOptionsFile(dir.path() + "/missing/kv_options.ini", "x"));
    // The failed save went to another path, and the first file must still hold its earlier text.
    EXPECT_EQ(readOptionsFile(path).value_or(""), "[A]\nb=1\n");
}

TEST(Options, StrokeDashNames) {
    // Names and dashes have to match both ways, because the file stores the name and the reader
    // looks the dash up by it.
    for (TStrokeDash d : {TStrokeDash::Solid, TStrokeDash::Dash, TStrokeDash::Dot, TStrokeDash::DashDot,
                          TStrokeDash::DashDotDot, TStrokeDash::Custom})
        EXPECT_EQ(strokeDashFromName(strokeDashName(d)), d);
    EXPECT_EQ(strokeDashName(TStrokeDash::DashDotDot), "DashDotDot");
    // Case does not matter, but the whole name has to match: "Dashed" begins with a valid name and
    // still gives no dash. No value, in place of some default, lets the reader report the bad
    // entry.
    EXPECT_EQ(strokeDashFromName("dashdot"), TStrokeDash::DashDot);
    EXPECT_FALSE(strokeDashFromName("Dashed").has_value());
    EXPECT_FALSE(strokeDashFromName("").has_value());
}

// Other tools read the file: Python's configparser, strict and without interpolation.
TEST(Options, FileParsesWithPythonConfigparser) {
    // The skip leaves the test at once, so a machine without Python reports it as skipped and not
    // as failed.
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    const QString path = optionsFilePath(dir.path());
    TOptionsWindowValues w;
    // The percent sign is special to configparser when interpolation is on. It is written as it
    // is, without doubling, which is why the script turns interpolation off.
    w.FontNames = {QStringLiteral("Liberation Sans"), QStringLiteral("100% Font")};
    w.LangID = "en";
    const std::string existing = "[MCP]\nEnableServer=1\n";
    ASSERT_TRUE(writeOptionsFile(path, writeOptionsText(existing, TKV_Options(), defaultPalette(), w)));

    // In strict mode the parser refuses a section or key that occurs twice, so this also checks
    // that saving over an existing text adds no duplicates. Setting optionxform to str keeps the
    // case of the keys, which configparser would otherwise turn to lower case.
    const char* script = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=True, interpolation=None)
c.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    c.read_file(f)
assert c["Version"]["AppVersion"] == "3.7.9"
assert c["MCP"]["EnableServer"] == "1"
assert c["Print"]["CalibrationX"] == "100"
assert c["Font"]["family1"] == "100% Font"
assert all(("LinePallet%d" % i) in c for i in range(40))
assert c["LinePallet36"]["Dash"] == "Dot"
print("ok")
)PY";
    QProcess python;
    // With -c the script takes the place of a file name, so the path that follows it arrives as
    // sys.argv[1].
    python.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), path});
    // Waits up to 30 seconds. The exit code says nothing until the process has ended, so the test
    // stops here if it has not.
    ASSERT_TRUE(python.waitForFinished(30000));
    // A failed assert in the script ends Python with code 1 and puts the traceback on the error
    // output, which is shown with the failure.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The word is printed by the last statement, so it shows that the script ran to its end.
    // Trimming removes the line break print adds.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "ok");
}

} // namespace
