/*
 * Works out the size and stamp usage of a text, reads the editor grid into stamps and builds the
 * guide frame. A calculation cuts the text into lines and the lines into characters, then looks
 * each character up in the set. The tallies live on the set's own stamps, so a calculation changes
 * the set it is given, and the closing usage list is read back from there. A space is held as " "
 * in a stamp but typed and shown as SPACE, so the grid reader and the report translate between the
 * two.
 */
#include "generators/uLetterStampCalc.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace {

QString mm2(double value) { return QString::number(value, 'f', 2) + QStringLiteral("mm"); }

// The characters of a text, a character being one code point (a surrogate
// pair stays one character).
QStringList characters(const QString& text) {
    QStringList out;
    for (int i = 0; i < text.size(); ++i) {
        // The bounds test keeps a high surrogate at the very end from reading past the text; an
        // unpaired surrogate counts as one character of its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(text.mid(i, 2));
            ++i;
        } else {
            out.append(text.mid(i, 1));
        }
    }
    return out;
}

} // namespace

QStringList letterStampTextLines(const QString& text) {
    if (text.isEmpty()) return {};
    // CR LF stands first in the pattern so that the pair is one break; with CR tried first, a
    // blank line would appear between the two.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r|\u2029")));
    // Drops one empty line at most: "A" with one break after it is one line, with two breaks it is
    // two, the second blank.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

QString letterStampGridLetter(const QString& letter) {
    return letter == QLatin1String(" ") ? QStringLiteral("SPACE") : letter;
}

TLetterStampReport calcLetterStamps(TLS_FontSet& set, const QString& text, double letterHeight, double gap) {
    TLetterStampReport report;
    // addCount only adds to the counts, so without this the previous calculation's uses would be
    // included.
    set.clearUsedCount();
    const QStringList lines = letterStampTextLines(text);
    int stampedLines = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const QStringList chars = characters(lines[n]);
        report.Lines << QStringLiteral("<LINE #%1>").arg(n + 1)
                     << QStringLiteral("# of letters=%1").arg(chars.size());
        float total = 0.0f;
        bool stamped = false;
        for (const QString& c : chars) {
            // A character without a stamp is reported and adds no width. A space is looked up like
            // the others, so it needs a stamp too.
            if (const TLetterStamp* stamp = set.addCount(c)) {
                total += stamp->FWidth;
                stamped = true;
            } else {
                report.Lines << QStringLiteral("Letter ") + c + QStringLiteral(" is not registered.");
            }
        }
        report.Lines << QStringLiteral("Total: ") + mm2(total) << QString();
        if (stamped) {
            ++stampedLines;
            report.Width = std::max(report.Width, total);
        }
    }
    // Three stamped lines of height 7 with gap 2 give 3 * 7 + 2 * 2 = 25. Without the test, zero
    // stamped lines would give minus one gap.
    const double height = stampedLines >= 1 ? stampedLines * letterHeight + (stampedLines - 1) * gap : 0.0;
    report.Height = static_cast<float>(height);
    report.Lines << QString(33, QLatin1Char('-'))
                 << QStringLiteral("Size: ") + mm2(report.Width) + QStringLiteral(" x ") + mm2(report.Height);
    for (const auto& stamp : set.FLetterStamps) {
        if (stamp->FUsedCount <= 0) continue;
        QString line = QStringLiteral("[") + letterStampGridLetter(stamp->FLetter) + QStringLiteral("]=") +
                       QString::number(stamp->FUsedCount);
        // The shortfall is shown as a negative number: 5 owned and 7 used gives "(-2)".
        if (stamp->FUsedCount > stamp->FQuantity)
            line += QStringLiteral(" (%1)").arg(stamp->FQuantity - stamp->FUsedCount);
        report.Lines << line;
    }
    return report;
}

QStringList letterStampDefaultLetters() {
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QLatin1Char(c));
    for (char c = 'a'; c <= 'z'; ++c) letters << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c) letters << QString(QLatin1Char(c));
    // The string_view leaves out the literal's closing NUL, which a loop over the bare array would
    // add as a letter.
    for (const char c : std::string_view("~!@#$%^&*()-+_=[]{}\\|:;'\",./<>?")) letters << QString(QLatin1Char(c));
    letters << QStringLiteral("SPACE");
    return letters;
}

bool readLetterStampGrid(const std::vector<TLetterStampGridRow>& rows,
                         std::vector<std::unique_ptr<TLetterStamp>>& stamps, QString& error) {
    stamps.clear();
    std::set<QString> seen;
    for (const TLetterStampGridRow& row : rows) {
        if (row.Letter.isEmpty()) continue;
        // The whole word is compared before the cut to one character; otherwise SPACE would become
        // "S".
        const QString letter =
            row.Letter == QLatin1String("SPACE") ? QStringLiteral(" ") : characters(row.Letter).value(0);
        // Repeats are dropped before their numbers are read, so a bad quantity or width in a
        // repeated row raises no error.
        if (!seen.insert(letter).second) continue;
        bool ok = false;
        const int quantity = row.Quantity.trimmed().toInt(&ok);
        if (!ok) {
            error = QStringLiteral("'%1' is not a valid integer value").arg(row.Quantity);
            stamps.clear();
            return false;
        }
        const double width = row.Width.trimmed().toDouble(&ok);  // QString::toDouble reads "." whatever the locale
        if (!ok || !std::isfinite(width)) {
            error = QStringLiteral("'%1' is not a valid floating point value").arg(row.Width);
            stamps.clear();
            return false;
        }
        auto stamp = std::make_unique<TLetterStamp>();
        stamp->FLetter = letter;
        stamp->FQuantity = quantity;
        stamp->FWidth = static_cast<float>(width);
        stamps.push_back(std::move(stamp));
    }
    return true;
}

TGeneratedShapes makeLetterStampFrame(TPointF origin, TPointF size, const TGeneratorStyle& style, int groupId,
                                      const TShapeIdSource& ids) {
    const float w = size.X, h = size.Y;
    const TPointF corners[4] = {origin, origin + TPointF(w, 0.0f), origin + TPointF(w, h), origin + TPointF(0.0f, h)};
    TGeneratedShapes lines;
    for (int i = 0; i < 4; ++i) {
        // The modulo joins the last corner back to the first, so the fourth line closes the frame.
        auto line = newLineShape(style, ids(), corners[i], corners[(i + 1) % 4]);
        line->SetSelected(true);
        line->setField(line->FGroupID, groupId);
        lines.push_back(std::move(line));
    }
    return lines;
}
