// The built-in table against the key lists of tests/data/texts: every key is
// there with its English text exactly, and nothing else slipped in.
#include "texts/uMultiLang.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <utility>
#include <vector>

namespace {

// Keys the program looks up whose English captions we wrote ourselves.
// Keys the program uses without a text of their own in the lists: menu actions
// whose captions would otherwise stay English in every language.
const QStringList kOwnEnglishKeys = {"OvalTrimmingNotSupported", "actGeneratorsMenu", "lblDescriptionDonateOnline",
                                     "actSetGridBackgroundBlack", "actSetGridBackgroundWhite",
                                     "actImportTranslationFile", "actMakeCapPattern", "tooManyStitchingHoles",
                                     "invalidStitchSettings", "noPrickingIronSelected", "frmWatchWizard", "stl_msg_no_3d_view",
                                     "NotAPictureFile", "NotAPDFFile", "PDFWrongPassword", "btnPDFViewer_cancel",
                                     "lblDim_Gap", "lblDMS_FontSize", "btnSVG_Export",
                                     "dataFileUnreadableKept", "dataFileUnreadableLeft", "ProjectNotSaved", "ProjectNotRead",
                                     "AutosaveKeptAs", "AutosavePartlyRecovered", "ProjectIdsRenumbered", "ProjectRecordsSkipped", "LastEndNotSaved",
                                     "TextOutlinesLeftOut",
                                     "ClipboardFileKept", "ClipboardShapesSkipped", "SVGNotRead",
                                     "svgImportSizeRefused", "svgImportFarOffLeftOut", "svgImportTooManyShapes", "svgImportTooManyCrossings",
                                     "svgImportClipPathsIgnored", "stl_msg_open_left_out",
                                     "statusAutosaveFellBack",
                                     "LS_NothingToFrame", "stitchCountNotLaid", "stitchCountNotLaidNearby",
                                     "BevelRadiusTooLarge", "MirrorAxisTooShort",
                                     "UserFilePartlyRead", "UserFilePartlyReadNoCopy", "UserFileSettingsDefaulted", "UserFileNotSaved", "UserFileNotRead", "LS_NameExists",
                                     "ToPartsSelectFirst", "PrintNoPageMarked", "HttpPortUnavailable",
                                     // Captions of panels, dialogs and the status line that the lists leave out.
                                     "TabPrickingIrons", "tabTop_Mandara", "tabTop_Leather", "Expander1", "lblStatus",
                                     "hintHotkey", "hintTextStretch", "hintTextRadius", "hintTextCCW", "LineTypeNumber",
                                     "gbInOut", "lblShopURLCaption", "lblBrandURLCaption", "lblLeatherPriceCaption",
                                     "rbSolid", "rbDash", "rbDot", "rbDashDot", "rbDashDotDot", "btnEP_Default",
                                     "frmCatalogShop", "frmCatalogGroup", "frmCatalogItem", "lblCatalogName",
                                     "lblCatalogGroupName", "lblCatalogURL", "lblCatalogMemo", "lblCI_DPI", "hintPriceUnit",
                                     "catalogCategoryLeather", "frmFontList", "lblFontList", "lblFontPreview", "frmOptions",
                                     "frmEditPallet", "frmChangeShapeSize", "frmChangeStitchingHoleType", "frmRepository",
                                     "ExportOptionsTitle", "rbDxfR12", "rbDxfR14", "frmLengthAdjustDialog", "frmPreview", "btnAddPage",
                                     "btnRemovePage", "unitDegree", "lblYouTube", "btnDONATION_Online",
                                     "statusScalePos", "statusSticky", "statusPendingRotate", "statusPendingScale",
                                     "statusPendingText", "statusPendingTrace", "statusSaved", "statusAutosaveFailed",
                                     "statusOptionsNotSaved", "statusDemoNotUnpacked", "statusMouseUpElsewhere", "Angle=",
                                     "palletHintStitchingHole", "palletHintBoundary", "palletHintScale",
                                     "palletHintOffsetPreview", "builtinPartsNotUnpacked", "partsIndexNotSaved",
                                     "filesNotCopied", "partNotSaved", "catalogItemNeedsName", "catalogItemNeedsImage",
                                     "pictureNotRead", "needShopFirst", "needBrandFirst", "catalogNothingToExport",
                                     "catalogNotWritten", "catalogNotReadFrom", "leatherCatalogNotSaved",
                                     "partsRepositoryNotSaved", "notALeatherCatalog", "autosaveDataError",
                                     "demoFileNotFound", "marginCaption", "marginPrompt", "commonYes", "commonNo",
                                     "sdSaveAs", "odOpenProject", "ExportDialogTitle", "ExportFileFilter", "svgFileFilter",
                                     "sdCatalogExport", "odCatalogImport", "catalogFileFilter", "imageFileFilter",
                                     "letterStampFileFilter", "translationFileFilter", "statusCatalogUpdating",
                                     "statusCatalogImporting", "statusCatalogImportedCount", "catalogAlreadyInstalled",
                                     "stl_msg_outlines_cross", "stl_msg_not_solid", "BJ_STR_PIN_WIDER_THAN_EDGE",
                                     // The frustum routines' messages and the dice cup's refusals.
                                     "FrustumSizesNotPositive", "FrustumIsCylinder", "FrustumBadRadii", "FrustumBadAngle",
                                     "FrustumInnerNotSmaller", "DC_NeutralDiameterNotPositive",
                                     "DC_BottomStitchLineNotPositive", "DC_SideStitchLinesDoNotFit", "DC_SeamMarksDoNotFit", "DC_SeamSidesTooClose", "DC_RimLinesTooClose",
                                     "DC_BottomTooFewHoles", "DC_BottomSeamNotMatched", "DC_SideNotStitched", "DC_NotMade",
                                     // Messages and words of ours: a count's message in one piece, the
                                     // status line's words for a shape, the translators' menu item.
                                     "TemplatesImported", "infoRange", "infoPalette", "infoColor", "infoLength",
                                     "infoTotalLength", "infoSelected",
                                     "miBecomeATranslator",
                                     // The counts of messages that tell several, each with its noun.
                                     "ProjectIdsRenumbered_shapes", "ProjectIdsRenumbered_layers",
                                     "ProjectIdsRenumbered_groups", "regularizeDone_edits", "regularizeDone_iterations",
                                     "stl_msg_not_solid_open_edges", "stl_msg_not_solid_shared_edges",
                                     "stl_msg_not_solid_inward_parts"};

// The status line's hints of what to click next with each tool, and the
// Leather panel's note on an empty catalog: texts of our own, too.
const QStringList kHintKeys = {
    "lblLeatherCatalogEmpty", "toolHint_sbSelect", "toolHint_sbDot", "toolHint_sbLine_0", "toolHint_sbLine_1",
    "toolHint_sbBezier_0", "toolHint_sbBezier_1", "toolHint_sbBezier_2", "toolHint_sbBezier_3", "toolHint_sbCircle_0",
    "toolHint_sbCircle_1", "toolHint_sbArc_0", "toolHint_sbArc_1", "toolHint_sbArc_2", "toolHint_sbRect_0",
    "toolHint_sbRect_1", "toolHint_sbText", "toolHint_sbStitch_0", "toolHint_sbStitch_1", "toolHint_sbMentori_0",
    "toolHint_sbMentori_1", "toolHint_sbOffset_0", "toolHint_sbOffset_1", "toolHint_sbCenterLine_0",
    "toolHint_sbCenterLine_1", "toolHint_sbDistMarkLine_0", "toolHint_sbDistMarkLine_1", "toolHint_sbTrimming",
    "toolHint_sbDimensionLine_0", "toolHint_sbDimensionLine_1", "toolHint_sbDimensionLine_2", "toolHint_sbMandala",
    "toolHint_sbBackdrop", "toolHint_sbLeatherSimulator"};

// Undoes the backslash escapes of the key lists. Backslash n becomes a line feed and backslash r a
// carriage return; any other escaped character stands for itself, so a doubled backslash gives a
// single one.
QString unescape(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is by the other
        // branch.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            // Steps over the escaped character so that it is not looked at again. For two
            // backslashes followed by n, the first pair gives one backslash and the n stays a
            // letter; replacing the sequences one after another over the whole text could make a
            // line break of it.
            const QChar e = text[++i];
            out += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : e;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "first TAB second" lines; "//" lines are notes.
std::vector<std::pair<QString, QString>> readPairs(const std::string& relative) {
    QFile file(QString::fromStdString(testDataPath(relative)));
    // Reports a file that does not open but returns an empty list, so the callers' checks on the
    // number of entries fail as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    std::vector<std::pair<QString, QString>> pairs;
    // Splitting comes before unescaping, so an escaped line break inside a text cannot cut its
    // line in two. The file is read without newline translation: a carriage return at the end of a
    // line would stay in the text.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"//")) continue;
        const qsizetype tab = line.indexOf(u'\t');
        // Position 0 would mean an empty key and -1 a line without a tab. Both are reported with
        // the line itself.
        EXPECT_GT(tab, 0) << line.toStdString();
        // Only the first tab separates; later ones belong to the text. A line that ends right
        // after its tab gives an empty text, which EveryKeyHasItsEnglishText takes as a key whose
        // caption is not in the list.
        pairs.emplace_back(line.left(tab), unescape(line.mid(tab + 1)));
    }
    return pairs;
}

TEST(BuiltinTable, LanguagesInOrderWithTheirNames) {
    TMultiLang table;
    const auto languages = readPairs("texts/languages.tsv");
    // Stops here if the list was not read in full, as the loop would otherwise check too few
    // languages, or none, and pass.
    ASSERT_EQ(languages.size(), 15u);
    QStringList codes;
    for (const auto& [code, name] : languages) {
        codes.append(code);
        EXPECT_EQ(table.getTranslation(code, "LanguageName"), name) << code.toStdString();
        // Each language's table names its own code, so looking up a code must lead to the table
        // that carries it and not to another language's.
        EXPECT_EQ(table.languageTable(code).value("two-letter-codes"), code);
    }
    // Compares the lists as a whole: the order has to match the file, and a language missing from
    // the table or added to it fails too.
    EXPECT_EQ(table.languageCodes(), codes);
}

TEST(BuiltinTable, EveryKeyHasItsEnglishText) {
    TMultiLang table;
    const TIndividualLang english = table.languageTable("en");
    // These two entries describe the language itself and do not come from the lists, so they are
    // put in by hand. Without them the final comparison of the sets would find two keys too many
    // in the table.
    QSet<QString> expectedKeys = {"two-letter-codes", "LanguageName"};
    int checked = 0;
    for (const char* list : {"texts/message_keys.tsv", "texts/form_keys.tsv"}) {
        for (const auto& [key, text] : readPairs(list)) {
            expectedKeys.insert(key);
            // An assertion, not an expectation: the first key that is missing ends the test, since
            // comparing its text would tell nothing more.
            ASSERT_TRUE(english.contains(key)) << key.toStdString();
            // An empty text marks a key for which the list has no caption. It must then be one of
            // kOwnEnglishKeys, and the table must hold something other than blanks for it.
            if (text.isEmpty()) {
                EXPECT_TRUE(kOwnEnglishKeys.contains(key)) << key.toStdString();
                EXPECT_FALSE(english.value(key).trimmed().isEmpty()) << key.toStdString();
            } else {
                // Exact equality, so spaces and line breaks count too; readPairs has already
                // turned the escapes into real characters.
                EXPECT_EQ(english.value(key), text) << key.toStdString();
            }
            // Counts lines, so a key named in both lists counts twice here but only once in
            // expectedKeys.
            ++checked;
        }
    }
    // 180 message keys, 3 combo items, 481 form keys; 12 names are both.
    EXPECT_EQ(checked, 180 + 3 + 481);
    // 180 + 3 + 481 = 664 lines, less the 12 names that occur twice, makes 652; the two entries
    // set at the start bring it to 654. This has to be checked before the keys below are added, as
    // they enlarge the set.
    EXPECT_EQ(expectedKeys.size(), 654);
    for (const QString& key : kOwnEnglishKeys) {
        // Some of these keys are already in the set, from list lines with an empty text. Inserting
        // them again changes nothing.
        expectedKeys.insert(key);
        EXPECT_FALSE(english.value(key).isEmpty()) << key.toStdString();
    }
    // The hints are in neither list, so this loop is what makes them expected and checks that each
    // has an English text.
    for (const QString& key : kHintKeys) {
        expectedKeys.insert(key);
        EXPECT_FALSE(english.value(key).isEmpty()) << key.toStdString();
    }
    // The plural forms of a message with a count ("key|one") belong to their message.
    for (const QString& key : english.keys()) {
        // Runs after the two loops above because the message part of a plural key may come from
        // them. For a key such as regularizeDone_edits|one, the part before the bar is in
        // kOwnEnglishKeys and the ending is one of the three allowed, so it is accepted. An
        // unknown ending or an unknown message is not added and fails in the comparison below.
        const qsizetype bar = key.indexOf(u'|');
        if (bar > 0 && expectedKeys.contains(key.left(bar)) &&
            QStringList({"one", "few", "many"}).contains(key.mid(bar + 1)))
            expectedKeys.insert(key);
    }
    // Kept in a variable because begin and end must belong to the same list; two separate calls to
    // keys() would return two different ones.
    const QList<QString> englishKeys = english.keys();
    // Equality of the sets works both ways: it fails for a key the table lacks and for one that
    // nothing above accounts for. A new built-in text therefore has to be entered in a list or in
    // one of the two constants.
    EXPECT_EQ(QSet<QString>(englishKeys.begin(), englishKeys.end()), expectedKeys);
}

TEST(BuiltinTable, LineBreaksAndPlaceholdersSurviveTheFile) {
    TMultiLang table;
    // The text must come back with a real carriage return and line feed in it, not with the
    // backslashes and letters that would spell them.
    EXPECT_EQ(table.getTranslation("en", "askAutoDownload"),
              "Automatically download leather images for the leather simulator?\r\n"
              "(You can change this later in [Edit]->[Settings...].)");
    // Counts line feeds alone, so it does not matter whether a carriage return precedes them. Two
    // of them make a text of three lines.
    EXPECT_EQ(table.getTranslation("en", "jig_outer_warn").count(u'\n'), 2);
    // The placeholders come as a list with repeats kept: %.5f is in it four times. One that is
    // dropped, or given another precision, changes the list.
    EXPECT_EQ(textPlaceholders(table.getTranslation("en", "lintInfoGap")),
              (QStringList{"%.4f", "%.5f", "%.5f", "%.5f", "%.5f"}));
}

// Holds for whatever translations the table carries: a translated text never
// belongs to a key English lacks and never has other placeholders. A plural
// form English does not tell apart ("key|few") belongs to English's message.
TEST(BuiltinTable, TranslationsMatchTheEnglishKeysAndPlaceholders) {
    TMultiLang table;
    const TIndividualLang english = table.languageTable("en");
    // Takes the languages from the table itself and not from the data file, so a newly added one
    // is covered without changing the test.
    for (const QString& code : table.languageCodes()) {
        const TIndividualLang texts = table.languageTable(code);
        // Walks the translated entries and not the English ones. A language that lacks a text
        // therefore passes; only what it does carry is judged.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            QString key = it.key();
            // The full key is tried first, so a plural form that English has too is compared with
            // that very form. Only when English lacks it is the ending cut off:
            // stl_msg_not_solid_open_edges|few is then compared with stl_msg_not_solid_open_edges.
            if (!english.contains(key) && key.contains(u'|')) key = key.left(key.indexOf(u'|'));
            // The message prints the key as it stands in the translation, with its plural ending,
            // since the shortened one would not point to the entry at fault.
            ASSERT_TRUE(english.contains(key)) << code.toStdString() << " " << it.key().toStdString();
            // Compares placeholders and not wording: a translation may say anything around them,
            // but the list taken from it must equal the English one, repeats included.
            EXPECT_EQ(textPlaceholders(it.value()), textPlaceholders(english.value(key)))
                << code.toStdString() << " " << it.key().toStdString();
        }
    }
}

} // namespace
