// Every file of the fuzz corpora goes once through its reader's fuzz entry,
// as the fuzz targets feed it (without sanitizers): the seeds, and every
// input that ever found a fault, stay harmless.
#include "FuzzReaders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

class FuzzCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(FuzzCorpus, EveryFileReadsWithoutFault) {
    const TFuzzReader* reader = findFuzzReader(GetParam());
    ASSERT_NE(reader, nullptr);
    const QDir folder(QStringLiteral(KORVEL_FUZZ_CORPUS "/") + QString::fromLatin1(reader->Name));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << folder.path().toStdString();
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The fuzzer cuts longer inputs; a seed must reach it whole.
        EXPECT_LE(static_cast<std::size_t>(bytes.size()), reader->MaxInput);
        try {
            reader->Entry(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(FuzzCorpus, EveryReaderHasACorpusFolder) {
    for (const TFuzzReader& reader : fuzzReaders())
        EXPECT_TRUE(QDir(QStringLiteral(KORVEL_FUZZ_CORPUS "/") + QString::fromLatin1(reader.Name)).exists())
            << reader.Name;
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCorpus,
                         ::testing::Values("project", "irons", "svg", "texts", "catalog", "repository", "backdrop",
                                           "http", "httpwire", "letterstamps", "options"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
