// The HTTP client's transport on Linux: one libcurl easy handle per request, run on the
// calling thread. TLS is always verified, only http and https are spoken, no cookie engine,
// never verbose (it would print authorisation headers). Redirects are followed here, not by
// libcurl, so that what the next hop sends follows HttpRedirect's rules; the handle is reset
// between hops and keeps its connections.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/system/HttpClient.h"
#include "framework/system/HttpRedirect.h"
#include "framework/system/HttpSyntax.h"

namespace morvel::platform {

namespace {

constexpr char kProtocols[] = "http,https";

using Clock = std::chrono::steady_clock;

struct Transfer {
    std::vector<std::pair<String, String>> headers;
    std::vector<uint8_t> body;
    std::uint64_t maxBodyBytes = 0;  // decoded
    bool bodyTooLarge = false;
    Clock::time_point deadline;
    bool deadlinePassed = false;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;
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
    // libcurl hands over decoded bytes, so a compressed answer is counted as it inflates.
    if (total > transfer.maxBodyBytes - transfer.body.size()) {
        transfer.bodyTooLarge = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    transfer.body.insert(transfer.body.end(), data, data + total);
    return total;
}

// The hard stop of time-out plus grace, whatever stage the transfer is in.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.cancel != nullptr && transfer.cancel->load()) {
        transfer.cancelled = true;
        return 1;
    }
    if (Clock::now() < transfer.deadline)
        return 0;
    transfer.deadlinePassed = true;
    return 1;
}

struct HeaderList {
    curl_slist* head = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(head); }
    bool add(const std::string& line) {
        curl_slist* grown = curl_slist_append(head, line.c_str());
        if (grown == nullptr)
            return false;
        head = grown;
        return true;
    }
};

// False for a method or header that would break the request's framing.
bool isSendable(const HttpRequest& request) {
    if (!detail::isHttpToken(request.method))
        return false;
    for (const auto& [name, value] : request.headers)
        if (!detail::isHttpToken(name) || !detail::isSafeHttpFieldValue(value))
            return false;
    return true;
}

// The hop's headers with later duplicates replacing earlier values in place, plus lines that
// keep libcurl from adding what the request did not ask for. False when memory runs out.
bool buildHeaders(const detail::HttpHop& hop, HeaderList& list) {
    std::vector<std::pair<std::string_view, std::string_view>> merged;
    for (const auto& [name, value] : hop.headers) {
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
    if (hop.sendsBody && !has("Content-Type") && !list.add("Content-Type:"))
        return false;
    return has("Expect") || list.add("Expect:");
}

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl's parse of a URL text, or nothing when it cannot form a URL from it. Judged without
// resolving or connecting; the origin is read from the same parse that the transfer uses.
struct ParsedUrl {
    CURLU* handle = nullptr;
    ParsedUrl() = default;
    ParsedUrl(const ParsedUrl&) = delete;
    ParsedUrl& operator=(const ParsedUrl&) = delete;
    ~ParsedUrl() { curl_url_cleanup(handle); }
    std::string part(CURLUPart which, unsigned flags = 0) const {
        char* text = nullptr;
        if (curl_url_get(handle, which, &text, flags) != CURLUE_OK)
            return {};
        std::string copy(text);
        curl_free(text);
        return copy;
    }
};

bool parse(const std::string& text, ParsedUrl& parsed) {
    if (text.find('\0') != std::string::npos)
        return false;
    parsed.handle = curl_url();
    return parsed.handle != nullptr &&
           curl_url_set(parsed.handle, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

detail::HttpOrigin originOf(const ParsedUrl& parsed) {
    detail::HttpOrigin origin;
    origin.scheme = String(parsed.part(CURLUPART_SCHEME)).toLowerCase();
    origin.host = String(parsed.part(CURLUPART_HOST));
    origin.port = String(parsed.part(CURLUPART_PORT, CURLU_DEFAULT_PORT)).getIntValue();
    return origin;
}

void setMethodAndBody(CURL* curl, const detail::HttpHop& hop, const MemoryBlock& body) {
    const String& method = hop.method;
    if (hop.sendsBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.getSize()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.getData());
        if (method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.data());
    } else if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.data());
    }
}

// Everything one hop needs set on a freshly reset handle; `timeoutMs` is what is left of the
// request's time-out.
void configure(CURL* curl, const std::string& url, const detail::HttpHop& hop, const MemoryBlock& body,
               const HeaderList& headers, long timeoutMs, Transfer& transfer, char* errorText) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An announced length past the limit ends the transfer before any byte of the body.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.head);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    setMethodAndBody(curl, hop, body);
}

struct EasyHandle {
    CURL* curl = curl_easy_init();
    EasyHandle() = default;
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    ~EasyHandle() { curl_easy_cleanup(curl); }
};

// The easy transfer, run through a multi handle when it can be cancelled: libcurl calls the
// progress callback about once a second while a server keeps quiet, so the flag is also
// looked at after each short wait for the socket. A multi handle that cannot be had falls
// back to the plain transfer.
CURLcode perform(CURL* curl, Transfer& transfer) {
    if (transfer.cancel == nullptr)
        return curl_easy_perform(curl);
    CURLM* multi = curl_multi_init();
    if (multi == nullptr || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return curl_easy_perform(curl);
    }
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        if (done || running == 0)
            break;
        if (transfer.cancel->load()) {
            transfer.cancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, HttpClient::kCancelCheckMs, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

HttpResponse failure(String error) {
    HttpResponse response;
    response.error = std::move(error);
    return response;
}

}  // namespace

HttpResponse httpPerform(const HttpRequest& request) {
    initialiseOnce();
    std::string url = request.url.toString().toStdString();
    ParsedUrl parsed;
    if (!parse(url, parsed))
        return failure("bad URL");
    if (!isSendable(request))
        return failure("malformed request");
    EasyHandle easy;
    if (easy.curl == nullptr)
        return failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));

    // The time-out covers the whole chain of redirects, and so does the hard stop after it.
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : 1;
    const Clock::time_point timeoutAt = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Transfer transfer;
    transfer.deadline = timeoutAt + std::chrono::milliseconds(HttpClient::kGraceMs);
    transfer.cancel = request.cancel;
    transfer.maxBodyBytes = static_cast<std::uint64_t>(
        std::clamp<std::int64_t>(request.maxResponseBytes, 0, HttpClient::kMaxResponseBytes));
    detail::HttpHop hop{request.method, request.headers, !request.body.isEmpty()};
    detail::HttpOrigin origin = originOf(parsed);
    long status = 0;
    for (int redirects = 0;; ++redirects) {
        if (request.cancel != nullptr && request.cancel->load())
            return failure("cancelled");
        const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(timeoutAt - Clock::now()).count();
        if (leftMs <= 0)
            return failure(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
        HeaderList headers;
        if (!buildHeaders(hop, headers))
            return failure(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        char errorText[CURL_ERROR_SIZE] = {};
        transfer.headers.clear();
        transfer.body.clear();
        curl_easy_reset(easy.curl);
        configure(easy.curl, url, hop, request.body, headers, static_cast<long>(leftMs), transfer, errorText);

        const CURLcode result = perform(easy.curl, transfer);
        if (result != CURLE_OK) {
            if (transfer.cancelled)
                return failure("cancelled");
            if (transfer.deadlinePassed)
                return failure("no response");
            if (transfer.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
                return failure("response too large");
            return failure(errorText[0] != '\0' ? String(errorText) : String(curl_easy_strerror(result)));
        }
        status = 0;
        curl_easy_getinfo(easy.curl, CURLINFO_RESPONSE_CODE, &status);
        const char* location = nullptr;
        if (!detail::isFollowedRedirect(static_cast<int>(status)) ||
            curl_easy_getinfo(easy.curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr)
            break;
        if (redirects == HttpClient::kMaxRedirects)
            return failure("too many redirects");
        std::string next(location);
        ParsedUrl target;
        if (!parse(next, target))
            return failure("bad redirect URL");
        const detail::HttpOrigin nextOrigin = originOf(target);
        auto nextHop = detail::redirectHop(hop, static_cast<int>(status), origin, nextOrigin);
        if (nextHop.failed())
            return failure(nextHop.getError());
        hop = nextHop.takeValue();
        url = std::move(next);
        origin = nextOrigin;
    }

    // Only a status of three digits is an HTTP answer (libcurl reads some garbage as others).
    if (status < 100 || status > 999)
        return failure("no response");
    HttpResponse response;
    response.status = static_cast<int>(status);
    response.headers = std::move(transfer.headers);
    response.body = MemoryBlock(std::move(transfer.body));
    if (request.progress) {
        const auto size = static_cast<std::int64_t>(response.body.getSize());
        request.progress(size, size);
    }
    return response;
}

}  // namespace morvel::platform
