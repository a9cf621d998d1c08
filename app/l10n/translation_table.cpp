/*
 * Turns tab-separated text into one map of texts per language, plus a map of the "@" rows that
 * describe the languages. The header is settled first, because every later cell finds its language
 * by position alone. A bad header ends the parse with no languages, while a bad row is noted in
 * errors and the rows after it are still read. languageList works on the parsed result and builds
 * the Language records from the descriptive rows.
 */
#include "l10n/translation_table.h"

#include <QList>

TranslationTable TranslationTable::parse(QStringView tsv, const QString& source)
{
    TranslationTable table;
    const QList<QStringView> lines = tsv.split(QLatin1Char('\n'));
    auto refuse = [&](qsizetype index, const QString& why) {
        table.errors.append(QStringLiteral("%1 line %2: %3").arg(source).arg(index + 1).arg(why));
    };
    auto cellsOf = [](QStringView line) {
        // In a file with CRLF line ends the carriage return would otherwise stay on the last
        // column's cell.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line.split(QLatin1Char('\t'));
    };

    const QList<QStringView> header = lines.isEmpty() ? QList<QStringView>{} : cellsOf(lines.first());
    if (header.size() < 2 || header.first() != QLatin1String("key")) {
        refuse(0, QStringLiteral("the header must be \"key\" and then one language code a column"));
        return table;
    }
    for (qsizetype c = 1; c < header.size(); ++c) {
        const QString code = header.at(c).trimmed().toString();
        if (code.isEmpty() || table.languages.contains(code)) {
            refuse(0, QStringLiteral("column %1 names no language, or one already named").arg(c + 1));
            // Dropping the codes read so far keeps half a header from passing as a shorter list of
            // languages.
            table.languages.clear();
            return table;
        }
        table.languages.append(code);
        // The empty column is entered at once, so a language without a single text is still found
        // by its code.
        table.texts.insert(code, {});
    }

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QStringView> cells = cellsOf(lines.at(i));
        if (cells.size() == 1 && cells.first().trimmed().isEmpty())
            continue; // a blank line, such as the one after the last row
        if (cells.size() != header.size()) {
            refuse(i, QStringLiteral("%1 cells where the header has %2").arg(cells.size()).arg(header.size()));
            continue;
        }
        const QString key = cells.first().toString();
        if (key.isEmpty()) {
            refuse(i, QStringLiteral("the key is empty"));
            continue;
        }
        if (key.startsWith(QLatin1Char('@'))) {
            // Cell 0 is the key, so cell c belongs to language c - 1: cell 1 describes
            // languages[0].
            for (qsizetype c = 1; c < cells.size(); ++c)
                table.about[key].insert(table.languages.at(c - 1), cells.at(c).trimmed().toString());
            continue;
        }
        // An empty cell is not stored, which lets a lookup go on to the fallback language instead
        // of showing a blank. A key that appears twice keeps the text of its later row.
        for (qsizetype c = 1; c < cells.size(); ++c) {
            if (cells.at(c).isEmpty())
                continue;
            QString text = cells.at(c).toString();
            text.replace(QLatin1String("\\n"), QLatin1String("\n"));
            table.texts[table.languages.at(c - 1)].insert(key, text);
        }
    }
    return table;
}

QList<Language> TranslationTable::languageList() const
{
    QList<Language> list;
    for (const QString& code : languages) {
        // value() gives an empty text for an absent row or language and adds nothing to the map,
        // so each "@" row may be left out.
        const auto cell = [&](const char* row) { return about.value(QLatin1String(row)).value(code); };
        Language language{code,           cell("@name"),
                          cell("@short"), cell("@flag"),
                          cell("@font"),  cell("@aliases").toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)};
        language.printsReports = cell("@reports") == QLatin1String("yes");
        // The own name is settled before the short name borrows it: a column "en" with neither row
        // shows "en" for both.
        if (language.ownName.isEmpty())
            language.ownName = code;
        if (language.shortName.isEmpty())
            language.shortName = language.ownName;
        list.append(language);
    }
    return list;
}
