// Arithmetic in number boxes: the user types 120/3+2.5 into a length box and
// the box takes 42.5. Infix text goes through an operator table into postfix
// (shunting-yard) and is evaluated on a stack of doubles; SQRT() and SQR()
// calls are expanded first. Every failure raises EExpressionError, so a caller
// either gets a finite value or keeps the box's old one.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TAssociativity : std::uint8_t { asNone, asLeft, asRight };

struct TOperatorRec {
    char iOperator;
    std::int32_t Precedence;
    TAssociativity associativity;
};

class TExpressionParser {
public:
    // Every caller in the program passes '.' and 2. The separator may not be a
    // digit, a letter, a blank or an operator character (std::invalid_argument).
    TExpressionParser(char decimalSeparator = '.', int maxDecimals = 2);

    void setDecimalSeparator(char decimalSeparator);
    char decimalSeparator() const { return FDecimalSeperator; }
    int maxDecimals() const { return FMaxDec; }

    // The value of the expression; a leading "-" negates the first term.
    double ParseExpressionToFloat(std::string_view text) const;
    // The value as text with at most maxDecimals decimals, no trailing zeros
    // and no "0" before the point (0.5 -> ".5"); zero reads "0".
    std::string ParseExpressionToString(std::string_view text) const;

    // The steps, public so that their intermediate results can be checked.
    // Postfix tokens are each followed by one blank: "1+2*3" -> "1 2 3 * + ".
    std::string infixToPostfix(std::string_view text) const;
    double evaluatePostfix(std::string_view postfix) const;
    // The table row of an operator character; "Invalid operator!" otherwise.
    static TOperatorRec findOperator(char c);

private:
    // Calls are nested by recursion; a limit keeps a pasted text from
    // exhausting the stack.
    static constexpr int kMaxCallDepth = 64;

    std::string infixToPostfix(std::string_view text, int depth) const;
    double evaluate(std::string_view text, int depth) const;
    std::string expandCalls(std::string text, std::string_view name, int depth) const;
    std::string expandSqrtCalls(std::string text, int depth) const;
    std::string expandSqrCalls(std::string text, int depth) const;
    std::string exactText(double value) const;
    static void applyOperator(std::vector<double>& stack, char op);

    char FDecimalSeperator;
    int FMaxDec;
};

// What the in-place editor and the Return-key handlers run: a parser with '.'
// and two decimals; no value when the text is not a valid expression.
std::optional<double> tryParseExpression(std::string_view text);
