// The archives compiled into the program: the built-in parts of the
// repository (unpacked into the data folder at every start, without
// replacing the user's index and tree), and the small helpers that read zip
// entry names and dates. The unpacking itself is zipbase64::unzipBase64ToFolder.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// The built-in parts archive as Base64 text without line breaks: the entries
// "repository/" (the folder), "repository/repository_index.txt",
// "repository/repository_tree.json" and one "repository/<GUID>.kvcr" per part.
QString getDefaultRepositoryZip();
// The same archive's bytes.
QByteArray defaultRepositoryZipBytes();

// A zip entry name decoded as UTF-8.
QString zipEntryNameToString(const QByteArray& bytes);

// The DOS date and time of a zip entry (local time): year = bits 25..31 +
// 1980, month 21..24, day 16..20, hour 11..15, minute 5..10, second = 2 x
// bits 0..4. Invalid for a value that names no real date or time.
QDateTime dosDateTimeToDateTime(std::uint32_t packed);
// The reverse, for archives we write; seconds are rounded down to even.
// Dates before 1980 give 1980-01-01 00:00.
std::uint32_t dateTimeToDosDateTime(const QDateTime& when);
