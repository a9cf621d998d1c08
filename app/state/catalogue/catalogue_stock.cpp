#include "state/catalogue/catalogue.h"

#include "services/api_service.h"
#include "state/pos_state.h"

QCoro::Task<QList<ProductStockItem>> Catalogue::fetchAvailableStockItems(int productId)
{
    // The picker shows the failure and offers to fetch again, so it is raised, not logged here.
    QList<ProductStockItem> units = co_await m_state.api().fetchAvailableStockItems(productId);
    co_return units;
}
