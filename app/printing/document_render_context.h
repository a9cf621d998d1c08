#pragma once

#include "models/money_format.h"
#include "printing/kitchen_order_template_config.h"
#include "printing/receipt_template_config.h"

#include <QImage>
#include <QString>
#include <functional>

// What a rendered document reads from the terminal besides the document itself: the current
// layout records, the store logo, the interface language and the money texts. The store
// fills one at the moment it prints; tests and posctl build their own.
struct DocumentRenderContext {
    QString language = QStringLiteral("km");
    QImage storeLogo; // null when the store has none
    ReceiptTemplateConfig receiptTemplate = ReceiptTemplateConfig::photoStyle();
    KitchenOrderTemplateConfig kitchenTemplate = KitchenOrderTemplateConfig::photoStyle();
    MoneyFormat money = MoneyFormat::standard();
    // The web-ordering base address that order-pass tickets link to.
    QString webOrderBaseUrl;
    // Looks a translation key up in `language`; empty means the shared translation table.
    std::function<QString(const QString& key, const QString& language)> translator;

    QString translate(const QString& key) const;
};
