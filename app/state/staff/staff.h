#pragma once

#include "models/attendance_words.h"
#include "models/employee.h"
#include "models/stored_word.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;

// What the attendance clock answered, as the station shows it.
struct AttendanceResult {
    bool success = false;
    QString message; // translated where the back office's sentence is one the terminal knows
    std::optional<QString> employeeName, actionTitle, scanTime;
    std::optional<AttendanceAction> action;             // none for a step this terminal does not know
    std::optional<StoredWord<AttendanceStatus>> status; // an unknown word is shown as it came
    std::optional<int> scanStep, totalSteps, lateMinutes;
    std::optional<double> workedHours, overtimeHours;
};

// The staff's side of the back office: the attendance clock and the staff cards.
namespace Staff {
// Sends a card code to the clock. Never raises: a missing or unreadable reply is the
// connection-error result.
QCoro::Task<AttendanceResult> clock(PosState& state, QString code);

// Reads one clock reply. Raises when a success reply is not a JSON object or one of its
// fields has another type.
AttendanceResult readClockReply(int status, const QByteArray& body);
// The first number after "Total worked:" in the clock-out sentence; none without one.
std::optional<QString> workedHoursIn(const QString& message);
// The translated title of an action, else of a known phrase in `title` ("Clock In" …), else it.
QString actionTitle(std::optional<AttendanceAction> action, const QString& title);

// The staff whose records match `query` (all staff for a blank one); raises on failure.
QCoro::Task<QList<Employee>> findEmployees(PosState& state, QString query);
// Writes the whole record back; raises with the back office's refusal.
QCoro::Task<void> saveEmployee(PosState& state, Employee employee);

struct EmployeeMatch {
    std::optional<Employee> card; // the first whose card serial or code answers the text
    QList<Employee> textMatches;  // name, code or serial containing the text, in reply order
};
// A reader may deliver more or fewer leading characters than were stored, so a serial that
// ends the text, or a text that ends the serial, also counts as the card.
EmployeeMatch matchEmployees(const QList<Employee>& employees, const QString& query);
} // namespace Staff
