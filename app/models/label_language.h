#pragma once

#include "models/domain_word.h"
#include "models/stored_word.h"

// The command language a label printer speaks. A stored word this terminal does not know is kept
// as it came (StoredWord) and prints as ESC/POS raster, as ESC/POS does.
enum class LabelLanguage { tspl, zpl, epl, escPos };

template <>
struct DomainWord<LabelLanguage> {
    static constexpr std::array<std::pair<LabelLanguage, std::string_view>, 4> texts{{
        {LabelLanguage::tspl, "TSPL"},
        {LabelLanguage::zpl, "ZPL"},
        {LabelLanguage::epl, "EPL"},
        {LabelLanguage::escPos, "ESC/POS"},
    }};
};

// The language a stored word prints in: its own, and ESC/POS for any word no language has.
inline LabelLanguage labelLanguageOf(const StoredWord<LabelLanguage>& word)
{
    return word.value().value_or(LabelLanguage::escPos);
}
