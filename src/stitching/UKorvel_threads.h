// The built-in catalog of hand-stitching threads: series with their sizes, shops
// and colours, the lookups by thread id ("KEY:CODE"), the labels the picker and
// the thread list show, and the colour of a multi-colour thread along its length.
// The table is read-only, compiled in from resources/threads and loaded on first use.
#pragma once

#include "platform/TAlphaColor.h"

#include <QString>
#include <QStringView>

#include <vector>

enum TThreadKind {
    tkSolid = 0,    // one colour
    tkGradient = 1, // the cycle colours blend into one another
    tkSequence = 2, // the cycle colours follow one another
};

enum TThreadTwist {
    twZ = 0,
    twS = 1,
    twBraid = 2,
};

enum TThreadTwistOverride {
    tiInherit = 0, // as the series
    tiZ = 1,
    tiS = 2,
    tiBraid = 3,
};

struct TThreadColorInfo {
    QString Code;                  // unique in its series, ASCII case-insensitive
    QString Name;                  // English name as the maker spells it; may be empty
    TAlphaColor Color = 0;         // the thread as a whole: swatch, colour stored in a hole
    TThreadKind Kind = tkSolid;
    std::vector<TAlphaColor> Cycle; // colours along one cycle; empty for solid threads
    float CycleMm = 0;             // fixed cycle length without spans; 0 = the user's length
    std::vector<float> Spans;      // length of each cycle colour; empty or as long as Cycle
    float BlendMm = 0;             // blend length between neighbouring spans; 0 = hard changes
};

struct TThreadSizeInfo {
    QString Name;                            // maker's size name ("M30", "#20"); may be empty
    float Diameter = 0;                      // mm
    TThreadTwistOverride Twist = tiInherit;
    int Strands = 0;                         // 0 = as the series
    QString CodePrefix;                      // put before a colour code for this size's product code
};

struct TThreadSiteInfo {
    QString Name;
    QString NameJa; // may be empty
    QString URL;    // the series' page at that shop; may be empty (nothing to open)
};

struct TThreadSeriesInfo {
    QString Key; // "MEISI_SF"; ASCII case-insensitive
    QString Brand, BrandJa;
    QString Series, SeriesJa;
    QString Material, MaterialJa;
    TThreadTwist Twist = twZ;
    int Strands = 0; // 0 = not given
    std::vector<TThreadSizeInfo> Sizes;
    std::vector<TThreadSiteInfo> Sites;
    std::vector<TThreadColorInfo> Colors;
};

// ---- the table ----

// Loads the table unless it is loaded already; safe to call from any thread.
void initThreadCatalog();
int getThreadSeriesCount();
// A copy of series aIndex; an empty record when aIndex is outside 0 .. count - 1.
TThreadSeriesInfo getThreadSeries(int aIndex);
// Index of the series whose key equals aKey (ASCII case-insensitive), -1 when none.
int findThreadSeriesIndex(const QString& aKey);

// ---- thread ids ----

// True when a and b are equal once the letters A-Z/a-z are folded; every other
// character must match exactly.
bool sameThreadText(QStringView a, QStringView b);
// Splits at the first ":"; false when there is none. The code keeps any further ":".
bool splitThreadId(QStringView aThreadId, QStringView& aKey, QStringView& aCode);

// True when the id names a known colour; aColor is its copy, else an empty record.
bool findThreadColor(const QString& aThreadId, TThreadColorInfo& aColor);
// Cycle length in mm: the spans total, else the colour's fixed CycleMm, else aDefault.
float getThreadCycleMm(const QString& aThreadId, float aDefault);
// Colour at aPosMm along the thread (any sign); aCycleMm applies when the catalog
// fixes no cycle length. Unknown ids give aFallback, solid threads their Color.
TAlphaColor calcThreadColorAt(const QString& aThreadId, TAlphaColor aFallback, float aPosMm, float aCycleMm);
// The same walk on a colour record already looked up (saves the lookup per hole).
TAlphaColor calcThreadColorAt(const TThreadColorInfo& aColor, float aPosMm, float aCycleMm);
// Twist and strands of the id's series (the code is not looked at), refined by the
// size within 0.001 mm of aDiameter when aDiameter > 0. False for an unknown series.
bool getThreadStructure(const QString& aThreadId, float aDiameter, TThreadTwist& aTwist, int& aStrands);

// Sum of the spans; 0 when they do not fit the cycle.
float calcThreadSpansTotal(const TThreadColorInfo& aColor);
// Per-channel blend with ties-to-even rounding; the result is always opaque.
TAlphaColor blendThreadColors(TAlphaColor aFrom, TAlphaColor aTo, float aT);

// ---- labels (aLang is a text-table language code; only "ja" is told apart) ----

QString getThreadBrandLabel(const TThreadSeriesInfo& aSeries, const QString& aLang);
QString getThreadSeriesLabel(const TThreadSeriesInfo& aSeries, const QString& aLang);
QString getThreadSiteLabel(const TThreadSiteInfo& aSite, const QString& aLang);
QString getThreadTwistName(TThreadTwist aTwist, const QString& aLang);
TThreadTwist getThreadSizeTwist(const TThreadSeriesInfo& aSeries, int aSizeIndex);
// "M30 (0.35 mm)" or "0.30 mm"; always "." as the decimal separator.
QString formatThreadSize(const TThreadSizeInfo& aSize);
// The size, with its twist name when the series' sizes differ in twist; empty
// when aSizeIndex is outside the sizes.
QString getThreadSizeLabel(const TThreadSeriesInfo& aSeries, int aSizeIndex, const QString& aLang);
QString getThreadSizeLabelByDiameter(const QString& aKey, const QString& aLang, float aDiameter);
// Product code of a colour in a size: the size's prefix before aCode, if any.
QString getThreadSizeColorCode(const TThreadSeriesInfo& aSeries, int aSizeIndex, const QString& aCode);
// Product code of a colour at the size within 0.001 mm of aDiameter.
QString getThreadDisplayCode(const QString& aKey, const QString& aCode, float aDiameter);

// A shop address may be handed to the browser only when it is http or https
// with a host; anything else (empty, file:, javascript:, ...) is refused.
bool isThreadSiteUrlOpenable(const QString& aUrl);

// ---- record constructors used by the loader ----

TThreadSizeInfo makeThreadSize(const QString& aName, float aDiameter, TThreadTwistOverride aTwist,
                               int aStrands, const QString& aCodePrefix);
TThreadSiteInfo makeThreadSite(const QString& aName, const QString& aURL, const QString& aNameJa);
TThreadColorInfo makeThreadColor(const QString& aCode, const QString& aName, TAlphaColor aColor,
                                 TThreadKind aKind, std::vector<TAlphaColor> aCycle, float aCycleMm);
TThreadColorInfo makeThreadColorWithSpans(const QString& aCode, const QString& aName, TAlphaColor aColor,
                                          TThreadKind aKind, std::vector<TAlphaColor> aCycle,
                                          std::vector<float> aSpans, float aBlendMm);
