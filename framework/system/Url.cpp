#include "framework/system/Url.h"
#include "framework/core/Unicode.h"

#include <climits>
#include <cstdint>

namespace morvel {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void appendEncoded(std::string& out, std::string_view text, bool spaceAsPlus) {
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ' && spaceAsPlus) {
            out += '+';
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
    }
}

// The number the text begins with, read like atoi (white space, one sign, digits) but
// saturating at the int range instead of overflowing.
int leadingInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t(INT_MAX) + 1)
            value = std::int64_t(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

String lowerCased(std::string_view text) {
    return String(text).toLowerCase();
}

}  // namespace

String Url::encode(std::string_view text, bool spaceAsPlus) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    appendEncoded(out, text, spaceAsPlus);
    return String(std::move(out));
}

String Url::decode(std::string_view text, bool plusAsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '+' && plusAsSpace) {
            out += ' ';
            continue;
        }
        if (c == '%' && i + 2 < text.size()) {
            const int high = unicode::hexDigitValue(static_cast<unsigned char>(text[i + 1]));
            const int low = unicode::hexDigitValue(static_cast<unsigned char>(text[i + 2]));
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return String(std::move(out));
}

Url::Url(std::string_view text) {
    if (const size_t hash = text.find('#'); hash != std::string_view::npos) {
        fragment = decode(text.substr(hash + 1), false);
        text = text.substr(0, hash);
    }

    std::string_view pathAndQuery = text;
    const size_t schemeEnd = text.size() >= 3 ? text.find("://") : std::string_view::npos;
    if (schemeEnd != std::string_view::npos) {
        scheme = lowerCased(text.substr(0, schemeEnd));
        std::string_view rest = text.substr(schemeEnd + 3);
        const size_t authorityEnd = rest.find_first_of("/?");
        std::string_view authority = rest.substr(0, authorityEnd);
        pathAndQuery = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

        std::string_view hostAndPort = authority;
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
            userInfo = String(authority.substr(0, at));
            hostAndPort = authority.substr(at + 1);
        }
        std::string_view hostText = hostAndPort;
        if (hostAndPort.starts_with('[')) {
            const size_t close = hostAndPort.find(']');
            hostText = hostAndPort.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            if (close != std::string_view::npos && close + 1 < hostAndPort.size() && hostAndPort[close + 1] == ':')
                port = leadingInt(hostAndPort.substr(close + 2));
        } else if (const size_t colon = hostAndPort.rfind(':'); colon != std::string_view::npos) {
            hostText = hostAndPort.substr(0, colon);
            port = leadingInt(hostAndPort.substr(colon + 1));
        }
        host = lowerCased(hostText);
    }

    const size_t question = pathAndQuery.find('?');
    path = decode(pathAndQuery.substr(0, question), false);
    if (path.isEmpty() && host.isNotEmpty())
        path = "/";
    if (question == std::string_view::npos)
        return;

    std::string_view query = pathAndQuery.substr(question + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (piece.empty())
            continue;
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos)
            parameters.emplace_back(decode(piece, true), String());
        else
            parameters.emplace_back(decode(piece.substr(0, equals), true), decode(piece.substr(equals + 1), true));
    }
}

int Url::getPort() const {
    if (port > 0)
        return port;
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return 0;
}

String Url::getPathAndQuery() const {
    std::string out;
    out.reserve(path.sizeInBytes() + 16);
    if (encodedPath.isNotEmpty())
        out.append(encodedPath.toStringView());
    else
        for (char c : path.toStringView()) {
            if (c == '/')
                out += '/';
            else
                appendEncoded(out, std::string_view(&c, 1), false);
        }
    if (out.empty())
        out.push_back('/');
    for (size_t i = 0; i < parameters.size(); ++i) {
        out += i == 0 ? '?' : '&';
        appendEncoded(out, parameters[i].first, false);
        out += '=';
        appendEncoded(out, parameters[i].second, false);
    }
    return String(std::move(out));
}

String Url::toString() const {
    std::string out;
    if (scheme.isNotEmpty())
        out.append(scheme.toStringView()).append("://");
    if (userInfo.isNotEmpty())
        out.append(userInfo.toStringView()).append("@");
    if (host.contains(":"))
        out.append("[").append(host.toStringView()).append("]");
    else
        out.append(host.toStringView());
    if (port > 0)
        out.append(":").append(String::fromNumber(port).toStringView());
    out.append(getPathAndQuery().toStringView());
    if (fragment.isNotEmpty()) {
        out += '#';
        appendEncoded(out, fragment, false);
    }
    return String(std::move(out));
}

String Url::getParameter(std::string_view name) const {
    for (const auto& [key, value] : parameters)
        if (key == name)
            return value;
    return {};
}

Url Url::withParameter(String name, String value) const {
    Url copy(*this);
    copy.parameters.emplace_back(std::move(name), std::move(value));
    return copy;
}

Url Url::withPath(std::string_view newPath) const {
    Url copy(*this);
    copy.path = newPath.starts_with('/') ? String(newPath) : "/" + String(newPath);
    return copy;
}

Url Url::getChildUrl(std::string_view childPath) const {
    std::string joined(path.toStringView());
    if (!joined.ends_with('/'))
        joined += '/';
    while (childPath.starts_with('/'))
        childPath.remove_prefix(1);
    joined.append(childPath);
    return withPath(joined);
}

}  // namespace morvel
