#pragma once
// The lexical rules of HTTP header fields that both the client and the server enforce before a
// field goes on the wire, so that text from elsewhere can never end a line early or add a field.
#include <string_view>

namespace morvel::detail {

// A field name or method: one or more of the characters HTTP allows in a token.
bool isHttpToken(std::string_view text);
// A field value without CR, LF or NUL, which would end its line or the message early.
bool isSafeHttpFieldValue(std::string_view text);
// A request target as a request line may carry it: one or more visible ASCII characters (no
// space, control byte, DEL or byte past 7F).
bool isHttpRequestTarget(std::string_view text);
// What may follow a chunk's size on its line: nothing, or extensions
// *( OWS ";" OWS token [ OWS "=" OWS ( token / quoted-string ) ] ).
bool isChunkExtensionList(std::string_view text);

}  // namespace morvel::detail
