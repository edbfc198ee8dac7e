#include "texts/uMultiLang.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

#include <utility>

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

// Lines end at LF, CR LF or CR.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

// Only the built-in file spells line breaks as "\n" and "\r" (a field cannot
// hold a real one); imported files are taken exactly as they stand.
QString decodeBuiltinEscapes(const QString& field) {
    if (!field.contains(u'\\')) return field;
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

// The code row's fields after the key become the column codes, empty ones
// included, appended to those already known.
void readLanguageCodeRow(const QStringList& fields, QStringList& codes) {
    for (const QString& code : fields) codes.append(code);
}

// Reads a translation table into `into`; returns whether any text was added.
// Throws ETextTableError at the first text that a language already has.
bool readTable(const QByteArray& bytes, bool builtinEscapes, TLangTables& into, const QString& source) {
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    // Bytes that are not UTF-8 become U+FFFD rather than stopping the import.
    const QStringList lines = splitLines(QString::fromUtf8(data));

    QStringList codes;
    bool added = false;
    for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const QString& line = lines[lineIndex];
        if (line.startsWith(u"//")) continue;
        if (line.isEmpty()) continue;
        const QStringList fields = line.split(u'\t', Qt::KeepEmptyParts);
        if (fields.size() < 4) continue;
        const QString& key = fields[1];
        const QStringList texts = fields.mid(2);
        if (key == kCodeRowKey) readLanguageCodeRow(texts, codes);
        if (codes.size() > kMaxLanguageColumns)
            throw ETextTableError(QStringLiteral("Cannot read the translation table \"%1\": it names more than %2 "
                                                 "languages (line %3).")
                                      .arg(source, QString::number(kMaxLanguageColumns), QString::number(lineIndex + 1)));
        for (qsizetype column = 0; column < texts.size(); ++column) {
            if (texts[column].isEmpty() || column >= codes.size()) continue;
            const QString phrase = builtinEscapes ? decodeBuiltinEscapes(texts[column]) : texts[column];
            if (!addTo(into, codes[column], key, phrase)) {
                throw ETextTableError(QStringLiteral("Duplicate text: the language \"%1\" already has a text for "
                                                     "the key \"%2\" (line %3 of %4).")
                                          .arg(codes[column], key, QString::number(lineIndex + 1), source));
            }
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
