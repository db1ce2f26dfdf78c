#pragma once
// JSON text written a piece at a time, byte for byte as JSON::toString writes the whole value
// with the same options (compact unless told otherwise). For a large value made part by part: each part is written right after it is made,
// while it is still in the cache, instead of in a second walk over the finished tree, which by
// then has left the cache.
//
// The calls must nest as the text does: key() only directly inside an object and before each of
// its values; every begin closed by its end; one value at the top. A call out of place is a
// programming error (checked in debug builds).
#include <memory>
#include <string_view>

#include "framework/core/JSON.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace morvel {

class JSONStream {
public:
    JSONStream();
    explicit JSONStream(const JSON::FormatOptions& options);
    ~JSONStream();
    JSONStream(const JSONStream&) = delete;
    JSONStream& operator=(const JSONStream&) = delete;

    // Opens an object or an array where a value can stand.
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Directly inside an object: the key of the value that follows.
    void key(std::string_view name);
    // A whole value where a value can stand.
    void value(const Var& v);

    // The text written so far; the stream starts again empty.
    String take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace morvel
