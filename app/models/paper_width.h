#pragma once

#include "models/domain_word.h"
#include "models/stored_word.h"

// The paper a layout record asks for: 58 or 80 mm, or whatever the printer takes (automatic).
enum class PaperWidth { automatic, mm58, mm80 };

template <>
struct DomainWord<PaperWidth> {
    static constexpr std::array<std::pair<PaperWidth, std::string_view>, 3> texts{{
        {PaperWidth::automatic, "auto"},
        {PaperWidth::mm58, "58mm"},
        {PaperWidth::mm80, "80mm"},
    }};
};

// Whether a page is laid out 58 mm wide: as the record names, else (automatic, or a word this
// terminal does not know) as the printer is.
inline bool isNarrowPaper(const StoredWord<PaperWidth>& width, bool printerIsNarrow)
{
    switch (width.value().value_or(PaperWidth::automatic)) {
    case PaperWidth::mm58: return true;
    case PaperWidth::mm80: return false;
    case PaperWidth::automatic: break;
    }
    return printerIsNarrow;
}
