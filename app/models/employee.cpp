/*
 * Converts a staff record between JSON and Employee, and builds the name to show from its two
 * parts. The id and the names fall back to 0 and empty text, while the other fields stay optional,
 * so a missing value remains distinct from an empty one.
 */
#include "models/employee.h"

#include "models/json_read.h"
#include "models/json_write.h"

Employee Employee::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "Employee");
    Employee e;
    e.id = JsonRead::whole(j, {"id"}).value_or(0);
    e.firstName = JsonRead::text(j, {"firstName"}).value_or(QString());
    e.lastName = JsonRead::text(j, {"lastName"}).value_or(QString());
    e.employeeCode = JsonRead::text(j, {"employeeCode"});
    e.position = JsonRead::text(j, {"position"});
    e.department = JsonRead::text(j, {"department"});
    e.phoneNumber = JsonRead::text(j, {"phoneNumber"});
    e.email = JsonRead::text(j, {"email"});
    e.hireDate = JsonRead::text(j, {"hireDate"});
    // No fallback is put in here, so a missing status can stay missing instead of turning into a
    // particular card status.
    e.status = StoredWord<CardStatus>::fromStored(JsonRead::text(j, {"status"}));
    e.rfidSerialNumber = JsonRead::text(j, {"rfidSerialNumber"});
    e.notes = JsonRead::text(j, {"notes"});
    return e;
}

nlohmann::ordered_json Employee::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = id;
    j["firstName"] = JsonWrite::text(firstName);
    j["lastName"] = JsonWrite::text(lastName);
    j["employeeCode"] = JsonWrite::text(employeeCode);
    j["position"] = JsonWrite::text(position);
    j["department"] = JsonWrite::text(department);
    j["phoneNumber"] = JsonWrite::text(phoneNumber);
    j["email"] = JsonWrite::text(email);
    j["hireDate"] = JsonWrite::text(hireDate);
    // Writes the stored word's own text rather than a value looked up from the enum; without a
    // status the key holds null.
    j["status"] = status ? JsonWrite::text(status->text()) : nlohmann::ordered_json();
    j["rfidSerialNumber"] = JsonWrite::text(rfidSerialNumber);
    j["notes"] = JsonWrite::text(notes);
    return j;
}

// Trimming removes the joining blank when one part is empty: "" and "Dara" give "Dara", and two
// empty parts give an empty text. Blanks inside a name are kept.
QString Employee::fullName() const { return (firstName + QLatin1Char(' ') + lastName).trimmed(); }
