#include "settings/MathExpParser.h"

#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// Searched in this order; "(" and ")" are in the table so that the one lookup
// also tells brackets from unknown characters.
constexpr TOperatorRec kOperators[] = {
    {'^', 4, asRight}, {'*', 3, asLeft}, {'/', 3, asLeft}, {'+', 2, asLeft},
    {'-', 2, asLeft},  {'(', 1, asNone}, {')', 1, asNone},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string withoutBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!isBlank(c)) out += c;
    return out;
}

// ASCII only: the names are ASCII, and other bytes must stay as they are so
// that they still fail as unknown characters.
std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "--" reads as "+", left to right and without overlap: 5--3 is 5+3.
std::string doubleMinusAsPlus(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            out += '+';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

TExpressionParser::TExpressionParser(char decimalSeparator, int maxDecimals) : FDecimalSeperator('.'), FMaxDec(maxDecimals) {
    setDecimalSeparator(decimalSeparator);
}

void TExpressionParser::setDecimalSeparator(char decimalSeparator) {
    const bool clashes = isDigit(decimalSeparator) || isBlank(decimalSeparator) ||
                         std::string_view("^*/+-()").find(decimalSeparator) != std::string_view::npos ||
                         (decimalSeparator >= 'A' && decimalSeparator <= 'Z') ||
                         (decimalSeparator >= 'a' && decimalSeparator <= 'z') || decimalSeparator == '\0';
    if (clashes) throw std::invalid_argument("decimal separator clashes with the expression syntax");
    FDecimalSeperator = decimalSeparator;
}

TOperatorRec TExpressionParser::findOperator(char c) {
    for (const TOperatorRec& rec : kOperators)
        if (rec.iOperator == c) return rec;
    throw EExpressionError("Invalid operator!");
}

double TExpressionParser::ParseExpressionToFloat(std::string_view text) const {
    // Blanks go first, so " -5" is read like "-5".
    std::string s = withoutBlanks(text);
    // Only a leading minus negates; anywhere else it is the two-operand one.
    if (!s.empty() && s.front() == '-') s = '0' + s;
    return evaluate(s, 0);
}

std::string TExpressionParser::ParseExpressionToString(std::string_view text) const {
    const double value = evaluate(text, 0);
    // Optional digits only: at most FMaxDec decimals, halves away from zero,
    // no trailing zeros, no zero before the point.
    const int decimals = FMaxDec < 0 ? 0 : (FMaxDec > 17 ? 17 : FMaxDec);
    const double scale = std::pow(10.0, decimals);
    std::string s;
    if (std::fabs(value) * scale < 9007199254740992.0) {  // 2^53: the product is still exact enough to round
        const auto scaled = rounding::roundHalfAwayFromZero(value * scale);
        s = numtext::formatFixed(static_cast<double>(scaled) / scale, decimals);
    } else {
        s = numtext::formatFixed(value, decimals);
    }
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    const std::size_t digitsStart = s[0] == '-' ? 1 : 0;
    if (s.size() > digitsStart + 1 && s[digitsStart] == '0' && s[digitsStart + 1] == '.') s.erase(digitsStart, 1);
    if (s == "-0" || s.empty()) s.assign(1, '0');
    for (char& c : s)
        if (c == '.') c = FDecimalSeperator;
    return s;
}

std::string TExpressionParser::infixToPostfix(std::string_view text) const { return infixToPostfix(text, 0); }

std::string TExpressionParser::infixToPostfix(std::string_view text, int depth) const {
    if (depth > kMaxCallDepth) throw EExpressionError("Calls nested too deeply");
    std::string s = doubleMinusAsPlus(withoutBlanks(text));
    s = asciiUpper(std::move(s));
    s = expandSqrtCalls(std::move(s), depth);
    s = expandSqrCalls(std::move(s), depth);

    std::string output;
    std::string number;
    std::vector<TOperatorRec> stack;
    auto endNumber = [&] {
        if (number.empty()) return;
        output += number;
        output += ' ';
        number.clear();
    };
    auto popToOutput = [&] {
        output += stack.back().iOperator;
        output += ' ';
        stack.pop_back();
    };

    for (char c : s) {
        if (isDigit(c) || c == FDecimalSeperator) {
            number += c;
            continue;
        }
        // Anything outside the grammar fails here: silently skipping it would
        // turn "2x3" into 23 and "1,5" into 15.
        const TOperatorRec rec = findOperator(c);
        endNumber();
        if (c == '(') {
            stack.push_back(rec);
        } else if (c == ')') {
            while (!stack.empty() && stack.back().iOperator != '(') popToOutput();
            if (stack.empty()) throw EExpressionError("Missing '('");
            stack.pop_back();
        } else {
            // Shunting-yard: a left-associative operator first releases those of
            // equal or higher precedence, a right-associative one only higher.
            while (!stack.empty() && stack.back().iOperator != '(' &&
                   (stack.back().Precedence > rec.Precedence ||
                    (stack.back().Precedence == rec.Precedence && rec.associativity == asLeft)))
                popToOutput();
            stack.push_back(rec);
        }
    }
    endNumber();
    while (!stack.empty()) {
        if (stack.back().iOperator == '(') throw EExpressionError("Missing ')'");
        popToOutput();
    }
    return output;
}

void TExpressionParser::applyOperator(std::vector<double>& stack, char op) {
    findOperator(op);
    if (op == '(' || op == ')') throw EExpressionError("Invalid operator!");
    if (stack.size() < 2) throw EExpressionError("Operator without two operands");
    const double b = stack.back();
    stack.pop_back();
    const double a = stack.back();
    double result = 0;
    switch (op) {
    case '+': result = a + b; break;
    case '-': result = a - b; break;
    case '*': result = a * b; break;
    case '/':
        // An infinite or undefined value must never reach a number box.
        if (b == 0) throw EExpressionError("Division by zero");
        result = a / b;
        break;
    case '^': result = std::pow(a, b); break;
    default: throw EExpressionError("Invalid operator!");
    }
    if (!std::isfinite(result)) throw EExpressionError("Result out of range");
    stack.back() = result;
}

double TExpressionParser::evaluatePostfix(std::string_view postfix) const {
    std::vector<double> stack;
    std::size_t pos = 0;
    while (pos < postfix.size()) {
        std::size_t end = postfix.find(' ', pos);
        if (end == std::string_view::npos) end = postfix.size();
        const std::string_view piece = postfix.substr(pos, end - pos);
        pos = end + 1;
        if (piece.empty()) continue;
        if (isDigit(piece.front()) || piece.front() == FDecimalSeperator) {
            std::string digits;
            for (char c : piece) {
                if (c == FDecimalSeperator) digits += '.';
                else if (isDigit(c)) digits += c;
                else throw EExpressionError("Invalid number");
            }
            const auto value = numtext::parseDouble(digits);
            if (!value || !std::isfinite(*value)) throw EExpressionError("Invalid number");
            stack.push_back(*value);
        } else {
            if (piece.size() != 1) throw EExpressionError("Invalid operator!");
            applyOperator(stack, piece.front());
        }
    }
    if (stack.empty()) throw EExpressionError("Empty expression");
    // Two numbers with no operator between them ("2(3)") are a typing error,
    // not the last of them.
    if (stack.size() > 1) throw EExpressionError("Missing operator");
    return stack.back();
}

double TExpressionParser::evaluate(std::string_view text, int depth) const {
    return evaluatePostfix(infixToPostfix(text, depth));
}

std::string TExpressionParser::exactText(double value) const {
    // Shortest text that reads back as the same double, in plain digits, so
    // a call's result keeps its full precision inside the expression.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) throw EExpressionError("Result out of range");
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == '.') c = FDecimalSeperator;
    return s;
}

std::string TExpressionParser::expandCalls(std::string text, std::string_view name, int depth) const {
    const bool isRoot = name == "SQRT";
    std::size_t from = 0;
    for (;;) {
        const std::size_t start = text.find(name, from);
        if (start == std::string::npos) return text;
        const std::size_t open = start + name.size();
        if (open >= text.size() || text[open] != '(') throw EExpressionError("Missing '(' after " + std::string(name));
        std::size_t close = open;
        int level = 0;
        for (std::size_t i = open; i < text.size(); ++i) {
            if (text[i] == '(') ++level;
            else if (text[i] == ')' && --level == 0) {
                close = i;
                break;
            }
        }
        if (level != 0) throw EExpressionError("Missing ')'");

        const double argument = evaluate(std::string_view(text).substr(open + 1, close - open - 1), depth + 1);
        double value = 0;
        if (isRoot) {
            if (argument < 0) throw EExpressionError("Square root of a negative number");
            value = std::sqrt(argument);
        } else {
            value = argument * argument;
        }
        if (!std::isfinite(value)) throw EExpressionError("Result out of range");
        if (value == 0) value = 0;  // no "-0" text, which would read as a minus
        // Bracketed, so digits next to the call cannot join the result into
        // another number ("2SQRT(4)" must not read as 22).
        std::string bracketed(1, '(');
        bracketed += exactText(value);
        bracketed += ')';
        text.replace(start, close - start + 1, bracketed);
        from = start + 1;
    }
}

std::string TExpressionParser::expandSqrtCalls(std::string text, int depth) const {
    return expandCalls(std::move(text), "SQRT", depth);
}

std::string TExpressionParser::expandSqrCalls(std::string text, int depth) const {
    // Runs after the roots, so no "SQRT" is left to be mistaken for "SQR".
    return expandCalls(std::move(text), "SQR", depth);
}

std::optional<double> tryParseExpression(std::string_view text) {
    try {
        return TExpressionParser('.', 2).ParseExpressionToFloat(text);
    } catch (const EExpressionError&) {
        return std::nullopt;
    }
}
