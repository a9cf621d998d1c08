/*
 * Refreshes one product's sizes from the back office and falls back on getSizesForProduct when the
 * request fails or brings nothing.
 */
#include "state/catalogue/catalogue.h"

#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/pos_state.h"

#include <exception>

QCoro::Task<QList<ProductSize>> Catalogue::fetchSizesForProduct(int productId)
{
    QList<ProductSize> fetched;
    try {
        fetched = co_await m_state.api().fetchSizesForProduct(productId);
    } catch (const std::exception& error) {
        // Not reported: the dialog opens without its size section.
        qCWarning(lcState).noquote() << QStringLiteral("Error fetching sizes of product %1: %2")
                                            .arg(productId)
                                            .arg(QString::fromUtf8(error.what()));
        co_return getSizesForProduct(productId);
    }
    if (fetched.isEmpty())
        co_return getSizesForProduct(productId);
    // The old sizes go first, so that repeated fetches do not pile up duplicates; other products'
    // sizes stay. Nothing is awaited from here on, so no other coroutine on this thread sees the
    // list half replaced.
    productSizes.removeIf([productId](const ProductSize& size) { return size.productId == productId; });
    productSizes.append(fetched);
    productIdsWithSizes.insert(productId);
    co_return fetched;
}
