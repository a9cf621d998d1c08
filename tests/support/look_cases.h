#pragma once

#include <QLocale>
#include <QSize>
#include <QString>
#include <QtTest>

// The rows of a screen's look case at the given window sizes: Khmer and English, light and dark.
// Columns: language ("kh", "en"), dark, size.
inline void addLookRowsAt(const QList<QSize>& sizes)
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    for (const char* language : {"kh", "en"})
        for (bool dark : {false, true})
            for (const QSize size : sizes)
                QTest::addRow("%s-%s-%dx%d", language, dark ? "dark" : "light", size.width(), size.height())
                    << QString::fromLatin1(language) << dark << size;
}

// The rows of a screen's look case: Khmer and English, light and dark, the usual window and a
// narrow one (and the small till window when asked). Columns: language ("kh", "en"), dark, size.
inline void addLookRows(QSize narrow = {600, 960}, bool smallTill = false)
{
    QList<QSize> sizes{QSize(1366, 768), narrow};
    if (smallTill)
        sizes.prepend(QSize(1024, 768));
    addLookRowsAt(sizes);
}

// The rows of a look at the till's two windows, 1024x768 and 1366x768, in Khmer and English (or
// the languages named). Columns: language ("kh", "en", as named), size.
inline void addTillWindowRows(const QList<const char*>& languages = {"kh", "en"})
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const char* language : languages)
        for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
            QTest::addRow("%s-%dx%d", language, size.width(), size.height()) << QString::fromLatin1(language) << size;
}

// The file name ending of a look row, and the number formats of its language while it lives.
struct LookRow {
    LookRow(const QString& language, bool dark, QSize size)
        : tag(QStringLiteral("%1-%2-%3x%4").arg(language, dark ? "dark" : "light").arg(size.width()).arg(size.height()))
    {
        QLocale::setDefault(QLocale(languageOf(language)));
    }
    // The interface language of a row's code: "kh" or "km" Khmer, "zh" Chinese, else English.
    static QLocale::Language languageOf(const QString& code)
    {
        if (code == QLatin1String("kh") || code == QLatin1String("km"))
            return QLocale::Khmer;
        return code == QLatin1String("zh") ? QLocale::Chinese : QLocale::English;
    }
    ~LookRow() { QLocale::setDefault(before); }
    QLocale before;
    QString tag;
};
