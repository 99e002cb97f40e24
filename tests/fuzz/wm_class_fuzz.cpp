// WM_CLASS values of any shape: two names, each cleaned and capped, never a
// read past the value.
#include "fuzz_check.h"
#include "utf8_check.h"

#include "platform/safe_text.h"
#include "platform/x11/wm_class.h"

#include <cstddef>
#include <cstdint>

using namespace kestrelbay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so that AddressSanitizer sees any read past it.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::optional<WmClass> wmClass = parseWmClass(raw);

    const std::size_t split = raw.find('\0');
    const std::string instance = safeText(std::string_view(raw).substr(0, split), maxTextBytes);
    const std::string className = split == std::string::npos
                                      ? std::string()
                                      : safeText(std::string_view(raw).substr(split + 1), maxTextBytes);
    FUZZ_CHECK(wmClass.has_value() == !(instance.empty() && className.empty()));
    if (!wmClass)
        return 0;
    FUZZ_CHECK(wmClass->instance == instance);
    FUZZ_CHECK(wmClass->className == className);
    for (const std::string* name : {&wmClass->instance, &wmClass->className}) {
        FUZZ_CHECK(name->size() <= maxTextBytes);
        FUZZ_CHECK(fuzz::isValidUtf8(*name) && fuzz::isFreeOfControls(*name));
    }
    return 0;
}
