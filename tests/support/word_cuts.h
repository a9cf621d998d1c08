#pragma once

#include "l10n/word_breaks.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

// Where a line may end inside `text`: where Unicode's line breaking allows (after a space, between
// two Chinese characters, ...) and between two Khmer words as the word breaks find them, which
// Unicode's rules leave to a dictionary. A line that ends anywhere else cuts a word.
inline QSet<qsizetype> breaksIn(const QString& text)
{
    QSet<qsizetype> breaks;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    for (qsizetype at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary())
        breaks.insert(at);
    const QString marked = WordBreaks::marked(text);
    qsizetype at = 0;
    for (const QChar c : marked) {
        if (c == WordBreaks::zeroWidthSpace)
            breaks.insert(at);
        else
            ++at;
    }
    return breaks;
}

// The words cut by the lines `text` was wrapped into ("…ពិសេ / ស…"), or what went missing.
inline QStringList wordsCut(const QString& text, const QStringList& lines)
{
    if (lines.join(QString()) != text)
        return {QStringLiteral("\"%1\" shown as \"%2\"").arg(text, lines.join(QStringLiteral(" / ")))};
    const QSet<qsizetype> breaks = breaksIn(text);
    QStringList cut;
    qsizetype end = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        end += lines.at(i).size();
        if (!breaks.contains(end))
            cut << QStringLiteral("\u2026%1 / %2\u2026")
                       .arg(text.mid(qMax<qsizetype>(0, end - 6), qMin<qsizetype>(end, 6)), text.mid(end, 6));
    }
    return cut;
}
