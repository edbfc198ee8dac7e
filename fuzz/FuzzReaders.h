// The readers of outside data as the fuzz targets drive them: one entry per
// reader that takes any bytes, feeds them through the reader the way the
// program meets such data (a file in the data folder, an opened file, a
// download, an HTTP body), writes back what was read and reads that again.
// An entry returns normally for every input; a crash, a sanitizer report, an
// exception the reader does not promise or an input that takes too long is a
// finding. The libFuzzer targets (scripts/fuzz) and the corpus tests
// (tests/fuzz) call the same entries.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TFuzzEntry = void (*)(const std::uint8_t* data, std::size_t size);

struct TFuzzReader {
    const char* Name;        // the target's name and its corpus folder under fuzz/corpus
    TFuzzEntry Entry;
    std::size_t MaxInput;    // the largest input the fuzzer makes for it
};

// Every reader, in a fixed order.
const std::vector<TFuzzReader>& fuzzReaders();
const TFuzzReader* findFuzzReader(std::string_view name);

// An empty folder for one reader's files, made anew on every call under a
// temporary folder that lives as long as the process.
QString freshFuzzFolder(const char* reader);
// Writes the bytes to a file; a failure to write is no finding of the reader
// and ends the process.
void writeFuzzFile(const QString& path, const std::uint8_t* data, std::size_t size);
void writeFuzzFile(const QString& path, std::string_view text);

// A fault the entry itself detects (what was written cannot be read back).
// Raised past every handler: the fuzzer stops on it and keeps the input, a
// corpus test fails with the message.
class EFuzzFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};
[[noreturn]] void fuzzFault(const char* reader, const std::string& what);

// The entries.
void fuzzProjectFile(const std::uint8_t* data, std::size_t size);
void fuzzPrickingIrons(const std::uint8_t* data, std::size_t size);
void fuzzSvgImport(const std::uint8_t* data, std::size_t size);
void fuzzTranslationTable(const std::uint8_t* data, std::size_t size);
void fuzzLeatherCatalog(const std::uint8_t* data, std::size_t size);
void fuzzPartsRepository(const std::uint8_t* data, std::size_t size);
void fuzzBackdropRecord(const std::uint8_t* data, std::size_t size);
void fuzzHttpRequests(const std::uint8_t* data, std::size_t size);
void fuzzHttpWire(const std::uint8_t* data, std::size_t size);
void fuzzLetterStamps(const std::uint8_t* data, std::size_t size);
void fuzzOptionsIni(const std::uint8_t* data, std::size_t size);
