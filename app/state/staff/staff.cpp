/*
 * Records attendance scans and looks up, matches and saves employees through the API service. The
 * status and body of a scan's reply go to readClockReply, which makes one AttendanceResult of
 * them, with a message to show and, on success, the details of the scan. A standard exception
 * while sending or reading a scan becomes a result with a connection message, whereas looking up
 * and saving employees let exceptions through to the caller.
 */
#include "state/staff/staff.h"

#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "state/pos_state.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

// Missing and null both read as no value. A value that is not a string makes the JSON library
// throw, which clock turns into its connection message.
std::optional<QString> textField(const Json& reply, const char* key)
{
    if (!reply.contains(key) || reply[key].is_null())
        return std::nullopt;
    return QString::fromStdString(reply[key].get<std::string>());
}

// Stricter than a plain conversion, which would cut a fraction off: 3 is taken, while 3.0 is
// stored as a floating-point number and raises.
std::optional<int> wholeField(const Json& reply, const char* key)
{
    if (!reply.contains(key) || reply[key].is_null())
        return std::nullopt;
    if (!reply[key].is_number_integer())
        throw std::runtime_error(std::string("not a whole number: ") + key);
    return reply[key].get<int>();
}

// Whole numbers are welcome here: 8 reads as 8.0. A number written as a string raises.
std::optional<double> realField(const Json& reply, const char* key)
{
    if (!reply.contains(key) || reply[key].is_null())
        return std::nullopt;
    if (!reply[key].is_number())
        throw std::runtime_error(std::string("not a number: ") + key);
    return reply[key].get<double>();
}

// "message" of any kind, as text.
QString messageText(const Json& value)
{
    // A list or an object comes out as its JSON source instead of raising.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

AttendanceResult connectionError()
{
    AttendanceResult result;
    result.message = ::tr(QStringLiteral("connection_error_try_again"));
    return result;
}
} // namespace

namespace Staff {

// The hours stay text, just as the sentence writes them: "Total worked: 8.25" gives "8.25" and
// "Total worked: .5" gives ".5". Numbers ahead of the label are passed over.
std::optional<QString> workedHoursIn(const QString& message)
{
    static const QRegularExpression number(QStringLiteral("Total worked:\\s*(\\d+(?:\\.\\d+)?|\\.\\d+)"));
    const QRegularExpressionMatch match = number.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// A known action decides the title. Failing that, the title is searched for an English phrase, so
// "Break In (late)" gives the translation of break_in. A title with no such phrase is returned
// unchanged.
QString actionTitle(std::optional<AttendanceAction> action, const QString& title)
{
    auto titleOf = [](AttendanceAction step) {
        switch (step) {
        case AttendanceAction::clockIn: return ::tr(QStringLiteral("clock_in"));
        case AttendanceAction::breakIn: return ::tr(QStringLiteral("break_in"));
        case AttendanceAction::breakOut: return ::tr(QStringLiteral("break_out"));
        case AttendanceAction::clockOut: return ::tr(QStringLiteral("clock_out"));
        }
        // Reached only by a value outside the four named ones.
        return QString();
    };
    if (action)
        return titleOf(*action);
    if (title.isEmpty())
        return {};
    static const QList<QPair<QString, AttendanceAction>> phrases{
        {QStringLiteral("Break In"), AttendanceAction::breakIn},
        {QStringLiteral("Break Out"), AttendanceAction::breakOut},
        {QStringLiteral("Clock In"), AttendanceAction::clockIn},
        {QStringLiteral("Clock Out"), AttendanceAction::clockOut}};
    for (const auto& [phrase, step] : phrases)
        if (title.contains(phrase))
            return titleOf(step);
    return title;
}

// The two outcomes treat a bad body differently: after a refusal, one that is not JSON just leaves
// the general message in place, while after a success it raises, as there are no scan details to
// read.
AttendanceResult readClockReply(int status, const QByteArray& body)
{
    AttendanceResult result;
    if (status != 200 && status != 201) {
        // This stands unless the body brings a message of its own: a 404 with an empty body shows
        // the translated text followed by "(Error 404)".
        result.message =
            ::tr(QStringLiteral("failed_to_record_attendance")) + QStringLiteral(" (Error %1)").arg(status);
        const Json reply = Json::parse(body.toStdString(), nullptr, false);
        if (reply.is_object() && reply.contains("message") && !reply["message"].is_null()) {
            result.message = messageText(reply["message"]).trimmed();
            static const QList<QPair<QString, QString>> refusals{
                {QStringLiteral("You have already clocked out for today"), QStringLiteral("error_already_clocked_out")},
                {QStringLiteral("Employee not found"), QStringLiteral("error_employee_not_found")},
                {QStringLiteral("You have already completed all 4 scans for today"),
                 QStringLiteral("error_completed_4_scans")}};
            // Only the listed phrases are translated, and the first one found is used. Other
            // refusals are shown in the words they came in.
            for (const auto& [phrase, key] : refusals) {
                if (result.message.contains(phrase)) {
                    result.message = ::tr(key);
                    break;
                }
            }
        }
        return result;
    }

    const Json reply = Json::parse(body.toStdString()); // raises on a body that is not JSON
    if (!reply.is_object())
        throw std::runtime_error("the clock reply is not an object");
    // The reply's own text is kept apart from result.message, because the tests further down look
    // for its English phrases.
    const QString raw =
        reply.contains("message") && !reply["message"].is_null() ? messageText(reply["message"]).trimmed() : QString();
    result.success = true;
    result.employeeName = textField(reply, "employeeName");
    result.action = fromText<AttendanceAction>(textField(reply, "actionType").value_or(QString()));
    // The title sent along matters only when the action type was not recognised.
    result.actionTitle = actionTitle(result.action, textField(reply, "actionTitle").value_or(QString()));
    result.scanStep = wholeField(reply, "scanStep");
    result.totalSteps = wholeField(reply, "totalSteps");
    result.scanTime = textField(reply, "scanTime");
    result.workedHours = realField(reply, "workedHours");
    result.overtimeHours = realField(reply, "overtimeHours");
    result.status = StoredWord<AttendanceStatus>::fromStored(textField(reply, "status"));
    result.lateMinutes = wholeField(reply, "lateMinutes");

    // The default for a success: the text as sent, or a general translated one when it is empty.
    // The phrases below replace it where they are known.
    result.message = raw.isEmpty() ? ::tr(QStringLiteral("scan_recorded_success")) : raw;
    if (raw.contains(QLatin1String("Break started successfully"))) {
        result.message = ::tr(QStringLiteral("break_started_success"));
    } else if (raw.contains(QLatin1String("Break ended successfully"))) {
        result.message = ::tr(QStringLiteral("break_ended_success"));
    } else if (raw.contains(QLatin1String("Clocked out successfully (Total worked:"))) {
        // Only the hours: a date or a count elsewhere in the sentence is no part of them.
        QString hours = workedHoursIn(raw).value_or(QString());
        // When the sentence gives no number, the separate field does, with two decimals: 7.5
        // becomes "7.50". Without either, the placeholder is replaced by nothing.
        if (hours.isEmpty() && result.workedHours)
            hours = QString::number(*result.workedHours, 'f', 2);
        result.message = ::tr(QStringLiteral("clocked_out_success_hours")).replace(QStringLiteral("{hours}"), hours);
    } else if (raw.contains(QLatin1String("Clocked in successfully"))) {
        // A reply without a status is worded as present; result.status itself stays empty.
        result.message =
            ::tr(QStringLiteral("clocked_in_success_status"))
                .replace(QStringLiteral("{status}"), result.status.value_or(AttendanceStatus::present).text());
    }
    return result;
}

// The catch also takes in a success reply whose body cannot be read, so the connection message
// covers more than a lost connection.
QCoro::Task<AttendanceResult> clock(PosState& state, QString code)
{
    try {
        const ApiBytes reply = co_await state.api().clockAttendance(code);
        co_return readClockReply(reply.status, reply.body);
    } catch (const std::exception&) {
        co_return connectionError();
    }
}

QCoro::Task<QList<Employee>> findEmployees(PosState& state, QString query)
{
    co_return co_await state.api().fetchEmployees(query);
}

QCoro::Task<void> saveEmployee(PosState& state, Employee employee) { co_await state.api().updateEmployee(employee); }

// Gives two answers from one pass: the first employee whose card or code fits, and all whose name,
// code or serial contains the query. One employee can be in both.
EmployeeMatch matchEmployees(const QList<Employee>& employees, const QString& query)
{
    EmployeeMatch found;
    const QString q = query.trimmed().toLower();
    // Needed because every text contains and ends with an empty one, so a blank query would match
    // everybody.
    if (q.isEmpty())
        return found;
    for (const Employee& e : employees) {
        const QString s = e.rfidSerialNumber.value_or(QString()).toLower();
        const QString c = e.employeeCode.value_or(QString()).toLower();
        // Serials match when either ends with the other, so a difference in leading digits does no
        // harm: stored "12345" fits a query of "0012345", and the reverse holds too. An empty
        // stored serial is kept out, since any query ends with it. A code has to match whole.
        if (!found.card && (s == q || (!s.isEmpty() && q.endsWith(s)) || s.endsWith(q) || c == q))
            found.card = e;
        if (e.fullName().toLower().contains(q) || c.contains(q) || s.contains(q))
            found.textMatches.append(e);
    }
    return found;
}

} // namespace Staff
