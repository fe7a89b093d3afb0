#pragma once
// The stand-in's record: one JSON object per line in the file named by OSTRELIA_STANDIN_LOG,
// written through at once so that a test reads it while the client runs.

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

std::string utf8(const wchar_t* text);
std::wstring wide(std::string_view text);
std::string json_string(std::string_view text);
// An environment variable's value as UTF-8; empty when unset.
std::string env_text(const wchar_t* name);

// Fields of one record, already JSON values ("3", "true", json_string(...)).
class Record {
  public:
    explicit Record(std::string_view event) { field("event", json_string(event)); }
    Record& field(std::string_view name, std::string json) {
        fields_.emplace_back(std::string(name), std::move(json));
        return *this;
    }
    Record& text(std::string_view name, std::string_view value) {
        return field(name, json_string(value));
    }
    Record& text(std::string_view name, const wchar_t* value) {
        return field(name, value ? json_string(utf8(value)) : "null");
    }
    Record& number(std::string_view name, long long value) {
        return field(name, std::to_string(value));
    }
    Record& flag(std::string_view name, bool value) {
        return field(name, value ? "true" : "false");
    }
    std::string line() const;

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

void write(const Record& record);

}  // namespace standin
