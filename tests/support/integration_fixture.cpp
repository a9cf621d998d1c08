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
    if (m_options.backoffice) {
        if (!m_backoffice.start(error))
            return false;
    }
    for (auto& printer : m_printers)
        if (!printer->start(error))
            return false;
    PrintTransport::setTimingsForTesting(m_options.timings);
    return true;
}

bool IntegrationFixture::prepare(const QString& branch)
{
    m_store = std::make_unique<QTemporaryDir>();
    if (!m_store->isValid())
        return false;
    for (auto& printer : m_printers)
        if (printer->settledJobCount() < 0)
            return false;
    if (!m_options.backoffice)
        return true;
    return m_backoffice.prepareOrders(branch) && m_backoffice.resetJournal();
}
