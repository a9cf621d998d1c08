#include "models/json_write.h"

#include "shell/date_helper.h"

JsonWrite::Json JsonWrite::text(const QString& value) { return value.toStdString(); }

JsonWrite::Json JsonWrite::text(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json();
}

JsonWrite::Json JsonWrite::whole(const std::optional<int>& value) { return value ? Json(*value) : Json(); }

JsonWrite::Json JsonWrite::real(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

JsonWrite::Json JsonWrite::wholeList(const QList<int>& values)
{
    Json out = Json::array();
    for (int v : values)
        out.push_back(v);
    return out;
}

QString JsonWrite::isoText(const QDateTime& value)
{
    static const QString format = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz");
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(format);
    return value.toUTC().toString(format) + QLatin1Char('Z');
}

JsonWrite::Json JsonWrite::isoDate(const std::optional<QDateTime>& value)
{
    return value ? Json(isoText(*value).toStdString()) : Json();
}

JsonWrite::Json JsonWrite::businessInstant(const std::optional<QDateTime>& businessTime)
{
    if (!businessTime)
        return Json();
    return isoText(DateHelper::fromBusinessTime(*businessTime)).toStdString();
}
