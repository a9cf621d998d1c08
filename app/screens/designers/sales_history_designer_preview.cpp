/*
 * Renders the sample sales-history report and joins its separately drawn sections into one tall
 * picture. Construction and later edits both go through setConfig(), which stores the record and
 * builds the page anew.
 */
#include "screens/designers/sales_history_designer_preview.h"

#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"

#include <QPainter>

SalesHistoryDesignerPreview::SalesHistoryDesignerPreview(const PosState& state, QWidget* parent)
    : PaperPreview(parent), m_state(state)
{
    setObjectName(QStringLiteral("salesHistoryPreview"));
    setConfig(m_config);
}

void SalesHistoryDesignerPreview::setConfig(const SalesHistoryReportTemplateConfig& config)
{
    m_config = config;
    showPage(pageFor(m_state, m_config));
}

PaperPreview::Page SalesHistoryDesignerPreview::pageFor(const PosState& state,
                                                        const SalesHistoryReportTemplateConfig& config)
{
    const Devices::HistorySample sample = state.devices().layoutSampleHistoryReport();
    Page page;
    page.stripWidth = stripWidth;
    page.sideMargin = 16;
    const QList<QImage> sections = SalesHistoryReportLayout::sections(sample.orders, sample.period, sample.language,
                                                                      PrintContexts::salesHistoryOn58mm(state, config),
                                                                      config, sample.context, &page.transcript);
    // Without sections the page goes back with no picture; first() below needs a non-empty list.
    if (sections.isEmpty())
        return page;
    // The image needs its full height before painting: sections of 100, 40 and 60 px make 200 px,
    // with tops at 0, 100 and 140.
    int height = 0;
    for (const QImage& section : sections)
        height += section.height();
    // The sections follow each other on the paper with nothing between them.
    page.picture = QImage(sections.first().width(), height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before the painter.
    page.picture.fill(Qt::white);
    QPainter painter(&page.picture);
    int top = 0;
    for (const QImage& section : sections) {
        painter.drawImage(0, top, section);
        top += section.height();
    }
    return page;
}
