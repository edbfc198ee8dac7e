#include "io/uProjectSalvage.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

// Starts the text of a placeholder string; no record of ours or of a JSON text
// from elsewhere that parses starts a string with a zero byte by chance.
constexpr std::string_view kPlaceholderMark("\0salvage:", 9);

constexpr std::array<std::string_view, 5> kProjectKeys = {"meta", "layers", "shapes", "backdrops", "printareas"};

constexpr std::size_t kNone = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What one record of a list is called in a message, and whether a damaged one
// keeps its place as a placeholder (a trace image's record would be written
// back as it was read, so none stands in for it).
// RecordStart: how a record of the list starts in our files, up to its first
// value (a shape `{"id":"`, a layer `{"id":` and a number); a record that
// reads teaches the list's own start instead.
struct TListKind {
    std::string_view Key;
    const char* Record;
    bool Placeholders;
    std::string_view RecordStart;
    int FirstValueQuoted;  // 1: a string, 0: anything else, -1: not known
};
constexpr std::array<TListKind, 4> kLists = {{{"layers", "layer", true, "{\"id\":", 0},
                                              {"shapes", "shape", true, "{\"id\":", 1},
                                              {"backdrops", "trace image", false, "{\"", -1},
                                              {"printareas", "print area", true, "{\"offset\":", -1}}};

// Where our shape records start: a list of shapes whose own key was damaged
// is found by them.
constexpr std::string_view kShapeRecordStart = "{\"id\":\"";

const TListKind* listKind(std::string_view key) {
    for (const TListKind& kind : kLists)
        if (kind.Key == key) return &kind;
    return nullptr;
}

class TSalvageScan {
public:
    explicit TSalvageScan(std::string_view text)
        : T(text), FWorkLeft(4 * text.size() + (std::size_t(1) << 20)) {}

    std::optional<TProjectSalvage> run() {
        static constexpr std::string_view kBom = "\xEF\xBB\xBF";
        if (T.substr(0, kBom.size()) == kBom) P = kBom.size();
        blanks();
        if (P < n() && T[P] == '{') {
            ++P;
        } else if (!resyncTop(P, "at the start of the file")) {
            return std::nullopt;
        }
        bool expectComma = false;
        for (;;) {
            blanks();
            if (P >= n()) {
                FSkipped << QStringLiteral("the file ends at byte %1: what came after is missing").arg(n());
                break;
            }
            if (T[P] == '}') {
                ++P;
                noteTrailingBytes();
                break;
            }
            if (shapesWithoutKey()) {
                emitMember("\"shapes\"", readList(*listKind("shapes"), false));
                FEmitted.insert("shapes");
                FKnownKeySeen = true;
                expectComma = true;
                continue;
            }
            if (expectComma) {
                if (T[P] == ',') {
                    ++P;
                    expectComma = false;
                    continue;
                }
                if (!resyncTop(P, "between the parts of the project")) break;
                expectComma = false;
                continue;
            }
            if (!readMember()) {
                if (!resyncTop(P, "in a part of the project")) break;
                continue;
            }
            expectComma = true;
        }
        // Nothing read (no record, no other part): no project to open.
        if (!FKnownKeySeen || !FReadSomething) return std::nullopt;
        // Whatever was refused is named, by a placeholder or a note.
        if (FSkipped.isEmpty() && FPlaceholders == 0)
            FSkipped << QStringLiteral("the text of the file is not valid JSON as a whole");
        TProjectSalvage salvage;
        salvage.Text = FOut.empty() ? std::string("{}") : FOut + '}';
        salvage.Skipped = std::move(FSkipped);
        return salvage;
    }

private:
    std::string_view T;
    std::size_t P = 0;
    // Bytes that failed attempts may still look at: a damaged stretch is
    // looked at a bounded number of times, whatever the damage.
    std::size_t FWorkLeft;
    std::size_t FLooked = 0;  // how far the last matchEnd looked
    // While a list whose records start alike is read: how they start. A
    // record's text never holds another's start, so a damaged one is given up
    // where the next begins, not after scanning on to the end of the text.
    std::string FStop;
    std::string FOut;
    QStringList FSkipped;
    std::set<std::string, std::less<>> FEmitted;
    bool FKnownKeySeen = false;
    bool FReadSomething = false;  // a record of a list, or a part that is no list
    int FPlaceholders = 0;        // damaged records standing in their lists

    std::size_t n() const { return T.size(); }
    // A shape record at P while the list of shapes has not been met: its key was damaged.
    bool shapesWithoutKey() const {
        return !FEmitted.count("shapes") && T.compare(P, kShapeRecordStart.size(), kShapeRecordStart) == 0;
    }
    std::size_t nextShapeRecord(std::size_t from) const {
        return FEmitted.count("shapes") ? kNone : T.find(kShapeRecordStart, from);
    }
    void blanks() {
        while (P < n() && isBlank(T[P])) ++P;
    }
    void charge(std::size_t bytes) { FWorkLeft = bytes >= FWorkLeft ? 0 : FWorkLeft - bytes; }
    bool exhausted() const { return FWorkLeft == 0; }

    // Where the value at `from` ends by its brackets and quotes alone (one
    // pass, no value built); kNone when the text ends or breaks the nesting
    // first. FLooked: where the look stopped.
    std::size_t matchEnd(std::size_t from) {
        std::size_t i = from;
        auto fail = [&] {
            FLooked = std::min(i + 1, n());
            return kNone;
        };
        if (i >= n()) return fail();
        const char first = T[i];
        if (first == '"') {
            for (++i; i < n(); ++i) {
                const auto c = static_cast<unsigned char>(T[i]);
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    FLooked = i + 1;
                    return i + 1;
                } else if (c < 0x20) {
                    return fail();
                }
            }
            return fail();
        }
        if (first == '{' || first == '[') {
            std::string closers;
            bool inString = false;
            for (; i < n(); ++i) {
                const auto c = static_cast<unsigned char>(T[i]);
                // The start of the list's next record: no record reaches into it.
                if (c == '{' && i > from && !FStop.empty() && T.compare(i, FStop.size(), FStop) == 0) return fail();
                if (inString) {
                    if (c == '\\') ++i;
                    else if (c == '"') inString = false;
                    else if (c < 0x20) return fail();
                    continue;
                }
                switch (c) {
                case '"': inString = true; break;
                case '{':
                case '[':
                    if (closers.size() >= std::size_t(jsonio::kMaxParseDepth)) return fail();
                    closers.push_back(c == '{' ? '}' : ']');
                    break;
                case '}':
                case ']':
                    if (closers.empty() || closers.back() != char(c)) return fail();
                    closers.pop_back();
                    if (closers.empty()) {
                        FLooked = i + 1;
                        return i + 1;
                    }
                    break;
                default:
                    if (c < 0x20 && !isBlank(char(c))) return fail();
                }
            }
            return fail();
        }
        while (i < n() && !isBlank(T[i]) && T[i] != ',' && T[i] != ']' && T[i] != '}') {
            if (static_cast<unsigned char>(T[i]) < 0x20) return fail();
            ++i;
        }
        if (i == from) return fail();
        FLooked = i;
        return i;
    }

    // The end of the value at `from` when the parser takes it whole; kNone
    // otherwise, and what was looked at is charged.
    std::size_t readableEnd(std::size_t from) {
        if (exhausted()) return kNone;
        const std::size_t end = matchEnd(from);
        if (end == kNone) {
            charge(FLooked - from);
            return kNone;
        }
        if (!jsonio::parse(T.substr(from, end - from))) {
            charge(end - from);
            return kNone;
        }
        return end;
    }

    void emitMember(std::string_view keyToken, std::string_view value) {
        FOut += FOut.empty() ? '{' : ',';
        FOut.append(keyToken);
        FOut += ':';
        FOut.append(value);
    }

    // Why the bytes from..to could not be read, in a few words.
    QString causeOf(std::size_t from, std::size_t to) const {
        const std::string_view stretch = T.substr(from, to - from);
        if (stretch.find('\0') != kNone) return QStringLiteral("zero bytes in it");
        if (to >= n()) return QStringLiteral("the file ends inside it");
        return QStringLiteral("damaged text");
    }

    QString bytesText(std::size_t from, std::size_t to) const {
        return QStringLiteral("bytes %1-%2 of the file").arg(from).arg(std::max(from, to) - (to > from ? 1 : 0));
    }

    void noteTrailingBytes() {
        std::size_t i = P;
        while (i < n() && isBlank(T[i])) ++i;
        if (i >= n()) return;
        const bool zeros = T.find_first_not_of(std::string_view("\0", 1), i) == kNone;
        FSkipped << QStringLiteral("%1 %2after the end of the project (%3) were left out")
                        .arg(n() - i)
                        .arg(zeros ? QStringLiteral("zero bytes ") : QStringLiteral("bytes "))
                        .arg(bytesText(i, n()));
        P = n();
    }

    // The next top-level key not read yet, at `from` or later, as `,"key":`
    // (or `{"key":`), P then on its quote; or, while no list of shapes was
    // met, the next shape record, P then on it. Names the bytes stepped over.
    bool resyncTop(std::size_t from, const char* where) {
        std::size_t target = kNone;
        for (std::string_view key : kProjectKeys) {
            if (FEmitted.count(key)) continue;
            for (const char lead : {',', '{'}) {
                const std::string pattern = std::string(1, lead) + '"' + std::string(key) + "\":";
                const std::size_t at = T.find(pattern, from);
                if (at != kNone) target = std::min(target, at + 1);
            }
        }
        target = std::min(target, nextShapeRecord(from));
        if (target == kNone || exhausted()) {
            if (from < n())
                FSkipped << QStringLiteral("%1 (%2, %3) could not be read").arg(bytesText(from, n()), where, causeOf(from, n()));
            P = n();
            return false;
        }
        if (target > from)
            FSkipped << QStringLiteral("%1 (%2, %3) were left out").arg(bytesText(from, target), where, causeOf(from, target));
        P = target;
        return true;
    }

    // One member at P ("key":value); false (P unchanged) when it cannot be read.
    bool readMember() {
        const std::size_t start = P;
        if (T[P] != '"') return false;
        const std::size_t keyEnd = matchEnd(P);
        if (keyEnd == kNone || keyEnd - P > 64) return false;
        const std::string_view keyToken = T.substr(P, keyEnd - P);
        const std::optional<TJson> key = jsonio::parse(keyToken);
        if (!key || !key->is_string()) return false;
        const std::string name = key->get<std::string>();
        P = keyEnd;
        blanks();
        if (P >= n() || T[P] != ':') {
            P = start;
            return false;
        }
        ++P;
        blanks();
        if (std::find(kProjectKeys.begin(), kProjectKeys.end(), name) != kProjectKeys.end()) FKnownKeySeen = true;
        const TListKind* list = listKind(name);
        if (list && P < n() && T[P] == '[' && !FEmitted.count(name)) {
            FEmitted.insert(name);
            emitMember(keyToken, readList(*list, true));
            return true;
        }
        const std::size_t end = readableEnd(P);
        if (end == kNone) {
            FSkipped << QStringLiteral("the part \"%1\" (from byte %2) could not be read (%3)")
                            .arg(QString::fromStdString(name))
                            .arg(start)
                            .arg(causeOf(P, std::min(n(), FLooked)));
            P = start + 1;
            return false;
        }
        FEmitted.insert(name);
        emitMember(keyToken, T.substr(P, end - P));
        FReadSomething = true;
        P = end;
        return true;
    }

    // How a record of a list starts: its text up to its first value, and
    // whether that value is a string.
    struct TRecordStart {
        std::string Text;
        int FirstValueQuoted = -1;
        bool matches(std::string_view text, std::size_t at) const {
            if (text.compare(at, Text.size(), Text) != 0) return false;
            if (FirstValueQuoted < 0) return true;
            const std::size_t value = at + Text.size();
            return value < text.size() && (text[value] == '"') == (FirstValueQuoted == 1);
        }
    };

    // Where the list ends and the next part begins, found from `from` on
    // while the list's own end was damaged: the next top-level key (P on the
    // bracket before it, or on the comma) or, in a list other than the
    // shapes', the next shape record while no list of shapes was met.
    std::size_t nextListEnd(std::size_t from, std::string_view listKey) const {
        std::size_t at = kNone;
        for (std::string_view key : kProjectKeys) {
            if (key == listKey || FEmitted.count(key)) continue;
            const std::size_t found = T.find(",\"" + std::string(key) + "\":", from);
            if (found != kNone) at = std::min(at, found > from && T[found - 1] == ']' ? found - 1 : found);
        }
        if (listKey != "shapes") at = std::min(at, nextShapeRecord(from));
        return at;
    }

    // From `from` on, the next record that reads (P on it; true), or the end
    // of the list (P on what follows it; false). `lost`: the record starts
    // met on the way that did not read.
    bool resyncList(std::size_t from, const TRecordStart& start, std::string_view listKey, int& lost) {
        const std::size_t listEnd = nextListEnd(from, listKey);
        for (std::size_t s = from;;) {
            std::size_t candidate = exhausted() ? kNone : T.find(start.Text, s);
            while (candidate != kNone && !start.matches(T, candidate)) candidate = T.find(start.Text, candidate + 1);
            if (candidate == kNone || (listEnd != kNone && listEnd < candidate)) {
                P = listEnd != kNone ? listEnd : n();
                return false;
            }
            if (readableEnd(candidate) != kNone) {
                P = candidate;
                return true;
            }
            ++lost;
            s = candidate + 1;
        }
    }

    // The records of a list, each that reads as it stands: at P its '[' (or,
    // for a list of shapes whose key was damaged, its first record). P ends
    // after the list, on what follows a damaged end, or at the end of the text.
    std::string readList(const TListKind& kind, bool atBracket) {
        if (atBracket) ++P;
        std::string out = "[";
        int index = 0;
        TRecordStart start{std::string(kind.RecordStart), kind.FirstValueQuoted};
        bool learnt = false;
        const bool specificStart = kind.RecordStart.size() > 2;
        FStop = specificStart ? start.Text : std::string();
        struct TClearStop {
            std::string& Stop;
            ~TClearStop() { Stop.clear(); }
        } clearStop{FStop};
        bool expectComma = false;
        auto add = [&](std::string_view element) {
            if (out.size() > 1) out += ',';
            out.append(element);
        };
        // Bytes from..to stepped over: each record start among them that did
        // not read is a record left out where it stood; bytes that hold none
        // are named on their own.
        auto stepOver = [&](std::size_t from, std::size_t to, int lost) {
            const QString bytes = bytesText(from, to);
            const QString cause = causeOf(from, to);
            if (lost == 0) {
                const QString place = index == 0 ? QStringLiteral("before the first %1").arg(QLatin1String(kind.Record))
                                                 : QStringLiteral("after %1 %2").arg(QLatin1String(kind.Record)).arg(index - 1);
                FSkipped << QStringLiteral("%1 %2 (%3) were left out").arg(bytes, place, cause);
                return;
            }
            const QString why = QStringLiteral("%1 could not be read (%2)").arg(bytes, cause);
            for (int k = 0; k < lost; ++k, ++index) {
                if (kind.Placeholders) {
                    add(jsonio::write(TJson(std::string(kPlaceholderMark) + why.toStdString())));
                    ++FPlaceholders;
                }
                else
                    FSkipped << QStringLiteral("%1 %2: %3").arg(QLatin1String(kind.Record)).arg(index).arg(why);
            }
        };
        for (;;) {
            blanks();
            if (P >= n()) {
                FSkipped << QStringLiteral("the file ends at byte %1, inside the list \"%2\": what came after is missing")
                                .arg(n())
                                .arg(QLatin1String(kind.Key.data(), qsizetype(kind.Key.size())));
                break;
            }
            if (T[P] == ']') {
                ++P;
                break;
            }
            if (expectComma && T[P] == ',') {
                ++P;
                expectComma = false;
                continue;
            }
            const std::size_t from = P;
            if (!expectComma) {
                const std::size_t end = readableEnd(P);
                if (end != kNone) {
                    const std::string_view element = T.substr(P, end - P);
                    add(element);
                    FReadSomething = true;
                    if (!learnt && element.size() > 2 && element[0] == '{' && element[1] == '"') {
                        const std::size_t colon = element.find("\":");
                        if (colon != kNone && colon < 40 && colon + 2 < element.size()) {
                            start = {std::string(element.substr(0, colon + 2)), element[colon + 2] == '"' ? 1 : 0};
                            // Records laid out otherwise may nest objects that start alike.
                            if (start.Text != kind.RecordStart) FStop.clear();
                            learnt = true;
                        }
                    }
                    ++index;
                    P = end;
                    expectComma = true;
                    continue;
                }
            }
            // A damaged stretch: on to the next record that reads, or the list's end.
            int lost = 0;
            const bool more = resyncList(from + 1, start, kind.Key, lost);
            // The record begun where the damage was met is lost too, when one began there.
            if (!expectComma && T[from] == '{') ++lost;
            else if (expectComma && T.find('{', from) < P) lost = std::max(lost, 1);
            stepOver(from, P, lost);
            if (!more) {
                // The list's end was damaged: what follows it is read by the caller.
                if (P < n() && T[P] == ']') ++P;
                break;
            }
            expectComma = false;
        }
        out += ']';
        return out;
    }
};

} // namespace

std::optional<TProjectSalvage> salvageProjectText(std::string_view text) { return TSalvageScan(text).run(); }

std::optional<std::string> salvagePlaceholderReason(const TJson& element) {
    if (!element.is_string()) return std::nullopt;
    const std::string& text = element.get_ref<const std::string&>();
    if (text.compare(0, kPlaceholderMark.size(), kPlaceholderMark) != 0) return std::nullopt;
    return text.substr(kPlaceholderMark.size());
}
