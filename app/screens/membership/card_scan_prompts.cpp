#include "screens/membership/card_scan_prompts.h"

namespace CardScanPrompts {
QCoro::Task<std::optional<QString>> waitForCard(QWidget*, PosState&)
{
    co_return std::nullopt;
}

QCoro::Task<bool> verifyCard(QWidget*, PosState&, MembershipCard)
{
    co_return false;
}
} // namespace CardScanPrompts
