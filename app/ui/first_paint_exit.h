#pragma once

class QWidget;

// Start-up measurement: with KIRRALO_EXIT_AFTER_SALE_PAINT set to the launch moment in
// nanoseconds since the epoch (`date +%s%N`), the first time the sale screen has painted the
// terminal logs "sale screen painted after N ms" (N counted from that moment) and quits.
// Without the variable this does nothing.
namespace FirstPaintExit {
void watch(QWidget* saleScreen);
}
