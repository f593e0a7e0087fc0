// Fuzz target for the news service's reply as the news feed reads it: any bytes, read in place
// (never past their end), either refuse the item or give one whose id has 2 to 1022 characters
// and is not a shown one, whose picture name resolves only into the news folder or to the news
// host, and whose id and variant go into a report request without adding a parameter or a byte
// that is not plain URL text.
//
// The whole input is the reply body. Seeds: small replies in fuzz/news_response_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/quiet_services.h"
#include "game/screens/news_fetcher.h"

namespace {

const char kHost[] = "news.example:8080";

int CountOf(const char* text, char c) {
    int count = 0;
    for (; *text; text++) count += *text == c;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 9000) return 0;
    // An exact copy, so a read past the reply's end is caught.
    std::vector<char> reply(data, data + size);
    Array<String> shown;
    shown.Add(String("ab"));
    NewsItem item;
    const NewsParseResult result =
        NewsFetcher::ParseResponse(reply.empty() ? nullptr : reply.data(), static_cast<int32_t>(size), shown, &item);
    if (result != NEWS_PARSE_OK) return 0;
    if (item.id.Length() < 2 || item.id.Length() > NewsFetcher::kMaxFieldLength) abort();
    if (strcmp(item.id.c_str(), "ab") == 0) abort();
    const String* fields[] = {&item.image, &item.link, &item.variant, &item.tags, &item.allowed_events,
                              &item.skip_text};
    for (const String* field : fields) {
        if (field->Length() > NewsFetcher::kMaxFieldLength) abort();
    }
    const String name = NewsFetcher::ImageLoadName(item.image.c_str(), kHost);
    if (!name.IsEmpty() && strncmp(name.c_str(), NewsFetcher::kImageFolder, strlen(NewsFetcher::kImageFolder)) != 0 &&
        strncmp(name.c_str(), "http://news.example:8080/", 25) != 0) {
        abort();
    }
    // A name in the news folder is one plain file name: no further folder.
    const size_t folder = strlen(NewsFetcher::kImageFolder);
    if (!name.IsEmpty() && strncmp(name.c_str(), NewsFetcher::kImageFolder, folder) == 0 &&
        strchr(name.c_str() + folder, '/')) {
        abort();
    }
    NewsFetcher::AllowsEvent(item.allowed_events.c_str(), "Before_Hub");
    NewsClientParameters parameters;
    parameters.version = "1.0";
    parameters.app = "app";
    parameters.platform = "linux";
    const String url = NewsFetcher::BuildReportUrl(kHost, item.id.c_str(), item.variant.c_str(), "shown", parameters);
    if (url.IsEmpty()) return 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(url.c_str()); *c; c++) {
        if (*c <= 0x20 || *c >= 0x7f) abort();
    }
    // campaign_id, variant, event, version, app, platform: five separators, six values.
    if (CountOf(url.c_str(), '&') != 5 || CountOf(url.c_str(), '=') != 6 || CountOf(url.c_str(), '?') != 1) abort();
    return 0;
}
