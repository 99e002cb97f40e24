#include "watch_lines.h"

#include "json_string.h"
#include "platform/safe_text.h"

#include <algorithm>

namespace kestrelbay {
namespace {

// Shown bare when it cannot be mistaken for more than one value.
std::string fieldValue(std::string_view raw) {
    const std::string text = safeText(raw, std::string::npos);
    if (!text.empty() && text.find_first_of(" \"\\=") == std::string::npos &&
        text.find("\u00A0") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// One argument as a POSIX shell would need it, so the command reads as typed.
std::string shellWord(const std::string& argument) {
    const bool plain = !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_@%+=:,./-").find(c) != std::string_view::npos ||
               static_cast<unsigned char>(c) >= 0x80;
    });
    if (plain)
        return argument;
    std::string word = "'";
    for (const char c : argument)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string commandText(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty())
            text += ' ';
        text += shellWord(argument);
    }
    return text;
}

class JsonObject {
  public:
    void text(std::string_view key, std::string_view value) {
        this->key(key);
        appendJsonString(out_, value);
    }
    void raw(std::string_view key, std::string_view value) {
        this->key(key);
        out_.append(value);
    }
    void texts(std::string_view key, const std::vector<std::string>& values) {
        this->key(key);
        out_.push_back('[');
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                out_.push_back(',');
            appendJsonString(out_, values[i]);
        }
        out_.push_back(']');
    }
    std::string close() { return out_ + "}"; }

  private:
    void key(std::string_view key) {
        if (out_.size() > 1)
            out_.push_back(',');
        appendJsonString(out_, key);
        out_.push_back(':');
    }
    std::string out_ = "{";
};

} // namespace

std::string textLine(const WatchEvent& event) {
    std::string line = clockText(event.time) + " " + fieldValue(event.name.value_or("Unknown"));
    if (event.quickSwitch)
        line += " *";
    const auto add = [&line](std::string_view key, std::string_view value) {
        line.append(" ").append(key).append("=").append(fieldValue(value));
    };
    add("id", event.id.value_or("unknown.app"));
    if (event.pid)
        add("pid", std::to_string(*event.pid));
    if (event.process) {
        if (event.process->flatpakId)
            add("flatpak", *event.process->flatpakId);
        if (event.process->snapName)
            add("snap", *event.process->snapName);
        if (event.process->executable)
            add("exe", *event.process->executable);
        if (!event.process->commandLine.empty())
            add("cmd", commandText(event.process->commandLine));
    }
    if (event.title)
        add("title", *event.title);
    return line;
}

std::string jsonLine(const WatchEvent& event) {
    JsonObject object;
    object.text("time", isoText(event.time));
    if (event.name)
        object.text("name", *event.name);
    if (event.id)
        object.text("id", *event.id);
    object.raw("quickSwitch", event.quickSwitch ? "true" : "false");
    if (event.pid)
        object.raw("pid", std::to_string(*event.pid));
    if (event.process) {
        if (event.process->executable)
            object.text("executable", *event.process->executable);
        if (!event.process->commandLine.empty())
            object.texts("commandLine", event.process->commandLine);
        if (event.process->flatpakId)
            object.text("flatpak", *event.process->flatpakId);
        if (event.process->snapName)
            object.text("snap", *event.process->snapName);
    }
    if (event.title)
        object.text("title", *event.title);
    return object.close();
}

} // namespace kestrelbay
