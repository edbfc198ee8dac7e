// The program's words: every caption, hint and message, looked up by language
// code and key, with English standing in for a missing translation. The main
// window owns one table; the update check also reads it from its worker thread.
// Texts that carry values are filled by formatText, never by printf.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <concepts>
#include <mutex>
#include <stdexcept>
#include <variant>
#include <vector>

// A failed addition (the language already has a text for the key) or a
// translation table file that cannot be read. what() is UTF-8.
class ETextTableError : public std::runtime_error {
public:
    explicit ETextTableError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// One language's texts: key -> text.
using TIndividualLang = QHash<QString, QString>;

// One value for a placeholder of formatText.
class TTextArg {
public:
    template <std::integral T>
    TTextArg(T value) : FValue(static_cast<qint64>(value)) {}
    template <std::floating_point T>
    TTextArg(T value) : FValue(static_cast<double>(value)) {}
    TTextArg(const QString& value) : FValue(value) {}
    TTextArg(const char* utf8) : FValue(QString::fromUtf8(utf8)) {}

    const std::variant<qint64, double, QString>& value() const { return FValue; }

private:
    std::variant<qint64, double, QString> FValue;
};

// The content of a text table: the language tables and the order they were created in.
struct TLangTables {
    QHash<QString, TIndividualLang> FLangDict;
    QStringList FOrder;
};

class TMultiLang {
public:
    // Holds the built-in table of 15 languages.
    TMultiLang();
    ~TMultiLang();
    TMultiLang(const TMultiLang&) = delete;
    TMultiLang& operator=(const TMultiLang&) = delete;

    // The text of `key` in `ALangID`, else the English text when `ALangID` is a
    // known code other than "en", else empty. Codes and keys are case-sensitive;
    // an unknown code yields empty (no fallback). Safe from any thread.
    QString getTranslation(const QString& ALangID, const QString& key) const;

    // Adds one text, creating the language on first use. Throws ETextTableError
    // when the language already has a text for `key`; the earlier text stays.
    void addTranslation(const QString& ALangID, const QString& key, const QString& phrase);

    // Drops every language.
    void clearLanguages();

    // Replaces the whole table with the languages of a translation table file
    // (tab-separated UTF-8, see resources/texts/builtin.tsv). A missing file
    // changes nothing. A file that adds no text brings back the built-in table
    // (and sets yieldedNothing). An unreadable file, one larger than 32 MiB or
    // naming more than 1000 language columns, or a repeated text throws
    // ETextTableError and leaves the table as it was before the call.
    void importTSV(const QString& filename, bool* yieldedNothing = nullptr);

    // Whether a table exists for exactly this code.
    bool isSupported(const QString& ALangID) const;

    // The codes in the order their tables were created (the Language menu's order).
    QStringList languageCodes() const;

    // A copy of one language's texts (empty for an unknown code).
    TIndividualLang languageTable(const QString& ALangID) const;

    // Lookup for a text that carries placeholders: when the language's text has
    // other placeholders than the English one, the English text is used, so a
    // faulty translation can never misread the values. Returns the raw text; fill
    // it with formatText, or use formatTranslation for both steps.
    QString getFormatText(const QString& ALangID, const QString& key) const;

    // getFormatText and formatText in one: the safe way to show a table text with values.
    QString formatTranslation(const QString& ALangID, const QString& key, const std::vector<TTextArg>& args) const;

private:
    void initTranslations();

    mutable std::mutex FLock;   // guards FTables: lookups may come from a worker thread
    TLangTables FTables;
};

// Fills "%d", "%s" and "%.Nf" (N one or two digits) with the arguments in the
// order written; "%%" gives "%". Any other "%" is plain text. A placeholder
// without an argument stays as written, extra arguments are ignored, and an
// argument of another kind is converted (numbers in the C locale). Never reads
// beyond the arguments given, whatever the text holds.
QString formatText(const QString& format, const std::vector<TTextArg>& args);

// The placeholders of a text in order, as written ("%d", "%.4f", "%s").
QStringList textPlaceholders(const QString& text);

