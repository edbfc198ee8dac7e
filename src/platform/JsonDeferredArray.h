// Reading a large JSON file without holding it whole: the elements of its one
// big array (a drawing's shape records) are built one at a time while the
// reader takes them. Shares the parser of JsonIO, whose values it gives.
#pragma once

#include "platform/JsonIO.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jsonio {

// A parsed text whose top-level value is built whole, except that when it is
// an object whose member `deferredKey` (the first of that name) is an array,
// that member stands in root() as an empty array and its elements are taken
// from here, in any order, each once. Values, number kinds and refusals are
// exactly parse()'s. Costs one pass over the text to index it; each element
// costs what parse() would spend on it, and is freed by the caller.
class TDeferredArrayText {
public:
    // No value for text that parse() refuses; the reason then goes to errorText.
    // `readableAfter`: how many bytes past the text's end may be read (never
    // written); from kReadAheadBytes on, the text is indexed where it stands
    // rather than in a copy.
    static std::unique_ptr<TDeferredArrayText> parse(std::string_view text, std::string_view deferredKey,
                                                     std::string* errorText = nullptr,
                                                     std::size_t readableAfter = 0);
    static constexpr std::size_t kReadAheadBytes = 64;
    ~TDeferredArrayText();

    const TJson& root() const { return FRoot; }
    // How many elements the deferred array holds (0 when there is none).
    std::size_t deferredSize() const;
    // Element i of the deferred array as parse() would give it; a second
    // take of the same element, or an index past the end, gives null.
    TJson takeDeferred(std::size_t i);
    // Every element handed once to `each(i, element)`, built as takeDeferred
    // builds it (one taken before comes as null), on up to `threads` threads
    // (the calling one among them), each with a builder of its own, taking
    // runs of consecutive indices as they come free. `each` runs on those
    // threads at once: it may only touch what belongs to element i. Returns
    // when every thread is done; an exception ends the thread it is raised
    // on (the elements it had not handed yet are not handed) and is raised
    // again then (the calling thread's first, then the others' in order).
    void takeAllDeferred(unsigned threads, const std::function<void(std::size_t, TJson&&)>& each);

private:
    TDeferredArrayText();
    struct FastIndex;
    std::unique_ptr<FastIndex> FFast;  // the text's index while elements are built from it
    TJson FRoot;
    std::vector<TJson> FBuilt;         // the elements, when the whole text was read by the event parser
};

} // namespace jsonio
