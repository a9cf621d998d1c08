#include "backoffice_fixture.h"

#include "order_writes.h"
#include "services/api_service.h"
#include "task_wait.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

// m_dir is declared after m_process and so destroyed before it; the program has to be gone before
// its data folder is removed.
BackofficeFixture::~BackofficeFixture() { stop(); }

bool BackofficeFixture::start(QString* error, const QStringList& arguments)
{
    const QString program = qEnvironmentVariable("KIRRALO_BACKOFFICE");
    if (program.isEmpty()) {
        *error = QStringLiteral("KIRRALO_BACKOFFICE is not set");
        return false;
    }
    m_process.setProgram(program);
    m_process.setArguments(
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), m_dir.path()} + arguments);
    // Keeps stderr out of the start line, and leaves it to be quoted when that line does not come.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return false;
    }
    QByteArray output;
    // Output may come in pieces; parsing before the line break could take 54 for port 54321.
    while (!output.contains('\n')) {
        if (!m_process.waitForReadyRead(10000)) {
            *error = QStringLiteral("no start line from the stand-in: %1")
                         .arg(QString::fromUtf8(m_process.readAllStandardError()));
            return false;
        }
        output += m_process.readAllStandardOutput();
    }
    const QString line = QString::fromUtf8(output.left(output.indexOf('\n'))).trimmed();
    const QString prefix = QStringLiteral("listening on http://127.0.0.1:");
    if (!line.startsWith(prefix)) {
        *error = QStringLiteral("unexpected start line: %1").arg(line);
        return false;
    }
    m_port = quint16(line.mid(prefix.size()).toUInt());
    return m_port != 0;
}

void BackofficeFixture::stop()
{
    // Makes a second call harmless, as when the destructor follows an explicit stop().
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString BackofficeFixture::rootUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
QString BackofficeFixture::apiUrl() const { return rootUrl() + QStringLiteral("/api"); }

// Blocks until the answer is there or ten seconds have passed. Other events of this thread are
// handled meanwhile, so timers and replies of the code under test may run in between. `status`
// must not be null; it ends as 0 when no HTTP answer came.
QByteArray BackofficeFixture::call(const QByteArray& verb, const QString& path, const QByteArray& body, int* status)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(rootUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = nam.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bound to the loop, so a timer still pending when the answer comes is dropped together with
    // it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}

bool BackofficeFixture::script(const Json& script)
{
    int status = 0;
    call("POST", QStringLiteral("/__control/script"), QByteArray::fromStdString(script.dump()), &status);
    return status == 204;
}

bool BackofficeFixture::clearScripts()
{
    int status = 0;
    call("POST", QStringLiteral("/__control/clear-scripts"), {}, &status);
    return status == 204;
}

bool BackofficeFixture::resetGateway()
{
    // Both requests are sent even when the first one fails; true needs a 204 from each.
    int paidWhen = 0;
    int forgotten = 0;
    control("POST", QStringLiteral("gateway"), Json{{"paidAfterMs", -1}, {"paidAfterChecks", 0}}, &paidWhen);
    control("POST", QStringLiteral("gateway/reset"), Json::object(), &forgotten);
    return paidWhen == 204 && forgotten == 204;
}

bool BackofficeFixture::releaseDelayed()
{
    int status = 0;
    call("POST", QStringLiteral("/__control/release-delayed"), {}, &status);
    return status == 204;
}

bool BackofficeFixture::resetJournal()
{
    int status = 0;
    call("POST", QStringLiteral("/__control/reset-journal"), {}, &status);
    return status == 204;
}

BackofficeFixture::Json BackofficeFixture::journal()
{
    int status = 0;
    const QByteArray body = call("GET", QStringLiteral("/__control/journal"), {}, &status);
    return Json::parse(body.toStdString(), nullptr, false);
}

// An answer that does not parse, an empty one included, comes back as nlohmann's discarded value
// instead of an exception, so callers test is_object() or is_array() before they use it.
BackofficeFixture::Json BackofficeFixture::control(const QByteArray& verb, const QString& path, const Json& body,
                                                   int* status)
{
    int answered = 0;
    const QByteArray answer =
        call(verb, QStringLiteral("/__control/") + path, QByteArray::fromStdString(body.dump()), &answered);
    if (status)
        *status = answered;
    return Json::parse(answer.toStdString(), nullptr, false);
}

// Each call asks for a path of its own by counting up m_barriers. The third call asks for
// /__barrier/3, skips the entries of /__barrier/1 and /__barrier/2, and returns on meeting its
// own, so later requests are left out as well.
BackofficeFixture::Json BackofficeFixture::settledJournal()
{
    const QString barrier = QStringLiteral("/__barrier/%1").arg(++m_barriers);
    int status = 0;
    call("GET", barrier, {}, &status);
    Json settled = Json::array();
    for (const Json& entry : journal()) {
        const std::string path = entry.value("path", std::string());
        if (path == barrier.toStdString())
            return settled;
        if (path.rfind("/__barrier/", 0) != 0)
            settled.push_back(entry);
    }
    return Json(); // the barrier never reached the journal
}

bool BackofficeFixture::lateBarrier(int delayMs)
{
    const Json first = control("GET", QStringLiteral("delayed"));
    if (!first.is_object())
        return false;
    // Draws the line at this moment: with 7 arrived and 5 and 9 pending, only 5 is waited for,
    // since 9 came after this call.
    const qint64 upTo = first.value("arrived", qint64(0));
    const auto applied = [this, upTo] {
        const Json now = control("GET", QStringLiteral("delayed"));
        // A failed poll counts as not yet applied, and qWaitFor asks again until its time is up.
        if (!now.is_object())
            return false;
        for (const Json& number : now.value("pending", Json::array()))
            if (number.get<qint64>() <= upTo)
                return false;
        return true;
    };
    // Bounded well past the delay: on two loaded cores the stand-in's timer may fire late.
    return QTest::qWaitFor(applied, delayMs + 10000);
}

BackofficeFixture::Json BackofficeFixture::data()
{
    int status = 0;
    const QByteArray body = call("GET", QStringLiteral("/__control/data"), {}, &status);
    return Json::parse(body.toStdString(), nullptr, false);
}

void BackofficeFixture::aim(ApiService& client, const QString& branch) const
{
    client.setBaseUrl(apiUrl());
    client.setBranchId(branch);
}

// Call it after start() has succeeded: the first use writes the port of that moment into the
// client, and later calls hand out the same client.
ApiService& BackofficeFixture::api()
{
    if (!m_api) {
        m_api = std::make_unique<ApiService>();
        aim(*m_api);
    }
    return *m_api;
}

OrderWriteClient BackofficeFixture::orderWrites() { return orderWritesForTests(api()); }

bool BackofficeFixture::prepareOrders(const QString& branch)
{
    aim(api(), branch);
    // Comes before the fetch, because a failure scripted by an earlier test could otherwise answer
    // it or the deletes.
    if (!clearScripts())
        return false;
    try {
        for (const Json& order : awaitTask(api().fetchOrders()))
            awaitTask(orderWrites().deleteOrder(order["id"].get<int>()));
    } catch (const std::exception&) {
        // An exception from the fetch or a delete ends as false; orders deleted up to then stay
        // deleted.
        return false;
    }
    return true;
}

BackofficeFixture::Json BackofficeFixture::reopened() { return control("GET", QStringLiteral("reopened")); }

bool BackofficeFixture::resetReopened()
{
    // Withdrawn before the request is sent, so the permission ends even when the request fails.
    m_reopenAllowed = false;
    int status = 0;
    control("POST", QStringLiteral("reopened/reset"), Json::object(), &status);
    return status == 204;
}

namespace {
// Whether the guard fails a case or only warns: KIRRALO_REOPEN_GUARD=1 or 0, else the default.
// A case that takes an order back on purpose says so (allowReopen).
constexpr bool kReopenGuardFailsByDefault = true;

bool reopenGuardFails()
{
    // Unset and empty both mean the default; any other value except 0 switches failing on.
    const QByteArray setting = qgetenv("KIRRALO_REOPEN_GUARD");
    return setting.isEmpty() ? kReopenGuardFailsByDefault : setting != "0";
}

// One order write of the journal in a line: what it asked the order to become.
QString writeLine(const BackofficeFixture::Json& entry)
{
    using Json = BackofficeFixture::Json;
    QString line =
        QString::fromStdString(entry.value("method", std::string()) + ' ' + entry.value("path", std::string()));
    // The journal holds the body as text. When that is no JSON object, as with a DELETE that has
    // no body, the line ends after method and path.
    const Json body = Json::parse(entry.value("body", std::string()), nullptr, false);
    if (!body.is_object())
        return line;
    // A missing field and a null both become "-", strings lose their quotes and other values are
    // dumped, so a line may read: PUT /api/orders/7 status=Open paid=12.5 ref=- [2 Tea].
    const auto text = [&body](const char* key) {
        const Json& value = body.contains(key) ? body[key] : Json(nullptr);
        return value.is_string() ? QString::fromStdString(value.get<std::string>())
                                 : QString::fromStdString(value.is_null() ? std::string("-") : value.dump());
    };
    QStringList items;
    for (const Json& item : body.value("items", Json::array()))
        if (item.is_object())
            items << QStringLiteral("%1 %2").arg(QString::fromStdString(item.value("quantity", Json(1)).dump()),
                                                 QString::fromStdString(item.value("productName", std::string())));
    return line
        + QStringLiteral(" status=%1 paid=%2 ref=%3 [%4]")
              .arg(text("status"), text("paidAmount"), text("transactionNumber"), items.join(QStringLiteral(", ")));
}
} // namespace

void BackofficeFixture::verifyNothingReopened()
{
    const Json found = reopened();
    if (!found.is_array() || found.empty()) {
        // Needed on a pass too: a permission from allowReopen() that went unused would otherwise
        // carry over to the next case.
        resetReopened();
        return;
    }
    QStringList writes;
    const Json journalNow = journal();
    for (const Json& event : found) {
        // A numeric id 7 is dumped as a bare 7, the form it has in the path /api/orders/7 built
        // below.
        const std::string id = event.value("orderId", Json(nullptr)).dump();
        // The ten values go in with one arg() call, which replaces in a single pass, so a percent
        // sequence in a path, such as %20, is not taken for a placeholder.
        writes << QStringLiteral("order %1 went %2 -> %3 (paid %4 -> %5%6) by %7 %8 (request %9 since the stand-in "
                                 "started), reference %10")
                      .arg(QString::fromStdString(id), QString::fromStdString(event.value("from", Json("")).dump()),
                           QString::fromStdString(event.value("to", Json("")).dump()),
                           QString::number(event.value("paidFrom", 0.0)), QString::number(event.value("paidTo", 0.0)),
                           event.value("linesChanged", false) ? QStringLiteral(", lines changed") : QString(),
                           QString::fromStdString(event.value("method", std::string())),
                           QString::fromStdString(event.value("path", std::string())),
                           QString::number(event.value("arrival", qint64(0))),
                           QString::fromStdString(event.value("reference", Json(nullptr)).dump()));
        // The journal's order writes around it, for whoever reads the failure.
        if (!journalNow.is_array())
            continue;
        const std::string own = "/api/orders/" + id;
        for (const Json& entry : journalNow) {
            const std::string path = entry.value("path", std::string());
            const std::string method = entry.value("method", std::string());
            // A write to /api/orders itself names no order in its path, so it is listed under
            // every event.
            if (method != "GET" && (path == "/api/orders" || path.rfind(own, 0) == 0))
                writes << QStringLiteral("    ") + writeLine(entry);
        }
    }
    const QString report =
        QStringLiteral("an order was taken back from paid or voided:\n") + writes.join(QLatin1Char('\n'));
    // Read before resetReopened(), which clears it.
    const bool allowed = m_reopenAllowed;
    resetReopened();
    if (allowed || !reopenGuardFails()) {
        qWarning("%s", qPrintable(report));
        return;
    }
    // qFail() records the failure and returns, giving this file as the place, so the report itself
    // has to name the order. The reset above has been sent by then, so this event is not meant to
    // count against the next case.
    QTest::qFail(qPrintable(report), __FILE__, __LINE__);
}
