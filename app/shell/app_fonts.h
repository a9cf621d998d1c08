#pragma once

class AppFonts {
public:
    static constexpr const char* family = "NotoSansKhmer";
    // Registers the packaged Khmer faces under the family name the layouts use, with Chinese
    // and Latin fallbacks. Safe to call more than once.
    static void registerBundledFonts();
};
