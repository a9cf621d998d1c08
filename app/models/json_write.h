#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Value writers shared by the back-office records: an absent value is written as JSON null.
class JsonWrite {
public:
    using Json = nlohmann::ordered_json;

    static Json text(const QString& value);
    static Json text(const std::optional<QString>& value);
    static Json whole(const std::optional<int>& value);
    static Json real(const std::optional<double>& value);
    static Json wholeList(const QList<int>& values);

    // Compact JSON text (no blanks, non-ASCII characters as they are) in which every real keeps
    // a decimal point, so that it reads back as a real: 36.0, and 1.0e+20 where the shortest
    // form would be 1e+20.
    static QString compactText(const Json& value);

    // Four-digit year, month, day, "T", hours, minutes, seconds, milliseconds, and "Z" for a UTC
    // value; a time of the machine's zone carries no zone.
    static QString isoText(const QDateTime& value);
    static Json isoDate(const std::optional<QDateTime>& value);
    // A business-clock time written as the instant it stands for, in UTC, so that reading the
    // text back gives the same business time.
    static Json businessInstant(const std::optional<QDateTime>& businessTime);

    template <class T>
    static Json objects(const QList<T>& records)
    {
        Json out = Json::array();
        for (const T& record : records)
            out.push_back(record.toJson());
        return out;
    }
};
