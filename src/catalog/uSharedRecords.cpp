// Three-way merges, bounded reads and set-aside files (see the header).
#include "catalog/uSharedRecords.h"

#include "platform/SafeFileWrite.h"
#include "texts/uMultiLang.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <unordered_map>

namespace {

const TJson* arrayOrNull(const TJson* value) { return value != nullptr && value->is_array() ? value : nullptr; }

const TJson* memberOrNull(const TJson* record, const std::string& member) {
    if (record == nullptr || !record->is_object()) return nullptr;
    const auto it = record->find(member);
    return it == record->end() ? nullptr : &*it;
}

std::optional<std::string> idOf(const TMergeSchema& schema, const TJson& element) {
    if (schema.IdMember.empty()) {
        if (element.is_string()) return element.get<std::string>();
        return std::nullopt;
    }
    const TJson* id = memberOrNull(&element, schema.IdMember);
    if (id == nullptr || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

// The record without its child lists: what "changed here" is decided on for
// the record itself.
TJson ownPart(const TMergeSchema& schema, const TJson& record) {
    if (!record.is_object()) return record;
    TJson own = record;
    for (const auto& [member, child] : schema.Children) own.erase(member);
    return own;
}

// One record of the merged list, from whichever sides hold it.
struct TSlot {
    const TJson* Base = nullptr;
    const TJson* MineCompare = nullptr;
    const TJson* MineRecord = nullptr;
    const TJson* Disk = nullptr;
};

// Inserts the slots of `other` that `order` lacks after their nearest
// predecessor in `other` (at the front when none precedes them).
std::vector<int> interleave(std::vector<int> order, const std::vector<int>& other) {
    std::vector<bool> placed;
    auto isPlaced = [&](int slot) { return slot < int(placed.size()) && placed[size_t(slot)]; };
    auto place = [&](int slot) {
        if (slot >= int(placed.size())) placed.resize(size_t(slot) + 1, false);
        placed[size_t(slot)] = true;
    };
    for (int slot : order) place(slot);
    for (size_t k = 0; k < other.size(); ++k) {
        const int slot = other[k];
        if (isPlaced(slot)) continue;
        auto at = order.begin();
        for (size_t j = k; j-- > 0;) {
            if (!isPlaced(other[j])) continue;
            at = std::find(order.begin(), order.end(), other[j]) + 1;
            break;
        }
        order.insert(at, slot);
        place(slot);
    }
    return order;
}

} // namespace

const TMergeSchema& textListSchema() {
    static const TMergeSchema schema{};
    return schema;
}

std::optional<TJson> mergeRecord(const TMergeSchema& schema, const TJson* base, TMergeMine mine, const TJson* disk) {
    if (mine.Record == nullptr) mine.Record = mine.Compare;
    if (mine.Compare == nullptr) {
        // Deleted here (or by both): it goes. Never held here: the disk's stays.
        if (base != nullptr || disk == nullptr) return std::nullopt;
        return *disk;
    }
    const bool unchangedHere = base != nullptr && *base == *mine.Compare;
    if (disk == nullptr) {
        // Deleted by the other copy: it stays gone unless this copy changed it.
        if (unchangedHere) return std::nullopt;
        return *mine.Record;
    }
    if (unchangedHere) return *disk;
    if (schema.Children.empty() || !mine.Record->is_object() || !disk->is_object()) return *mine.Record;

    const bool ownChanged = base == nullptr || ownPart(schema, *base) != ownPart(schema, *mine.Compare);
    TJson result = ownChanged ? *mine.Record : *disk;
    for (const auto& [member, child] : schema.Children) {
        const TJson* mineRecordList = memberOrNull(mine.Record, member);
        const TJson* diskList = memberOrNull(disk, member);
        if (mineRecordList == nullptr && diskList == nullptr) continue;
        result[member] = mergeRecordList(*child, memberOrNull(base, member),
                                         {memberOrNull(mine.Compare, member), mineRecordList}, diskList);
    }
    return result;
}

TJson mergeRecordList(const TMergeSchema& schema, const TJson* base, TMergeMine mine, const TJson* disk) {
    const TJson* baseList = arrayOrNull(base);
    const TJson* mineCompare = arrayOrNull(mine.Compare);
    const TJson* mineRecord = arrayOrNull(mine.Record);
    if (mineRecord == nullptr || (mineCompare != nullptr && mineRecord->size() != mineCompare->size()))
        mineRecord = mineCompare;
    const TJson* diskList = arrayOrNull(disk);

    std::vector<TSlot> slots;
    std::unordered_map<std::string, int> byId;
    std::vector<int> mineOrder, diskOrder, baseOrder;
    auto newSlot = [&] {
        slots.emplace_back();
        return int(slots.size()) - 1;
    };
    if (mineCompare != nullptr) {
        for (size_t i = 0; i < mineCompare->size(); ++i) {
            const std::optional<std::string> id = idOf(schema, (*mineCompare)[i]);
            int slot = -1;
            if (id && byId.count(*id) == 0) byId[*id] = slot = newSlot();
            if (slot < 0) slot = newSlot();  // no id, or a repeated one: kept as this copy's own
            slots[size_t(slot)].MineCompare = &(*mineCompare)[i];
            slots[size_t(slot)].MineRecord = &(*mineRecord)[i];
            mineOrder.push_back(slot);
        }
    }
    if (diskList != nullptr) {
        for (const TJson& element : *diskList) {
            const std::optional<std::string> id = idOf(schema, element);
            int slot = -1;
            if (id) {
                const auto it = byId.find(*id);
                if (it == byId.end())
                    byId[*id] = slot = newSlot();
                else if (slots[size_t(it->second)].Disk == nullptr)
                    slot = it->second;
            }
            if (slot < 0) slot = newSlot();  // no id, or a repeated one: kept as the disk's own
            slots[size_t(slot)].Disk = &element;
            diskOrder.push_back(slot);
        }
    }
    if (baseList != nullptr) {
        for (const TJson& element : *baseList) {
            const std::optional<std::string> id = idOf(schema, element);
            if (!id) continue;
            const auto it = byId.find(*id);
            // A record gone from both sides needs no slot.
            if (it == byId.end() || slots[size_t(it->second)].Base != nullptr) continue;
            slots[size_t(it->second)].Base = &element;
            baseOrder.push_back(it->second);
        }
    }

    std::vector<std::optional<TJson>> merged(slots.size());
    for (size_t s = 0; s < slots.size(); ++s)
        merged[s] = mergeRecord(schema, slots[s].Base, {slots[s].MineCompare, slots[s].MineRecord}, slots[s].Disk);

    // This copy's order counts only when it moved records it shares with the base.
    std::vector<int> mineShared, baseShared;
    for (int slot : mineOrder)
        if (slots[size_t(slot)].Base != nullptr) mineShared.push_back(slot);
    for (int slot : baseOrder)
        if (slots[size_t(slot)].MineCompare != nullptr) baseShared.push_back(slot);
    const bool reorderedHere = mineShared != baseShared;
    const std::vector<int> order =
        reorderedHere ? interleave(mineOrder, diskOrder) : interleave(diskOrder, mineOrder);

    TJson result = TJson::array();
    for (int slot : order)
        if (merged[size_t(slot)]) result.push_back(std::move(*merged[size_t(slot)]));
    return result;
}

// ---- Reading a shared file ----------------------------------------------------------------

std::optional<QByteArray> readBoundedFile(const QString& fileName, qint64 maxBytes, QString* errorText) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText) *errorText = file.errorString();
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        if (errorText) *errorText = QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    // Read what is there, in pieces: asking for maxBytes at once would make
    // every small file cost a buffer of the whole limit. A piece is as large
    // as what the file says is left and one byte more (which shows a file
    // that grew meanwhile), at least 4 KiB and at most 1 MiB, so that a small
    // file costs no large buffer either.
    QByteArray bytes;
    while (bytes.size() <= maxBytes) {
        const qint64 left = std::max<qint64>(file.size() - bytes.size(), 0) + 1;
        const QByteArray piece =
            file.read(std::min<qint64>({1 << 20, maxBytes + 1 - bytes.size(), std::max<qint64>(left, 4096)}));
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) {
        if (errorText) *errorText = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        if (errorText) *errorText = QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return bytes;
}

std::optional<QStringList> listFileLines(const QByteArray& bytes, int maxLines) {
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    QStringList lines;
    QSet<QString> seen;  // upper case
    qsizetype start = 0;
    int count = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        if (++count > maxLines) return std::nullopt;
        const QString line = QString::fromUtf8(text.constData() + start, end - start).trimmed();
        if (!line.isEmpty() && !seen.contains(line.toUpper())) {
            seen.insert(line.toUpper());
            lines << line;
        }
        start = end + 1;
    }
    return lines;
}

// ---- Files that could not be read ---------------------------------------------------------

TUnreadableFile setAsideUnreadableFile(const QString& fileName, const QString& reason) {
    TUnreadableFile kept;
    kept.File = fileName;
    kept.Reason = reason;
    kept.KeptAs = keepUnreadableFile(fileName);
    return kept;
}

QString unreadableFileMessage(const TUnreadableFile& file, const TMultiLang& texts, const QString& langId) {
    if (file.KeptAs.isEmpty())
        return texts.formatTranslation(langId, QStringLiteral("dataFileUnreadableLeft"), {file.File, file.Reason});
    return texts.formatTranslation(langId, QStringLiteral("dataFileUnreadableKept"),
                                   {file.File, file.Reason, file.KeptAs});
}
