// The back-office record readers on arbitrary JSON text: each record's fromJson, and a record
// that was read must survive its own toJson and a second reading (the caches rely on that).
#include "fuzz_support.h"

#include "models/bill_of_material_item.h"
#include "models/category.h"
#include "models/customer_group_model.h"
#include "models/customer_model.h"
#include "models/employee.h"
#include "models/floor_model.h"
#include "models/happy_hour_promotion.h"
#include "models/membership_card.h"
#include "models/membership_transaction.h"
#include "models/note_preset.h"
#include "models/payment_method.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_modifier_option.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"
#include "models/record_error.h"
#include "models/shift.h"
#include "models/table_layout_info.h"
#include "models/table_model.h"

namespace {
template <class... R>
void readAll(const fuzz::Json& json)
{
    (fuzz::readAndReadBack<R, RecordError>(json), ...);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto json = fuzz::parseJson(data, size);
    if (!json)
        return 0;
    readAll<BillOfMaterialItem, Category, CustomerGroupModel, CustomerModel, Employee, FloorModel, HappyHourPromotion,
            MembershipCard, MembershipTransaction, NotePreset, PaymentMethod, Product, ProductModifierGroup,
            ProductModifierOption, ProductSize, ProductStockItem, Shift, TableLayoutInfo, TableModel>(*json);
    return 0;
}
