#pragma once

#include <QString>

// Where a line may break in a text a person reads. Khmer is written without spaces between its
// words, and Qt 6.4 finds no break inside a run of it: a run wider than its line is then broken
// between any two letters ("ក្រែ / ម"). The Unicode library's Khmer dictionary finds the words,
// and a zero-width space, which draws nothing, marks each boundary for Qt's line breaking.
class WordBreaks {
public:
    // A break opportunity that draws nothing.
    static constexpr QChar zeroWidthSpace{0x200B};

    // `text` with a zero-width space between each two Khmer words that touch.
    static QString marked(const QString& text);
    // Whether `c` is a Khmer letter or sign (not its digits or punctuation).
    static bool isKhmerLetter(QChar c);
};
