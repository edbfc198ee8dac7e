// The contents of the built-in thread catalog: series, sizes, sites, colours.
#include "stitching/UKorvel_threads.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>


namespace {

// Checks the built-in thread catalog against expected tables and literals written out in the
// tests. Data is reached in two ways: by series index or key through getThreadSeries() and
// findThreadSeriesIndex(), and by a "SERIES:code" id through colorOf(), which records a test
// failure for an unknown id but still returns the record so that the caller runs on. Some tests
// sweep all series for rules that must hold everywhere, others pin single rows. Several tests use
// fixed indexes such as 0, 6, 8 and 10, which rely on the series order that kSeries lays down.
TThreadColorInfo colorOf(const QString& id) {
    TThreadColorInfo color;
    EXPECT_TRUE(findThreadColor(id, color)) << id.toStdString();
    return color;
}

// One expected row: the series key, the lengths of its three lists, and the twist and strand count
// stored on the series itself rather than on its sizes.
struct SeriesCase {
    const char* key;
    int colors;
    int sizes;
    int sites;
    TThreadTwist twist;
    int strands;
};

// Table order is the picker's order.
const SeriesCase kSeries[] = {
    {"MEISI_SF", 97, 4, 2, twZ, 3},     {"MEISI_LN", 65, 4, 2, twZ, 3},     {"MEISI_XG", 48, 2, 2, twBraid, 9},
    {"MEISI_XT", 84, 2, 2, twZ, 0},     {"MEISI_WX", 69, 3, 2, twZ, 3},     {"MEISI_NM", 64, 2, 2, twBraid, 16},
    {"LIUHUA_WL", 59, 4, 3, twZ, 3},    {"LIUHUA_PE", 48, 2, 3, twZ, 3},    {"VINIMO", 92, 8, 2, twZ, 3},
    {"VINIMO_PM", 40, 3, 1, twS, 0},    {"JK_RITZA25", 26, 4, 3, twBraid, 16},
};

TEST(ThreadCatalogTable, SeriesInOrderWithTheirCounts) {
    initThreadCatalog();
    // Fatal on purpose: the loop below reads kSeries[0] to kSeries[10], so it should not start if
    // the catalog has another length.
    ASSERT_EQ(getThreadSeriesCount(), 11);
    int colors = 0, sizes = 0, sites = 0;
    for (int i = 0; i < 11; ++i) {
        const SeriesCase& c = kSeries[i];
        const TThreadSeriesInfo s = getThreadSeries(i);
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.Key, QString::fromLatin1(c.key));
        EXPECT_EQ(int(s.Colors.size()), c.colors);
        EXPECT_EQ(int(s.Sizes.size()), c.sizes);
        EXPECT_EQ(int(s.Sites.size()), c.sites);
        EXPECT_EQ(s.Twist, c.twist);
        EXPECT_EQ(s.Strands, c.strands);
        // The lookup by key must lead back to the same index, since other tests and the picker's
        // series box use the two interchangeably.
        EXPECT_EQ(findThreadSeriesIndex(QString::fromLatin1(c.key)), i);
        colors += int(s.Colors.size());
        sizes += int(s.Sizes.size());
        sites += int(s.Sites.size());
    }
    // The three totals are the column sums of kSeries, for example sites 6 × 2 + 3 + 3 + 2 + 1 + 3
    // = 24. Adding a colour, size or site means changing both the row and its total.
    EXPECT_EQ(colors, 692);
    EXPECT_EQ(sizes, 38);
    EXPECT_EQ(sites, 24);
}

TEST(ThreadCatalogTable, SeriesTexts) {
    const TThreadSeriesInfo sf = getThreadSeries(0);
    EXPECT_EQ(sf.Brand, "MeiSi");
    EXPECT_TRUE(sf.BrandJa.isEmpty());
    EXPECT_EQ(sf.Series, "Super Fine Waxed Linen Thread");
    EXPECT_EQ(sf.SeriesJa, QStringLiteral("Super Fine (麻糸)"));
    EXPECT_EQ(sf.Material, "Linen");
    EXPECT_EQ(sf.MaterialJa, QStringLiteral("リネン"));

    // Index 8 is VINIMO in kSeries. Its series name is empty in both languages, so code that
    // builds a title has to cope with a brand alone.
    const TThreadSeriesInfo vinimo = getThreadSeries(8);
    EXPECT_EQ(vinimo.BrandJa, QStringLiteral("ビニモ"));
    EXPECT_TRUE(vinimo.Series.isEmpty());
    EXPECT_TRUE(vinimo.SeriesJa.isEmpty());

    const TThreadSeriesInfo jk = getThreadSeries(10);
    EXPECT_EQ(jk.Brand, "Julius Koch");
    EXPECT_EQ(jk.SeriesJa, QStringLiteral("Ritza 25 タイガー糸"));
    // The last of this series' three sites; the manufacturer comes first.
    EXPECT_EQ(jk.Sites[2].Name, "Weaver (Global)");
    EXPECT_EQ(jk.Sites[0].NameJa, QStringLiteral("ユリウス・コッホ（メーカー）"));
}

TEST(ThreadCatalogTable, SizesWithOverridesAndPrefixes) {
    const TThreadSeriesInfo nm = getThreadSeries(findThreadSeriesIndex("MEISI_NM"));
    ASSERT_EQ(nm.Sizes.size(), 2u);
    EXPECT_EQ(nm.Sizes[0].Name, "M60");
    EXPECT_FLOAT_EQ(nm.Sizes[0].Diameter, 0.65f);
    // The prefix goes in front of the colour code to form the product code: colour "36" becomes
    // MSZ636 in this size and MSZ836 in the next, while the catalog id stays MEISI_NM:36.
    EXPECT_EQ(nm.Sizes[0].CodePrefix, "MSZ6");
    EXPECT_EQ(nm.Sizes[1].CodePrefix, "MSZ8");

    const TThreadSeriesInfo pm = getThreadSeries(findThreadSeriesIndex("VINIMO_PM"));
    ASSERT_EQ(pm.Sizes.size(), 3u);
    // The series row itself has twS. The first size leaves that in force, while the two larger
    // ones carry a braid setting of their own.
    EXPECT_EQ(pm.Sizes[0].Twist, tiInherit);
    EXPECT_EQ(pm.Sizes[1].Twist, tiBraid);
    EXPECT_EQ(pm.Sizes[2].Twist, tiBraid);
    EXPECT_FLOAT_EQ(pm.Sizes[2].Diameter, 1.0f);

    const TThreadSeriesInfo vinimo = getThreadSeries(findThreadSeriesIndex("VINIMO"));
    const char* names[] = {"#40", "#30", "#20", "#8", "#5", "#1", "#0", "#00"};
    // Thickness rises as the maker's number falls, so the names cannot be sorted as numbers to get
    // the order of the sizes.
    const float diameters[] = {0.10f, 0.15f, 0.25f, 0.35f, 0.45f, 0.65f, 0.85f, 1.10f};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(vinimo.Sizes[i].Name, names[i]);
        EXPECT_FLOAT_EQ(vinimo.Sizes[i].Diameter, diameters[i]);
    }

    // Only the sizes named above deviate from the defaults.
    for (int i = 0; i < getThreadSeriesCount(); ++i) {
        const TThreadSeriesInfo s = getThreadSeries(i);
        for (const TThreadSizeInfo& size : s.Sizes) {
            // This holds without exception, even for the two series that are left out of the
            // checks below.
            EXPECT_EQ(size.Strands, 0);
            if (s.Key != "VINIMO_PM") {
                EXPECT_EQ(size.Twist, tiInherit) << s.Key.toStdString();
            }
            if (s.Key != "MEISI_NM") {
                EXPECT_TRUE(size.CodePrefix.isEmpty());
            }
        }
    }
}

TEST(ThreadCatalogTable, EveryColourIsOpaqueAndEverySpanSetFitsItsCycle) {
    int multi = 0;
    for (int i = 0; i < getThreadSeriesCount(); ++i) {
        const TThreadSeriesInfo s = getThreadSeries(i);
        // A fresh set for each series: a code has to be unique only within its series, and MS001
        // for instance occurs in both MEISI_SF and MEISI_LN.
        QSet<QString> codes;
        for (const TThreadColorInfo& c : s.Colors) {
            SCOPED_TRACE((s.Key + ':' + c.Code).toStdString());
            EXPECT_EQ(alphaOf(c.Color), 0xFF);
            EXPECT_FALSE(c.Code.isEmpty());
            // Compared in lower case because ids are matched without regard to case; two codes
            // differing only in case would be one thread to a lookup.
            EXPECT_FALSE(codes.contains(c.Code.toLower()));
            codes.insert(c.Code.toLower());
            // No catalog row states a cycle length directly. A thread with a fixed cycle gets it
            // from the sum of its spans.
            EXPECT_EQ(c.CycleMm, 0.0f);
            // Spans pair up with the cycle colours by position, so there is either one length per
            // colour or none at all.
            EXPECT_TRUE(c.Spans.empty() || c.Spans.size() == c.Cycle.size());
            for (TAlphaColor cycle : c.Cycle) EXPECT_EQ(alphaOf(cycle), 0xFF);
            if (c.Kind == tkSolid) {
                EXPECT_TRUE(c.Cycle.empty());
                EXPECT_TRUE(c.Spans.empty());
                EXPECT_EQ(c.BlendMm, 0.0f);
            } else {
                ++multi;
                EXPECT_FALSE(c.Cycle.empty());
                // Blending goes with spans: 20 mm where the lengths are given, 0 where the thread
                // has only a list of colours.
                EXPECT_EQ(c.BlendMm, c.Spans.empty() ? 0.0f : 20.0f);
            }
        }
    }
    // With 692 colours in total, this leaves 662 solid ones.
    EXPECT_EQ(multi, 30);
}

// Fixed reference values of the catalog; authored colours may change, these may not.
struct GivenColor {
    // Series key and colour code joined by a colon, the form findThreadColor() takes.
    const char* id;
    // Empty for colours that have only a number.
    const char* name;
    // Alpha in the top byte, then red, green and blue.
    TAlphaColor color;
};

// Every series has at least three rows here. Names are compared letter for letter, so "Coffe" in
// MEISI_LN has to stay as it is although MEISI_SF has "Coffee".
const GivenColor kGivenColors[] = {
    {"MEISI_SF:MS001", "Black", 0xFF24242A},      {"MEISI_SF:MS002", "Coffee", 0xFF422A2B},
    {"MEISI_SF:MS003", "Brown", 0xFF81362D},      {"MEISI_SF:MS101", "Natural", 0xFFE0D4B4},
    {"MEISI_LN:MS001", "Black", 0xFF24242A},      {"MEISI_LN:MS002", "Coffe", 0xFF422A2B},
    {"MEISI_LN:MS003", "Brown", 0xFF81362D},      {"MEISI_XG:MSB001", "Black", 0xFF2F2E30},
    {"MEISI_XG:MSB002", "Coffee", 0xFF5B3531},    {"MEISI_XG:MSB003", "Brown", 0xFF793E33},
    {"MEISI_XT:ML0001", "Black", 0xFF212123},     {"MEISI_XT:ML0002", "Bright White", 0xFFC2C7D5},
    {"MEISI_XT:ML0003", "White", 0xFFCBCCCE},     {"MEISI_WX:MSW401", "Black", 0xFF363638},
    {"MEISI_WX:MSW402", "Coffee", 0xFF4F3B3A},    {"MEISI_WX:MSW403", "Caramel", 0xFF682D20},
    {"MEISI_NM:01", "French gray", 0xFFB7B0AF},   {"MEISI_NM:02", "Navy Blue", 0xFF404B62},
    {"MEISI_NM:03", "Rose Red", 0xFFF52A5E},      {"LIUHUA_WL:01", "black", 0xFF202224},
    {"LIUHUA_WL:02", "coffee", 0xFF432D28},       {"LIUHUA_WL:03", "burnt umber", 0xFF733F33},
    {"LIUHUA_PE:01", "Black", 0xFF1E201F},        {"LIUHUA_PE:02", "Brown", 0xFF311F1F},
    {"LIUHUA_PE:03", "Toffee", 0xFF752A1E},       {"VINIMO:White", "White", 0xFFFFFFFF},
    {"VINIMO:Black", "Black", 0xFF222728},        {"VINIMO:2", "", 0xFFDC2412},
    {"VINIMO_PM:White", "White", 0xFFC5C6C0},     {"VINIMO_PM:Black", "Black", 0xFF121212},
    {"VINIMO_PM:4", "", 0xFFB7B19A},              {"JK_RITZA25:JK1", "White", 0xFFDDDCD2},
    {"JK_RITZA25:JK6", "Cream", 0xFFE2D5B1},      {"JK_RITZA25:JK85", "Silver", 0xFFA8A49C},
};

TEST(ThreadCatalogTable, ReferenceValuesAreKept) {
    for (const GivenColor& g : kGivenColors) {
        const TThreadColorInfo c = colorOf(QString::fromLatin1(g.id));
        EXPECT_EQ(c.Name, QString::fromLatin1(g.name)) << g.id;
        EXPECT_EQ(c.Color, g.color) << g.id;
        // A row that became multicolour could still keep its name and main colour, so the kind is
        // checked as well.
        EXPECT_EQ(c.Kind, tkSolid) << g.id;
    }
}

TEST(ThreadCatalogTable, NamesAreKeptAsTheMakersSpellThem) {
    // Spelling belongs to the single row: MS015 is "Tanqerine" in one series and "Tangerine" in
    // the next. Correcting a name in the catalog fails this test. The last two ids stand for
    // unnamed colours.
    const std::pair<const char*, const char*> cases[] = {
        {"MEISI_SF:MS015", "Tanqerine"},    {"MEISI_LN:MS015", "Tangerine"},   {"MEISI_SF:MS044", "Amethyste"},
        {"MEISI_SF:MS053", "Bright red"},   {"MEISI_SF:MS084", "Chcolate"},    {"MEISI_SF:MS087", "Mouce Gray"},
        {"MEISI_XG:MSB036", "Elephant"},    {"MEISI_NM:19", "Bordoeaux"},      {"MEISI_NM:29", "Gream"},
        {"MEISI_WX:MSW443", "Cinerous"},    {"LIUHUA_WL:31", "edo-murasaki"},  {"LIUHUA_WL:37", "rainbow"},
        {"LIUHUA_PE:14", "PinkPearl"},      {"JK_RITZA25:JK77", "Havanna Cigar"}, {"JK_RITZA25:JKN65", "Blue Granite"},
        {"VINIMO:181", ""},                 {"VINIMO_PM:157", ""},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(colorOf(QString::fromLatin1(id)).Name, QString::fromLatin1(name)) << id;
}

TEST(ThreadCatalogTable, ColourListsKeepTheirOrder) {
    const TThreadSeriesInfo sf = getThreadSeries(0);
    EXPECT_EQ(sf.Colors.front().Code, "MS001");
    // Up to here the index is the code number minus one. The last row, index 96, breaks that by
    // jumping to MS101, so a code cannot be worked out from a position.
    EXPECT_EQ(sf.Colors[95].Code, "MS096");
    EXPECT_EQ(sf.Colors.back().Code, "MS101");
    const TThreadSeriesInfo wl = getThreadSeries(6);
    // The maker's card is not in code order.
    EXPECT_EQ(wl.Colors[4].Code, "56");
    // The code is text, and the leading zero counts: "00" must not turn into "0".
    EXPECT_EQ(wl.Colors[7].Code, "00");
    EXPECT_EQ(wl.Colors.back().Code, "37");
    const TThreadSeriesInfo vinimo = getThreadSeries(8);
    // The two named colours come ahead of the numbered ones, so the numbered rows start at index
    // 2.
    EXPECT_EQ(vinimo.Colors[0].Code, "White");
    EXPECT_EQ(vinimo.Colors[1].Code, "Black");
    EXPECT_EQ(vinimo.Colors.back().Code, "181");
}

TEST(ThreadCatalogTable, MultiColourRows) {
    const TThreadColorInfo ms037 = colorOf("MEISI_SF:MS037");
    EXPECT_EQ(ms037.Kind, tkSequence);
    EXPECT_EQ(ms037.Color, 0xFFDABA1Fu);
    // The colours run to the fifth entry and then back again, so the cycle repeats without a jump.
    // The main colour checked above is the second entry, not the first.
    EXPECT_EQ(ms037.Cycle, (std::vector<TAlphaColor>{0xFF9B272B, 0xFFDABA1F, 0xFF568636, 0xFFCC6B30, 0xFF3499A3,
                                                      0xFFCC6B30, 0xFF568636, 0xFFDABA1F}));
    EXPECT_EQ(ms037.Spans, (std::vector<float>{220, 160, 160, 160, 200, 160, 160, 160}));
    EXPECT_EQ(ms037.BlendMm, 20.0f);
    // 220 + 6 × 160 + 200 = 1380. The blend length is not added on top.
    EXPECT_FLOAT_EQ(calcThreadSpansTotal(ms037), 1380.0f);

    const TThreadColorInfo crocodile = colorOf("MEISI_SF:MS066");
    EXPECT_EQ(crocodile.Kind, tkGradient);
    EXPECT_EQ(crocodile.Cycle.size(), 10u);
    EXPECT_EQ(crocodile.Spans, (std::vector<float>{130, 110, 120, 205, 115, 110, 130, 130, 205, 130}));
    // The first five spans give 680 and the last five 705, together 1385.
    EXPECT_FLOAT_EQ(calcThreadSpansTotal(crocodile), 1385.0f);

    // The one Liuhua thread that shares MeiSi's span set A.
    const TThreadColorInfo rainbow = colorOf("LIUHUA_WL:37");
    EXPECT_EQ(rainbow.Spans.size(), 8u);
    EXPECT_EQ(rainbow.BlendMm, 20.0f);

    const TThreadColorInfo cardigan = colorOf("LIUHUA_PE:48");
    EXPECT_EQ(cardigan.Kind, tkSequence);
    EXPECT_EQ(cardigan.Color, 0xFF8B8461u);
    EXPECT_EQ(cardigan.Cycle.size(), 8u);
    EXPECT_EQ(cardigan.Cycle.back(), 0xFF7F7C73u);
    // Colours without lengths are a valid state: the cycle length then has to come from elsewhere,
    // as with the picker's cycle box.
    EXPECT_TRUE(cardigan.Spans.empty());
    EXPECT_EQ(cardigan.BlendMm, 0.0f);
}

TEST(ThreadCatalogTable, SiteAddressesAreEmptyOrWebPages) {
    // The range expression below names a member of the returned record directly, which keeps a
    // temporary record alive for the whole inner loop. Putting a further function call after Sites
    // would lose that.
    for (int i = 0; i < getThreadSeriesCount(); ++i)
        for (const TThreadSiteInfo& site : getThreadSeries(i).Sites)
            EXPECT_TRUE(site.URL.isEmpty() || isThreadSiteUrlOpenable(site.URL)) << site.URL.toStdString();
}

TEST(ThreadCatalogTable, RecordsHandedOutAreCopies) {
    TThreadSeriesInfo copy = getThreadSeries(0);
    // Emptying the list and renaming the key touch only the local record; the two fresh fetches
    // below would show it if they reached the table.
    copy.Colors.clear();
    copy.Key = "CHANGED";
    EXPECT_EQ(getThreadSeries(0).Colors.size(), 97u);
    EXPECT_EQ(getThreadSeries(0).Key, "MEISI_SF");
}

TEST(ThreadCatalogTable, IndexOutsideTheTableGivesAnEmptyRecord) {
    // One below the first index, the first one past the end (eleven series end at 10), and one far
    // outside.
    for (int index : {-1, 11, 1000}) {
        const TThreadSeriesInfo s = getThreadSeries(index);
        EXPECT_TRUE(s.Key.isEmpty());
        EXPECT_TRUE(s.Colors.empty());
    }
}

} // namespace
