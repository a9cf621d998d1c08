#pragma once

class AppFonts {
public:
    static constexpr const char* family = "NotoSansKhmer";
    // Registers the packaged faces and makes the family name the layouts use fall back through
    // the translation table's language fonts (Khmer, Latin, Chinese). Safe to call more than once.
    static void registerBundledFonts();
};
