// SVG files of about 5 MB that the import must refuse (or take) quickly:
// one kind per way a file can ask for work (many elements, one endless path,
// curves of many points, many polyline points, crowded crossings, heaped
// copies, long texts, many texts, deep nesting, uses of uses). Shared by the
// tests and the benchmarks.
#pragma once

#include <cstddef>
#include <string>

namespace adversarial_svg {

enum class TKind {
    ManyElements,
    OneEndlessPath,
    CurvesOfManyPoints,
    PolylineOfManyPoints,
    CrowdedCrossings,
    HeapedCopies,
    OneLongText,
    ManyTexts,
    DeepNesting,
    UsesOfUses,
};

struct TSvgSpec {
    const char* Name;
    TKind Kind;
};

inline constexpr TSvgSpec kSvgKinds[] = {
    {"many elements", TKind::ManyElements},
    {"one endless path", TKind::OneEndlessPath},
    {"curves of many points", TKind::CurvesOfManyPoints},
    {"polyline of many points", TKind::PolylineOfManyPoints},
    {"crowded crossings", TKind::CrowdedCrossings},
    {"heaped copies", TKind::HeapedCopies},
    {"one long text", TKind::OneLongText},
    {"many texts", TKind::ManyTexts},
    {"deep nesting", TKind::DeepNesting},
    {"uses of uses", TKind::UsesOfUses},
};

// The file's text, about `bytes` long.
inline std::string svgOf(TKind kind, std::size_t bytes = 5'000'000) {
    std::string body;
    body.reserve(bytes + 1024);
    auto n = [](double v) { return std::to_string(v); };
    switch (kind) {
    case TKind::ManyElements:
        for (int i = 0; body.size() < bytes; ++i)
            body += "<line x1='" + n(i % 200) + "' y1='0' x2='" + n(i % 200) + "' y2='5'/>";
        break;
    case TKind::OneEndlessPath:
        body = "<path d='M 0 0";
        for (int i = 0; body.size() < bytes; ++i) body += " L " + n(i % 1000 * 0.1) + " " + n(i % 2 * 5.0);
        body += "'/>";
        break;
    case TKind::CurvesOfManyPoints:
        // Each curve sweeps a kilometre and back in a 100 mm box: flattened,
        // thousands of points each.
        for (int i = 0; body.size() < bytes; ++i)
            body += "<path d='M 0 " + n(i % 100) + " C 90000 0 -90000 100 100 " + n(i % 97) + "'/>";
        break;
    case TKind::PolylineOfManyPoints:
        body = "<polyline points='";
        for (int i = 0; body.size() < bytes; ++i) body += n(i % 1000 * 0.1) + "," + n(i % 2 * 5.0) + " ";
        body += "'/>";
        break;
    case TKind::CrowdedCrossings:
        // A grid: every line meets every line of the other direction.
        for (int i = 0; body.size() < bytes; ++i) {
            const std::string at = n(i % 1000 * 0.2);
            body += i % 2 ? "<line x1='" + at + "' y1='-1' x2='" + at + "' y2='201'/>"
                          : "<line x1='-1' y1='" + at + "' x2='201' y2='" + at + "'/>";
        }
        break;
    case TKind::HeapedCopies:
        for (int i = 0; body.size() < bytes; ++i) body += "<path d='M 0 0 C 0 100 100 100 100 0'/>";
        break;
    case TKind::OneLongText:
        body = "<text x='5' y='20'>" + std::string(bytes, 'W') + "</text>";
        break;
    case TKind::ManyTexts:
        for (int i = 0; body.size() < bytes; ++i) body += "<text x='5' y='" + n(i % 200) + "'>Wallet</text>";
        break;
    case TKind::DeepNesting: {
        std::size_t depth = 0;
        while (body.size() * 2 < bytes) {
            body += "<g transform='translate(1 0)'>";
            ++depth;
        }
        body += "<line x1='0' y1='0' x2='5' y2='5'/>";
        for (std::size_t i = 0; i < depth; ++i) body += "</g>";
        break;
    }
    case TKind::UsesOfUses:
        // Ten uses of the level below on each of many levels: drawn out, far
        // more shapes than atoms in the world.
    {
        body = "<defs><path id='l0' d='M 0 0 L 1 1'/>";
        int level = 0;
        while (body.size() < bytes) {
            ++level;
            body += "<g id='l" + std::to_string(level) + "'>";
            for (int k = 0; k < 10; ++k)
                body += "<use href='#l" + std::to_string(level - 1) + "' x='" + std::to_string(k) + "'/>";
            body += "</g>";
        }
        body += "</defs><use href='#l" + std::to_string(level) + "'/>";
        break;
    }
    }
    return "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' height='200mm' viewBox='0 0 200 200'>" + body +
           "</svg>";
}

} // namespace adversarial_svg
