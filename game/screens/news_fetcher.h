// The news feed: a worker thread fetches the news item from the host the setting "news_host"
// names; an item new to this device is shown once at a transition it allows, then reported.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct dr_bitmap_t;

// One fetched news item; every text is empty when absent.
struct NewsItem {
    bool valid = false;      // the item may be shown
    String id;               // the campaign id of reports and the shown-list key
    String image;            // the bitmap name as the reply gave it
    String link;             // opened when the picture is clicked
    String variant;          // echoed in reports
    String tags;
    String allowed_events;   // event names separated by ' ', ',' or ';'; 3 characters or fewer: any
    String trigger_event;    // the event at which the item was shown
    String skip_text;        // the "Close" button's text
    dr_bitmap_t* bitmap = nullptr;  // one reference held by the item, or null
};

// What a fetch reply gave (ParseResponse).
enum NewsParseResult {
    NEWS_PARSE_OK = 0,
    NEWS_PARSE_BAD_SIZE,     // no text, or outside 1..8191 bytes
    NEWS_PARSE_NOT_FRAMED,   // not '{' ... '}'
    NEWS_PARSE_NO_ID,
    NEWS_PARSE_SHOWN,        // the id is in the shown list
    NEWS_PARSE_SHORT_ID,     // fewer than 2 characters
    NEWS_PARSE_NO_IMAGE,
};

// The values every request sends, taken on the main thread.
struct NewsClientParameters {
    String version;
    String app;
    String platform;
    String form_factor;  // sent only when not empty
    String locale;       // sent only when not empty
    int32_t area_width = 0;
    int32_t area_height = 0;  // "area_size" only when both are above 0
    bool test_mode = false;   // "tags=TEST_MODE" on the fetch request
};

class NewsFetcher {
public:
    static constexpr const char* kScreenName = "DrabexNews";
    static constexpr const char* kShownListPath = "user://Drabex-news.txt";
    static constexpr const char* kShownListHeader = "OLD_NEWS=";
    static constexpr const char* kHostSetting = "news_host";
    // Plain image names of replies are looked up in this folder only.
    static constexpr const char* kImageFolder = "images/news/";
    static constexpr int kMaxResponseBytes = 8191;
    static constexpr int kMaxFieldLength = 1022;
    static constexpr int kMaxShownListBytes = 1048576;
    static constexpr int kMaxShownIdLength = 2047;
    static constexpr int kMaxShownIdsRead = 102;
    static constexpr int kMaxShownIdsKept = 8;

    static NewsFetcher& Instance();

    // Once, when news is enabled: the news area in pixels, the shown list, a first check.
    void Start(int32_t area_width, int32_t area_height);
    // Every frame while started: a check whenever the whole-minute count of the timer changes.
    void Update(float dt);
    // The application became active again.
    void CheckOnActivate();
    // Starts the fetch thread when started, nothing is fetched or pending, the news screen is
    // not up and (outside developer mode) the ten-minute block of the last check has passed.
    void CheckForNews();

    // Asked by the timeline before a transition to a named event.
    bool IsReadyToShow();
    // Shows the pending item on "DrabexNews" when it allows the event; records and reports it.
    void ShowForEvent(const char* event_name);
    // Reports "shown" or "skipped" for the pending item, or for the given one.
    void SendEvent(const char* event_name);
    static void SendEventFor(const NewsItem& item, const char* event_name);

    // Copies the pending item into *item and hands over its bitmap reference; false (and an
    // invalid copy) when nothing is pending. The news screen takes it on enter.
    bool TakePendingItem(NewsItem* item);

    void LoadShownList();
    // Writes the newest kMaxShownIdsKept ids (older ones are dropped) through a temporary file
    // renamed over the list; false when nothing was written.
    bool SaveShownList();

    bool IsFetching() const { return fetching.load(std::memory_order_acquire); }
    bool IsNewsPending() const { return pending_valid.load(std::memory_order_acquire); }
    // Report threads started and not yet done with their request.
    static int RunningReports();
    // The fetch thread's body: one request, its reply read and the item published (job: the
    // fetch's own record, deleted at the end).
    static void FetchThread(void* job);
    // Waits (at most timeout_ms) for a running fetch and the reports to end, releases the pending bitmap and
    // returns to the zeroed start-up state. At exit and between tests.
    void Shutdown(int timeout_ms = 5000);

    // ---- The request and reply formats ----

    // Reads a reply: the item's texts (not its bitmap); see NewsParseResult.
    static NewsParseResult ParseResponse(const char* text, int32_t size, const Array<String>& shown_ids,
                                         NewsItem* item);
    // The value of key="..." at the first occurrence of key=" (unclosed: to the end; at most
    // kMaxFieldLength characters); false when the key does not occur.
    static bool FindField(const char* text, const char* key, String* value);
    // Whether the item's allowed events let it appear at the event: any event for a value of 3
    // characters or fewer, else the event must be one whole entry of the list.
    static bool AllowsEvent(const char* allowed_events, const char* event_name);
    // "key=value" pairs with every value percent-encoded (unreserved characters unchanged);
    // false, and nothing appended, when a value holds a control character.
    static bool AppendClientParameters(const NewsClientParameters& parameters, bool with_tags, String* query);
    static bool AppendQueryValue(String* query, const char* key, const char* value, bool first);
    // "http://" + host + "/?" + the query; empty when the host is no plain host[:port] or a value
    // is refused.
    static String BuildFetchUrl(const char* host, const NewsClientParameters& parameters);
    static String BuildReportUrl(const char* host, const char* campaign_id, const char* variant,
                                 const char* event_name, const NewsClientParameters& parameters);
    static bool IsPlainHost(const char* host);
    // The loader name of a reply's image: a plain file name ([A-Za-z0-9._-], ".png" or ".jpg")
    // under kImageFolder, or an "http://" URL on the news host; empty when refused.
    static String ImageLoadName(const char* image, const char* host);
    // Links opened from the news: "http://" and "https://" ones only.
    static bool IsOpenableLink(const char* link);

    // The values of this program's requests now (main thread).
    NewsClientParameters ClientParameters() const;
    // The news host of the settings; empty when none is set.
    static String NewsHost();

    // Writes a whole file in place of the old one; DRI_ReplaceFile unless replaced.
    static bool (*replace_file)(const char* path, const void* data, size_t size);

    bool started = false;
    bool shown_list_loaded = false;
    Array<String> shown_ids;  // oldest first
    int32_t area_width = 0;
    int32_t area_height = 0;
    uint64_t last_check_time = 0;  // the second word of the local date and time
    int64_t minute_timer_ms = 0;

private:
    friend struct NewsFetchJob;
    // Drops the pending item when its id was shown already; true while one stays pending.
    bool KeepPendingItem();
    void DropPendingItem();

    NewsItem pending;                     // guarded by "Drabex_NEWS"; read once pending_valid is set
    std::atomic<bool> pending_valid{false};  // the pending item's valid flag, written last
    std::atomic<bool> fetching{false};       // a fetch thread runs
};
