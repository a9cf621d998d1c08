#include "integration_fixture.h"

#include "services/api_service.h"

IntegrationFixture::IntegrationFixture(Options options) : m_options(std::move(options))
{
    for (int i = 0; i < m_options.printers; ++i)
        m_printers.push_back(std::make_unique<VirtualPrinterFixture>());
}

IntegrationFixture::~IntegrationFixture() { PrintTransport::resetTimings(); }

PrintTimings shortPrintTimings()
{
    PrintTimings timings;
    timings.documentConnectTimeoutMs = 2000;
    timings.afterDocumentWaitMs = 50;
    timings.afterLabelWaitMs = 50;
    return timings;
}

bool IntegrationFixture::start(QString* error)
{
    m_startTried = true;
    if (m_options.backoffice) {
        if (!m_backoffice.start(error, m_options.backofficeArguments))
            return false;
    }
    for (auto& printer : m_printers)
        if (!printer->start(error))
            return false;
    PrintTransport::setTimingsForTesting(m_options.timings);
    return true;
}

void IntegrationFixture::bindStore(const QList<QPair<QString, std::optional<PreferenceValue>>>& more,
                                   const QString& branch)
{
    PreferenceStore(storeDir())
        .apply(QList<QPair<QString, std::optional<PreferenceValue>>>{
                   {QStringLiteral("client_code"), PreferenceValue(QStringLiteral("DEMO"))},
                   {QStringLiteral("api_base_url"), PreferenceValue(m_backoffice.apiUrl())},
                   {QStringLiteral("branch_id"), PreferenceValue(branch)}}
               + more);
}

bool IntegrationFixture::prepare(const QString& branch)
{
    if (!m_startTried) {
        QString error;
        if (!start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
    }
    m_store = std::make_unique<QTemporaryDir>();
    if (!m_store->isValid())
        return false;
    for (auto& printer : m_printers)
        if (printer->settledJobCount() < 0)
            return false;
    if (!m_options.backoffice)
        return true;
    // What went backwards after the case before was checked (its till's last write landing late)
    // is said, not laid on this case; a case that prepares again keeps what it did so far.
    if (m_reopenChecked) {
        const QByteArray late = QByteArray::fromStdString(m_backoffice.reopened().dump());
        if (late != "[]")
            qWarning("taken back from paid after the case before ended: %s", late.constData());
        if (!m_backoffice.resetReopened())
            return false;
        m_reopenChecked = false;
    }
    return m_backoffice.prepareOrders(branch) && (!m_options.gateway || m_backoffice.resetGateway())
        && m_backoffice.resetJournal();
}

void IntegrationFixture::verifyNothingReopened()
{
    // Every case of a program that started the stand-in is checked, whether it prepared the
    // stand-in itself or a case before did.
    if (m_options.backoffice && m_backoffice.port() != 0)
        m_backoffice.verifyNothingReopened();
    m_reopenChecked = true;
}
