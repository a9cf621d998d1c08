#pragma once

// Puts every screen's row in the sale screen's drawer. The root view calls it once; the drawer
// itself knows no screen, so that no screen folder needs the sale screen to be reached.
void registerDrawerEntries();
