// GetProperty replies of any bytes: the decoded value never claims more than
// the reply holds or the cap allows, and the typed reads agree with it. The
// same bytes as a window title come out clean and capped, and as an
// X-Resource QueryClientIds reply give nothing or a pid that can exist.
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "utf8_check.h"

#include "platform/safe_text.h"
#include "platform/x11/client_pid.h"
#include "platform/x11/property_reader.h"
#include "platform/x11/window_title.h"
#include "platform/x11/wm_class.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace kestrelbay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint32_t maxBytes = input.take<std::uint16_t>() % 9000;
    // Exactly the reply's bytes, so that AddressSanitizer sees any read past them.
    const std::vector<char> reply(input.rest().begin(), input.rest().end());
    const std::string_view replyBytes(reply.data(), reply.size());
    const PropertyValue value = decodePropertyReply(replyBytes, maxBytes);

    if (const std::optional<std::uint32_t> pid = decodeClientPidReply(replyBytes))
        FUZZ_CHECK(*pid > 0 && *pid <= (1u << 22));
    // As _NET_WM_NAME of its own type taken for UTF8_STRING, and as a WM_NAME
    // (Latin-1 when its type is STRING).
    for (const std::optional<std::string>& title : {windowTitle(value, PropertyValue{}, value.type),
                                                    windowTitle(PropertyValue{}, value, XCB_ATOM_NONE)}) {
        if (!title)
            continue;
        FUZZ_CHECK(!title->empty() && title->size() <= maxTextBytes);
        FUZZ_CHECK(fuzz::isValidUtf8(*title) && fuzz::isFreeOfControls(*title));
    }
    if (value.format == 8 && value.type != XCB_ATOM_NONE) {
        const std::string clean = safeText(value.bytes, maxTextBytes);
        FUZZ_CHECK(windowTitle(value, PropertyValue{}, value.type).value_or("") == clean);
    }

    FUZZ_CHECK(!value.windowGone);
    if (value.type == XCB_ATOM_NONE) {
        FUZZ_CHECK(value.format == 0 && value.bytes.empty() && !value.truncated);
        return 0;
    }
    FUZZ_CHECK(value.format == 8 || value.format == 16 || value.format == 32);
    FUZZ_CHECK(value.bytes.size() <= maxBytes);
    FUZZ_CHECK(value.bytes.size() % (value.format / 8) == 0);
    xcb_get_property_reply_t header;
    FUZZ_CHECK(reply.size() >= sizeof header);
    std::memcpy(&header, reply.data(), sizeof header);
    FUZZ_CHECK(header.type == value.type && header.format == value.format);
    // The value is the front of what followed the fixed part, and all of it unless marked cut.
    const std::string_view payload = replyBytes.substr(sizeof header);
    FUZZ_CHECK(payload.substr(0, value.bytes.size()) == value.bytes);
    const std::uint64_t announced = std::uint64_t{header.value_len} * (value.format / 8);
    FUZZ_CHECK(announced <= payload.size());
    FUZZ_CHECK(value.truncated == (header.bytes_after > 0 || value.bytes.size() < announced));

    // The typed reads the window resolver makes.
    const std::optional<std::string> text = value.text(value.type);
    FUZZ_CHECK(text.has_value() == (value.format == 8));
    FUZZ_CHECK(!value.text(value.type + 1).has_value() || value.type + 1 == XCB_ATOM_NONE);
    if (text) {
        FUZZ_CHECK(*text == value.bytes);
        safeText(*text, maxTextBytes);
        parseWmClass(*text);
    }
    const std::vector<std::uint32_t> items = value.items32(value.type);
    FUZZ_CHECK(items.size() == (value.format == 32 ? value.bytes.size() / 4 : 0));
    FUZZ_CHECK(items.empty() || std::memcmp(items.data(), value.bytes.data(), items.size() * 4) == 0);
    const std::optional<std::uint32_t> single = value.single32(value.type);
    FUZZ_CHECK(single.has_value() == (items.size() == 1 && !value.truncated));
    return 0;
}
