// The HTTP client's transport on Linux: one libcurl easy handle per request, run on the
// calling thread. TLS is always verified, only http and https are spoken (also after a
// redirect), no cookie engine, never verbose (it would print authorisation headers).
#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/system/HttpClient.h"

namespace morvel::native {

namespace {

constexpr long kMaxRedirects = 10;
constexpr char kProtocols[] = "http,https";

using Clock = std::chrono::steady_clock;

struct Transfer {
    std::vector<std::pair<String, String>> headers;
    std::vector<uint8_t> body;
    Clock::time_point deadline;
    bool deadlinePassed = false;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// One header line of some response; a status line starts a new response (an interim answer
// or a redirect), whose headers replace those collected so far.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t total = size * count;
    const std::string_view line(data, total);
    if (line.starts_with("HTTP/")) {
        transfer.headers.clear();
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        if (!transfer.headers.empty() && !trimmed(line).empty())
            transfer.headers.back().second += " " + String(trimmed(line));
    } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
        transfer.headers.emplace_back(String(trimmed(line.substr(0, colon))), String(trimmed(line.substr(colon + 1))));
    }
    return total;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t total = size * count;
    if (transfer.body.size() + total > static_cast<size_t>(HttpClient::kMaxResponseBytes))
        return 0;  // libcurl ends the transfer with a write error
    transfer.body.insert(transfer.body.end(), data, data + total);
    return total;
}

// The hard stop of time-out plus grace, whatever stage the transfer is in.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (Clock::now() < transfer.deadline)
        return 0;
    transfer.deadlinePassed = true;
    return 1;
}

bool isTokenChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isToken(std::string_view text) {
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A value that cannot end its line early or carry a second header.
bool isSafeValue(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

struct HeaderList {
    curl_slist* head = nullptr;
    ~HeaderList() { curl_slist_free_all(head); }
    bool add(const std::string& line) {
        curl_slist* grown = curl_slist_append(head, line.c_str());
        if (grown == nullptr)
            return false;
        head = grown;
        return true;
    }
};

// The request's headers with later duplicates replacing earlier values in place, plus lines
// that keep libcurl from adding what the request did not ask for. False for a header that
// would break the request's framing, or when memory runs out.
bool buildHeaders(const HttpRequest& request, HeaderList& list) {
    std::vector<std::pair<std::string_view, std::string_view>> merged;
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isSafeValue(value))
            return false;
        bool replaced = false;
        for (auto& entry : merged)
            if (name.compareIgnoreCase(entry.first) == 0) {
                entry.second = value;
                replaced = true;
                break;
            }
        if (!replaced)
            merged.emplace_back(name, value);
    }
    auto has = [&](std::string_view wanted) {
        for (const auto& entry : merged)
            if (String(entry.first).compareIgnoreCase(wanted) == 0)
                return true;
        return false;
    };
    for (const auto& [name, value] : merged) {
        // "Name;" is libcurl's form of a header with an empty value ("Name:" would remove it).
        std::string line(name);
        if (value.empty())
            line += ";";
        else
            line.append(": ").append(value);
        if (!list.add(line))
            return false;
    }
    if (!request.body.isEmpty() && !has("Content-Type") && !list.add("Content-Type:"))
        return false;
    return has("Expect") || list.add("Expect:");
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether libcurl can form a URL from the text, judged without resolving or connecting.
bool isWellFormed(const String& text) {
    if (text.toStringView().find('\0') != std::string_view::npos)
        return false;
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return false;
    const CURLUcode result = curl_url_set(parsed, CURLUPART_URL, text.data(), CURLU_NON_SUPPORT_SCHEME);
    curl_url_cleanup(parsed);
    return result == CURLUE_OK;
}

void setMethodAndBody(CURL* curl, const HttpRequest& request) {
    const bool hasBody = !request.body.isEmpty();
    if (hasBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.getSize()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.getData());
        if (request.method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.data());
    } else if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.data());
    }
}

}  // namespace

HttpResponse httpPerform(const HttpRequest& request) {
    HttpResponse response;
    initialiseOnce();
    const String text = request.url.toString();
    if (!isWellFormed(text)) {
        response.error = "bad URL";
        return response;
    }
    HeaderList headers;
    if (!isToken(request.method) || !buildHeaders(request, headers)) {
        response.error = "malformed request";
        return response;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        response.error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return response;
    }

    Transfer transfer;
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : 1;
    transfer.deadline = Clock::now() + std::chrono::milliseconds(std::int64_t(timeoutMs) + HttpClient::kGraceMs);
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, text.data());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HttpClient::kMaxResponseBytes));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.head);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    setMethodAndBody(curl, request);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    if (result == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (result != CURLE_OK) {
        if (transfer.deadlinePassed)
            response.error = "no response";
        else
            response.error = errorText[0] != '\0' ? String(errorText) : String(curl_easy_strerror(result));
        return response;
    }
    if (status <= 0) {
        response.error = "no response";
        return response;
    }
    response.status = static_cast<int>(status);
    response.headers = std::move(transfer.headers);
    response.body = MemoryBlock(std::move(transfer.body));
    if (request.progress) {
        const auto size = static_cast<std::int64_t>(response.body.getSize());
        request.progress(size, size);
    }
    return response;
}

}  // namespace morvel::native
