// Fetching a PGN file over HTTP or HTTPS with libcurl, again and again: each fetch asks with the last
// answer's ETag and Last-Modified, so an unchanged file costs a 304; a response that streams is handed on
// as it arrives. TLS is verified against the system's certificates (libcurl's defaults).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

typedef void CURL;

class CHttpFetcher {
public:
    // Redirects followed at most; the most a response may hold; seconds without a byte before giving up.
    static constexpr long kMaxRedirects = 5;
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    static constexpr long kStallSeconds = 20;

    explicit CHttpFetcher(std::string url);
    ~CHttpFetcher();
    CHttpFetcher(const CHttpFetcher&) = delete;
    CHttpFetcher& operator=(const CHttpFetcher&) = delete;

    enum class Outcome { kChanged, kUnchanged, kFailed, kStopped };
    // One request. kChanged with the whole text in `body`; kUnchanged for a 304; kFailed with one line in
    // `problem` (an HTTP error, a refused content type, a response over kMaxBytes, a timeout, a dropped
    // connection); kStopped as soon as `stop` says so. `arrived` gets the text so far while it comes, at
    // most a few times a second and while it is no longer than 4 MB.
    Outcome Fetch(const std::function<bool()>& stop, const std::function<void(const std::string&)>& arrived,
                  std::string& body, std::string& problem);

private:
    struct Transfer;
    static size_t OnData(char* data, size_t size, size_t count, void* transfer);
    static size_t OnHeader(char* data, size_t size, size_t count, void* transfer);
    static int OnProgress(void* transfer, long long, long long, long long, long long);

    std::string url;
    CURL* curl = nullptr;
    std::string etag;
    std::string lastModified;
};
