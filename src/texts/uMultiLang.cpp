#include "texts/uMultiLang.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

// Resources compiled into a static library are registered only by an explicit
// call, and the call must name the resource file from the global namespace.
static void initTextResources() { Q_INIT_RESOURCE(texts); }

namespace {

constexpr char16_t kCodeRowKey[] = u"two-letter-codes";
// Far beyond any table a translator makes; a bigger file is no translation table.
constexpr qint64 kMaxTableFileBytes = 32LL * 1024 * 1024;
constexpr qsizetype kMaxLanguageColumns = 1000;
// QStringLiteral keeps the lookup free of allocations.
QString englishCode() { return QStringLiteral("en"); }

// Adds a text, creating the language on first use; false when the language
// already has a text for the key (nothing changes then).
bool addTo(TLangTables& tables, const QString& ALangID, const QString& key, const QString& phrase) {
    auto lang = tables.FLangDict.find(ALangID);
    if (lang == tables.FLangDict.end()) {
        lang = tables.FLangDict.insert(ALangID, TIndividualLang());
        tables.FOrder.append(ALangID);
    }
    if (lang->contains(key)) return false;
    lang->insert(key, phrase);
    return true;
}

const QString* findText(const TLangTables& tables, const QString& ALangID, const QString& key) {
    const auto lang = tables.FLangDict.constFind(ALangID);
    if (lang == tables.FLangDict.cend()) return nullptr;
    const auto text = lang->constFind(key);
    return text == lang->cend() ? nullptr : &*text;
}

// The text of the key in the language, with the English fallback for a known
// language; null when there is none.
const QString* findWithFallback(const TLangTables& tables, const QString& ALangID, const QString& key) {
    const auto lang = tables.FLangDict.constFind(ALangID);
    if (lang == tables.FLangDict.cend()) return nullptr;
    const auto text = lang->constFind(key);
    if (text != lang->cend()) return &*text;
    if (ALangID == u"en") return nullptr;
    return findText(tables, englishCode(), key);
}

// Only the built-in file spells line breaks as "\\n" and "\\r" (a field cannot
// hold a real one); imported files are taken exactly as they stand.
QString decodeBuiltinEscapes(QStringView field) {
    if (!field.contains(u'\\')) return field.toString();
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == u'\\' && i + 1 < field.size()) {
            const QChar e = field[i + 1];
            if (e == u'n' || e == u'r' || e == u'\\') {
                out += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : QChar(u'\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Reads a translation table into `into` (a table of its own, filled here);
// returns whether any text was added. Throws ETextTableError at the first
// text that a language already has. Lines end at LF, CR LF or CR; the fields
// are looked at where they stand in the text, and only the texts kept
// become strings of their own.
bool readTable(const QByteArray& bytes, bool builtinEscapes, TLangTables& into, const QString& source) {
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    // Bytes that are not UTF-8 become U+FFFD rather than stopping the import.
    const QString text = QString::fromUtf8(data);
    const QStringView all(text);

    QStringList codes;
    // Per column, the language's table; found again whenever a language is added.
    std::vector<TIndividualLang*> columnTables;
    qsizetype languagesSeen = -1;
    std::vector<QStringView> fields;
    bool added = false;
    qsizetype lineIndex = 0;
    for (qsizetype start = 0, n = all.size(); start < n; ++lineIndex) {
        qsizetype end = start;
        while (end < n && all[end] != u'\n' && all[end] != u'\r') ++end;
        const QStringView line = all.sliced(start, end - start);
        start = end + (end + 1 < n && all[end] == u'\r' && all[end + 1] == u'\n' ? 2 : 1);

        if (line.isEmpty() || line.startsWith(u"//")) continue;
        fields.clear();
        for (qsizetype from = 0;;) {
            const qsizetype tab = line.indexOf(u'\t', from);
            fields.push_back(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
            if (tab < 0) break;
            from = tab + 1;
        }
        if (fields.size() < 4) continue;
        const QStringView key = fields[1];
        const std::size_t textCount = fields.size() - 2;
        if (key == QStringView(kCodeRowKey))
            for (std::size_t column = 0; column < textCount; ++column) codes.append(fields[2 + column].toString());
        if (codes.size() > kMaxLanguageColumns)
            throw ETextTableError(QStringLiteral("Cannot read the translation table \"%1\": it names more than %2 "
                                                 "languages (line %3).")
                                      .arg(source, QString::number(kMaxLanguageColumns), QString::number(lineIndex + 1)));
        QString keyText;
        for (std::size_t column = 0; column < textCount; ++column) {
            const QStringView field = fields[2 + column];
            if (field.isEmpty() || qsizetype(column) >= codes.size()) continue;
            if (languagesSeen != into.FLangDict.size() || columnTables.size() != std::size_t(codes.size())) {
                columnTables.assign(std::size_t(codes.size()), nullptr);
                languagesSeen = into.FLangDict.size();
            }
            TIndividualLang*& table = columnTables[column];
            if (!table) {
                auto lang = into.FLangDict.find(codes[column]);
                if (lang == into.FLangDict.end()) {
                    lang = into.FLangDict.insert(codes[column], TIndividualLang());
                    into.FOrder.append(codes[column]);
                    // Adding a language may move the others' tables.
                    columnTables.assign(std::size_t(codes.size()), nullptr);
                    languagesSeen = into.FLangDict.size();
                }
                table = &*lang;
            }
            if (keyText.isNull()) keyText = key.toString();
            // Every text kept is non-empty, so an empty slot is a new one.
            QString& slot = (*table)[keyText];
            if (!slot.isNull()) {
                throw ETextTableError(QStringLiteral("Duplicate text: the language \"%1\" already has a text for "
                                                     "the key \"%2\" (line %3 of %4).")
                                          .arg(codes[column], keyText, QString::number(lineIndex + 1), source));
            }
            slot = builtinEscapes ? decodeBuiltinEscapes(field) : field.toString();
            added = true;
        }
    }
    return added;
}

// Parsed once and shared: every table starts as a cheap copy of it.
const TLangTables& builtinTables() {
    static const TLangTables tables = [] {
        initTextResources();
        const QString name = QStringLiteral(":/texts/builtin.tsv");
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) throw ETextTableError(QStringLiteral("The built-in text table is missing."));
        TLangTables result;
        readTable(file.readAll(), true, result, name);
        return result;
    }();
    return tables;
}

} // namespace

TMultiLang::TMultiLang() { initTranslations(); }

TMultiLang::~TMultiLang() = default;

void TMultiLang::initTranslations() {
    TLangTables fresh = builtinTables();
    std::lock_guard guard(FLock);
    std::swap(FTables, fresh);
}

QString TMultiLang::getTranslation(const QString& ALangID, const QString& key) const {
    std::lock_guard guard(FLock);
    const QString* text = findWithFallback(FTables, ALangID, key);
    return text ? *text : QString();
}

void TMultiLang::addTranslation(const QString& ALangID, const QString& key, const QString& phrase) {
    std::lock_guard guard(FLock);
    if (!addTo(FTables, ALangID, key, phrase)) {
        throw ETextTableError(
            QStringLiteral("Duplicate text: the language \"%1\" already has a text for the key \"%2\".").arg(ALangID, key));
    }
}

void TMultiLang::clearLanguages() {
    TLangTables old;
    {
        std::lock_guard guard(FLock);
        std::swap(FTables, old);
    }
}

void TMultiLang::importTSV(const QString& filename, bool* yieldedNothing) {
    if (yieldedNothing) *yieldedNothing = false;
    const QFileInfo info(filename);
    if (!info.exists()) return;
    if (info.isFile() && info.size() > kMaxTableFileBytes)
        throw ETextTableError(QStringLiteral("Cannot read the translation table \"%1\": it is larger than %2 MiB.")
                                  .arg(filename, QString::number(kMaxTableFileBytes / (1024 * 1024))));
    QFile file(filename);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        throw ETextTableError(QStringLiteral("Cannot read the translation table \"%1\": %2")
                                  .arg(filename, info.isDir() ? QStringLiteral("it is a folder") : file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw ETextTableError(QStringLiteral("Cannot read the translation table \"%1\": %2").arg(filename, file.errorString()));
    }

    // Built aside and swapped in whole, so a faulty file never leaves a half-filled
    // table behind and a lookup from another thread never sees one.
    TLangTables fresh;
    if (!readTable(bytes, false, fresh, filename)) {
        fresh = builtinTables();
        if (yieldedNothing) *yieldedNothing = true;
    }
    std::lock_guard guard(FLock);
    std::swap(FTables, fresh);
}

bool TMultiLang::isSupported(const QString& ALangID) const {
    std::lock_guard guard(FLock);
    return FTables.FLangDict.contains(ALangID);
}

QStringList TMultiLang::languageCodes() const {
    std::lock_guard guard(FLock);
    return FTables.FOrder;
}

TIndividualLang TMultiLang::languageTable(const QString& ALangID) const {
    std::lock_guard guard(FLock);
    return FTables.FLangDict.value(ALangID);
}

QString TMultiLang::getFormatText(const QString& ALangID, const QString& key) const {
    QString text;
    QString english;
    {
        std::lock_guard guard(FLock);
        if (const QString* found = findWithFallback(FTables, ALangID, key)) text = *found;
        if (const QString* found = findText(FTables, englishCode(), key)) english = *found;
    }
    if (!text.isEmpty() && !english.isEmpty() && textPlaceholders(text) != textPlaceholders(english)) return english;
    return text;
}

QString TMultiLang::formatTranslation(const QString& ALangID, const QString& key,
                                      const std::vector<TTextArg>& args) const {
    return formatText(getFormatText(ALangID, key), args);
}
