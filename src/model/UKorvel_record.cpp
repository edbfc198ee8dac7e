// TKV_Path shape record: the JSON object a project file, the clipboard file
// and a repository part store per shape, its writer and its reader; and the
// JSON forms of points, colours and dash styles that other records share.
#include "model/UKorvel.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Names of TStrokeDash in the order of its values.
constexpr std::array<std::string_view, 6> kDashNames = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Custom"};

std::string keyName(std::string_view key) { return "key \"" + std::string(key) + "\""; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Values of the record: every scalar is a JSON string.
TJson floatText(float v) { return TJson(numtext::formatFloat(v)); }
TJson float15Text(float v) { return TJson(numtext::formatFloat15(static_cast<double>(v))); }
TJson intText(int v) { return TJson(numtext::formatInt(v)); }
TJson boolText(bool v) { return TJson(numtext::formatBool(v)); }
TJson text(const QString& v) { return TJson(v.toStdString()); }

// The record's keys are distinct and written once each, in order: append
// without the ordered map's look-up for an existing key.
void add(TJson& record, const char* key, TJson value) {
    record.get_ref<TJson::object_t&>().emplace_back(key, std::move(value));
}

TPointF readPoint(const TJson& jo, std::string_view key) {
    return jsonToPointF(jsonio::requireMember(jo, key), keyName(key));
}

void readPointIfPresent(const TJson& jo, std::string_view key, TPointF& field) {
    if (const TJson* value = jsonio::findMember(jo, key)) field = jsonToPointF(*value, keyName(key));
}

void readTextIfPresent(const TJson& jo, std::string_view key, QString& field) {
    if (const auto v = jsonio::readOptionalText(jo, key)) field = QString::fromStdString(*v);
}

} // namespace

// ---- Unit routines ---------------------------------------------------------------------

TJson pointFToJson(TPointF p) { return TJson::array({jsonio::floatNumber(p.X), jsonio::floatNumber(p.Y)}); }

TPointF jsonToPointF(const TJson& value, std::string_view what) {
    if (!value.is_array()) throw EJsonReadError(std::string(what) + ": a point must be an array of two numbers");
    if (value.size() < 2)
        throw EJsonReadError(std::string(what) + ": a point needs two elements, found " + std::to_string(value.size()));
    const std::string name(what);
    return {jsonio::valueToFloat(value[0], "element 0 of " + name), jsonio::valueToFloat(value[1], "element 1 of " + name)};
}

TAlphaColor jsonToAlphaColor(const TJson& value, std::string_view what) { return jsonio::valueToAlphaColor(value, what); }

std::string strokeDashToStr(TStrokeDash dash) {
    const auto index = static_cast<std::size_t>(dash);
    // Only a value forced outside the enumeration lands here.
    if (index >= kDashNames.size()) return std::to_string(static_cast<int32_t>(dash));
    return std::string(kDashNames[index]);
}

std::optional<TStrokeDash> strToStrokeDash(std::string_view text) {
    for (std::size_t i = 0; i < kDashNames.size(); ++i)
        if (equalsIgnoringCase(text, kDashNames[i])) return static_cast<TStrokeDash>(i);
    return std::nullopt;
}

// ---- Writing -------------------------------------------------------------------------

TJson TKV_Path::toJson() const {
    const bool isHole = FShapeType == ShapeTypes::StitchHole;
    TJson jo = TJson::object();
    jo.get_ref<TJson::object_t&>().reserve(56);

    add(jo, "id", intText(FID));
    add(jo, "type", text(FShapeType));
    add(jo, "sp", pointFToJson(FStartPt));
    add(jo, "ep", pointFToJson(FEndPt));
    add(jo, "ct", pointFToJson(FCenter));  // the stored field, never recomputed here
    add(jo, "w", floatText(FWidth));
    add(jo, "h", floatText(FHeight));
    add(jo, "color", TJson(alphaColorToText(FColor)));
    add(jo, "dash", TJson(strokeDashToStr(FDash)));
    add(jo, "opc", floatText(FOpacity));
    add(jo, "path", TJson(FData.toSvgText()));
    add(jo, "rt", floatText(FRotation));
    add(jo, "st", text(FStitchType));
    add(jo, "inv", boolText(FStitchInversed));
    add(jo, "bz1", pointFToJson(FBezierCp1));
    add(jo, "bz2", pointFToJson(FBezierCp2));
    add(jo, "thk", floatText(FThickness));
    // The line parameters follow from the ends. Ends so far apart that their
    // difference leaves the single's range give none a reader could take back
    // ("NAN"): 0 stands in, and the next rebuild of the line computes them anew.
    add(jo, "la", floatText(std::isfinite(FLine_param_a) ? FLine_param_a : 0.0f));
    add(jo, "lb", floatText(std::isfinite(FLine_param_b) ? FLine_param_b : 0.0f));
    add(jo, "iv", boolText(FIsVerticalLine));
    add(jo, "ih", boolText(FIsHorizontalLine));
    add(jo, "sta", floatText(FStartAngle));
    add(jo, "swa", floatText(FSweepAngle));
    if (FPrickingIron) add(jo, "pr", FPrickingIron->toJsonObjectMinimal());
    add(jo, "tx", text(FText));
    add(jo, "fs", floatText(FFontSize));
    add(jo, "ff", text(FFontFamily));
    add(jo, "txst", floatText(FTextStretch));
    add(jo, "txrd", floatText(FTextRadius));
    add(jo, "guid", TJson(FGUID.toString()));
    add(jo, "nm", text(FName));
    add(jo, "gid", intText(FGroupID));
    add(jo, "dim", boolText(FIsDimensionLine));
    add(jo, "fang", boolText(FIsFreeAngle));
    add(jo, "arst", boolText(FShowArrowSt));
    add(jo, "ared", boolText(FShowArrowEd));
    if (isHole) {
        add(jo, "StcIn", pointFToJson(FStitchIn));
        add(jo, "StcOut", pointFToJson(FStitchOut));
        add(jo, "PrevStId", intText(FPrevStitchID));
        add(jo, "NextStId", intText(FNextStitchID));
    }
    if (FMandalaID > 0) {
        add(jo, "manid", intText(FMandalaID));
        add(jo, "msecid", intText(FMandalaSectionID));
        add(jo, "mdrctr", pointFToJson(FMandalaCenter));
        add(jo, "nummndl", intText(FNumMandalaSections));
        add(jo, "mdrrtt", floatText(FMandalaRotation));
    }
    add(jo, "layer", intText(FLayerID));
    add(jo, "plidx", intText(FPalletIndex));
    if (!FCatalogGUID.isEmpty()) {
        add(jo, "ctlg", TJson(FCatalogGUID.toString()));
        add(jo, "ctlgrt", float15Text(FCatalogRotation));
    }
    if (FShowBezierOffsetSupport) add(jo, "sbzos", boolText(true));
    if (isHole) {
        if (FThreadColor != 0xFFFFFFFFu) add(jo, "thcl", TJson(alphaColorToText(FThreadColor)));
        if (!FThreadCode.isEmpty()) add(jo, "thcd", text(FThreadCode));
        if (FThreadDiameter > 0.0f) add(jo, "thdia", float15Text(FThreadDiameter));
        add(jo, "asss", boolText(FAlwaysShowStitchSimulator));
    }
    if (!isSamePoint(FCatalogScale, TPointF(1.0f, 1.0f), 0.001f)) add(jo, "ctlgscl", pointFToJson(FCatalogScale));
    if (FShapeType == ShapeTypes::Text && !FTextFill) add(jo, "TxFl", boolText(false));
    return jo;
}

namespace {

// Equal as the record writes them: the same bits (the writer keeps every
// bit of a single; -0 and 0 are written differently).
bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool sameBits(TPointF a, TPointF b) { return sameBits(a.X, b.X) && sameBits(a.Y, b.Y); }

// Equal texts; a copy shares its texts' data with the shape it was made
// from, so most comparisons end at the first test.
bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// A known type as the text of its constant: the program compares types all
// the time, and shared texts compare without reading each shape's own copy.
QString sharedShapeType(const QString& type) {
    for (const QString* known : {&ShapeTypes::Line, &ShapeTypes::Arc, &ShapeTypes::Bezier, &ShapeTypes::Ellipse,
                                 &ShapeTypes::Dot, &ShapeTypes::StitchHole, &ShapeTypes::Text, &ShapeTypes::Other})
        if (type == *known) return *known;
    return type;
}

// A line's slope or offset as compared: the record writes a value that is no
// number as 0, a copy keeps it.
float lineParam(float v, bool aRecord) { return aRecord && !std::isfinite(v) ? 0.0f : v; }

// The outline point by point; a close entry writes no point, so the record
// leaves its coordinates out.
bool sameOutline(const TPathData& a, const TPathData& b, bool aRecord) {
    // A stored copy and the shape it was made from mostly still share the stamp.
    if (a.contentStamp() == b.contentStamp()) return true;
    const auto& p = a.points();
    const auto& q = b.points();
    if (p.size() != q.size()) return false;
    bool identical = true;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].Kind != q[i].Kind) return false;
        if (sameBits(p[i].Point, q[i].Point)) continue;
        if (!(aRecord && p[i].Kind == TPathPointKind::Close)) return false;
        identical = false;
    }
    // Found the same point for point: the next comparison takes the short way.
    if (identical) a.shareStampWith(b);
    return true;
}

} // namespace

bool TKV_Path::sameFieldValue(const TPathData& a, const TPathData& b) {
    return sameOutline(a, b, false);
}

bool TKV_Path::sameAs(const TKV_Path& o, TShapeFields aFields) const {
    const bool record = aFields == TShapeFields::Record;
    // In the order of toJson; the fields only a copy keeps at the end.
    if (FID != o.FID || !sameText(FShapeType, o.FShapeType) || !sameBits(FStartPt, o.FStartPt) ||
        !sameBits(FEndPt, o.FEndPt) || !sameBits(FCenter, o.FCenter) || !sameBits(FWidth, o.FWidth) ||
        !sameBits(FHeight, o.FHeight) || FColor != o.FColor || FDash != o.FDash || !sameBits(FOpacity, o.FOpacity) ||
        !sameOutline(FData, o.FData, record) || !sameBits(FRotation, o.FRotation) ||
        !sameText(FStitchType, o.FStitchType) ||
        FStitchInversed != o.FStitchInversed || !sameBits(FBezierCp1, o.FBezierCp1) ||
        !sameBits(FBezierCp2, o.FBezierCp2) || !sameBits(FThickness, o.FThickness) ||
        !sameBits(lineParam(FLine_param_a, record), lineParam(o.FLine_param_a, record)) ||
        !sameBits(lineParam(FLine_param_b, record), lineParam(o.FLine_param_b, record)) ||
        FIsVerticalLine != o.FIsVerticalLine || FIsHorizontalLine != o.FIsHorizontalLine ||
        !sameBits(FStartAngle, o.FStartAngle) || !sameBits(FSweepAngle, o.FSweepAngle))
        return false;
    // The record writes the iron's fields; a copy shares the iron itself.
    if (FPrickingIron != o.FPrickingIron &&
        (!record || !FPrickingIron || !o.FPrickingIron ||
         FPrickingIron->toJsonObjectMinimal() != o.FPrickingIron->toJsonObjectMinimal()))
        return false;
    if (!sameText(FText, o.FText) || !sameBits(FFontSize, o.FFontSize) || !sameText(FFontFamily, o.FFontFamily) ||
        !sameBits(FTextStretch, o.FTextStretch) || !sameBits(FTextRadius, o.FTextRadius) || FGUID != o.FGUID ||
        !sameText(FName, o.FName) || FGroupID != o.FGroupID || FIsDimensionLine != o.FIsDimensionLine ||
        FIsFreeAngle != o.FIsFreeAngle || FShowArrowSt != o.FShowArrowSt || FShowArrowEd != o.FShowArrowEd)
        return false;
    // The keys a record writes only for some shapes: both write them or
    // neither does, and what is written is the same. A copy keeps them all.
    const bool isHole = FShapeType == ShapeTypes::StitchHole;
    if ((!record || isHole) && (!sameBits(FStitchIn, o.FStitchIn) || !sameBits(FStitchOut, o.FStitchOut) ||
                                FPrevStitchID != o.FPrevStitchID || FNextStitchID != o.FNextStitchID))
        return false;
    const bool mandala = FMandalaID > 0, otherMandala = o.FMandalaID > 0;
    if (record && mandala != otherMandala) return false;
    if ((!record || mandala) &&
        (FMandalaID != o.FMandalaID || FMandalaSectionID != o.FMandalaSectionID ||
         !sameBits(FMandalaCenter, o.FMandalaCenter) || FNumMandalaSections != o.FNumMandalaSections ||
         !sameBits(FMandalaRotation, o.FMandalaRotation)))
        return false;
    if (FLayerID != o.FLayerID || FPalletIndex != o.FPalletIndex || FCatalogGUID != o.FCatalogGUID) return false;
    if ((!record || !FCatalogGUID.isEmpty()) && !sameBits(FCatalogRotation, o.FCatalogRotation)) return false;
    if (FShowBezierOffsetSupport != o.FShowBezierOffsetSupport) return false;
    if (!record || isHole) {
        const bool diameter = FThreadDiameter > 0.0f, otherDiameter = o.FThreadDiameter > 0.0f;
        if (FThreadColor != o.FThreadColor || !sameText(FThreadCode, o.FThreadCode) ||
            (record && diameter != otherDiameter) ||
            ((!record || diameter) && !sameBits(FThreadDiameter, o.FThreadDiameter)) ||
            FAlwaysShowStitchSimulator != o.FAlwaysShowStitchSimulator)
            return false;
    }
    if (record) {
        const bool scaled = !isSamePoint(FCatalogScale, TPointF(1.0f, 1.0f), 0.001f);
        const bool otherScaled = !isSamePoint(o.FCatalogScale, TPointF(1.0f, 1.0f), 0.001f);
        if (scaled != otherScaled) return false;
        if (scaled && !sameBits(FCatalogScale, o.FCatalogScale)) return false;
    } else if (!sameBits(FCatalogScale, o.FCatalogScale)) {
        return false;
    }
    if ((!record || FShapeType == ShapeTypes::Text) && FTextFill != o.FTextFill) return false;
    if (record) return true;
    // Kept by a copy, never written.
    return (aFields == TShapeFields::CopyButSelection || FSelected == o.FSelected) &&
           sameBits(FClickedPoint, o.FClickedPoint) && FIsSymmetryTarget == o.FIsSymmetryTarget;
}

// ---- Reading -------------------------------------------------------------------------

int foldReadId(std::int64_t id) {
    constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
    if (id >= std::numeric_limits<std::int32_t>::min() && id <= kIntMax) return static_cast<int>(id);
    if (id < 0) return -1;
    return kFoldedReadIdBase + static_cast<int>((id - kIntMax - 1) % (kIntMax - kFoldedReadIdBase + 1));
}

std::string readIdKey(const TJson& value, std::string_view what) {
    if (value.is_number_integer() || value.is_number_unsigned()) return jsonio::write(value);
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d)) {
            // The exact whole number the double holds.
            std::array<char, 400> digits{};
            const auto done = std::to_chars(digits.data(), digits.data() + digits.size(), d, std::chars_format::fixed, 0);
            std::string text(digits.data(), done.ptr);
            return text == "-0" ? std::string("0") : text;
        }
    } else if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
            if (text == "0") negative = false;
            return (negative ? "-" : "") + std::string(text);
        }
    }
    // The reader's own message for a value that is no whole number.
    jsonio::valueToInt64(value, what);
    return jsonio::write(value);
}

int readIdValue(const TJson& value, std::string_view what) {
    if (value.is_string()) {
        // The usual case, without a text made: a number within the integer range.
        if (const auto v = numtext::parseInt(value.get_ref<const std::string&>());
            v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max())
            return static_cast<int>(*v);
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
        if (value.is_number_integer() || value.get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
            return foldReadId(value.get<std::int64_t>());
    }
    const std::string key = readIdKey(value, what);
    if (key.size() < 19) return foldReadId(std::stoll(key));
    if (key.front() == '-') return -1;
    // Beyond 64 bits: folded by the text's hash, so equal ids still fold alike.
    constexpr std::uint64_t kRange = std::uint64_t(std::numeric_limits<std::int32_t>::max()) - kFoldedReadIdBase + 1;
    return kFoldedReadIdBase + static_cast<int>(std::hash<std::string>{}(key) % kRange);
}

namespace {

// An id key of a record, folded when it lies beyond the integer range.
void readIdIfPresent(const TJson& jo, std::string_view key, int& field) {
    if (const TJson* value = jsonio::findMember(jo, key)) field = readIdValue(*value, keyName(key));
}

} // namespace

void TKV_Path::loadJson(const TJson& jo, std::shared_ptr<TPrickingIron> pr) {
    raiseChangeCount();
    using namespace jsonio;

    FID = readIdValue(requireMember(jo, "id"), keyName("id"));
    FShapeType = sharedShapeType(QString::fromStdString(readText(jo, "type")));
    FStartPt = readPoint(jo, "sp");
    FEndPt = readPoint(jo, "ep");
    FCenter = readPoint(jo, "ct");
    FWidth = readFloat(jo, "w");
    FHeight = readFloat(jo, "h");

    // Older files stored an ellipse's centre as its start point; the start
    // point is the left end of the horizontal axis.
    if (FShapeType == ShapeTypes::Ellipse && isSamePoint(FStartPt, FCenter, 0.0f)) {
        FStartPt = TPointF(FCenter.X - FWidth / 2.0f, FCenter.Y);
        FEndPt = FStartPt;
    }

    FColor = jsonToAlphaColor(requireMember(jo, "color"), keyName("color"));
    FThreadColor = readOptionalAlphaColor(jo, "thcl").value_or(0xFFFFFFFFu);
    FThreadCode = QString::fromStdString(readOptionalText(jo, "thcd").value_or(std::string()));
    FThreadDiameter = readOptionalFloat(jo, "thdia").value_or(0.0f);

    // The writer only produces the six names; any other text draws solid.
    FDash = strToStrokeDash(readText(jo, "dash")).value_or(TStrokeDash::Solid);
    readIfPresent(jo, "opc", FOpacity);

    std::string pathError;
    if (!FData.fromSvgText(readText(jo, "path"), &pathError))
        throw EJsonReadError(keyName("path") + ": " + pathError);
    resetBoundary();

    FRotation = readFloat(jo, "rt");
    FStitchType = QString::fromStdString(readText(jo, "st"));
    FStitchInversed = readBool(jo, "inv");
    FBezierCp1 = readPoint(jo, "bz1");
    FBezierCp2 = readPoint(jo, "bz2");
    FThickness = readFloat(jo, "thk");
    FLine_param_a = readFloat(jo, "la");
    FLine_param_b = readFloat(jo, "lb");
    FIsVerticalLine = readBool(jo, "iv");
    FIsHorizontalLine = readBool(jo, "ih");
    FStartAngle = readFloat(jo, "sta");
    FSweepAngle = readFloat(jo, "swa");

    FPrickingIron = std::move(pr);

    readTextIfPresent(jo, "tx", FText);
    readIfPresent(jo, "fs", FFontSize);
    readIfPresent(jo, "txst", FTextStretch);
    readIfPresent(jo, "txrd", FTextRadius);
    readTextIfPresent(jo, "ff", FFontFamily);
    readIfPresent(jo, "guid", FGUID);
    readTextIfPresent(jo, "nm", FName);
    readIdIfPresent(jo, "gid", FGroupID);
    readIfPresent(jo, "dim", FIsDimensionLine);
    readIfPresent(jo, "fang", FIsFreeAngle);
    readIfPresent(jo, "arst", FShowArrowSt);
    readIfPresent(jo, "ared", FShowArrowEd);
    readPointIfPresent(jo, "StcIn", FStitchIn);
    readPointIfPresent(jo, "StcOut", FStitchOut);
    readIdIfPresent(jo, "PrevStId", FPrevStitchID);
    readIdIfPresent(jo, "NextStId", FNextStitchID);
    readIdIfPresent(jo, "manid", FMandalaID);
    readIfPresent(jo, "msecid", FMandalaSectionID);
    readPointIfPresent(jo, "mdrctr", FMandalaCenter);
    readIfPresent(jo, "nummndl", FNumMandalaSections);
    readIfPresent(jo, "mdrrtt", FMandalaRotation);
    readIdIfPresent(jo, "layer", FLayerID);
    readIfPresent(jo, "plidx", FPalletIndex);

    FCatalogGUID = readOptionalGUID(jo, "ctlg").value_or(TGUID::empty());
    FCatalogRotation = readOptionalFloat(jo, "ctlgrt").value_or(0.0f);

    readIfPresent(jo, "sbzos", FShowBezierOffsetSupport);
    readIfPresent(jo, "asss", FAlwaysShowStitchSimulator);
    readPointIfPresent(jo, "ctlgscl", FCatalogScale);
    readIfPresent(jo, "TxFl", FTextFill);
}
