// The fetch over libcurl's easy interface: one handle kept for the connection's reuse; the header callback
// keeps the validators of the final response (a redirect's are dropped); the write callback refuses what is
// not PGN or too large; the progress callback, called at least once a second, ends a transfer at once when
// the program stops.
#include "platform/httpfetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <utility>

namespace {

// A stream's text so far is handed on this often, while it is no longer than a round's PGN would be (beyond
// that every read would cost more than the stream is worth: the rest waits for the response's end).
constexpr auto kArrivedEvery = std::chrono::milliseconds(300);
constexpr size_t kArrivedBytes = size_t(4) << 20;

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// PGN comes as application/x-chess-pgn, application/vnd.chess-pgn, text/plain or untyped bytes.
bool PgnContentType(const char* type)
{
    if (!type || !*type)
        return true;
    const std::string lowered = Lowered(type);
    return lowered.find("pgn") != std::string::npos || lowered.rfind("text/plain", 0) == 0 ||
           lowered.rfind("application/octet-stream", 0) == 0;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

struct CHttpFetcher::Transfer {
    CURL* curl;
    const std::function<bool()>& stop;
    const std::function<void(const std::string&)>& arrived;
    std::string& body;
    std::string problem;  // why the write callback ended the transfer
    std::string etag;
    std::string lastModified;
    std::chrono::steady_clock::time_point lastArrived{};
};

CHttpFetcher::CHttpFetcher(std::string address) : url(std::move(address))
{
    InitialiseCurlOnce();
    curl = curl_easy_init();
}

CHttpFetcher::~CHttpFetcher()
{
    if (curl)
        curl_easy_cleanup(curl);
}

size_t CHttpFetcher::OnHeader(char* data, size_t size, size_t count, void* context)
{
    Transfer& transfer = *static_cast<Transfer*>(context);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect): only the last one's validators count.
        transfer.etag.clear();
        transfer.lastModified.clear();
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        const std::string name = Lowered(line.substr(0, colon));
        if (name == "etag")
            transfer.etag = Trimmed(line.substr(colon + 1));
        else if (name == "last-modified")
            transfer.lastModified = Trimmed(line.substr(colon + 1));
    }
    return size * count;
}

size_t CHttpFetcher::OnData(char* data, size_t size, size_t count, void* context)
{
    Transfer& transfer = *static_cast<Transfer*>(context);
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        transfer.problem = "the server answered " + std::to_string(status);
        return 0;
    }
    if (transfer.body.empty()) {
        const char* type = nullptr;
        curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_TYPE, &type);
        if (!PgnContentType(type)) {
            transfer.problem = std::string("the server sent ") + type + ", not PGN";
            return 0;
        }
    }
    if (transfer.body.size() + size * count > kMaxBytes) {
        transfer.problem = "the response is larger than 64 MB";
        return 0;
    }
    transfer.body.append(data, size * count);
    const auto now = std::chrono::steady_clock::now();
    if (transfer.body.size() <= kArrivedBytes && now - transfer.lastArrived >= kArrivedEvery) {
        transfer.lastArrived = now;
        transfer.arrived(transfer.body);
    }
    return size * count;
}

int CHttpFetcher::OnProgress(void* context, long long, long long, long long, long long)
{
    return static_cast<Transfer*>(context)->stop() ? 1 : 0;
}

CHttpFetcher::Outcome CHttpFetcher::Fetch(const std::function<bool()>& stop,
                                          const std::function<void(const std::string&)>& arrived,
                                          std::string& body, std::string& problem)
{
    if (!curl) {
        problem = "libcurl could not start";
        return Outcome::kFailed;
    }
    body.clear();
    Transfer transfer{curl, stop, arrived, body, "", "", "", {}};
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kStallSeconds);
    // A stream may stay open for hours; what ends a transfer is a server that sends nothing for this long.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBytes));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "quillmoor");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_slist* headers = nullptr;
    if (!etag.empty())
        headers = curl_slist_append(headers, ("If-None-Match: " + etag).c_str());
    if (!lastModified.empty())
        headers = curl_slist_append(headers, ("If-Modified-Since: " + lastModified).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_ABORTED_BY_CALLBACK || stop())
        return Outcome::kStopped;
    if (code == CURLE_OK && status == 304)
        return Outcome::kUnchanged;
    if (code == CURLE_OK && status != 200)
        problem = "the server answered " + std::to_string(status);
    else if (code == CURLE_WRITE_ERROR && !transfer.problem.empty())
        problem = transfer.problem;
    else if (code == CURLE_FILESIZE_EXCEEDED)
        problem = "the response is larger than 64 MB";
    else if (code != CURLE_OK)
        problem = curl_easy_strerror(code);
    if (!problem.empty())
        return Outcome::kFailed;
    etag = transfer.etag;
    lastModified = transfer.lastModified;
    return Outcome::kChanged;
}
