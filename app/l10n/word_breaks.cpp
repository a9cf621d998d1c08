#include "l10n/word_breaks.h"

#include <algorithm>
#include <memory>
#include <unicode/ubrk.h>

namespace {
struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using LineBreaks = std::unique_ptr<UBreakIterator, BreakIteratorClose>;

// Opening one loads the dictionary's index: each thread keeps its own (ICU's are not shared).
UBreakIterator* khmerLineBreaks()
{
    thread_local LineBreaks iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        LineBreaks opened(ubrk_open(UBRK_LINE, "km", nullptr, 0, &status));
        return U_SUCCESS(status) ? std::move(opened) : LineBreaks();
    }();
    return iterator.get();
}
} // namespace

bool WordBreaks::isKhmerLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x1780 && u <= 0x17D3) || u == 0x17DD || (u >= 0x19E0 && u <= 0x19FF);
}

QString WordBreaks::marked(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), isKhmerLetter))
        return text;
    UBreakIterator* breaks = khmerLineBreaks();
    if (!breaks)
        return text; // no dictionary: Qt breaks a run too wide for its line between clusters
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(breaks, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return text;
    QString shown;
    shown.reserve(text.size() + text.size() / 4);
    int32_t from = 0;
    for (int32_t to = ubrk_next(breaks); to != UBRK_DONE; to = ubrk_next(breaks)) {
        shown += QStringView(text).mid(from, to - from);
        if (to < text.size() && isKhmerLetter(text.at(to - 1)) && isKhmerLetter(text.at(to)))
            shown += zeroWidthSpace;
        from = to;
    }
    // The iterator keeps no pointer into a text that is about to go.
    ubrk_setText(breaks, nullptr, 0, &status);
    return shown;
}
