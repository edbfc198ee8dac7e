// The document: the ordered list of the drawing's shapes, which it owns, with
// everything that belongs to the drawing as a whole: the layers (order, names,
// visibility, independence), the print areas, the changed flag and times, the
// project memo, and the one counter from which shape, group and mandala ids
// are drawn. The main window keeps one for the life of the program and empties
// and refills it; undo snapshots are further documents holding deep copies.
//
// Part of the unit UKorvel (shape, document, intersections), kept in its own
// header so that users of the shape alone need not see the document.
#pragma once

#include "model/UKorvel.h"

#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class TMultiLang;

// Days since 1899-12-30, the fraction being the time of day; 0 means never.
using TDateTime = double;

// A layer operation named an id the document has not got, or a new layer an
// id it already has. The document is left as it was.
class ELayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TShapeList {
    using Storage = std::vector<std::unique_ptr<TKV_Path>>;

public:
    // Iteration yields the shapes as plain pointers, in document order.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TKV_Path*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TKV_Path*;

        const_iterator() = default;
        explicit const_iterator(Storage::const_iterator it) : FIt(it) {}
        TKV_Path* operator*() const { return FIt->get(); }
        TKV_Path* operator[](difference_type n) const { return FIt[n].get(); }
        const_iterator& operator++() { ++FIt; return *this; }
        const_iterator operator++(int) { auto t = *this; ++FIt; return t; }
        const_iterator& operator--() { --FIt; return *this; }
        const_iterator operator--(int) { auto t = *this; --FIt; return t; }
        const_iterator& operator+=(difference_type n) { FIt += n; return *this; }
        const_iterator& operator-=(difference_type n) { FIt -= n; return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.FIt - b.FIt; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.FIt == b.FIt; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.FIt <=> b.FIt; }

    private:
        Storage::const_iterator FIt;
    };

    // An empty document with the default layer (id 0, named in ALangID,
    // visible, not independent), no print area and LastID 0. The text table
    // is referred to, not owned, and names new layers; without one they are
    // named in English.
    TShapeList(const TMultiLang* AMultilang, const QString& ALangID);
    // Frees the shapes it still holds with the document (intersections that
    // refer to them must have left their lists before).
    ~TShapeList();
    TShapeList(const TShapeList&) = delete;
    TShapeList& operator=(const TShapeList&) = delete;

    // ---- The shapes ------------------------------------------------------------

    int count() const { return static_cast<int>(FItems.size()); }
    bool isEmpty() const { return FItems.empty(); }
    // Bounds-checked (std::out_of_range).
    TKV_Path* items(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    TKV_Path* operator[](int index) const { return items(index); }
    const_iterator begin() const { return const_iterator(FItems.cbegin()); }
    const_iterator end() const { return const_iterator(FItems.cend()); }
    // The shapes as plain pointers, for callers that keep a working list.
    std::vector<TKV_Path*> shapes() const;

    // Sets the shape's FLayerID to layer (not checked), appends it and takes
    // it over; returns its index.
    int add(std::unique_ptr<TKV_Path> shape, int layer);
    // Appends the shapes in order and takes them over, each on the layer its
    // FLayerID names (no shape is read: the cheap way to take many).
    void addAll(std::vector<std::unique_ptr<TKV_Path>> shapes);
    // Takes the shape over at index (0 ... count); its layer stays.
    void insert(int index, std::unique_ptr<TKV_Path> shape);
    // Hands the shape at index back to the caller and closes the gap.
    std::unique_ptr<TKV_Path> extract(int index);
    // The same for a shape given by object; empty when it is not in the list.
    std::unique_ptr<TKV_Path> extract(const TKV_Path* shape);
    // Hands every shape back to the caller, in order, and empties the list.
    std::vector<std::unique_ptr<TKV_Path>> extractAll();
    // Frees the shape at index. Its intersections must have been removed first.
    void deleteAt(int index);
    void exchange(int index1, int index2);
    // Index of the shape object, -1 when it is not in the list.
    int indexOf(const TKV_Path* shape) const;
    // The first shape whose FID is id, or none.
    TKV_Path* findShapeByID(int id) const;

    // ---- Layers ------------------------------------------------------------------

    // The layer ids in layer order. The layer commands reorder the entries in
    // place; adding and removing layers goes through addLayer and deleteLayer.
    const std::vector<int>& Layers() const { return FLayers; }
    std::vector<int>& Layers() { return FLayers; }

    // layerId < 0: a new layer with the largest id + 1 (0 when there is none),
    // named "<lblLayerCaption> <id + 1>" in the document's language, visible
    // (name and visible are ignored). layerId >= 0: that id with the name and
    // visibility given. Either way not independent, appended to the order.
    // Returns the id. An id the document already has raises ELayerError.
    int addLayer(int layerId, const QString& name, bool visible);
    // Removes the layer from the order and the three maps; an unknown id
    // changes nothing. Its shapes stay, with their FLayerID.
    void deleteLayer(int layerId);
    // Adds, in document order, a visible, not independent layer named
    // "Layer <id + 1>" (never translated) for each layer id that a shape uses
    // and the document lacks.
    void restoreLayers();
    // This document's layers become those of AShapeList (order, names, flags).
    void copyLayersFrom(const TShapeList& AShapeList);

    // False, false and empty for an unknown id.
    bool GetlayerVisible(int id) const;
    bool GetIsIndependentLayer(int id) const;
    QString GetLayerName(int id) const;
    // Raise ELayerError for an unknown id.
    void SetlayerVisible(int id, bool Value);
    void SetIsIndependentLayer(int id, bool Value);
    void SetLayerName(int id, const QString& Value);

    // ---- Document as a whole -------------------------------------------------------

    // Frees every shape and empties the list; empties the memo, the layers (then
    // adds the default layer) and the print areas (then one default page);
    // clears the changed flag, the three times and the simulator count.
    // LastID, the text table, the language and the sub-groups stay.
    void clearAll();
    // Exactly one print page: offset (0, 0), printed, scale position 0.
    void clearPrintPagesInfo();
    // FNumAlwaysShowStitchSimulator := the shapes with FAlwaysShowStitchSimulator.
    void countNumOfAlwaysShowStitchSimulator();
    // The next id for a shape, a group or a mandala group: never handed out
    // twice while the document lives, also not across clearAll.
    int getNextID() { return ++FLastID; }
    // FLastID := the largest of 0 and every shape's FID and FGroupID.
    void updateLastID();

    const TMultiLang* multiLang() const { return FMultiLang; }

    // ---- Fields that callers read and write directly --------------------------------

    // Print areas, in parallel: entry i of each describes print page i.
    std::vector<int> FPrintScalePos;   // 0 ... 3: a corner for the scale mark; 4: none
    std::vector<bool> FPrintTarget;    // the page is printed
    std::vector<TPointF> FPrintOffset; // top-left corner of the page in the drawing
    bool FIsChanged = false;
    TDateTime FLastChangeTime = 0.0;
    TDateTime FLastSavedTime = 0.0;
    TDateTime FLastOperatedTime = 0.0;
    int FNumAlwaysShowStitchSimulator = 0;
    QString FMemo;
    int FLastID = 0;
    // The language new layers are named in; kept from creation.
    QString FLangID;
    // Nested documents, owned; nothing adds to them yet.
    std::vector<std::unique_ptr<TShapeList>> FSubGroups;

private:
    Storage FItems;
    // The four layer containers always describe the same set of ids.
    std::map<int, QString> FLayerDict;
    std::vector<int> FLayers;
    std::map<int, bool> FLayerVisible;
    std::map<int, bool> FIsIndependentLayer;
    const TMultiLang* FMultiLang;

    bool hasLayer(int id) const { return FLayerVisible.count(id) != 0; }
    void requireLayer(int id, const char* operation) const;
};

// The distinct group ids above 0 of the shapes, in the order they first occur.
std::vector<int> getGroupIDs(const TShapeList& list);
std::vector<int> getGroupIDs(const std::vector<TKV_Path*>& list);
