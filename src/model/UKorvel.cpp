// TKV_Path: construction, the deep copy and the small operations of the shape.
#include "model/UKorvel.h"

// Draws a new GUID and hands over to the private constructor, which createCopy calls directly with
// the source's GUID.
TKV_Path::TKV_Path(int APalletIdx, TAlphaColor AColor, float AThickness, TStrokeDash ADash, int ID)
    : TKV_Path(APalletIdx, AColor, AThickness, ADash, ID, newGUID()) {}

TKV_Path::TKV_Path(int APalletIdx, TAlphaColor AColor, float AThickness, TStrokeDash ADash, int ID,
                   const TGUID& AGUID)
    : FID(ID), FColor(AColor), FDash(ADash), FThickness(AThickness), FGUID(AGUID), FPalletIndex(APalletIdx) {}

// A field copied here is also compared by sameAs (TShapeFields::Copy), which
// decides when the undo history may share a stored copy.
std::unique_ptr<TKV_Path> TKV_Path::createCopy() const {
    // Plain new, because std::make_unique cannot reach the private constructor. FID and
    // FPalletIndex are carried over by this call alone; the assignments below do not repeat them.
    std::unique_ptr<TKV_Path> copy(new TKV_Path(FPalletIndex, FColor, FThickness, FDash, FID, FGUID));
    TKV_Path& c = *copy;
    c.FCatalogGUID = FCatalogGUID;
    c.FCatalogRotation = FCatalogRotation;
    c.FColor = FColor;
    c.FOpacity = FOpacity;
    // Copying a selected shape raises the selection serial, since the new flag goes from false to
    // true.
    c.FSelected = FSelected;
    c.FDash = FDash;
    c.FShapeType = FShapeType;
    c.FCenter = FCenter;
    c.FData = FData;
    c.FRotation = FRotation;
    c.FWidth = FWidth;
    c.FHeight = FHeight;
    c.FStitchType = FStitchType;
    c.FStitchInversed = FStitchInversed;
    c.FStartPt = FStartPt;
    c.FEndPt = FEndPt;
    c.FBezierCp1 = FBezierCp1;
    c.FBezierCp2 = FBezierCp2;
    c.FThickness = FThickness;
    // The line parameters are copied, not recalculated, so calcCrossPointWith works on the copy at
    // once.
    c.FLine_param_a = FLine_param_a;
    c.FLine_param_b = FLine_param_b;
    c.FIsHorizontalLine = FIsHorizontalLine;
    c.FIsVerticalLine = FIsVerticalLine;
    c.FClickedPoint = FClickedPoint;
    c.FStartAngle = FStartAngle;
    c.FSweepAngle = FSweepAngle;
    c.FPrickingIron = FPrickingIron;  // the same iron: shared, not cloned
    c.FText = FText;
    c.FFontSize = FFontSize;
    c.FFontFamily = FFontFamily;
    c.FTextStretch = FTextStretch;
    c.FTextRadius = FTextRadius;
    c.FName = FName;
    c.FGUID = FGUID;
    c.FGroupID = FGroupID;
    c.FIsSymmetryTarget = FIsSymmetryTarget;
    c.FIsDimensionLine = FIsDimensionLine;
    c.FIsFreeAngle = FIsFreeAngle;
    c.FShowArrowSt = FShowArrowSt;
    c.FShowArrowEd = FShowArrowEd;
    c.FStitchIn = FStitchIn;
    c.FStitchOut = FStitchOut;
    // These links are ids, not pointers: the copy names the same neighbouring holes as its source.
    c.FPrevStitchID = FPrevStitchID;
    c.FNextStitchID = FNextStitchID;
    c.FMandalaID = FMandalaID;
    c.FMandalaSectionID = FMandalaSectionID;
    c.FMandalaCenter = FMandalaCenter;
    c.FNumMandalaSections = FNumMandalaSections;
    c.FMandalaRotation = FMandalaRotation;
    c.FLayerID = FLayerID;
    c.FShowBezierOffsetSupport = FShowBezierOffsetSupport;
    c.FThreadColor = FThreadColor;
    c.FThreadCode = FThreadCode;
    c.FThreadDiameter = FThreadDiameter;
    c.FAlwaysShowStitchSimulator = FAlwaysShowStitchSimulator;
    c.FCatalogScale = FCatalogScale;
    c.FTextFill = FTextFill;
    // Equal in every field the count stands for.
    c.FChangeCount = FChangeCount;
    // The constructor drew a fresh count, say 97, and the source's, say 41, has just replaced it.
    // Both shapes report 41 until one of them changes. The assignments above bypass setField, so
    // none of them raises a count.
    return copy;
}

// Each setField raises the change count only for a value that differs: if just colour and
// thickness differ, it is raised twice, and with an equal style not at all. Outline and cached box
// are not touched.
void TKV_Path::copyPalletValuesFrom(const TKV_Path& src) {
    setField(FPalletIndex, src.FPalletIndex);
    setField(FColor, src.FColor);
    setField(FThickness, src.FThickness);
    setField(FDash, src.FDash);
}

// Written directly, without setField: createCopy does not keep this scratch, so clearing it must
// not make the shape look changed to the undo history. The pointer is only dropped; the shape it
// led to is not deleted.
void TKV_Path::clearTempParams() {
    FTemp_HasStichingHole = false;
    FTemp_vector = {};
    FTemp_OnPath = nullptr;
}
