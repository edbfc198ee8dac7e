// The 36 built-in parts of the repository: coins and bank notes to size
// pockets by, document and card sizes, stud and buckle holes, and small
// leather-goods pieces (key fob, zipper pull, card slot, coin pocket, D-ring
// tab, strap ends, cup sleeves), filed into the built-in folders. The
// program carries them as a compiled-in zip archive
// (resources/repository/builtin_parts.zip); this unit is where they are
// defined and how that archive is made again when they change (see the
// built-in parts test in tests/generators).
#pragma once

#include "catalog/uPartsRepository.h"

#include <QByteArray>
#include <QDateTime>

#include <memory>

inline constexpr int kBuiltinPartCount = 36;

// The ids of the built-in folders whose names the text table translates.
namespace BuiltinFolderIds {
inline constexpr const char* CoinsAndBills = "{A3B49CF4-19B4-4E58-BE20-355B76F5C40E}";
inline constexpr const char* JapaneseYen = "{8799D1DF-5129-42A9-9673-0C0D46F81C82}";
inline constexpr const char* Documents = "{2AB4D730-B592-4640-8F68-952CFBE6BED0}";
inline constexpr const char* Studs = "{7A088D31-0A73-4EEB-9D54-9EE015CA53A1}";
inline constexpr const char* CirclesAndOvals = "{C66BDC6B-5091-47BE-AC26-9D3E41B31335}";
inline constexpr const char* Squares = "{9FAD8492-B9CE-470B-8224-3FE4B521450C}";
} // namespace BuiltinFolderIds

// The built-in parts with their folder tree. The tree refers to the parts,
// so the two live and move together.
struct TBuiltinRepository {
    TPartsList Parts;  // in index order
    std::unique_ptr<TRepositoryTreeItem> Root;
};

// Builds the parts and the tree afresh. GUIDs are derived from the parts'
// keys, so every build gives the same identities.
TBuiltinRepository buildBuiltinRepository();

// The archive the program carries: the folder entry "repository/", the
// index, the tree and one part file per part, every entry dated `dated`.
// Empty when libzip fails.
QByteArray builtinRepositoryArchive(const TBuiltinRepository& repository, const QDateTime& dated);

// The date (local time, as zip entries keep it) the committed archive's entries carry. Raising it with changed
// parts makes every installation refresh its built-in part files once.
QDateTime builtinPartsDate();
