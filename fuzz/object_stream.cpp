// The list reader that hands a reply's objects over one at a time, against the whole parse of
// the same text: it must take exactly the texts that are a JSON array of objects, and hand over
// objects equal to the parsed ones, key order included.
#include "fuzz_support.h"

#include "models/json_object_stream.h"

#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> streamed;
    const bool read = JsonObjectStream::read(text, [&streamed](const fuzz::Json& e) { streamed.push_back(e.dump()); });

    const auto whole = fuzz::parseJson(data, size);
    bool listOfObjects = whole && whole->is_array();
    if (listOfObjects) {
        for (const fuzz::Json& e : *whole)
            listOfObjects = listOfObjects && e.is_object();
    }
    if (read != listOfObjects)
        std::abort();
    if (!read)
        return 0;
    if (streamed.size() != whole->size())
        std::abort();
    for (size_t i = 0; i < streamed.size(); ++i) {
        if (streamed[i] != (*whole)[i].dump())
            std::abort();
    }
    return 0;
}
