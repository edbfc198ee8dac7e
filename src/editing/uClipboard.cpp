// Copy, cut and paste through the shape clipboard file (see the header).
#include "editing/uClipboard.h"

#include "editing/uDocumentRepairs.h"
#include "editing/uSelection.h"
#include "geometry/uShapeConversions.h"
#include "settings/uOptions.h"
#include "model/UKorvel_geometry.h"
#include "platform/JsonIO.h"
#include "platform/SafeFileWrite.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>
#include <unordered_set>

QString clipboardFilePath(const QString& appDataPath) {
    return QDir(appDataPath).filePath(QString::fromLatin1(kClipboardFileName));
}

// ---- Copy and cut -----------------------------------------------------------------------

int copySelectionToBuffer(const TShapeList& aDocument, TShapeBuffer& aBuffer) {
    // Cleared first, so an empty selection leaves an empty buffer and returns 0 instead of keeping
    // the previous copies.
    aBuffer.clear();
    for (const TKV_Path* s : aDocument)
        if (s->FSelected) aBuffer.push_back(s->createCopy());
    return static_cast<int>(aBuffer.size());
}

// Gathers the cut without changing the document. Copies owns deep copies, while Plain borrows
// pointers into the document that hold only until removeCutSelection runs, so nothing may delete
// shapes between the two calls.
TCutSelection collectCutSelection(const TShapeList& aDocument) {
    TCutSelection cut;
    for (TKV_Path* s : aDocument) {
        if (!s->FSelected) continue;
        // Id 0 marks a shape outside any mandala. Only positive ids count as groups; a negative
        // one falls through both branches, so the shape is neither copied nor removed.
        if (s->FMandalaID == 0) {
            cut.Copies.push_back(s->createCopy());
            cut.Plain.push_back(s);
        } else if (s->FMandalaID > 0 &&
                   std::find(cut.MandalaIDs.begin(), cut.MandalaIDs.end(), s->FMandalaID) == cut.MandalaIDs.end()) {
            // The search above keeps each id once: selected members of groups 3, 5, 3 give the
            // list 3, 5, so no group is copied or deleted twice.
            cut.MandalaIDs.push_back(s->FMandalaID);
        }
    }
    // Removing the plain shapes takes no member of a group away, so the
    // first member is the same before and after.
    for (int id : cut.MandalaIDs)
        for (const TKV_Path* s : aDocument)
            if (s->FMandalaID == id) {
                // One copy stands for the whole group. It is the first member in document order,
                // which need not be the selected one.
                cut.Copies.push_back(s->createCopy());
                break;
            }
    return cut;
}

int removeCutSelection(TShapeList& aDocument, TIntersections& aIntersections, const TCutSelection& aCut,
                       const std::function<void(const std::vector<TKV_Path*>&)>& aBeforeRemoval) {
    // The callback has to run before removeShapes, while the pointers in Plain still refer to live
    // shapes.
    if (aBeforeRemoval && !aCut.Plain.empty()) aBeforeRemoval(aCut.Plain);
    int removed = removeShapes(aDocument, aIntersections, aCut.Plain);
    for (int id : aCut.MandalaIDs) {
        // The cut remembers groups only by id, so the members are looked up again here. A group
        // that has no members left is skipped, and the callback never gets an empty list.
        std::vector<TKV_Path*> members;
        for (TKV_Path* s : aDocument)
            if (s->FMandalaID == id) members.push_back(s);
        if (members.empty()) continue;
        if (aBeforeRemoval) aBeforeRemoval(members);
        removed += deleteMandalaGroup(aDocument, aIntersections, id);
    }
    return removed;
}

int cutSelectionToBuffer(TShapeList& aDocument, TIntersections& aIntersections, TShapeBuffer& aBuffer,
                         const std::function<void(const std::vector<TKV_Path*>&)>& aBeforeRemoval) {
    TCutSelection cut = collectCutSelection(aDocument);
    // The copies can be moved out before the removal because removeCutSelection reads only Plain
    // and MandalaIDs. The buffer's previous contents are destroyed here.
    aBuffer = std::move(cut.Copies);
    return removeCutSelection(aDocument, aIntersections, cut, aBeforeRemoval);
}

// ---- The clipboard file -----------------------------------------------------------------

std::string clipboardFileText(const TShapeBuffer& aBuffer) {
    TJson root = TJson::object();
    TJson meta = TJson::object();
    meta["file_type"] = "Korvel_Copied_Shapes";
    meta["version"] = kAppVersion;
    root["meta"] = std::move(meta);
    TJson shapes = TJson::array();
    for (const auto& s : aBuffer) shapes.push_back(s->toJson());
    root["shapes"] = std::move(shapes);
    return jsonio::write(root, jsonio::WriteOptions::dataFile());
}

bool writeClipboardFile(const QString& aFileName, const TShapeBuffer& aBuffer, QString* aErrorText) {
    return writeFileReplacing(aFileName, clipboardFileText(aBuffer), aErrorText);
}

int readClipboardShapes(std::string_view aText, const TPrickingIronGroupList* aIrons,
                        const TClipboardReadStyle& aStyle, TShapeBuffer& aBuffer, QString* aNotAClipboardFile) {
    // Emptied before parsing, so each early return below leaves an empty buffer.
    aBuffer.clear();
    // Returns 0 so that a caller can pass the result straight on. A rejected text therefore
    // differs from a text with nothing skipped only by the reason stored in aNotAClipboardFile.
    auto notAClipboardFile = [aNotAClipboardFile](const QString& why) {
        if (aNotAClipboardFile) *aNotAClipboardFile = why;
        return 0;
    };
    std::string parseError;
    const std::optional<TJson> root = jsonio::parse(aText, &parseError);
    if (!root) return notAClipboardFile(QStringLiteral("the text is not JSON: ") + QString::fromStdString(parseError));
    if (!root->is_object()) return notAClipboardFile(QStringLiteral("the text is JSON, but not an object"));
    const TJson* shapes = jsonio::findMember(*root, "shapes");
    if (!shapes || !shapes->is_array()) return notAClipboardFile(QStringLiteral("it holds no list of shapes"));
    static const TPrickingIronGroupList kNoIrons;
    // A null list is replaced by an empty one, so the lookup in the loop needs no null test.
    const TPrickingIronGroupList& irons = aIrons ? *aIrons : kNoIrons;
    int skipped = 0;
    // Declared outside the loop so that all shapes of one text draw on the same budget object
    // instead of each starting with a new one.
    TTextOutlineBudget outlines;
    for (const TJson& element : *shapes) {
        if (!element.is_object()) {
            ++skipped;
            continue;
        }
        // A damaged record costs that one shape, never the whole paste.
        try {
            // Stays null for an element without "pr", and is handed to loadJson that way.
            std::shared_ptr<TPrickingIron> iron;
            if (const TJson* pr = jsonio::findMember(element, "pr")) {
                const QString letter = QString::fromStdString(jsonio::readText(*pr, "bt"));
                iron = prickingIronForRecord(irons, letter, jsonio::readFloat(*pr, "p"));
            }
            // The ids are placeholders of -1; pasteBufferShapes numbers the copies it inserts. The
            // style given here remains wherever the record does not override it.
            auto shape = std::make_unique<TKV_Path>(-1, aStyle.Color, aStyle.Thickness, aStyle.Dash, -1);
            shape->loadJson(element, std::move(iron));
            // The values are bounded before the outline is rebuilt, so the rebuild works from the
            // bounded ones. The shape enters the buffer last: if reading throws, the half-read
            // shape is destroyed and only the counter changes.
            boundReadShapeValues(*shape);
            rebuildEmptyTextOutline(*shape, &outlines);
            aBuffer.push_back(std::move(shape));
        } catch (const EJsonReadError&) {
            // Only read errors are counted as skipped; any other exception leaves the function.
            // Three elements of which one is a bare number give two shapes and a result of 1.
            ++skipped;
        }
    }
    return skipped;
}

bool readClipboardFile(const QString& aFileName, const TPrickingIronGroupList* aIrons,
                       const TClipboardReadStyle& aStyle, TShapeBuffer& aBuffer, QString* aErrorText,
                       TClipboardReadReport* aReport) {
    aBuffer.clear();
    TClipboardReadReport report;
    QFile file(aFileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    // Checked after reading, because readAll reports a failure only through error(); its empty
    // result alone looks just like an empty file.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        if (aErrorText)
            *aErrorText = QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(aFileName),
                                                                          file.errorString());
        if (aReport) *aReport = report;
        return false;
    }
    QString notAClipboardFile;
    // The view borrows the memory of bytes, which stays alive until this function returns. An
    // empty file gets this far and is then rejected as text that is not JSON.
    report.Skipped = readClipboardShapes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                         aIrons, aStyle, aBuffer, &notAClipboardFile);
    // Relies on readClipboardShapes giving a non-empty reason whenever it rejects the text.
    report.NotAClipboardFile = !notAClipboardFile.isEmpty();
    if (aReport) *aReport = report;
    if (report.NotAClipboardFile) {
        if (aErrorText) *aErrorText = notAClipboardFile;
        return false;
    }
    // Skipped elements do not count as failure: the result is true even when every element was
    // skipped and the buffer is empty.
    return true;
}

// ---- Paste ------------------------------------------------------------------------------

TPointF mousePasteOffset(const TShapeBuffer& aBuffer, TPointF aPoint) {
    std::vector<TKV_Path*> shapes;
    shapes.reserve(aBuffer.size());
    for (const auto& s : aBuffer) shapes.push_back(s.get());
    // With the shapes' centre at (10, 5) and aPoint at (30, 5) the offset is (20, 0).
    return aPoint - calcCenterOfShapes(shapes);
}

namespace {

// The buffer shapes a paste inserts: all of them, or in mandala mode the
// plain ones and, of each buffered group, the members of its lowest section.
std::vector<const TKV_Path*> shapesToPaste(const TShapeBuffer& aBuffer, bool aMandalaMode) {
    std::vector<const TKV_Path*> chosen;
    // Found in a pass of its own, since a lower section may come later in the buffer. Sections 2,
    // 1, 1, 3 of one group give 1, and the two members of section 1 are pasted.
    std::map<int, int> lowestSection;
    if (aMandalaMode)
        for (const auto& s : aBuffer)
            if (s->FMandalaID >= 1) {
                auto it = lowestSection.find(s->FMandalaID);
                if (it == lowestSection.end() || s->FMandalaSectionID < it->second)
                    lowestSection[s->FMandalaID] = s->FMandalaSectionID;
            }
    for (const auto& s : aBuffer) {
        if (aMandalaMode && s->FMandalaID >= 1 && s->FMandalaSectionID != lowestSection[s->FMandalaID]) continue;
        chosen.push_back(s.get());
    }
    return chosen;
}

} // namespace

std::vector<TKV_Path*> pasteBufferShapes(TShapeList& aDocument, const TShapeBuffer& aBuffer,
                                         const TPasteSettings& aSettings, const TEditContext& aContext) {
    std::vector<TKV_Path*> pasted;
    // Returns before any id is drawn from the document's counter.
    if (aBuffer.empty()) return pasted;
    std::map<int, int> groupMap;
    std::map<int, int> holeMap;
    std::vector<TKV_Path*> newHoles;
    for (const TKV_Path* E : shapesToPaste(aBuffer, aSettings.MandalaMode)) {
        std::unique_ptr<TKV_Path> F = E->createCopy();
        if (E->FGroupID > 0) {
            auto it = groupMap.find(E->FGroupID);
            // The counter is advanced only for the first shape of a group; later shapes of the
            // same group reuse the mapped id, so they stay together but apart from the originals.
            if (it == groupMap.end()) it = groupMap.emplace(E->FGroupID, aDocument.getNextID()).first;
            F->setField(F->FGroupID, it->second);
        } else {
            F->setField(F->FGroupID, 0);
        }
        aContext.moveShape(*F, aSettings.Offset, false);
        F->updateId(aDocument.getNextID());
        // Keyed by the id in the buffer, because the links in the copied holes still use the old
        // ids.
        if (F->FShapeType == ShapeTypes::StitchHole) holeMap[E->FID] = F->FID;
        F->SetSelected(true);
        // The document takes ownership and F is empty afterwards, so the shape is reached through
        // the index that add returns.
        TKV_Path* added = aDocument.items(aDocument.add(std::move(F), aSettings.ActiveLayer));
        if (added->FShapeType == ShapeTypes::StitchHole) newHoles.push_back(added);

        if (aSettings.MandalaMode && added->FMandalaID < 1 && E->FShapeType != ShapeTypes::Dot &&
            E->FShapeType != ShapeTypes::StitchHole) {
            // An ellipse joins only when its centre coincides with its mandala centre. Both are
            // read from the buffer shape E, since F has already been moved.
            if (E->FShapeType != ShapeTypes::Ellipse || isSamePoint(E->FCenter, E->FMandalaCenter, 0.0f))
                added->setField(added->FMandalaID, 1);  // a member; its own group id follows below
        }
        if (added->FMandalaID > 0) {
            if (aSettings.MandalaMode) {
                // Deselected while updateMandala runs and selected again afterwards. The centre,
                // rotation and section count are set before that call because it receives only the
                // shape and the flag.
                added->SetSelected(false);
                // Drawn for each pasted member, so two members of one buffered group end up in two
                // separate groups.
                added->setField(added->FMandalaID, aDocument.getNextID());
                added->setField(added->FMandalaCenter, aSettings.Mandala.Center);
                added->setField(added->FMandalaRotation, aSettings.Mandala.Rotation);
                added->setField(added->FNumMandalaSections, aSettings.Mandala.NumSections);
                aContext.updateMandala(*added, aSettings.CalcIntersections);
                added->SetSelected(true);
            } else {
                added->setField(added->FMandalaID, 0);
            }
        }
        if (aSettings.CalcIntersections) {
            // A new mandala member may have its records from the pass over its copies already.
            if (added->FMandalaID > 0) aContext.removeRecords(*added);
            aContext.calcRecords(*added);
        }
        pasted.push_back(added);
    }
    // Runs after the main loop because a hole may link to one later in the buffer, whose new id
    // was not known earlier. If holes 5 and 6 of a chain 5, 6, 7 are pasted as 105 and 106, then
    // 106 follows 105 and its next link becomes -1.
    for (TKV_Path* hole : newHoles) {
        auto relink = [&holeMap, hole](int& id) {
            const auto it = holeMap.find(id);
            hole->setField(id, it != holeMap.end() ? it->second : -1);
        };
        relink(hole->FPrevStitchID);
        relink(hole->FNextStitchID);
        // Called once both links of this hole have their final values.
        hole->calcStitchInOutPos();
    }
    aDocument.countNumOfAlwaysShowStitchSimulator();
    return pasted;
}
