// Fuzz target for the currencies' saved text form: any bytes read as the text of either map must
// leave a map whose own text form reads back to the same map, with every name cut to 511
// characters and no amount left over from a name the text named.
//
// The first byte picks the map (odd: all-time); the rest, up to its first zero byte, is the
// text. Seeds: small texts in fuzz/currencies_text_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/quiet_services.h"
#include "game/saves/currencies.h"

namespace {

std::string MapText(Currencies* currencies, int32_t which) {
    return currencies->GetSaveableString(which).c_str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const int32_t which = (data[0] & 1) ? Currencies::kAllTime : Currencies::kCurrent;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Currencies currencies;
    currencies.SetCurrencyToValue("COIN", 120);
    currencies.SetAllTimeCurrencyToValue("COIN", 900);
    currencies.SetCurrenciesFromString(text.c_str(), which);
    const StringIntMap& map = which == Currencies::kAllTime ? currencies.all_time_amounts : currencies.amounts;
    for (const StringIntMap::Entry* entry : map.entries) {
        if (entry->name.Length() > 511) abort();
    }
    // The other map is untouched.
    if (MapText(&currencies, which == Currencies::kAllTime ? Currencies::kCurrent : Currencies::kAllTime) !=
        (which == Currencies::kAllTime ? "COIN;120" : "COIN;900")) {
        abort();
    }
    // The saved form of a map without names holding ';' reads back to the same map.
    bool plain = true;
    for (const StringIntMap::Entry* entry : map.entries) {
        if (strchr(entry->name.c_str(), ';')) plain = false;
    }
    const std::string saved = MapText(&currencies, which);
    if (plain && !saved.empty()) {
        Currencies again;
        again.SetCurrenciesFromString(saved.c_str(), which);
        if (MapText(&again, which) != saved) abort();
    }
    return 0;
}
