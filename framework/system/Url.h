#pragma once
// A parsed URL: scheme, user information, host, port, percent-decoded path, the query's
// parameters in their order, and fragment. Built from text (never fails: text that is not a
// URL ends up, decoded, in the path), changed only by making modified copies, and written back
// with every part percent-encoded again. Every outgoing HTTP request is sent to toString().
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/String.h"

namespace morvel {

class Url {
public:
    Url() = default;
    // Parses the text (see Url.cpp for the rules): the first "://" anywhere starts the
    // authority, "#" starts the fragment, the first "?" the query.
    explicit Url(std::string_view text);

    // A-Z, a-z, 0-9, "-", ".", "_" and "~" stay; with the flag a space becomes "+"; every other
    // byte becomes "%" and two upper-case hex digits.
    static String encode(std::string_view text, bool spaceAsPlus);
    // "%" and two hex digits (either case) become that byte; with the flag "+" becomes a space;
    // every other byte, a cut-short or invalid escape included, is copied. Not validated as UTF-8.
    static String decode(std::string_view text, bool plusAsSpace);

    // `port` when above 0, else the scheme's default: http and ws 80, https and wss 443, ftp 21,
    // any other 0.
    int getPort() const;
    // The encoded path ("/" when empty) and, when there are parameters, "?" and the query.
    String getPathAndQuery() const;
    // The whole URL as text; an empty URL gives "/".
    String toString() const;

    // The value of the first parameter with exactly this name; empty when none.
    String getParameter(std::string_view name) const;
    // A copy with (name, value) appended; parameters of the same name stay.
    Url withParameter(String name, String value) const;
    // A copy whose path is the argument, with a "/" put in front when it has none.
    Url withPath(std::string_view newPath) const;
    // A copy whose path is this path, one "/", and the child without its leading slashes.
    Url getChildUrl(std::string_view childPath) const;

    String scheme;    // lower-cased; empty when the text had no "://"
    String userInfo;  // before the authority's last "@", as written (not decoded)
    String host;      // lower-cased; an IPv6 literal without its brackets
    String path;      // percent-decoded; "/" when there is a host and the text had no path
    // When not empty, sent as written in place of `path`: for a path with a segment that must
    // stay one segment whatever it holds ("/" encoded as %2F). Url(text) leaves it empty.
    String encodedPath;
    String fragment;  // percent-decoded text after the first "#"
    // As written, 0 when none; counts only when above 0. A number too large for an int reads
    // as the largest int, never wraps (the transports refuse anything above 65535).
    int port = 0;
    std::vector<std::pair<String, String>> parameters;  // decoded, in query order
};

}  // namespace morvel
