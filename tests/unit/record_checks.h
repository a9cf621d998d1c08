#pragma once

// Table-driven checks shared by the record tests: a reader case is an input object and either the
// keys its written form must hold (each compared as JSON text, so 2 and 2.0 differ) or "throws".

#include "models/record_error.h"

#include <QByteArray>
#include <QStringList>
#include <QtTest>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

inline void addReaderColumns()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("absent");
}

inline void readerRow(const char* name, const QByteArray& input, const QByteArray& expected,
                      const QStringList& absent = {})
{
    QTest::newRow(name) << input << expected << absent;
}

template <class T>
void checkReader()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, absent);
    const Json in = Json::parse(input.toStdString());
    if (expected == "throws") {
        QVERIFY_THROWS_EXCEPTION(RecordError, T::fromJson(in));
        return;
    }
    const Json out = T::fromJson(in).toJson();
    const Json wanted = Json::parse(expected.toStdString());
    for (const auto& [key, value] : wanted.items()) {
        QVERIFY2(out.contains(key), key.c_str());
        QCOMPARE(QString::fromStdString(out.at(key).dump()), QString::fromStdString(value.dump()));
    }
    for (const QString& key : absent)
        QVERIFY2(!out.contains(key.toStdString()), qPrintable(key));
}

// Read, write, read again and write again: both written texts equal the fixture's text.
template <class T>
void checkRoundTrip(const QByteArray& fixture)
{
    const Json in = Json::parse(fixture.toStdString());
    const T first = T::fromJson(in);
    const Json written = first.toJson();
    QCOMPARE(QString::fromStdString(written.dump()), QString::fromStdString(in.dump()));
    const T second = T::fromJson(written);
    QVERIFY(second == first);
    QCOMPARE(QString::fromStdString(second.toJson().dump()), QString::fromStdString(written.dump()));
}
