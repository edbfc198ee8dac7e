// The placeholder filler for table texts. Texts come from translators and from
// files the user imports, so the filler understands only the three forms the
// English texts use and treats everything else as plain text.
#include "texts/uMultiLang.h"

#include "platform/NumberText.h"

namespace {

// Only Integer, String and Fixed take an argument. Percent stands for "%%", and None marks a "%"
// that begins nothing known.
enum class TPlaceholderKind { None, Percent, Integer, String, Fixed };

struct TPlaceholder {
    TPlaceholderKind kind = TPlaceholderKind::None;
    // One by default, so a scan that meets a lone "%" still moves forward a character.
    qsizetype length = 1;   // characters from the "%"
    int decimals = 0;       // for Fixed
};

// ASCII digits only: QChar::isDigit also accepts digits of other scripts, for which subtracting
// u'0' gives no usable value.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// What stands at `at`, which holds a "%".
TPlaceholder placeholderAt(const QString& text, qsizetype at) {
    const qsizetype n = text.size();
    if (at + 1 >= n) return {};
    const QChar next = text[at + 1];
    if (next == u'%') return {TPlaceholderKind::Percent, 2, 0};
    if (next == u'd') return {TPlaceholderKind::Integer, 2, 0};
    if (next == u's') return {TPlaceholderKind::String, 2, 0};
    if (next != u'.') return {};
    qsizetype i = at + 2;
    int decimals = 0;
    int digits = 0;
    // Stops after two digits. "%.12f" gives decimals 12 and length 5; in "%.123f" the scan halts
    // at the "3", which is not "f", so the "%" is plain text.
    while (i < n && isDigit(text[i]) && digits < 2) {
        decimals = decimals * 10 + (text[i].unicode() - u'0');
        ++i;
        ++digits;
    }
    if (digits == 0 || i >= n || text[i] != u'f') return {};
    return {TPlaceholderKind::Fixed, i + 1 - at, decimals};
}

// Numbers in the program's one number format: "." whatever the locale.
QString fixedText(double value, int decimals) { return QString::fromStdString(numtext::formatFixed(value, decimals)); }

QString render(const TPlaceholder& placeholder, const TTextArg& arg) {
    const auto& value = arg.value();
    // A string goes in unchanged whatever the placeholder, even for "%d" or "%.2f".
    if (const QString* text = std::get_if<QString>(&value)) return *text;
    const bool isInteger = std::holds_alternative<qint64>(value);
    const qint64 integer = isInteger ? std::get<qint64>(value) : 0;
    const double real = isInteger ? static_cast<double>(integer) : std::get<double>(value);
    switch (placeholder.kind) {
    case TPlaceholderKind::Integer:
        return isInteger ? QString::number(integer) : fixedText(real, 0);
    case TPlaceholderKind::Fixed:
        return fixedText(real, placeholder.decimals);
    // Serves "%s" given a number; formatText handles None and Percent itself and never passes them
    // here.
    default:
        return isInteger ? QString::number(integer) : QString::fromStdString(numtext::formatGeneral(real, 15));
    }
}

} // namespace

QString formatText(const QString& format, const std::vector<TTextArg>& args) {
    QString out;
    out.reserve(format.size() + 16);
    std::size_t nextArg = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] != u'%') {
            out += format[i++];
            continue;
        }
        const TPlaceholder placeholder = placeholderAt(format, i);
        switch (placeholder.kind) {
        case TPlaceholderKind::None:
            out += format[i];
            break;
        case TPlaceholderKind::Percent:
            out += u'%';
            break;
        default:
            // nextArg moves only when a placeholder takes a value: "%d of %s" with the single
            // argument 3 gives "3 of %s". Inserted text is not scanned again, so a "%" inside an
            // argument stays as it is.
            if (nextArg < args.size()) out += render(placeholder, args[nextArg++]);
            else out += QStringView(format).mid(i, placeholder.length);
        }
        i += placeholder.length;
    }
    return out;
}

QStringList textPlaceholders(const QString& text) {
    QStringList result;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        const TPlaceholder placeholder = placeholderAt(text, i);
        // "%%" is left out because it takes no argument: "%d%% of %s" gives "%d" and "%s". Callers
        // compare these lists, so order and decimals count, and "%.2f" does not match "%.3f".
        if (placeholder.kind != TPlaceholderKind::None && placeholder.kind != TPlaceholderKind::Percent) {
            result.append(text.mid(i, placeholder.length));
        }
        i += placeholder.length;
    }
    return result;
}
