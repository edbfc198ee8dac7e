#include "platform/SharedFileMerge.h"

#include "platform/JsonIO.h"
#include "platform/SimpleIniImpl.h"

#include <algorithm>
#include <cctype>

// ---- Lists of records -----------------------------------------------------------------------

TMergeRecord unreadableRecord(const nlohmann::ordered_json& element) {
    TMergeRecord record;
    record.Content.push_back('\x01');
    record.Content += jsonio::write(element);
    return record;
}

namespace {

// One record of the merged list with where it stands on each side.
struct TItem {
    std::optional<std::size_t> Mine;  // this copy's record
    std::optional<std::size_t> Disk;  // the disk's record it stands for or replaces
    bool FromMine = false;            // write this copy's text (else the disk's)
};

// Puts `secondary` items among the `primary` ones: each after the primary item
// its anchor names, in their own order; those without an anchor before the
// first primary item that both sides know, or at the end when there is none.
std::vector<TItem> interleave(const std::vector<TItem>& primary,
                              const std::vector<std::pair<std::optional<std::size_t>, TItem>>& secondary) {
    std::vector<TItem> leading;
    std::map<std::size_t, std::vector<TItem>> after;
    for (const auto& [anchor, item] : secondary) {
        if (anchor)
            after[*anchor].push_back(item);
        else
            leading.push_back(item);
    }
    std::vector<TItem> out;
    bool leadingPlaced = leading.empty();
    for (std::size_t p = 0; p < primary.size(); ++p) {
        const TItem& item = primary[p];
        if (!leadingPlaced && item.Mine && item.Disk) {
            out.insert(out.end(), leading.begin(), leading.end());
            leadingPlaced = true;
        }
        out.push_back(item);
        if (const auto it = after.find(p); it != after.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    if (!leadingPlaced) out.insert(out.end(), leading.begin(), leading.end());
    return out;
}

} // namespace

std::vector<TMergedRecord> mergeRecordLists(const std::vector<TMergeRecord>& base,
                                            const std::vector<TMineRecord>& mine,
                                            const std::vector<TMergeRecord>& disk) {
    const std::size_t nb = base.size(), nm = mine.size(), nd = disk.size();

    // Which disk record each base record is now: the same text, else the same name.
    std::vector<std::optional<std::size_t>> diskOfBase(nb);
    std::vector<bool> diskUsed(nd, false);
    auto claimDisk = [&](auto&& matches) -> std::optional<std::size_t> {
        for (std::size_t j = 0; j < nd; ++j)
            if (!diskUsed[j] && matches(disk[j])) {
                diskUsed[j] = true;
                return j;
            }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < nb; ++i)
        diskOfBase[i] = claimDisk([&](const TMergeRecord& d) { return d.Content == base[i].Content; });
    for (std::size_t i = 0; i < nb; ++i)
        if (!diskOfBase[i] && !base[i].Key.empty())
            diskOfBase[i] = claimDisk([&](const TMergeRecord& d) { return d.Key == base[i].Key; });

    // Which of this copy's records each base record became (the first that claims it).
    std::vector<std::optional<std::size_t>> originOf(nm);
    std::vector<bool> baseClaimed(nb, false);
    for (std::size_t m = 0; m < nm; ++m) {
        const auto& origin = mine[m].Origin;
        if (origin && *origin < nb && !baseClaimed[*origin]) {
            baseClaimed[*origin] = true;
            originOf[m] = *origin;
        }
    }

    // This copy's records: kept, replacing, or standing for a disk record.
    std::vector<std::optional<TItem>> mineItem(nm);
    for (std::size_t m = 0; m < nm; ++m) {
        const std::string& content = mine[m].Record.Content;
        TItem item;
        item.Mine = m;
        if (originOf[m]) {
            const std::size_t i = *originOf[m];
            const bool changed = content != base[i].Content;
            if (!changed) {
                // Left alone here: whatever the other copy made of it.
                if (!diskOfBase[i]) continue;
                item.Disk = diskOfBase[i];
                item.FromMine = false;
                mineItem[m] = item;
                continue;
            }
            item.Disk = diskOfBase[i];
            item.FromMine = true;
        } else {
            item.FromMine = true;
        }
        // The other copy made the very same record: keep one.
        if (!item.Disk)
            if (const auto same = claimDisk([&](const TMergeRecord& d) { return d.Content == content; })) {
                item.Disk = same;
                item.FromMine = false;
            }
        mineItem[m] = item;
    }

    // Disk records nobody here knows (added by the other copy, or unreadable)
    // are kept; one this copy deleted, or one the other copy's change stands for, is not.
    std::vector<std::optional<std::size_t>> mineOfDisk(nd);
    for (std::size_t m = 0; m < nm; ++m)
        if (mineItem[m] && mineItem[m]->Disk) mineOfDisk[*mineItem[m]->Disk] = m;
    auto diskOnly = [&](std::size_t j) { return !diskUsed[j]; };

    // Did this copy put its records in another order?
    bool reordered = false;
    {
        std::optional<std::size_t> last;
        for (std::size_t m = 0; m < nm; ++m) {
            if (!originOf[m]) continue;
            if (last && *originOf[m] < *last) reordered = true;
            last = originOf[m];
        }
    }

    std::vector<TItem> primary;
    std::vector<std::pair<std::optional<std::size_t>, TItem>> secondary;
    if (!reordered) {
        // The disk's order; this copy's new records after the record they follow here.
        std::vector<std::optional<std::size_t>> primaryOfDisk(nd);
        for (std::size_t j = 0; j < nd; ++j) {
            if (diskOnly(j)) {
                primaryOfDisk[j] = primary.size();
                primary.push_back(TItem{std::nullopt, j, false});
                continue;
            }
            if (mineOfDisk[j]) {
                primaryOfDisk[j] = primary.size();
                primary.push_back(*mineItem[*mineOfDisk[j]]);
            }
        }
        std::optional<std::size_t> anchor;
        for (std::size_t m = 0; m < nm; ++m) {
            if (!mineItem[m]) continue;
            if (mineItem[m]->Disk) {
                anchor = primaryOfDisk[*mineItem[m]->Disk];
                continue;
            }
            // Several new records in a row keep their order after the same anchor.
            secondary.emplace_back(anchor, *mineItem[m]);
        }
    } else {
        // This copy's order; the other copy's new records after the record they follow there.
        std::vector<std::optional<std::size_t>> primaryOfDisk(nd);
        for (std::size_t m = 0; m < nm; ++m) {
            if (!mineItem[m]) continue;
            if (mineItem[m]->Disk) primaryOfDisk[*mineItem[m]->Disk] = primary.size();
            primary.push_back(*mineItem[m]);
        }
        std::optional<std::size_t> anchor;
        for (std::size_t j = 0; j < nd; ++j) {
            if (primaryOfDisk[j]) {
                anchor = primaryOfDisk[j];
                continue;
            }
            if (diskOnly(j)) secondary.emplace_back(anchor, TItem{std::nullopt, j, false});
        }
    }

    std::vector<TMergedRecord> result;
    for (const TItem& item : interleave(primary, secondary)) {
        if (item.FromMine)
            result.push_back({true, *item.Mine});
        else
            result.push_back({false, *item.Disk});
    }
    return result;
}

// ---- INI texts --------------------------------------------------------------------------------

namespace {

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// One empty line between sections is enough.
std::string tidyBlankLines(const std::string& text) {
    std::string tidy;
    tidy.reserve(text.size());
    for (char c : text) {
        if (c == '\n' && tidy.size() >= 2 && tidy[tidy.size() - 1] == '\n' && tidy[tidy.size() - 2] == '\n') continue;
        tidy.push_back(c);
    }
    return tidy;
}

} // namespace

TIniMerge::TValues TIniMerge::valuesOf(const std::string& text) {
    TValues values;
    CSimpleIniA ini;
    prepareIni(ini, text);
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const auto& key : keys) {
            const char* value = ini.GetValue(section.pItem, key.pItem, nullptr);
            if (!value) continue;
            values[{lowerCase(section.pItem), lowerCase(key.pItem)}] = {section.pItem, key.pItem, value};
        }
    }
    return values;
}

std::string TIniProblem::text() const {
    std::string t = Key.empty() ? "line " + std::to_string(Line) : "[" + Section + "] " + Key;
    if (!Why.empty()) t += " (" + Why + ")";
    return t;
}

std::vector<TIniProblem> malformedIniLines(const std::string& text) {
    std::vector<TIniProblem> problems;
    std::size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const char c = line[first];
        if (c == ';' || c == '#') continue;
        if (c == '[' ? line.find(']', first) != std::string::npos : line.find('=', first) != std::string::npos)
            continue;
        problems.push_back({{}, {}, number, "no setting"});
    }
    return problems;
}

void TIniMerge::setBaseline(const std::string& fileText, const std::string& ownText,
                            const std::vector<TIniProblem>& keepFromDisk) {
    FBase = valuesOf(fileText);
    FOwn = valuesOf(ownText);
    FAdopted.clear();
    for (const TIniProblem& p : keepFromDisk)
        if (!p.Key.empty()) FAdopted.insert({lowerCase(p.Section), lowerCase(p.Key)});
    FPending.reset();
}

std::string TIniMerge::merge(const std::optional<std::string>& disk, const std::string& mine) {
    FTakenFromDisk.clear();
    const TValues mineValues = valuesOf(mine);
    if (!disk) {
        FPending = TPending{mineValues, mineValues, {}};
        return mine;
    }
    const TValues diskValues = valuesOf(*disk);

    std::set<TKey> keys;
    for (const TValues* side : std::initializer_list<const TValues*>{&FBase, &FOwn, &mineValues, &diskValues})
        for (const auto& entry : *side) keys.insert(entry.first);

    auto valueIn = [](const TValues& values, const TKey& key) -> const std::string* {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second.Value;
    };
    auto same = [](const std::string* a, const std::string* b) { return a == b || (a && b && *a == *b); };

    CSimpleIniA out;
    prepareIni(out, mine);
    TPending pending;
    for (const TKey& key : keys) {
        const std::string* mineValue = valueIn(mineValues, key);
        const std::string* diskValue = valueIn(diskValues, key);
        const bool changedHere = !same(mineValue, valueIn(FOwn, key));
        const bool changedThere = FAdopted.count(key) > 0 || !same(diskValue, valueIn(FBase, key));
        if (changedHere || !changedThere || same(mineValue, diskValue)) continue;
        // Left alone here, changed there: the disk's state stays.
        pending.Adopted.insert(key);
        if (diskValue) {
            const TValue& v = diskValues.at(key);
            const auto m = mineValues.find(key);
            const std::string& section = m != mineValues.end() ? m->second.Section : v.Section;
            const std::string& name = m != mineValues.end() ? m->second.Key : v.Key;
            out.SetValue(section.c_str(), name.c_str(), v.Value.c_str());
            FTakenFromDisk.push_back("[" + v.Section + "] " + v.Key);
        } else {
            const TValue& v = mineValues.at(key);
            out.Delete(v.Section.c_str(), v.Key.c_str(), true);
            FTakenFromDisk.push_back("[" + v.Section + "] " + v.Key);
        }
    }
    std::string text;
    if (out.Save(text) < 0) text = mine;
    text = tidyBlankLines(text);
    pending.Base = valuesOf(text);
    pending.Own = mineValues;
    FPending = std::move(pending);
    return text;
}

void TIniMerge::commit() {
    if (!FPending) return;
    FBase = std::move(FPending->Base);
    FOwn = std::move(FPending->Own);
    FAdopted = std::move(FPending->Adopted);
    FPending.reset();
}

std::vector<std::string> TIniMerge::takenFromDisk() const { return FTakenFromDisk; }
