// The news feed: a worker thread fetches the news item from the host the setting "news_host"
// names; an item new to this device is shown once at a transition it allows, then reported.
#include "game/screens/news_fetcher.h"

#include <string.h>

#include <string>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_loader.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"

namespace {

// The pending item is written by the fetch thread and read and cleared by the main thread under
// this lock; no other lock of the feed is held with it.
NamedLockSite news_lock("Drabex_NEWS");

// Report threads started and not yet done with their request.
std::atomic<int> running_reports{0};

}  // namespace

bool (*NewsFetcher::replace_file)(const char* path, const void* data, size_t size) = DRI_ReplaceFile;

// What one fetch thread works from: copies taken on the main thread, so the thread reads
// nothing the main thread changes. The thread owns and deletes it.
struct NewsFetchJob {
    NewsFetcher* fetcher = nullptr;
    String url;
    String host;
    Array<String> shown_ids;
    int32_t area_width = 0;
    int32_t area_height = 0;

    // Reads the reply into *item and loads its bitmap; false (after the message) when nothing
    // is to be published.
    bool ReadReply(int status, const dr_buffer_t* reply, NewsItem* item) const;
    static void Run(void* data);
};

namespace {

const char kContentType[] = "application/x-www-form-urlencoded";

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// The fields of the local date and time word the checks compare: day, hour and minute.
int DayOf(uint64_t word) { return static_cast<int>((word >> 24) & 0xff); }
int HourOf(uint64_t word) { return static_cast<int>((word >> 32) & 0xff); }
int MinuteOf(uint64_t word) { return static_cast<int>((word >> 40) & 0xff); }

bool SameTenMinutes(uint64_t a, uint64_t b) {
    return DayOf(a) == DayOf(b) && HourOf(a) == HourOf(b) && MinuteOf(a) / 10 == MinuteOf(b) / 10;
}

bool Contains(const Array<String>& texts, const String& text) {
    for (int i = 0; i < texts.Count(); i++) {
        if (strcmp(texts[i].c_str(), text.c_str()) == 0) return true;
    }
    return false;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool IsImageNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool EndsWith(const char* text, const char* end) {
    const size_t length = strlen(text), end_length = strlen(end);
    return length >= end_length && strcmp(text + length - end_length, end) == 0;
}

// Printable ASCII without blanks: what a URL from a reply may hold.
bool IsPlainUrlText(const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) {
        if (*c <= 0x20 || *c >= 0x7f) return false;
    }
    return true;
}

// The first occurrence of pattern in the size bytes of text; null when none.
const char* FindBytes(const char* text, int32_t size, const char* pattern) {
    const int32_t length = static_cast<int32_t>(strlen(pattern));
    for (int32_t i = 0; i + length <= size; i++) {
        if (memcmp(text + i, pattern, static_cast<size_t>(length)) == 0) return text + i;
    }
    return nullptr;
}

bool FindFieldIn(const char* text, int32_t size, const char* key, String* value) {
    const std::string pattern = std::string(key) + "=\"";
    const char* found = FindBytes(text, size, pattern.c_str());
    if (!found) return false;
    const char* start = found + pattern.size();
    const char* end = text + size;
    const char* stop = start;
    while (stop < end && *stop != '"' && stop - start < NewsFetcher::kMaxFieldLength) stop++;
    *value = String(std::string(start, static_cast<size_t>(stop - start)).c_str());
    return true;
}

bool CanShowNews() {
    AppDelegate* app_delegate = GetAppDelegate();
    return !app_delegate || app_delegate->CanShowNews();
}

// The bitmap of a loader name, with one reference; an "http://" name is first marked as one the
// loader may download (only the news host gets this far).
dr_bitmap_t* LoadNewsBitmap(const String& name) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    if (strncmp(name.c_str(), "http://", 7) == 0) DRI_GetRemoteBitmap(name.c_str(), DR_CACHE_NOTHING);
    return dr->graphics->DR_Graphics_LoadBitmap(name.c_str(), DR_CACHE_TEXTURE);
}

void ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
        dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
    }
}

bool IsLoaded(const dr_bitmap_t* bitmap) {
    return bitmap && bitmap->width > 0 && bitmap->height > 0 && (bitmap->pixels || bitmap->texture);
}

void ReportParseResult(NewsParseResult result, const char* text, int32_t size, const NewsItem& item) {
    switch (result) {
        case NEWS_PARSE_BAD_SIZE:
            dr->DR_DebugPrint("Returned buffer fails sanity check (size %d)", size);
            break;
        case NEWS_PARSE_NOT_FRAMED:
            // At most a line's worth of the reply goes into the log.
            dr->DR_Log(1, "Failed {} check ('%.*s').", size < 256 ? size : 256, text);
            break;
        case NEWS_PARSE_NO_ID:
            dr->DR_DebugPrint("Drabex News: Missing news id tag.");
            break;
        case NEWS_PARSE_SHORT_ID:
            dr->DR_DebugPrint("Drabex News: news id '%s' too short.", item.id.c_str());
            break;
        case NEWS_PARSE_NO_IMAGE:
            dr->DR_DebugPrint("Drabex News: Missing image tag.");
            break;
        default:
            break;
    }
}

void RunReport(void* data) {
    String* url = static_cast<String*>(data);
    dr->DR_DebugPrint("HttpRequest: '%s'", url->c_str());
    dr_buffer_t* reply = nullptr;
    dr->DR_HTTPRequest(DR_HTTP_GET, url->c_str(), kContentType, nullptr, 0, &reply, nullptr);
    if (reply) dr->DR_ReleaseBuffer(reply);
    delete url;
    running_reports.fetch_sub(1, std::memory_order_release);
}

int CreateThread(const char* name, dr_thread_function_t function, void* data) {
    if (!dr || !dr->threading || !dr->threading->DR_Threading_CreateThread) return 0;
    return dr->threading->DR_Threading_CreateThread(name, function, data, 0);
}

}  // namespace

// ---- The fetch thread ----

bool NewsFetchJob::ReadReply(int status, const dr_buffer_t* reply, NewsItem* item) const {
    if (status != 200) {
        dr->DR_DebugPrint("Connection failure (http returns %d)", status);
        return false;
    }
    const char* text = reply && reply->data ? reinterpret_cast<const char*>(reply->data) : nullptr;
    const int32_t size = text ? reply->capacity : 0;
    const NewsParseResult result = NewsFetcher::ParseResponse(text, size, shown_ids, item);
    if (result != NEWS_PARSE_OK) {
        ReportParseResult(result, text, size, *item);
        return false;
    }
    const String name = NewsFetcher::ImageLoadName(item->image.c_str(), host.c_str());
    dr_bitmap_t* bitmap = name.IsEmpty() ? nullptr : LoadNewsBitmap(name);
    if (!IsLoaded(bitmap)) {
        ReleaseBitmap(bitmap);
        dr->DR_Log(1, "Drabex News: Unable to load received bitmap (%s)", item->image.c_str());
        return false;
    }
    // A picture larger than the news area is not shown.
    if (bitmap->width > area_width || bitmap->height > area_height) {
        ReleaseBitmap(bitmap);
        return false;
    }
    item->bitmap = bitmap;
    item->valid = true;
    return true;
}

void NewsFetchJob::Run(void* data) {
    NewsFetchJob* job = static_cast<NewsFetchJob*>(data);
    NewsFetcher* fetcher = job->fetcher;
    dr->DR_DebugPrint("Call '%s'", job->url.c_str());
    dr_buffer_t* reply = nullptr;
    const int status = dr->DR_HTTPRequest(DR_HTTP_GET, job->url.c_str(), kContentType, nullptr, 0, &reply, nullptr);
    {
        ScopedNamedLock lock(news_lock);
        NewsItem item;
        if (job->ReadReply(status, reply, &item)) {
            fetcher->pending = item;
            fetcher->pending_valid.store(true, std::memory_order_release);
        }
        if (reply) dr->DR_ReleaseBuffer(reply);
    }
    delete job;
    // Last: once this is clear the thread touches nothing of the fetcher.
    fetcher->fetching.store(false, std::memory_order_release);
}

// ---- The fetcher on the main thread ----

void NewsFetcher::FetchThread(void* job) { NewsFetchJob::Run(job); }

int NewsFetcher::RunningReports() { return running_reports.load(std::memory_order_acquire); }

NewsFetcher& NewsFetcher::Instance() {
    static NewsFetcher fetcher;
    return fetcher;
}

void NewsFetcher::Start(int32_t width, int32_t height) {
    if (started) return;
    started = true;
    area_width = width;
    area_height = height;
    LoadShownList();
    CheckForNews();
    // The first minute tick checks again.
    last_check_time = 0;
}

void NewsFetcher::Update(float dt) {
    if (!started) return;
    const int64_t minutes = minute_timer_ms / 60000;
    minute_timer_ms += static_cast<int64_t>(static_cast<int32_t>(dt * 1000.0f));
    if (minute_timer_ms / 60000 != minutes) CheckForNews();
}

void NewsFetcher::CheckOnActivate() { CheckForNews(); }

void NewsFetcher::CheckForNews() {
    if (!started || IsFetching() || IsNewsPending()) return;
    if (ScreenManager::Instance().IsNamedScreenInStack(kScreenName)) return;
    const uint64_t now = dr && dr->DR_GetLocalDateTime ? dr->DR_GetLocalDateTime().day_info : 0;
    if (!DeveloperMode() && SameTenMinutes(now, last_check_time)) return;
    last_check_time = now;
    const String host = NewsHost();
    const String url = BuildFetchUrl(host.c_str(), ClientParameters());
    if (url.IsEmpty()) {
        dr->DR_DebugPrint("Drabex News: no request made (news host '%s').", host.c_str());
        return;
    }
    NewsFetchJob* job = new NewsFetchJob;
    job->fetcher = this;
    job->url = url;
    job->host = host;
    job->shown_ids = shown_ids;
    job->area_width = area_width;
    job->area_height = area_height;
    fetching.store(true, std::memory_order_release);
    if (CreateThread("Drabex_news_fetcher", NewsFetcher::FetchThread, job) == 0) {
        delete job;
        fetching.store(false, std::memory_order_release);
        dr->DR_Log(1, "Drabex News: the fetch thread could not be started.");
    }
}

bool NewsFetcher::KeepPendingItem() {
    if (!IsNewsPending()) return false;
    bool shown;
    {
        ScopedNamedLock lock(news_lock);
        shown = Contains(shown_ids, pending.id);
    }
    if (shown) DropPendingItem();
    return !shown;
}

void NewsFetcher::DropPendingItem() {
    ScopedNamedLock lock(news_lock);
    ReleaseBitmap(pending.bitmap);
    pending = NewsItem();
    pending_valid.store(false, std::memory_order_release);
}

bool NewsFetcher::IsReadyToShow() {
    if (!shown_list_loaded || !KeepPendingItem()) return false;
    return ScreenManager::Instance().all_screens_preloaded.load() && CanShowNews();
}

void NewsFetcher::ShowForEvent(const char* event_name) {
    if (!started || !shown_list_loaded || !KeepPendingItem()) return;
    ScreenManager& screens = ScreenManager::Instance();
    if (!screens.all_screens_preloaded.load() || !CanShowNews() || screens.IsNamedScreenInStack(kScreenName)) return;
    NewsItem shown;
    {
        ScopedNamedLock lock(news_lock);
        if (!AllowsEvent(pending.allowed_events.c_str(), event_name)) return;
        pending.trigger_event = event_name ? event_name : "";
        shown = pending;
        shown.bitmap = nullptr;
    }
    shown_ids.Add(shown.id);
    screens.PushScreenByName(kScreenName);
    SendEventFor(shown, "shown");
    SaveShownList();
    // The screen took its copy and the bitmap on enter; a bitmap it did not take goes here.
    DropPendingItem();
}

void NewsFetcher::SendEvent(const char* event_name) {
    NewsItem item;
    {
        ScopedNamedLock lock(news_lock);
        item = pending;
        item.bitmap = nullptr;
    }
    SendEventFor(item, event_name);
}

void NewsFetcher::SendEventFor(const NewsItem& item, const char* event_name) {
    if (DeveloperMode() || item.id.Length() < 2) return;
    const String url = BuildReportUrl(NewsHost().c_str(), item.id.c_str(), item.variant.c_str(), event_name,
                                      Instance().ClientParameters());
    if (url.IsEmpty()) {
        dr->DR_DebugPrint("Drabex News: report '%s' not sent.", event_name ? event_name : "");
        return;
    }
    String* record = new String(url);
    running_reports.fetch_add(1, std::memory_order_acq_rel);
    if (CreateThread("Drabex_news_result", RunReport, record) == 0) {
        delete record;
        running_reports.fetch_sub(1, std::memory_order_release);
    }
}

bool NewsFetcher::TakePendingItem(NewsItem* item) {
    *item = NewsItem();
    if (!IsNewsPending()) return false;
    ScopedNamedLock lock(news_lock);
    *item = pending;
    item->valid = true;
    pending.bitmap = nullptr;
    return true;
}

void NewsFetcher::LoadShownList() {
    shown_list_loaded = true;
    if (DeveloperMode() || !dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(kShownListPath, "rb");
    if (!file) return;
    std::string text;
    char chunk[4096];
    size_t got;
    while (text.size() <= static_cast<size_t>(kMaxShownListBytes) &&
           (got = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    if (text.size() > static_cast<size_t>(kMaxShownListBytes)) return;
    const size_t header = strlen(kShownListHeader);
    if (text.compare(0, header, kShownListHeader) != 0) {
        dr->DR_Log(1, "Drabex news: bad header");
        shown_ids.Clear();
        return;
    }
    shown_ids.Clear();
    if (text.size() == header) return;
    size_t start = header;
    while (shown_ids.Count() < kMaxShownIdsRead) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        const size_t length = end - start < static_cast<size_t>(kMaxShownIdLength) ? end - start : kMaxShownIdLength;
        shown_ids.Add(String(text.substr(start, length).c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

bool NewsFetcher::SaveShownList() {
    // In developer mode the list was never read: writing would replace the device's list.
    if (!shown_list_loaded || DeveloperMode() || !replace_file) return false;
    while (shown_ids.Count() > kMaxShownIdsKept) shown_ids.RemoveAt(0);
    String text(kShownListHeader);
    for (int i = 0; i < shown_ids.Count(); i++) text.AppendFormat("%s%s", i > 0 ? "," : "", shown_ids[i].c_str());
    return replace_file(kShownListPath, text.c_str(), static_cast<size_t>(text.Length()));
}

void NewsFetcher::Shutdown(int timeout_ms) {
    for (int waited = 0; (IsFetching() || RunningReports() > 0) && waited < timeout_ms; waited++) {
        DR_Threading_Sleep(1);
    }
    if (IsFetching()) {
        // The thread still owns the pending item; it is left to it.
        dr->DR_Log(1, "Drabex News: the fetch thread is still running at shutdown.");
        return;
    }
    DropPendingItem();
    started = false;
    shown_list_loaded = false;
    shown_ids.Clear();
    area_width = 0;
    area_height = 0;
    last_check_time = 0;
    minute_timer_ms = 0;
}

// ---- The request and reply formats ----

NewsParseResult NewsFetcher::ParseResponse(const char* text, int32_t size, const Array<String>& shown_ids,
                                           NewsItem* item) {
    *item = NewsItem();
    if (!text || size < 1 || size > kMaxResponseBytes) return NEWS_PARSE_BAD_SIZE;
    if (text[0] != '{' || text[size - 1] != '}') return NEWS_PARSE_NOT_FRAMED;
    if (!FindFieldIn(text, size, "id", &item->id)) return NEWS_PARSE_NO_ID;
    if (Contains(shown_ids, item->id)) return NEWS_PARSE_SHOWN;
    if (item->id.Length() < 2) return NEWS_PARSE_SHORT_ID;
    if (!FindFieldIn(text, size, "image", &item->image)) return NEWS_PARSE_NO_IMAGE;
    FindFieldIn(text, size, "link", &item->link);
    FindFieldIn(text, size, "tags", &item->tags);
    FindFieldIn(text, size, "variant", &item->variant);
    FindFieldIn(text, size, "allowed_events", &item->allowed_events);
    FindFieldIn(text, size, "skip_text", &item->skip_text);
    return NEWS_PARSE_OK;
}

bool NewsFetcher::FindField(const char* text, const char* key, String* value) {
    if (!text || !key || !value) return false;
    return FindFieldIn(text, static_cast<int32_t>(strlen(text)), key, value);
}

bool NewsFetcher::AllowsEvent(const char* allowed_events, const char* event_name) {
    const char* list = allowed_events ? allowed_events : "";
    if (strlen(list) <= 3) return true;
    if (!event_name || !*event_name) return false;
    const size_t length = strlen(event_name);
    auto separator = [](char c) { return c == '\0' || c == ' ' || c == ',' || c == ';'; };
    for (const char* found = strstr(list, event_name); found; found = strstr(found + 1, event_name)) {
        const bool starts = found == list || separator(found[-1]);
        if (starts && separator(found[length])) return true;
    }
    return false;
}

bool NewsFetcher::AppendQueryValue(String* query, const char* key, const char* value, bool first) {
    std::string encoded;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(value ? value : ""); *c; c++) {
        if (IsControl(*c)) return false;
        if (IsUnreserved(*c)) {
            encoded += static_cast<char>(*c);
        } else {
            char escape[4];
            snprintf(escape, sizeof escape, "%%%02X", *c);
            encoded += escape;
        }
    }
    query->AppendFormat("%s%s=%s", first ? "" : "&", key, encoded.c_str());
    return true;
}

bool NewsFetcher::AppendClientParameters(const NewsClientParameters& parameters, bool with_tags, String* query) {
    String added;
    bool ok = AppendQueryValue(&added, "version", parameters.version.c_str(), true) &&
              AppendQueryValue(&added, "app", parameters.app.c_str(), false) &&
              AppendQueryValue(&added, "platform", parameters.platform.c_str(), false);
    if (ok && !parameters.form_factor.IsEmpty()) {
        ok = AppendQueryValue(&added, "form_factor", parameters.form_factor.c_str(), false);
    }
    if (ok && !parameters.locale.IsEmpty()) ok = AppendQueryValue(&added, "locale", parameters.locale.c_str(), false);
    if (!ok) return false;
    if (parameters.area_width > 0 && parameters.area_height > 0) {
        added.AppendFormat("&area_size=%dx%d", parameters.area_width, parameters.area_height);
    }
    if (with_tags && parameters.test_mode) added.AppendFormat("&tags=TEST_MODE");
    query->AppendFormat("%s", added.c_str());
    return true;
}

String NewsFetcher::BuildFetchUrl(const char* host, const NewsClientParameters& parameters) {
    if (!IsPlainHost(host)) return String();
    String url = String::Format("http://%s/?", host);
    if (!AppendClientParameters(parameters, true, &url)) return String();
    return url;
}

String NewsFetcher::BuildReportUrl(const char* host, const char* campaign_id, const char* variant,
                                   const char* event_name, const NewsClientParameters& parameters) {
    if (!IsPlainHost(host)) return String();
    String url = String::Format("http://%s/?", host);
    String query;
    if (!AppendQueryValue(&query, "campaign_id", campaign_id, true) ||
        !AppendQueryValue(&query, "variant", variant, false) || !AppendQueryValue(&query, "event", event_name, false)) {
        return String();
    }
    query.AppendFormat("&");
    if (!AppendClientParameters(parameters, false, &query)) return String();
    url.AppendFormat("%s", query.c_str());
    return url;
}

bool NewsFetcher::IsPlainHost(const char* host) {
    if (!host || !*host || strlen(host) > 260) return false;
    const char* c = host;
    for (; *c && *c != ':'; c++) {
        const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
                           *c == '.' || *c == '-';
        if (!plain) return false;
    }
    if (c == host) return false;
    if (*c != ':') return true;
    // A port: one to five digits.
    const char* digits = c + 1;
    for (c = digits; *c; c++) {
        if (*c < '0' || *c > '9') return false;
    }
    return c > digits && c - digits <= 5;
}

String NewsFetcher::ImageLoadName(const char* image, const char* host) {
    if (!image || !*image) return String();
    if (strncmp(image, "http://", 7) == 0) {
        if (!IsPlainHost(host)) return String();
        const String prefix = String::Format("http://%s/", host);
        if (strncmp(image, prefix.c_str(), static_cast<size_t>(prefix.Length())) != 0) return String();
        if (!image[prefix.Length()] || !IsPlainUrlText(image)) return String();
        return String(image);
    }
    if (strlen(image) > 128 || image[0] == '.') return String();
    for (const char* c = image; *c; c++) {
        if (!IsImageNameCharacter(*c)) return String();
    }
    if (!EndsWith(image, ".png") && !EndsWith(image, ".jpg")) return String();
    return String::Format("%s%s", kImageFolder, image);
}

bool NewsFetcher::IsOpenableLink(const char* link) {
    if (!link || !IsPlainUrlText(link)) return false;
    size_t scheme = 0;
    if (strncasecmp(link, "http://", 7) == 0) scheme = 7;
    if (strncasecmp(link, "https://", 8) == 0) scheme = 8;
    return scheme > 0 && link[scheme] != '\0';
}

NewsClientParameters NewsFetcher::ClientParameters() const {
    NewsClientParameters parameters;
    if (DRI_Program) {
        parameters.version = String(std::string(DRI_Program->version, strnlen(DRI_Program->version,
                                                                               sizeof DRI_Program->version))
                                        .c_str());
        parameters.app = String(std::string(DRI_Program->id, strnlen(DRI_Program->id, sizeof DRI_Program->id)).c_str());
    }
    // The platform descriptor is "PlatformId/ScreenSizeId" or the platform id alone.
    const std::string descriptor = ProgramInfo::GetPlatformName();
    const size_t slash = descriptor.find('/');
    parameters.platform = String(descriptor.substr(0, slash).c_str());
    if (slash != std::string::npos) parameters.form_factor = String(descriptor.substr(slash + 1).c_str());
    parameters.locale = LocalizationManager::Instance().GetCurrentLanguage();
    parameters.area_width = area_width;
    parameters.area_height = area_height;
    parameters.test_mode = DeveloperMode() && ProgramInfo::ProductFeatureExists("TEST_NEWS");
    return parameters;
}

String NewsFetcher::NewsHost() {
    const KeyValueString* value = CobaltfernFramework::Instance().settings.FindKeyValueString(kHostSetting);
    return value ? value->text : String();
}
