#include "app/win32/standard_streams.h"

#include "platform/win32/wide_text.h"

#include <windows.h>

#include <streambuf>
#include <string>
#include <utility>

namespace kestrelbay {

namespace {

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

// Collects a line and writes it whole: a reader of a pipe sees each line at
// once, and a console never gets half a UTF-8 sequence.
class StandardStreams::Buffer final : public std::streambuf {
  public:
    explicit Buffer(HANDLE handle) : handle_(handle), console_(usable(handle) && isConsole(handle)) {}

    bool reaches() const { return usable(handle_); }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (c == '\n' && !flushLine())
            return traits_type::eof();
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i)
            if (traits_type::eq_int_type(overflow(traits_type::to_int_type(text[i])), traits_type::eof()))
                return i;
        return count;
    }

    int sync() override { return flushLine() ? 0 : -1; }

  private:
    bool flushLine() {
        if (line_.empty())
            return true;
        const std::string line = std::exchange(line_, std::string());
        // Nowhere to write is no failure: a program started without a
        // console shows nothing, as the user expects of it.
        if (!reaches())
            return true;
        if (console_) {
            const std::wstring wide = widen(line);
            DWORD written = 0;
            return WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
                   0;
        }
        const char* data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(handle_, data, static_cast<DWORD>(left), &written, nullptr) || written == 0)
                return false; // the reader went away
            data += written;
            left -= written;
        }
        return true;
    }

    HANDLE handle_;
    bool console_;
    std::string line_;
};

StandardStreams::StandardStreams() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // Started from a console without redirection, a GUI program inherits no
    // handles: it may still write to the console it was started from.
    if (!usable(out) || !usable(err)) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) {
            HANDLE console =
                CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
            if (console != INVALID_HANDLE_VALUE) {
                if (!usable(out))
                    out = console;
                if (!usable(err))
                    err = console;
            }
        }
    }
    outBuffer_ = std::make_unique<Buffer>(out);
    errBuffer_ = std::make_unique<Buffer>(err);
    out_ = std::make_unique<std::ostream>(outBuffer_.get());
    err_ = std::make_unique<std::ostream>(errBuffer_.get());
}

bool StandardStreams::outReaches() const {
    return outBuffer_->reaches();
}

bool StandardStreams::errReaches() const {
    return errBuffer_->reaches();
}

StandardStreams::~StandardStreams() {
    out_->flush();
    err_->flush();
}

} // namespace kestrelbay
