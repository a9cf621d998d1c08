#pragma once

#include "state/action_result.h"
#include "state/session/supervisor_lockout.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class PosState;

// Who uses the terminal: the tenant binding (client code, back-office address, branch), the
// signed-in employee with roles and permissions, and the supervisor approval. It owns the
// onboarding (verify a client code, bind, reset), the PIN sign-in and sign-out, and every
// permission question screens ask. Each change of the binding or of the signed-in employee is
// stored whole in the preference store before memory changes, so a failed write leaves the
// terminal as it was. Sign-in, sign-out and onboarding end in the store-wide reload or cart
// reset, which is why the session holds its PosState. The failed-attempt count and lock-out of
// the PIN pad belong to the screen that shows it (SignInLockout), not here: nothing of it is kept.
// Those of the supervisor approval are the process's and live here, whichever dialog asks.
class Session : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Session)
public:
    using Json = nlohmann::ordered_json;

    explicit Session(PosState& state);

    QString clientCode;
    bool isLoggedIn = false;
    QString cashierId;
    QString loggedInUserFullName;
    QStringList roles;
    QStringList permissions;
    bool permissionsLoaded = false;

    // Whom a read of a cashier's own records was asked for: the cashier and the sign-in it was
    // asked in. Its answer is written only while that same sign-in lasts; one that comes after a
    // sign-out, or after another cashier signed in, belongs to nobody at this till.
    struct SignIn {
        QString cashierId;
        int number = 0;
    };
    SignIn signIn() const { return {cashierId, m_signIns}; }
    bool isSignedIn(const SignIn& asked) const { return asked.number == m_signIns && asked.cashierId == cashierId; }

    // Fills the binding from the preference store and points the back-office client at it:
    // the client code, the address (the environment's when none is stored) and the branch. A
    // development build binds "DEV" and branch "1" when nothing is stored, and stores them.
    void loadBinding();
    // Fills the signed-in employee, roles and permissions as last stored.
    void loadEmployee();

    // True once signed in and reloaded; every failure is raised (ApiError text
    // "TOO_MANY_REQUESTS" for a rate-limit refusal) and leaves the session signed out as it was.
    QCoro::Task<bool> loginPinUser(QString pin);
    QCoro::Task<void> logoutUser(); // never raises

    QCoro::Task<void> fetchCurrentUserPermissions(); // never raises
    bool hasPermission(const QString& name) const;
    bool isAdmin() const;
    bool isManager() const;
    bool isSupervisor() const;
    bool isCashier() const;
    QCoro::Task<bool> verifySupervisorPin(QString pin); // never raises
    // The supervisor override code (installation "supervisorOverrideCode", "7391" when unset).
    static QString supervisorOverrideCode();
    static const QStringList& supervisorPermissions();
    static const QStringList& cashierPermissions();
    SupervisorLockout& supervisorLockout() { return m_supervisorLockout; }

    // What the client directory said of a code. `unreadable`: it could not be reached, failed or
    // sent what is not a record, so nothing is known of the code.
    enum class ClientCodeCheck { known, unknown, unreadable };
    // The directory's word on the code; when known, the back-office client now points at the
    // tenant. Raises only the directory's "TOO_MANY_REQUESTS".
    QCoro::Task<ClientCodeCheck> verifyClientCodeOnly(QString code);
    // Stores the binding (client code, address, branch) and runs the start-up load. When the
    // binding cannot be stored nothing moves on: the result carries the error text and the
    // onboarding screen stays.
    QCoro::Task<ActionResult> finalizeOnboarding(QString code, QString branchId);
    // The tenant's branches, for the branch choice after a known code; raises what the client
    // raises.
    QCoro::Task<QList<Json>> fetchBranches();
    QCoro::Task<void> resetClientCode(); // never raises

signals:
    void changed();
    // The cashier has gone, in memory (the stored sign-out may still fail): the parts that keep
    // something of theirs (the shifts, the failed parts of the load, the cart) forget it.
    void signedOut();

private:
    // Signed out in memory: no employee, no roles, the placeholder cashier.
    void forgetEmployee();
    // Signs out in memory and in the stored preferences, forgetting `alsoForget` too; a store that
    // cannot be written is said in the log after `failure`.
    void _signOut(const QString& failure, const QList<TerminalSettings::Change>& alsoForget);

    PosState& m_state;
    SupervisorLockout m_supervisorLockout;
    int m_signIns = 0; // counts sign-ins and sign-outs, so that no two sign-ins look alike
};
